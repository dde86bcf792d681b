/*
 * Checks the rules that turn raw scope settings into labels, hints, list lines, step values and
 * visible or enabled states. A test puts fixed-point numbers into the settings fake, optionally
 * refuses reads or narrows the masks, and compares the result of the free rule functions, which
 * get the settings as an argument. Refusals and masks stay in force until the test clears them, so
 * the order of statements within a test matters. The expected texts depend on global text tables,
 * which the fixture fills before a test and empties after it.
 */
#include "ui/instrument/core/ScopeItemRules.h"

#include "ItemSettingsFake.h"
#include "common/UnitTexts.h"
#include "support/CatalogueTexts.h"
#include "ui/instrument/core/ScopeActionRules.h"

#include <gtest/gtest.h>

namespace kelvara {
namespace {

using test::TItemSettingsFake;

// This is one hertz, so frequencies are written as hertz times this constant: 20 MHz is 20000000 *
// MHz. The largest one used here, 500 MHz, still fits easily into 64 bits.
constexpr std::int64_t MHz = std::int64_t{1} << 24;    // 1 Hz as the sample frequency holds it
constexpr std::int64_t Volt = std::int64_t{1} << 32;   // 1 V as the range holds it
constexpr std::int64_t Second = std::int64_t{1} << 40; // 1 s as the measurement time holds it

// GoogleTest builds a new fixture object for each test, so values, refusals and masks set in F do
// not leak from one test into the next. The text tables are global and need the explicit clean-up
// in the destructor.
class ScopeItemRulesTest : public ::testing::Test
{
protected:
    ScopeItemRulesTest()
    {
        test::FillTextTablesFromCatalogue();
        InitUnitTexts();
    }
    // Undoes the constructor in reverse order: the unit texts go first, then both global tables
    // are replaced by default-constructed ones. Otherwise the catalogue texts would still be there
    // for whatever test runs next in the same process.
    ~ScopeItemRulesTest() override
    {
        DoneUnitTexts();
        UITexts = TJXIDWideStrings();
        EnglishTexts = TJXIDWideStrings();
    }

    // A channel with ranges 0.2, 2 and 8 V (8 V chosen, DC volt) and bandwidths 20 MHz,
    // 200 MHz and the full 500 MHz (200 MHz chosen).
    void MakeChannel()
    {
        // The ranges are listed in ascending order, and the tests below rely on the positions 0, 1
        // and 2. Volt / 5 is an integer division that cuts 858993459.2 to 858993459, slightly less
        // than 0.2 V, and the text rules must still show it as 200 mV.
        F.SetList(TSettingIndex::si9, TSettingIndex::si10, {Volt / 5, 2 * Volt, 8 * Volt});
        F.Value(TSettingIndex::si8) = 8 * Volt;
        F.Value(TSettingIndex::si7) = 1;
        F.Bandwidths = {20000000 * MHz, 200000000 * MHz, 500000000 * MHz};
        F.Value(TSettingIndex::si28) = 200000000 * MHz;
    }
    // Gives the braced lines a type and puts them inside parentheses. Directly in EXPECT_EQ the
    // preprocessor would take the commas between the braces as separators of macro arguments.
    static std::vector<TItemListLine> Lines(std::initializer_list<TItemListLine> lines)
    {
        return lines;
    }

    TItemSettingsFake F;
};

TEST_F(ScopeItemRulesTest, ValueLabelsShowTheValueWithItsUnitAndDashWhenUnreadable)
{
    F.Value(TSettingIndex::si12) = 50000000 * MHz;
    F.Value(TSettingIndex::si15) = 5000;
    F.Value(TSettingIndex::si17) = 12;
    struct Case
    {
        TScopeValueLabel Label;
        TItemTexts Texts;
        // The texts expected once the read of the label's setting is refused: the hint keeps its
        // name and a dash takes the place of value and unit.
        TItemTexts Unreadable;
    };
    const Case cases[] = {
        {TScopeValueLabel::vlSampleFrequency,
         {u"50 MHz", u"Sample frequency: 50 MHz"},
         {u"-", u"Sample frequency: -"}},
        {TScopeValueLabel::vlDataSize,
         {u"5 kpts", u"Record length: 5 kpts"},
         {u"-", u"Record length: -"}},
        {TScopeValueLabel::vlResolution,
         {u"12 bit", u"Resolution: 12 bit"},
         {u"-", u"Resolution: -"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(static_cast<int>(c.Label));
        EXPECT_EQ(ScopeValueLabelTexts(c.Label, *F.Settings), c.Texts);
        // RefuseGet holds plain setting numbers, so the label's setting is cast to int. The
        // refusals add up over the loop, which does no harm because the three labels read
        // different settings.
        F.RefuseGet.insert(static_cast<int>(ScopeValueLabelSetting(c.Label)));
        EXPECT_EQ(ScopeValueLabelTexts(c.Label, *F.Settings), c.Unreadable);
    }
    EXPECT_EQ(ScopeValueLabelPlaceholder(TScopeValueLabel::vlSampleFrequency), u"50 MHz");
    // The placeholder is a fixed text and is not formatted like a live value: 5000 points read
    // from the settings appear as 5 kpts above.
    EXPECT_EQ(ScopeValueLabelPlaceholder(TScopeValueLabel::vlDataSize), u"5000 pts");
}

TEST_F(ScopeItemRulesTest, MeasurementTimeFromTimeSettingOrFromLengthAndFrequency)
{
    const WideString perDiv = u"s/div";
    // One millisecond in fixed point, cut to a whole number by the division. The second argument
    // divides the time: with 10 divisions, 1 ms becomes 100 µs/div. The caption breaks the line
    // between number and unit, the hint does not.
    F.Value(TSettingIndex::si25) = Second / 1000;
    EXPECT_EQ(MeasurementTimeTexts(*F.Settings, 1, u"s"),
              (TItemTexts{u"1\r\nms", u"Time base: 1 ms"}));
    EXPECT_EQ(MeasurementTimeTexts(*F.Settings, 10, perDiv).Caption, u"100\r\nµs/div");

    // With the time setting unreadable, the time comes from record length divided by sample
    // frequency: 1000 samples at 1 MHz are again 1 ms.
    F.RefuseGet.insert(25);
    F.Value(TSettingIndex::si12) = 1000000 * MHz;
    F.Value(TSettingIndex::si15) = 1000;
    EXPECT_EQ(MeasurementTimeTexts(*F.Settings, 1, u"s").Hint, u"Time base: 1 ms");
    // A sample frequency of 0 or less is no value to divide by.
    for (const std::int64_t frequency : {std::int64_t{0}, -MHz}) {
        F.Value(TSettingIndex::si12) = frequency;
        EXPECT_EQ(MeasurementTimeTexts(*F.Settings, 1, u"s"), (TItemTexts{u"-", u"Time base: -"}));
    }
    EXPECT_EQ(MeasurementTimePlaceholder(10, perDiv), u"20\r\nms/div");
}

TEST_F(ScopeItemRulesTest, MeasurementTimeIsDisabledInStreamMeasuring)
{
    // Mode 2 leaves the time enabled and mode 1 disables it, with the masks unchanged in between.
    F.Value(TSettingIndex::si5) = 2;
    EXPECT_TRUE(MeasurementTimeEnabled(*F.Settings));
    F.Value(TSettingIndex::si5) = 1;
    EXPECT_FALSE(MeasurementTimeEnabled(*F.Settings));
    F.Value(TSettingIndex::si5) = 2;
    // Setting 25 is not writable from here on, so the time can be changed just through frequency
    // and length. Setting 12 alone is not enough; 12 and 15 together are.
    F.SetWritable(SettingBit(12));
    EXPECT_FALSE(MeasurementTimeEnabled(*F.Settings));
    F.SetWritable(SettingBit(12) | SettingBit(15));
    EXPECT_TRUE(MeasurementTimeEnabled(*F.Settings));
}

TEST_F(ScopeItemRulesTest, PanelTexts)
{
    F.Value(TSettingIndex::si12) = 50000000 * MHz;
    F.Value(TSettingIndex::si15) = 5000;
    F.Value(TSettingIndex::si17) = 12;
    EXPECT_EQ(RecordLengthPanelText(*F.Settings), u"5000 Sa");
    EXPECT_EQ(FrequencyResolutionPanelText(*F.Settings), u"50 MHz @ 12 bit");
    EXPECT_EQ(FrequencyPanelText(*F.Settings), u"50 MHz");
    EXPECT_EQ(TimebaseLabel1Text(*F.Settings), u"50 MHz, 5 kSa");
    // A multiple of 1024 gets the binary prefix, 32768 / 1024 = 32 KiSa, while 5000 above gets the
    // decimal one, 5 kSa.
    F.Value(TSettingIndex::si15) = 32768;
    EXPECT_EQ(TimebaseLabel1Text(*F.Settings), u"50 MHz, 32 KiSa");
    // The two combined texts treat a failed read differently. Frequency with resolution collapses
    // to a single dash, whereas the time base label keeps the frequency and puts a dash in place
    // of the length.
    F.RefuseGet.insert(17);
    EXPECT_EQ(FrequencyResolutionPanelText(*F.Settings), u"-");
    F.RefuseGet.insert(15);
    EXPECT_EQ(TimebaseLabel1Text(*F.Settings), u"50 MHz, -");
    EXPECT_EQ(RecordLengthPanelText(*F.Settings), u"-");
}

TEST_F(ScopeItemRulesTest, RangeAndUnitsPerDivision)
{
    MakeChannel();
    EXPECT_EQ(RangeLabelTexts(*F.Settings), (TItemTexts{u"Range:\n\r8 V", u"Range: 8 V"}));
    // One division is a quarter of the range for a voltage: 8 V / 4 = 2 V/div. For ohms it is an
    // eighth, 8 / 8 = 1. When the coupling cannot be read, the quarter applies again, as the hint
    // with 2 and no unit shows.
    EXPECT_EQ(UnitPerDivTexts(*F.Settings), (TItemTexts{u"2\r\nV/div", u"Range: 2 V/div"}));
    // The ohm range starts at 0: twice as many divisions per unit.
    F.Value(TSettingIndex::si7) = 16;
    EXPECT_EQ(UnitPerDivTexts(*F.Settings).Caption, u"1\r\nΩ/div");
    // Without a coupling the unit is left out.
    F.RefuseGet.insert(7);
    EXPECT_EQ(RangeLabelTexts(*F.Settings).Hint, u"Range: 8 ");
    EXPECT_EQ(UnitPerDivTexts(*F.Settings).Hint, u"Range: 2 /div");
    F.RefuseGet.insert(8);
    EXPECT_EQ(RangeLabelTexts(*F.Settings), (TItemTexts{u"Range:\n\r-", u"Range: -"}));
    EXPECT_EQ(UnitPerDivTexts(*F.Settings).Caption, u"-");
    EXPECT_EQ(UnitPerDivPlaceholder(), u"1\r\nV/div");
}

TEST_F(ScopeItemRulesTest, BandwidthLabelNamesTheFullBandwidth)
{
    MakeChannel();
    EXPECT_EQ(BandwidthLabelTexts(*F.Settings), (TItemTexts{u"200 MHz", u"Bandwidth: 200 MHz"}));
    // The highest listed bandwidth means that no limit is in force, so its label reads Disabled
    // instead of 500 MHz.
    F.Value(TSettingIndex::si28) = 500000000 * MHz;
    EXPECT_EQ(BandwidthLabelTexts(*F.Settings).Caption, u"Disabled");
    F.RefuseGet.insert(28);
    EXPECT_EQ(BandwidthLabelTexts(*F.Settings).Caption, u"-");
}

TEST_F(ScopeItemRulesTest, BandwidthListHighestFirstWithPositionsAsObjects)
{
    MakeChannel();
    const TItemList list = BandwidthList(*F.Settings);
    // The number beside a text is the entry's position in the ascending settings list, while
    // Selected counts the displayed lines from the top. The two differ as soon as the order is
    // reversed.
    EXPECT_EQ(list.Lines, Lines({{u"Disabled", 2}, {u"200 MHz", 1}, {u"20 MHz", 0}}));
    EXPECT_EQ(list.Selected, 1);
    EXPECT_EQ(BandwidthSelection(*F.Settings), 1);
    // The second line writes the value of position 2.
    EXPECT_EQ(BandwidthOfLine(*F.Settings, 1), 200000000 * MHz);

    // A failed read ends the list where it stands.
    F.RefuseEntry.insert({28, 2});
    EXPECT_EQ(BandwidthList(*F.Settings).Lines, Lines({{u"Disabled", 2}}));
    F.RefuseEntry.clear();
    F.Bandwidths.clear();
    EXPECT_TRUE(BandwidthList(*F.Settings).Lines.empty());
}

TEST_F(ScopeItemRulesTest, StepsGoToTheNeighbourAndStopAtTheEnds)
{
    MakeChannel();
    EXPECT_EQ(BandwidthStep(*F.Settings, true), 500000000 * MHz);
    EXPECT_EQ(BandwidthStep(*F.Settings, false), 20000000 * MHz);
    F.Value(TSettingIndex::si28) = 500000000 * MHz;
    EXPECT_EQ(BandwidthStep(*F.Settings, true), std::nullopt);
    F.Value(TSettingIndex::si28) = 20000000 * MHz;
    EXPECT_EQ(BandwidthStep(*F.Settings, false), std::nullopt);

    // MakeChannel chose 8 V, the highest range, so a step up has no target. The steps return the
    // neighbour's raw value, not its position.
    EXPECT_EQ(RangeStep(*F.Settings, true), std::nullopt);
    EXPECT_EQ(RangeStep(*F.Settings, false), 2 * Volt);
    F.Value(TSettingIndex::si8) = Volt / 5;
    EXPECT_EQ(RangeStep(*F.Settings, false), std::nullopt);
}

TEST_F(ScopeItemRulesTest, SpinsHideWithASingleValue)
{
    MakeChannel();
    EXPECT_TRUE(BandwidthSpinVisible(F.Settings.get()));
    EXPECT_TRUE(RangeSpinVisible(F.Settings.get()));
    F.Bandwidths.resize(1);
    F.SetList(TSettingIndex::si9, TSettingIndex::si10, {Volt});
    EXPECT_FALSE(BandwidthSpinVisible(F.Settings.get()));
    EXPECT_FALSE(RangeSpinVisible(F.Settings.get()));
    // Without settings the spins count as visible, even though a list with a single value hides
    // them.
    EXPECT_TRUE(BandwidthSpinVisible(nullptr));
    EXPECT_TRUE(RangeSpinVisible(nullptr));
}

TEST_F(ScopeItemRulesTest, RangeListTakesTheCouplingsUnit)
{
    MakeChannel();
    TItemList list = RangeList(*F.Settings);
    EXPECT_EQ(list.Lines, Lines({{u"8 V", 2}, {u"2 V", 1}, {u"200 mV", 0}}));
    EXPECT_EQ(list.Selected, 0);
    F.Value(TSettingIndex::si7) = 4;
    F.Value(TSettingIndex::si8) = 2 * Volt;
    list = RangeList(*F.Settings);
    EXPECT_EQ(list.Lines[1], (TItemListLine{u"2 A", 1}));
    EXPECT_EQ(list.Selected, 1);
    EXPECT_EQ(RangeSelection(*F.Settings), 1);
    // The argument is a position in the settings list, not a displayed line: 0 gives 0.2 V,
    // although the top line of the list shows 8 V.
    EXPECT_EQ(RangeOfLine(*F.Settings, 0), Volt / 5);
}

TEST_F(ScopeItemRulesTest, CouplingListShowsTheAllowedCouplingsAsPictures)
{
    // The allowed couplings are a bit mask. Bits 0, 1 and 4 are set, and the bit number serves
    // both as text and as object of a line. Coupling 16 is bit 4, which stands on the third line:
    // Selected is 2 while CouplingSelection gives 4.
    F.Value(TSettingIndex::si21) = 1 | 2 | 16;
    F.Value(TSettingIndex::si7) = 16;
    const TItemList list = CouplingList(*F.Settings);
    EXPECT_EQ(list.Lines, Lines({{u"0", 0}, {u"1", 1}, {u"4", 4}}));
    EXPECT_EQ(list.Selected, 2);
    EXPECT_EQ(CouplingSelection(*F.Settings), 4);
    const std::int32_t pictures[] = {3, 1, 2, 0, 4};
    for (std::int32_t coupling = 0; coupling < 5; ++coupling) {
        EXPECT_EQ(CouplingImageIndex(coupling), pictures[coupling]) << coupling;
    }
    EXPECT_EQ(CouplingImageIndex(5), -1);
    F.RefuseGet.insert(21);
    EXPECT_TRUE(CouplingList(*F.Settings).Lines.empty());
}

TEST_F(ScopeItemRulesTest, VisibilityFollowsTheNativeMasksAndEnablingTheMasksOfTheMoment)
{
    EXPECT_TRUE(RangeListVisible(nullptr));
    EXPECT_TRUE(RangeListVisible(F.Settings.get()));
    F.NativeSet = TSettingMask::FromBits(~SettingBit(8));
    EXPECT_FALSE(RangeListVisible(F.Settings.get()));
    EXPECT_TRUE(RangeSpinVisible(nullptr));
    EXPECT_TRUE(CouplingListVisible(F.Settings.get()));
    F.NativeGet = TSettingMask::FromBits(~SettingBit(28));
    EXPECT_FALSE(BandwidthListVisible(F.Settings.get()));
    EXPECT_FALSE(BandwidthSpinVisible(F.Settings.get()));

    // NativeSet still lacks setting 8 here, yet the list is enabled. Enabling looks at the current
    // readable and writable masks, visibility at the native ones.
    EXPECT_TRUE(RangeListEnabled(*F.Settings));
    // Setting 10 belongs to the range list itself. Without it the list is disabled although the
    // range, setting 8, can still be read and written.
    F.SetReadable(~SettingBit(10));
    EXPECT_FALSE(RangeListEnabled(*F.Settings));
    F.SetReadable(~std::uint64_t{0});
    F.SetWritable(~SettingBit(7));
    EXPECT_FALSE(CouplingListEnabled(*F.Settings));
    EXPECT_TRUE(BandwidthListEnabled(*F.Settings));
}

TEST_F(ScopeItemRulesTest, ChannelNameIsDisabledOnlyWhenOffAndNotSwitchable)
{
    struct Case
    {
        std::int64_t On;
        std::uint64_t Writable;
        bool Enabled;
    };
    const Case cases[] = {
        {1, 0, true},
        {0, SettingBit(6), true},
        {0, ~SettingBit(6), false},
    };
    for (const Case &c : cases) {
        F.Value(TSettingIndex::si6) = c.On;
        F.SetWritable(c.Writable);
        EXPECT_EQ(ChannelNameEnabled(*F.Settings), c.Enabled) << c.On << " " << c.Writable;
    }
    // A state that cannot be read does not disable the name as long as setting 6 is writable.
    F.RefuseGet.insert(6);
    F.SetWritable(SettingBit(6));
    EXPECT_TRUE(ChannelNameEnabled(*F.Settings));
}

} // namespace
} // namespace kelvara
