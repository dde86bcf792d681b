/*
 * Drives the binder between a trigger's next settings and the properties a frame shows, with fake
 * devices in place of hardware. Binding loads the settings into the properties and reports what
 * may be edited. An edit goes through the settings to the device, and the change report brings the
 * value the device really took back to the properties. The channel's coupling and range give the
 * limits of the level. Binding another trigger or null, or the trigger hiding, must end the old
 * link.
 */
#include "ui/instrument/core/TTriggerPropertiesBinder.h"

#include "foundation/TInterfacedHideObject.h"
#include "instruments/SettingsFakes.h"
#include "instruments/hw/HWObjectInterfaces.h"
#include "instruments/settings/FixedPoint.h"
#include "instruments/settings/TChannelSettings.h"
#include "instruments/trigger/TChannelTriggerSettings.h"
#include "instruments/trigger/TTriggerInputSettings.h"
#include "ui/instrument/core/MarkerTriggerFake.h"

#include <cmath>
#include <gtest/gtest.h>

namespace kelvara {
namespace {

using test::TFakeDevice;

using test::Fine;

// Settings that report each write as a change, as a device does.
template <class Base>
class TNotifying : public Base
{
public:
    using Base::Base;
    // The change is reported after the base has handled the write, so a handler that reads back
    // gets what the device made of the value. It is reported whatever the result, also for a
    // failed write.
    [[nodiscard]] HRESULT Put(TSettingIndex setting, std::int64_t value) override
    {
        const HRESULT result = Base::Put(setting, value);
        this->Changed(TSettingMask{setting});
        return result;
    }
};

// A device that takes levels in steps of 1/8 of the range, as an instrument with a coarse
// level converter does.
struct TRoundingDevice : TFakeDevice
{
    // Only the level, si11, is rounded: 0.6 of Fine is 4.8 eighths, which rounds to 5, so 0.625 is
    // stored. Other settings pass through unchanged.
    HRESULT PutRounded(TSettingIndex setting, std::int64_t value)
    {
        if (setting == TSettingIndex::si11) {
            const double ratio = static_cast<double>(value) / Fine;
            value = static_cast<std::int64_t>(std::round(ratio * 8) / 8 * Fine);
        }
        return Put(setting, value);
    }
    // Writes go through PutRounded, reads straight to the base device, so a read after a write
    // gives the rounded value.
    template <class T>
    TOwned<T> MakeRoundingSettings(IInterface *controller)
    {
        return CreateOwned<T>(
            controller,
            TPutFunction(this, &TRoundingDevice::PutRounded),
            TGetFunction(static_cast<TFakeDevice *>(this), &TFakeDevice::Get),
            TGetSupports(static_cast<TFakeDevice *>(this), &TFakeDevice::Supports),
            TGetFunction{});
    }
};

// A channel with next channel settings; the settings of its trigger are aggregated with
// it, so they answer IChannel.
class TFakeTriggerChannel : public TInterfacedObject<IChannel>
{
public:
    // -1 sets each bit of the readable mask at index 0 and of the writable mask at index 1, so
    // nothing is closed.
    TFakeTriggerChannel() { Device.Values[0] = Device.Values[1] = -1; }
    TFakeDevice Device;
    // Device has to be declared above Next: members are constructed in order of declaration, and
    // Next is built from Device. Next is also destroyed first, while Device still exists.
    TOwned<TNotifying<TChannelSettings>> Next =
        Device.MakeSettings<TNotifying<TChannelSettings>>(this);

    TComPtr<ISettings> GetCurrent() override { return nullptr; }
    TComPtr<ISettings> GetNext() override { return nullptr; }
    TComPtr<ISettings> GetSettings(TSettingsGroupEx) override { return nullptr; }
    TComPtr<IChannelSettings> GetCurrentChannelSettings() override { return nullptr; }
    TComPtr<IChannelSettings> GetNextChannelSettings() override
    {
        return TComPtr<IChannelSettings>(Next.get());
    }
    TComPtr<IChannelSettings> GetChannelSettings(TSettingsGroup) override { return nullptr; }
    TComPtr<IInstrument> GetInstrument() override { return nullptr; }
    std::int32_t GetChannelNr() override { return 0; }
    double GetProbeGain() override { return 1; }
    void SetProbeGain(double) override {}
    TConnectorKind GetConnectorKind() override { return {}; }
    bool GetIsDifferential() override { return false; }
};

// A channel's trigger with hide points; its next settings belong to the channel.
class TFakeChannelTrigger : public TInterfaced<TInterfacedHideObject, IChannelTrigger>
{
public:
    // The controller is the channel, not this trigger, which ties the settings to the channel
    // whose range and coupling limit the level.
    explicit TFakeChannelTrigger(TFakeTriggerChannel &channel)
        : Next(Device.MakeRoundingSettings<TNotifying<TChannelTriggerSettings>>(&channel))
    {
        Device.Values[0] = Device.Values[1] = -1;
    }
    TRoundingDevice Device;
    TOwned<TNotifying<TChannelTriggerSettings>> Next;

    TComPtr<ISettings> GetCurrent() override { return nullptr; }
    TComPtr<ISettings> GetNext() override
    {
        return TComPtr<ISettings>(static_cast<IChannelTriggerSettings *>(Next.get()));
    }
    TComPtr<ISettings> GetSettings(TSettingsGroupEx) override { return nullptr; }
    TComPtr<IChannelTriggerSettings> GetCurrentTriggerSettings() override { return nullptr; }
    TComPtr<IChannelTriggerSettings> GetNextTriggerSettings() override
    {
        return TComPtr<IChannelTriggerSettings>(Next.get());
    }
};

class TriggerPropertiesBinderTest : public ::testing::Test
{
protected:
    using enum TTriggerKind;
    TriggerPropertiesBinderTest()
    {
        auto &values = Trigger->Device.Values;
        // Index 9 holds the kind as a single bit and index 10 the selectable kinds as a mask.
        // Indexes 11 and 12 are level and hysteresis as fractions of Fine. With DC coupling the
        // range of 8 gives limits of -8 and 8.
        values[9] = 1 << static_cast<int>(tkFallingEdge);
        values[10] = (1 << static_cast<int>(tkRisingEdge)) | (1 << static_cast<int>(tkFallingEdge));
        values[11] = static_cast<std::int64_t>(0.25 * Fine);
        values[12] = static_cast<std::int64_t>(0.0625 * Fine);
        values[24] = 1; // relative
        Channel->Next->SetCoupling(TCoupling::clDCV);
        Channel->Next->SetRange(8);
        Binder.OnEnabling = [this](const TTriggerEnabling &e) { Enabling = e; };
    }
    // Unbinds in the destructor's body, while all members still exist. Enabling is declared after
    // Binder and so destroyed before it; a report through OnEnabling after that would write to a
    // dead object.
    ~TriggerPropertiesBinderTest() override { Binder.SetTrigger(nullptr); }

    TComPtr<TFakeTriggerChannel> Channel{new TFakeTriggerChannel()};
    TComPtr<TFakeChannelTrigger> Trigger{CreateObject<TFakeChannelTrigger>(*Channel)};
    TTriggerProperties Props;
    TTriggerPropertiesBinder Binder{Props};
    TTriggerEnabling Enabling;
};

TEST_F(TriggerPropertiesBinderTest, LoadsTheNextSettingsAndTheChannelsRange)
{
    using enum TTriggerKind;
    // Remembers the log's length, so that the loop below looks only at what the binding and
    // loading caused.
    const std::size_t before = Trigger->Device.Log.size();
    Binder.SetTrigger(Trigger.Get());
    EXPECT_EQ(Props.Kind(), tkFallingEdge);
    EXPECT_EQ(Props.Kinds(), (TTriggerKinds{tkRisingEdge, tkFallingEdge}));
    EXPECT_DOUBLE_EQ(Props.Level(), 0.25);
    EXPECT_DOUBLE_EQ(Props.Hysteresis(), 0.0625);
    EXPECT_EQ(Props.LevelMode(), TTriggerLevelMode::tlmRelative);
    EXPECT_TRUE(Props.HasLevel());
    EXPECT_TRUE(Enabling.Value(TTriggerValue::Level));
    EXPECT_TRUE(Enabling.Condition);
    EXPECT_DOUBLE_EQ(Props.RangeMin(), -8);
    EXPECT_DOUBLE_EQ(Props.RangeMax(), 8);
    // Loading writes nothing back.
    for (std::size_t i = before; i < Trigger->Device.Log.size(); ++i) {
        EXPECT_FALSE(Trigger->Device.Log[i].starts_with("put")) << Trigger->Device.Log[i];
    }

    // Resistance coupling: levels from 0 to the range.
    Channel->Next->SetRange(1000);
    Channel->Next->SetCoupling(TCoupling::clOhm);
    EXPECT_DOUBLE_EQ(Props.RangeMin(), 0);
    EXPECT_DOUBLE_EQ(Props.RangeMax(), 1000);
    // In absolute mode the relative level of 0.25 is shown on the span from 0 to 1000, so the text
    // begins with 250.
    Props.SetLevelMode(TTriggerLevelMode::tlmAbsolute);
    EXPECT_EQ(Props.Text(TTriggerValue::Level).substr(0, 3), u"250");
}

TEST_F(TriggerPropertiesBinderTest, ReadableAndWritableMasksDecideWhatShowsAndWhatIsEnabled)
{
    // Bits cleared in the readable mask hide values: 19 and 20 take away the second level and the
    // second hysteresis. Bits cleared in the writable mask only disable: 12 the hysteresis and
    // HysteresisLevel, 21 the condition. The masks work independently, so Hysteresis2 is reported
    // as enabled although it does not show.
    Trigger->Device.Values[0] = ~(std::int64_t{1} << 19) & ~(std::int64_t{1} << 20);
    Trigger->Device.Values[1] = ~(std::int64_t{1} << 12) & ~(std::int64_t{1} << 21);
    Binder.SetTrigger(Trigger.Get());
    EXPECT_TRUE(Props.HasLevel());
    EXPECT_FALSE(Props.HasLevel2());
    EXPECT_TRUE(Props.HasHysteresis());
    EXPECT_FALSE(Props.HasHysteresis2());
    EXPECT_TRUE(Enabling.Value(TTriggerValue::Level));
    EXPECT_FALSE(Enabling.Value(TTriggerValue::Hysteresis));
    EXPECT_FALSE(Enabling.Value(TTriggerValue::HysteresisLevel));
    EXPECT_TRUE(Enabling.Value(TTriggerValue::Hysteresis2));
    EXPECT_FALSE(Enabling.Condition);
    EXPECT_TRUE(Enabling.Value(TTriggerValue::ConditionTime));
}

TEST_F(TriggerPropertiesBinderTest, AnEditIsWrittenAndTheInstrumentsRoundingShowsAtOnce)
{
    using enum TTriggerKind;
    Binder.SetTrigger(Trigger.Get());
    // Cleared so that the first entry is the first write of the edit, which is the kind at index 9
    // and not the level.
    Trigger->Device.Log.clear();
    ASSERT_TRUE(Props.ReadText(TTriggerValue::Level, u"60"));
    // The device took 0.625, the nearest eighth; the frame shows it.
    EXPECT_EQ(Trigger->Device.Values[11], static_cast<std::int64_t>(0.625 * Fine));
    EXPECT_DOUBLE_EQ(Props.Level(), 0.625);
    EXPECT_EQ(Trigger->Device.Log.front(),
              "put 9=" + std::to_string(1 << static_cast<int>(tkFallingEdge)));
    // The kind written from the list reaches the device as its bit.
    Props.SetKind(tkRisingEdge);
    EXPECT_EQ(Trigger->Device.Values[9], 1 << static_cast<int>(tkRisingEdge));
    // A change made by the instrument shows.
    ASSERT_GE(Trigger->Next->Put(TSettingIndex::si11, static_cast<std::int64_t>(0.125 * Fine)), 0);
    EXPECT_DOUBLE_EQ(Props.Level(), 0.125);
}

TEST_F(TriggerPropertiesBinderTest, AHidingTriggerUnbindsAndIsReported)
{
    int hidings = 0;
    Binder.OnTriggerHiding = [&hidings] { ++hidings; };
    Binder.SetTrigger(Trigger.Get());
    Trigger->Hide();
    EXPECT_EQ(hidings, 1);
    EXPECT_EQ(Binder.Trigger(), nullptr);
    // No handler remains on the settings.
    const double level = Props.Level();
    // Either write would show if a handler were left: the level would become 0.875 and the upper
    // limit 2 instead of 8.
    ASSERT_GE(Trigger->Next->Put(TSettingIndex::si11, static_cast<std::int64_t>(0.875 * Fine)), 0);
    Channel->Next->SetRange(2);
    EXPECT_DOUBLE_EQ(Props.Level(), level);
    EXPECT_DOUBLE_EQ(Props.RangeMax(), 8);
}

// A trigger input that is no channel: kind only, no conditions, its identifier.
class TFakeInput : public TInterfaced<TInterfacedHideObject, ITriggerInput>
{
public:
    TFakeInput()
    {
        // Only the kind and the selectable kinds, indexes 9 and 10, are readable, and only the
        // kind is writable. So no conditions show and a new kind is written alone.
        Device.Values[0] = (1 << 9) | (1 << 10);
        Device.Values[1] = 1 << 9;
    }
    TFakeDevice Device;
    TOwned<TNotifying<TTriggerInputSettings>> Next =
        Device.MakeSettings<TNotifying<TTriggerInputSettings>>();

    TComPtr<ISettings> GetCurrent() override { return nullptr; }
    TComPtr<ISettings> GetNext() override
    {
        return TComPtr<ISettings>(static_cast<ITriggerInputSettings *>(Next.get()));
    }
    TComPtr<ISettings> GetSettings(TSettingsGroupEx) override { return nullptr; }
    std::uint32_t GetID() override { return 0x200001; }
    WideString GetName() override { return u"EXT 2"; }
    TComPtr<ITriggerInputSettings> GetCurrentTriggerSettings() override { return nullptr; }
    TComPtr<ITriggerInputSettings> GetNextTriggerSettings() override
    {
        return TComPtr<ITriggerInputSettings>(Next.get());
    }
};

TEST_F(TriggerPropertiesBinderTest, ATriggerInputShowsAsDigitalAndWritesItsKindOnly)
{
    using enum TTriggerKind;
    const TComPtr<TFakeInput> input(CreateObject<TFakeInput>());
    input->Device.Values[9] = 1 << static_cast<int>(tkRisingEdge);
    input->Device.Values[10] =
        (1 << static_cast<int>(tkRisingEdge)) | (1 << static_cast<int>(tkFallingEdge));
    Binder.SetTrigger(Trigger.Get());
    // The binder moves straight from one trigger to the next with no null between, so it has to
    // drop the first one's handlers itself.
    Binder.SetTrigger(input.Get());
    EXPECT_EQ(Props.ID(), 0x200001u);
    EXPECT_TRUE(Props.Digital());
    EXPECT_TRUE(Props.Conditions().Empty());
    EXPECT_TRUE(Props.Explanation().Suffix.ends_with("_DIGITAL"));
    input->Device.Log.clear();
    Props.SetKind(tkFallingEdge);
    std::vector<std::string> puts;
    // The log can hold entries other than writes, so the writes are picked out first; the
    // comparison then also proves that there was just one.
    for (const std::string &line : input->Device.Log) {
        if (line.starts_with("put")) {
            puts.push_back(line);
        }
    }
    EXPECT_EQ(
        puts,
        std::vector<std::string>{"put 9=" + std::to_string(1 << static_cast<int>(tkFallingEdge))});
    // The channel trigger no longer reaches the properties.
    ASSERT_GE(Trigger->Next->Put(TSettingIndex::si11, static_cast<std::int64_t>(0.875 * Fine)), 0);
    EXPECT_EQ(Props.Kind(), tkFallingEdge);
    // The local reference to the input ends with this body, before the fixture's destructor would
    // unbind, so the input is unbound here.
    Binder.SetTrigger(nullptr);
}

} // namespace
} // namespace kelvara
