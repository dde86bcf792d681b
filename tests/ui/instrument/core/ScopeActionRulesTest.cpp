/*
 * Tests the rules that decide how toolbar actions look and whether they can be used, given the
 * settings of a scope. Most tests put raw values into a fake device, make settings from it and
 * call a rule with a mask of changed settings; the rule then edits an existing look or returns an
 * answer. Looks are passed in and changed in place, so "nothing changes" is tested by starting
 * from a recognisable look. The trace prefixes, and most of the auto setup rule, run on a demo
 * scope, because they need real names or settings.
 */
#include "ui/instrument/core/ScopeActionRules.h"

#include "instruments/SettingsFakes.h"
#include "instruments/demo/DemoScopeTestSupport.h"

#include <gtest/gtest.h>

namespace kelvara {
namespace {

// A device whose every setting is readable now.
struct TScopeFakeDevice : test::TFakeDevice
{
    // Setting 0 is the mask of readable settings, and -1 sets every bit of it. Single settings are
    // made unreadable through RefuseGet instead.
    TScopeFakeDevice() { Values[0] = -1; }
};

// In the cases below a change of setting 3 brings a new measure count, and a change of setting 4
// in the current settings means that measuring has ended.
constexpr std::uint64_t Bit3 = SettingBit(3);
constexpr std::uint64_t Bit4 = SettingBit(4);

// Selects which of the two rules a case calls: next settings are what has been asked for, current
// ones what is running.
enum class TGroup { Next, Current };

// One row of the table: the look before, the reported change and the look expected. A look is
// written as enabled state and picture number, so {false, 33} is a disabled action with picture
// 33.
struct TStartCase
{
    const char *Name;
    TStartKind Kind;
    TGroup Group;
    // The mask handed to the rule. It need not agree with Count, which lets a case show that a
    // count without its change bit is ignored.
    std::uint64_t Changes;
    // The value of setting 3. In the next settings -1 asks for continuous measuring, 1 for a
    // single measurement, and 0 changes nothing. In the current settings 0 means the end.
    std::int64_t Count;
    bool Readable;
    TActionLook Before;
    TActionLook Expected;
};

// The start and one-shot actions mirror each other: continuous measuring disables one shot,
// one measurement disables start, the end of measuring brings both back.
const TStartCase StartCases[] = {
    {"next continuous: start shows stop",
     TStartKind::skContinuous,
     TGroup::Next,
     Bit3,
     -1,
     true,
     {true, 32},
     {true, 33}},
    {"next one shot: start disabled",
     TStartKind::skContinuous,
     TGroup::Next,
     Bit3,
     1,
     true,
     {true, 32},
     {false, 32}},
    {"next count 0 changes nothing",
     TStartKind::skContinuous,
     TGroup::Next,
     Bit3,
     0,
     true,
     {false, 33},
     {false, 33}},
    {"next without bit 3 changes nothing",
     TStartKind::skContinuous,
     TGroup::Next,
     Bit4,
     -1,
     true,
     {true, 32},
     {true, 32}},
    {"next unreadable changes nothing",
     TStartKind::skOneShot,
     TGroup::Next,
     Bit3,
     1,
     false,
     {true, 23},
     {true, 23}},
    {"next one shot: one shot shows stop",
     TStartKind::skOneShot,
     TGroup::Next,
     Bit3,
     1,
     true,
     {true, 23},
     {true, 33}},
    {"next continuous: one shot disabled",
     TStartKind::skOneShot,
     TGroup::Next,
     Bit3,
     -1,
     true,
     {true, 23},
     {false, 23}},
    {"current one running: start disabled with stop",
     TStartKind::skContinuous,
     TGroup::Current,
     Bit3,
     1,
     true,
     {true, 32},
     {false, 33}},
    {"current continuous: start stops",
     TStartKind::skContinuous,
     TGroup::Current,
     Bit3,
     5,
     true,
     {true, 32},
     {true, 33}},
    {"current count 0 is the end",
     TStartKind::skContinuous,
     TGroup::Current,
     Bit3,
     0,
     true,
     {false, 33},
     {true, 32}},
    {"current end of measuring",
     TStartKind::skContinuous,
     TGroup::Current,
     Bit4,
     5,
     true,
     {true, 33},
     {true, 32}},
    {"current end wins over a count read together",
     TStartKind::skOneShot,
     TGroup::Current,
     Bit3 | Bit4,
     1,
     true,
     {false, 23},
     {true, 23}},
    {"current unreadable count keeps the look",
     TStartKind::skOneShot,
     TGroup::Current,
     Bit3,
     1,
     false,
     {false, 23},
     {false, 23}},
    {"current one running: one shot stops",
     TStartKind::skOneShot,
     TGroup::Current,
     Bit3,
     1,
     true,
     {true, 23},
     {true, 33}},
    {"current continuous: one shot disabled",
     TStartKind::skOneShot,
     TGroup::Current,
     Bit3,
     -1,
     true,
     {true, 23},
     {false, 23}},
    {"current end: one shot idle",
     TStartKind::skOneShot,
     TGroup::Current,
     Bit4,
     0,
     true,
     {true, 33},
     {true, 23}},
};

// Runs each row on a device of its own, so no value or refusal carries over. With both change bits
// set the end wins: count 1 would give one shot the stop picture {true, 33}, but the result is the
// idle look {true, 23}.
TEST(StartActionRules, FollowTheMeasureCountAndTheEndOfMeasuring)
{
    for (const TStartCase &c : StartCases) {
        SCOPED_TRACE(c.Name);
        TScopeFakeDevice device;
        device.Values[3] = c.Count;
        if (!c.Readable) {
            // The value stays in the device while reading it fails, so a rule that ignored the
            // failure would change the look and be caught.
            device.RefuseGet.insert(3);
        }
        auto settings = device.MakeSettings();
        // A copy, because the rule edits the look in place and the table must stay as it is.
        TActionLook look = c.Before;
        if (c.Group == TGroup::Next) {
            StartNextSettingsChanged(c.Kind, *settings, c.Changes, look);
        } else {
            StartCurrentSettingsChanged(c.Kind, *settings, c.Changes, look);
        }
        EXPECT_EQ(look, c.Expected);
    }
}

TEST(MeasureModeRules, PictureEnabledStateAndSwitch)
{
    struct TCase
    {
        std::int64_t Mode;
        bool Readable;
        std::int32_t Image; // from picture 21
        // Empty when there is nothing to switch to.
        std::optional<std::int64_t> NewValue;
        std::u16string_view Trace;
    };
    // Modes 1 and 2 switch to each other, and the trace names the mode switched to. Mode 3 and an
    // unreadable mode offer no switch.
    const TCase cases[] = {
        {1, true, 22, 2, u"Block"},
        {2, true, 21, 1, u"Stream"},
        {3, true, 21, std::nullopt, u""},
        {1, false, 21, std::nullopt, u""},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Mode);
        TScopeFakeDevice device;
        device.Values[5] = c.Mode;
        if (!c.Readable) {
            device.RefuseGet.insert(5);
        }
        auto settings = device.MakeSettings();
        // Starts with picture 21, so mode 1 has to change it to 22 while an unreadable mode must
        // leave it alone.
        TActionLook look{true, 21};
        MeasureModeNextSettingsChanged(*settings, SettingBit(5), look);
        EXPECT_EQ(look.ImageIndex, c.Image);
        const auto change = MeasureModeSwitch(*settings);
        // Stops the test when one side has a value and the other has none, before either is read
        // below.
        ASSERT_EQ(change.has_value(), c.NewValue.has_value());
        if (change) {
            EXPECT_EQ(change->NewValue, *c.NewValue);
            EXPECT_EQ(change->TraceValue, c.Trace);
        }
    }
    // The writable mask decides the enabled state, and only when it changed.
    TScopeFakeDevice device;
    // With no setting writable the action should end up disabled, but reporting a change of
    // setting 5 alone does not look at the mask. A change of setting 1, the mask itself, is what
    // switches the action off.
    device.Values[1] = 0;
    auto settings = device.MakeSettings();
    TActionLook look{true, 21};
    MeasureModeNextSettingsChanged(*settings, SettingBit(5), look);
    EXPECT_TRUE(look.Enabled);
    MeasureModeNextSettingsChanged(*settings, SettingBit(1), look);
    EXPECT_FALSE(look.Enabled);
    // Makes the measure mode writable again, and reporting the mask as changed enables the action.
    device.Values[1] = static_cast<std::int64_t>(SettingBit(5));
    MeasureModeNextSettingsChanged(*settings, SettingBit(1), look);
    EXPECT_TRUE(look.Enabled);
}

TEST(ChannelActionRules, SwitchedOnAndMeterEnabled)
{
    struct TCase
    {
        const char *Name;
        std::int64_t Enabled;
        bool Readable;
        bool Writable;
        bool SwitchedOn;
        bool Meter;
    };
    // A meter can be created when the channel is on or can be switched on. A channel whose state
    // can't be read counts as off, so there the writable bit alone decides.
    const TCase cases[] = {
        {"on", 1, true, false, true, true},
        {"off, can be switched on", 0, true, true, false, true},
        {"off for good", 0, true, false, false, false},
        {"unreadable, writable", 1, false, true, false, true},
        {"unreadable, not writable", 1, false, false, false, false},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        TScopeFakeDevice device;
        device.Values[6] = c.Enabled;
        // Setting 1 holds the mask of writable settings; here it contains either just setting 6 or
        // nothing.
        device.Values[1] = c.Writable ? static_cast<std::int64_t>(SettingBit(6)) : 0;
        if (!c.Readable) {
            device.RefuseGet.insert(6);
        }
        auto settings = device.MakeSettings();
        EXPECT_EQ(ChannelSwitchedOn(*settings), c.SwitchedOn);
        EXPECT_EQ(CreateMeterEnabled(*settings), c.Meter);
    }
}

TEST(ScopeActionVisibility, NilShowsAndNativeMasksDecide)
{
    // Without settings there is nothing to decide by, so the action is shown whatever the masks
    // say.
    EXPECT_TRUE(VisibleForNativeMasks(nullptr, SettingBit(5), SettingBit(5)));
    TScopeFakeDevice device;
    device.NativeSet = TSettingMask::FromBits(SettingBit(3));
    auto settings = device.MakeSettings();
    // The device has setting 3 as its only native one. Setting 5 in the first mask does not hide
    // the action, but in the second mask it does, since it is not native; setting 3 in the second
    // mask is met.
    EXPECT_TRUE(VisibleForNativeMasks(settings.get(), SettingBit(5), 0));
    EXPECT_FALSE(VisibleForNativeMasks(settings.get(), 0, SettingBit(5)));
    EXPECT_TRUE(VisibleForNativeMasks(settings.get(), 0, SettingBit(3)));
}

TEST(ScopeTracePrefix, OwnerWithoutNameGivesNothing)
{
    TScopeFakeDevice device;
    auto settings = device.MakeSettings();
    // The result is empty rather than a prefix with a gap where the name should be.
    EXPECT_FALSE(ScopeTracePrefix(*settings).has_value());
}

// Adds nothing to the demo scope fixture; it gives these tests a suite name of their own.
class ScopeTracePrefixDemoTest : public test::DemoScopeFixture
{};

TEST_F(ScopeTracePrefixDemoTest, InstrumentShortNameAndChannelNumber)
{
    MakeScope(u"CS31");
    EXPECT_EQ(ScopeTracePrefix(*Scope->GetNext()), u"InstrumentToolbar.Demo CS31.");
    // A channel's prefix extends that of its instrument, and the channel number counts from 1:
    // GetChannel(0) gives "Ch1". The closing dot lets a name follow directly.
    EXPECT_EQ(ScopeTracePrefix(*Scope->GetChannel(0)->GetNext()),
              u"InstrumentToolbar.Demo CS31.Ch1.");
    EXPECT_EQ(ScopeTracePrefix(*Scope->GetChannel(1)->GetNext()),
              u"InstrumentToolbar.Demo CS31.Ch2.");
}

TEST_F(ScopeTracePrefixDemoTest, AutoSetupNeedsBlockMeasuring)
{
    MakeScope(u"CS31");
    // Mode 2 is block measuring, the mode that the switch above traces as "Block"; mode 1 turns
    // auto setup off.
    ASSERT_EQ(Instrument().Put(TSettingIndex::si5, 2), S_OK);
    EXPECT_TRUE(AutoSetupEnabled(*Scope->GetNext()));
    ASSERT_EQ(Instrument().Put(TSettingIndex::si5, 1), S_OK);
    EXPECT_FALSE(AutoSetupEnabled(*Scope->GetNext()));
    // This device was never given a measure mode, and auto setup stays disabled for it.
    TScopeFakeDevice device;
    EXPECT_FALSE(AutoSetupEnabled(*device.MakeSettings()));
}

} // namespace
} // namespace kelvara
