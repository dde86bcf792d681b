/*
 * Checks the helpers around INI data: merging and replacing whole texts, reading 64-bit numbers
 * and window rectangles with defaults, and saving and loading an object's published properties.
 * The property test describes a small class through static tables, writes an instance to an INI
 * file and reads changed text into a second one. The rectangle test replaces the global desktop
 * function and must put it back.
 */
#include "common/IniRoutines.h"

#include "common/RectRoutines.h"
#include "platform/rtl/PublishedMembers.h"

#include <gtest/gtest.h>

namespace kelvara {
namespace {

TEST(IniRoutinesTest, MergeIniTexts)
{
    // On a shared key the second text wins, and its new sections follow the old ones. A merged
    // text is written anew with CRLF, while an empty side returns the other text untouched, line
    // ends included.
    EXPECT_EQ(MergeIniTexts(u"[A]\nx=1\ny=2\n", u"[A]\ny=3\n[B]\nz=4\n"),
              u"[A]\r\nx=1\r\ny=3\r\n\r\n[B]\r\nz=4\r\n");
    EXPECT_EQ(MergeIniTexts(u"", u"[B]\nz=4"), u"[B]\nz=4");
    EXPECT_EQ(MergeIniTexts(u"[A]\nx=1", u""), u"[A]\nx=1");

    TMemIniFile ini;
    ini.WriteString(u"Old", u"k", u"v");
    // Setting the text discards what was there: section Old is gone below.
    MemIniFileSetText(ini, u"[New]\nk=w");
    EXPECT_EQ(MemIniFileGetText(ini), u"[New]\r\nk=w\r\n");
}

TEST(IniRoutinesTest, ReadIniInt64)
{
    TMemIniFile ini;
    // Hexadecimal is accepted after 0x, 0X or $. Sixteen F digits fill all 64 bits and read as -1.
    // A prefix without digits or a number with text behind it is refused whole, which yields the
    // default -7.
    ini.SetText(u"[S]\nHex=0x1F\nUpper=0X1f\nDollar=$1F\nBare=0x\nBig=9223372036854775807\n"
                u"Full=$FFFFFFFFFFFFFFFF\nText=12 apples\nNeg=-5");
    struct TCase
    {
        const char16_t *Key;
        std::int64_t Expected;
    };
    const TCase cases[] = {{u"Hex", 31},
                           {u"Upper", 31},
                           {u"Dollar", 31},
                           {u"Bare", -7},
                           {u"Big", INT64_MAX},
                           {u"Full", -1},
                           {u"Text", -7},
                           {u"Neg", -5},
                           {u"Missing", -7}};
    for (const TCase &c : cases) {
        SCOPED_TRACE(WideToUtf8(c.Key));
        EXPECT_EQ(ReadIniInt64(ini, u"S", c.Key, -7), c.Expected);
    }
}

TRect SmallDesktop()
{
    return {0, 0, 800, 600};
}

TEST(IniRoutinesTest, ReadIniRectNormalisesAndBringsOntoTheDesktop)
{
    // A fixed desktop of 800 by 600 makes the results independent of the real screen.
    SetDesktopRectFunction(SmallDesktop);
    TMemIniFile ini;
    ini.SetText(u"[Win]\nLeft=100\nTop=50\nWidth=-100\nHeight=200\n"
                u"[Gone]\nLeft=5000\nTop=10\nWidth=300\nHeight=200\n"
                u"[Part]\nTop=20\n"
                u"[Huge]\nLeft=2147483000\nWidth=2147483000\n");
    // Left 100 with width -100 spans 100 to 0, and the edges are swapped to 0 and 100.
    EXPECT_EQ(ReadIniRect(ini, u"Win", {}), (TRect{0, 50, 100, 250}));
    // Moved, not cut: the width of 300 is kept and the right edge lands on 800.
    EXPECT_EQ(ReadIniRect(ini, u"Gone", {}), (TRect{500, 10, 800, 210}));
    // Missing keys come from the default as position and size, so Top=20 with the default height
    // of 20 ends at 40.
    EXPECT_EQ(ReadIniRect(ini, u"Part", {1, 2, 11, 22}), (TRect{1, 20, 11, 40}));
    // Left + Width is 4294966000, more than 32 bits with sign can hold; the edges must still come
    // out in order.
    const TRect huge = ReadIniRect(ini, u"Huge", {0, 0, 10, 10});
    EXPECT_LE(huge.Left, huge.Right);
    SetDesktopRectFunction(nullptr);
}

enum class TMode : std::uint8_t { mdSlow, mdFast };
// The names follow the order of the enumerators, as a value is saved by its name.
inline constexpr std::string_view ModeNames[] = {"mdSlow", "mdFast"};
inline constexpr TTypeInfo TypeInfoMode = EnumerationTypeInfo("TMode", ModeNames);
inline constexpr TTypeInfo TypeInfoObjectRef{.Name = "TObject", .Kind = TTypeKind::tkClass};

// Carries properties of several kinds, including a read-only one and an object reference. The
// initial values differ from those loaded later, so a skipped property can be told from a loaded
// one.
class TExtension : public TPublishedObject
{
public:
    KELVARA_PUBLISHED_CLASS
    std::int32_t FCount = 3;
    double FGain = 0.25;
    TMode FMode = TMode::mdFast;
    bool FEnabled = true;
    WideString FName = u"ext";
    std::int32_t FVersion = 9;
    TPublishedObject *FOwner = nullptr;
    std::int32_t Version() const { return FVersion; }
};

using E = TExtension;
// Each entry names a getter and a setter; nullptr as the setter makes the property read-only.
// Properties are saved in the order of this table.
constexpr TPublishedProperty ExtensionProperties[] = {
    PublishedProperty<&E::FCount, &E::FCount>("Count", TypeInfoInteger),
    PublishedProperty<&E::FGain, &E::FGain>("Gain", TypeInfoDouble),
    PublishedProperty<&E::FMode, &E::FMode>("Mode", TypeInfoMode),
    PublishedProperty<&E::FEnabled, &E::FEnabled>("Enabled", TypeInfoBoolean),
    PublishedProperty<&E::FName, &E::FName>("Name", TypeInfoWideString),
    PublishedProperty<&E::Version, nullptr>("Version", TypeInfoInteger),
    PublishedProperty<&E::FOwner, nullptr>("Owner", TypeInfoObjectRef),
};
constinit const TPublishedClass TExtension::Published{
    &TPublishedObject::Published, ExtensionProperties, {}};

TEST(IniRoutinesTest, ObjectPropertiesAsIniValues)
{
    TExtension source;
    TMemIniFile ini;
    // Read-only Version is included here, but the object reference Owner gets no line.
    WriteObjectProperties(ini, u"Ext", source, /*onlyWritable=*/false);
    EXPECT_EQ(ini.GetText(),
              u"[Ext]\r\nCount=3\r\nGain=0.25\r\nMode=mdFast\r\nEnabled=True\r\nName=ext\r\n"
              u"Version=9\r\n");
    TMemIniFile writable;
    WriteObjectProperties(writable, u"Ext", source, /*onlyWritable=*/true);
    EXPECT_FALSE(writable.ValueExists(u"Ext", u"Version"));

    ini.SetText(u"[Ext]\nCount=abc\nGain=1.5\nmode=mdSlow\nMode=mdSlow\nEnabled=0\nVersion=1\n"
                u"Unknown=1\nOwner=12345");
    TExtension target;
    // The section is found despite the different case. Name has no line and keeps its value;
    // Version and Owner have no setter, so their lines change nothing, and Unknown matches no
    // property.
    ReadObjectProperties(ini, u"ext", target);
    EXPECT_EQ(target.FCount, 3); // not a number: left as it was
    EXPECT_EQ(target.FGain, 1.5);
    EXPECT_EQ(target.FMode, TMode::mdSlow);
    EXPECT_FALSE(target.FEnabled);
    EXPECT_EQ(target.FName, u"ext");
    EXPECT_EQ(target.FVersion, 9);
    EXPECT_EQ(target.FOwner, nullptr);
}

} // namespace
} // namespace kelvara
