/*
 * Checks how trigger bit masks and packed identifiers are turned into display texts, and how the
 * trigger enumerations are registered. Expected texts are mostly composed from the same text table
 * the functions read, so the cases pin down which entry is chosen and how parts are joined, not
 * the wording. Values with no text of their own yield a shared unknown text, and the functions
 * returning a bool report false for them.
 */
#include "instruments/trigger/TriggerTexts.h"

#include "common/TextTable.h"
#include "foundation/EnumItemInfo.h"
#include "instruments/InstrumentsRegistration.h"
#include "instruments/TextTablesFixture.h"
#include "instruments/trigger/TriggerTypes.h"

#include <vector>

namespace kelvara::test {
namespace {

class TriggerTextsTest : public TextTablesFixture
{
protected:
    static WideString T(std::uint32_t id) { return UITexts.GetItem(id); }
    // These initialisers run after the base constructor but before SetUp, so the text table must
    // already be filled during construction.
    const WideString Unknown = T(0x100036);
    const WideString C = T(0x100060);
    const WideString A = T(0x100098);
    const WideString O = T(0x100099);
};

TEST_F(TriggerTextsTest, KindAndConditionBits)
{
    struct TCase
    {
        bool Kind;
        std::uint32_t Bit;
        std::uint32_t TextID;
        bool Known;
    };
    // A known value has a single bit set, or is 0 for a kind. 3 and 6 each combine two bits, so
    // they have no text.
    const TCase cases[] = {
        {true, 0, 0x10007E, true},
        {true, 1, 0x10007F, true},
        {true, 16, 0x1002A4, true},
        {true, 256, 0x10033E, true},
        {true, 512, 0x100036, false}, // kind 9 has a registered text but no menu entry
        {true, 3, 0x100036, false},
        {true, 0x80000000, 0x100036, false},
        {false, 0, 0x100036, false},
        {false, 1, 0x1001F0, true},
        {false, 16, 0x1003C1, true},
        {false, 32, 0x100036, false},
        {false, 6, 0x100036, false},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(::testing::Message() << c.Kind << " " << c.Bit);
        // The starting text shows that the output is overwritten even when the value is not known.
        WideString text = u"untouched";
        const bool known =
            c.Kind ? TriggerKindText(c.Bit, text) : TriggerConditionText(c.Bit, text);
        EXPECT_EQ(known, c.Known);
        EXPECT_EQ(text, T(c.TextID));
    }
}

TEST_F(TriggerTextsTest, SourceBits)
{
    struct TCase
    {
        std::int32_t Bit;
        WideString Text;
        bool Known;
    };
    // Bits 0 to 31 are channels, numbered one higher than the bit. The numbered external sources
    // run downwards: 63 has no number, 61 is the second and 57 the third. Bits 32 to 56 and
    // positions outside 0 to 63 are unknown.
    const TCase cases[] = {
        {0, C + u"1", true},
        {31, C + u"32", true},
        {32, Unknown, false},
        {40, Unknown, false},
        {56, Unknown, false},
        {57, T(0x10008D) + u"3", true},
        {58, T(0x100092), true},
        {59, T(0x100091), true},
        {60, T(0x100090), true},
        {61, T(0x10008D) + u"2", true},
        {62, T(0x10008E), true},
        {63, T(0x10008D), true},
        {64, Unknown, false},
        {-1, Unknown, false},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Bit);
        WideString text;
        EXPECT_EQ(TriggerSourceText(c.Bit, text), c.Known);
        EXPECT_EQ(text, c.Text);
    }
}

TEST_F(TriggerTextsTest, SourceSelections)
{
    struct TCase
    {
        std::uint64_t OR;
        std::uint64_t AND;
        WideString Text;
    };
    const WideString a = u" " + A + u" ";
    const WideString o = u" " + O + u" ";
    // A source in both masks counts as OR, so {3, 3} gives no AND group. Remaining AND sources
    // come first and get their own parentheses only if there are several and OR sources follow:
    // {4, 3} groups channels 1 and 2 before channel 3, while {2, 1} is a plain OR of two.
    const TCase cases[] = {
        {0, 0, u"()"},
        {1, 0, u"(" + C + u"1)"},
        {4, 3, u"((" + C + u"1" + a + C + u"2)" + o + C + u"3)"},
        {3, 1, u"(" + C + u"1" + o + C + u"2)"},
        {3, 3, u"(" + C + u"1" + o + C + u"2)"},
        {0, 3, u"(" + C + u"1" + a + C + u"2)"},
        {2, 1, u"(" + C + u"1" + o + C + u"2)"},
        // Bits 32 to 56 are dropped before anything else.
        {0x100000001, 0x1FF000000000000, u"(" + C + u"1)"},
        {std::uint64_t{1} << 63, 0, u"(" + T(0x10008D) + u")"},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(::testing::Message() << std::hex << c.OR << " " << c.AND);
        // The casts keep the bit pattern; bit 63 makes the argument negative, so it has to be
        // handled as a mask and not as a number.
        EXPECT_EQ(
            TriggerSourcesText(static_cast<std::int64_t>(c.OR), static_cast<std::int64_t>(c.AND)),
            c.Text);
    }
}

TEST_F(TriggerTextsTest, InputAndOutputNames)
{
    const WideString ext = T(0x100267);
    const std::vector<WideString> oneName{u"Main"};
    struct TCase
    {
        std::uint32_t ID;
        bool WithNames;
        WideString Input;
        WideString Output;
    };
    // 0x300201 has number 2 and subkind 1, which names an output but no input. Device 0 gets no
    // prefix. Device 1 takes the first entry of the name list, while device 2 lies beyond the
    // single entry and falls back to its number. The prefix is kept even before the unknown text.
    const TCase cases[] = {
        {0x300100, false, ext + u"1", ext + u"1"},
        {0x300201, false, Unknown, ext + u"2"},
        {0x100300, false, C + u"3", Unknown},
        {0x200000, false, T(0x100090), Unknown},
        {0x200001, false, T(0x100092), Unknown},
        {0x200002, false, T(0x100091), Unknown},
        {0x200003, false, Unknown, Unknown},
        {0x400100, false, Unknown, Unknown},
        {0x1300100, false, u"Device1." + ext + u"1", u"Device1." + ext + u"1"},
        {0x1300100, true, u"Main." + ext + u"1", u"Main." + ext + u"1"},
        {0x2100100, true, u"Device2." + C + u"1", u"Device2." + Unknown},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(::testing::Message() << std::hex << c.ID << " " << c.WithNames);
        const std::span<const WideString> names =
            c.WithNames ? std::span<const WideString>(oneName) : std::span<const WideString>();
        EXPECT_EQ(TriggerInputName(c.ID, names, false), c.Input);
        EXPECT_EQ(TriggerOutputName(c.ID, names, false), c.Output);
    }
}

TEST_F(TriggerTextsTest, EnglishFlagSelectsTheEnglishTable)
{
    // With the UI table emptied, the external prefix disappears and just the number is left, while
    // the English lookup must not depend on that table.
    UITexts = TJXIDWideStrings();
    EXPECT_EQ(TriggerInputName(0x300100, {}, true), EnglishTexts.GetItem(0x100267) + u"1");
    EXPECT_EQ(TriggerInputName(0x300100, {}, false), u"1");
}

TEST_F(TriggerTextsTest, RegistrationGivesTextsAndKindOrder)
{
    RegisterInstruments();
    // The enumeration value is the bit number: kind 4 has the text of kind bit 16, and condition 4
    // that of condition bit 16.
    EXPECT_EQ(GetEnumItemText(&TypeInfoTriggerKind, 4), T(0x1002A4));
    EXPECT_EQ(GetEnumItemText(&TypeInfoTriggerKind, 14), T(0x100474));
    EXPECT_EQ(GetEnumItemText(&TypeInfoTriggerCondition, 4), T(0x1003C1));
    EXPECT_EQ(GetEnumItemText(&TypeInfoTriggerLevelMode, 1), T(0x1003C9));
    EXPECT_EQ(GetEnumItemText(&TypeInfoTriggerOutputEvent, 1), T(0x100092));
    // The display order differs from the numeric one: kind 3 is placed before kind 2.
    EXPECT_EQ(GetEnumItemOrderValue(&TypeInfoTriggerKind, 2), 4u);
    EXPECT_EQ(GetEnumItemOrderValue(&TypeInfoTriggerKind, 3), 2u);
    // EXPECT failures do not end the test, so the registration is undone even if a check above
    // fails.
    UnregisterInstruments();
}

TEST(TriggerIdentifierTest, FieldsOfTheLayout)
{
    // The device starts at bit 24, the kind at bit 20, the number at bit 8, and the subkind sits
    // lowest: 0x1000000 + 0x300000 + 0x100 + 0 = 0x1300100.
    EXPECT_EQ(trigger_id::Make(1, trigger_id::KindExternal, 1, 0), 0x1300100u);
    EXPECT_EQ(trigger_id::Device(0x1300100), 1u);
    EXPECT_EQ(trigger_id::Kind(0x1300100), 3u);
    EXPECT_EQ(trigger_id::Number(0x1300200), 2u);
    EXPECT_EQ(trigger_id::SubKind(0x200002), 2u);
}

} // namespace
} // namespace kelvara::test
