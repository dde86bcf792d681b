/*
 * Checks the rules that a generator built from a description applies to its settings: start
 * values, limits that depend on mode and signal type, which settings can be read or written at a
 * given moment, and runs that end by timer. Values travel as scaled integers, and enumerations as
 * masks with one bit set. A write answers S_OK when the value is taken as given, 1 when it was
 * adjusted first, and an error when it is refused. Time passes only when a test advances the
 * manual message loop. The last tests cover saving the description and collecting changes for the
 * hardware.
 */
#include "foundation/AttributeNames.h"
#include "foundation/TJxAttributeList.h"
#include "foundation/TJxCustomAttribute.h"
#include "foundation/TJxInterfaceItemListObjectForward.h"
#include "foundation/TJxPropertyObject.h"
#include "generator/model/GeneratorFakes.h"
#include "generator/model/TValidFG.h"
#include "instruments/SettingsFakes.h"
#include "instruments/TextTablesFixture.h"
#include "instruments/settings/FixedPoint.h"
#include "instruments/trigger/TTriggerInputSettings.h"
#include "instruments/valid/InstrumentDescription.h"
#include "platform/messages/CurrentMessageLoop.h"
#include "platform/messages/TManualMessageLoop.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Variant.h"

#include <cmath>

namespace kelvara::test {
namespace {

namespace idx = fg_index;
using TType = TGeneratorSignalType;
using TMode = TGeneratorMode;

// The conversion result is dereferenced without a check, so the value must be representable.
// Frequencies, voltages and times use different numbers of fraction bits, so their helpers must
// not be mixed.
std::int64_t FixedHz(double f)
{
    return *FixedFromDouble(f, FixedFrequencyBits);
}

std::int64_t Volt(double v)
{
    return *FixedFromDouble(v, FixedRangeBits);
}

// The can-read and can-write masks hold one bit per setting, at the position of its index.
std::int64_t SettingBit(TSettingIndex index)
{
    return std::int64_t{1} << static_cast<unsigned>(index);
}

struct ValidFGTest : TextTablesFixture
{
    TManualMessageLoop Loop;
    TValidFG *Generator = nullptr;
    TComPtr<IInterface> Hold;
    TComPtr<IFGSettings> Settings;
    TChangeLog Changes;

    // The loop is current before Make runs, because counted starts take their timers from it.
    ValidFGTest() { SetCurrentMessageLoop(&Loop); }
    ~ValidFGTest() override
    {
        // The references go first, while the loop is still current, and only then is the loop
        // withdrawn.
        Settings = nullptr;
        Hold = nullptr;
        SetCurrentMessageLoop(nullptr);
    }

    // A test that calls this twice clears Settings first, so that the old settings are let go
    // before the new generator takes over Hold. The change log is not cleared and runs on across
    // both.
    void Make(const WideString &text)
    {
        Generator = CreateObject<TValidFG>(text);
        Hold = Generator->Self();
        Generator->GetCurrent(Settings);
        Settings->AddChangeHandler(Changes.Handler());
    }
    void MakeModel(TGeneratorType type) { Make(WideString(ScopeTypeShortName(ScopeTypeOf(type)))); }
    std::int64_t Get(TSettingIndex index, std::int64_t preset = 0)
    {
        std::int64_t value = preset;
        // The index is printed on failure, because a test reads many settings through this one
        // line.
        EXPECT_EQ(Settings->Get(index, value), S_OK) << static_cast<int>(index);
        return value;
    }
    void SetBurstMode(TBurstMode mode)
    {
        // The mode is sent as a single bit at the position of its enum value.
        EXPECT_EQ(Settings->Put(idx::BurstMode, std::int64_t{1} << static_cast<int>(mode)), S_OK);
    }
    bool InputUsed(int n)
    {
        return Generator->TriggerInputs()
            ->GetInputObject(n)
            ->GetCurrentTriggerSettings()
            ->GetUsed();
    }
};

TEST_F(ValidFGTest, StartsWithTheDescriptionsValues)
{
    MakeModel(TGeneratorType::gtCS31);
    EXPECT_EQ(Generator->GetName(), WideString(ScopeTypeDisplayName(TScopeType::stCS31)));
    EXPECT_EQ(Settings->GetSignalType(), TType::gstSine);
    EXPECT_EQ(Settings->GetMode(), TMode::gmSignalFrequency);
    EXPECT_EQ(Get(idx::Frequency), FixedHz(1000));
    EXPECT_EQ(Get(idx::Amplitude), Volt(1)); // the default write after the start value
    EXPECT_EQ(Get(idx::Resolution), 14);
    EXPECT_EQ(Get(idx::DataSizeCurrent), 51472);
    EXPECT_FALSE(Settings->GetOutputOn());
    EXPECT_EQ(Generator->TriggerInputs()->GetCount(), 3);
    EXPECT_EQ(Generator->TriggerOutputs()->GetCount(), 3);
    EXPECT_EQ(Generator->TriggerOutputs()->GetOutputObject(0)->GetEvents().Bits(), 7u);
    EXPECT_FALSE(Generator->CurrentSettings().FHasSymmetricalAmplitudeRange);
    auto attribute = [&](std::string_view item, std::string_view name) {
        // The cast result is used unchecked, so the name must belong to an existing property item.
        auto *property = dynamic_cast<TJxPropertyObject *>(
            Generator->InterfaceItems().InterfaceItemObjectOf(item));
        return property->Attributes().AttributeObjectOf(name)->GetValue().AsDouble();
    };
    EXPECT_EQ(attribute("Amplitude", AttrNativeMax), 12);
    EXPECT_EQ(attribute("Offset", AttrNativeMin), -12);
    // The shortest period is the reciprocal of the highest frequency, 40 MHz, which is 25 ns.
    EXPECT_EQ(attribute("Period", AttrNativeMin), 1 / 40e6);
    EXPECT_EQ(attribute("Period", AttrNativeMax), 2048);
    EXPECT_EQ(attribute("Frequency", AttrDecimalCount), 6);
    std::int64_t value = 5;
    // With three inputs and three outputs, -2 and 3 lie outside the accepted indices, and the
    // value is reset to 0 along with the error. The start value 5 makes that reset visible. Index
    // -1 passes the range check but has no such setting, hence the different error.
    EXPECT_EQ(Generator->GetTriggerIndexCurrent(TSettingIndex::si2, -2, value), E_INVALIDARG);
    EXPECT_EQ(value, 0);
    value = 5;
    EXPECT_EQ(Generator->GetTriggerIndexCurrent(TSettingIndex::si2, 3, value), E_INVALIDARG);
    EXPECT_EQ(value, 0);
    EXPECT_EQ(Generator->GetTriggerIndexCurrent(TSettingIndex::si2, -1, value), E_NOTIMPL);
}

TEST_F(ValidFGTest, UnreadableDescriptionEndsTheConstruction)
{
    // A negative count and an incomplete expression both end in an exception from the constructor,
    // so no half-built generator reaches the caller.
    EXPECT_THROW(CreateObject<TValidFG>(u"[Generator]\r\nTriggerInputCount=-1\r\n"), Exception);
    EXPECT_THROW(CreateObject<TValidFG>(u"[Generator]\r\nOffsetMax=1+\r\n"), Exception);
}

TEST_F(ValidFGTest, FrequencyIsClampedToTheModeAndPulseLimits)
{
    MakeModel(TGeneratorType::gtCS31);
    // 50 MHz is above the limit, so 40 MHz is stored and 1 reports the adjustment. A negative
    // frequency is refused outright instead, and the stored value stays.
    EXPECT_EQ(Settings->Put(idx::Frequency, FixedHz(50e6)), 1);
    EXPECT_EQ(Get(idx::Frequency), FixedHz(40e6));
    EXPECT_EQ(Settings->Put(idx::Frequency, -1), E_INVALIDARG);
    EXPECT_EQ(Get(idx::Frequency), FixedHz(40e6));

    Settings->SetSignalType(TType::gstPulse);
    EXPECT_EQ(Get(idx::FrequencyMax), FixedHz(10e6));
    // Kept: the change of signal type validates against the mode's limits only.
    EXPECT_EQ(Get(idx::Frequency), FixedHz(40e6));
    // Only a new write applies the pulse limit: 20 MHz is cut to 10 MHz.
    EXPECT_EQ(Settings->Put(idx::Frequency, FixedHz(20e6)), 1);
    EXPECT_EQ(Get(idx::Frequency), FixedHz(10e6));
}

TEST_F(ValidFGTest, DataSizesFollowTheDescriptionRules)
{
    MakeModel(TGeneratorType::gtCS31);
    struct TCase
    {
        std::int64_t In, Out;
        int Result;
    };
    // 1000 and 1023 pass unchanged, 5001 goes down to 5000, and 70000000 is cut to the maximum of
    // 64000000. The result is 1 exactly where the value changed.
    const TCase cases[] = {
        {1000, 1000, 0}, {1023, 1023, 0}, {5001, 5000, 1}, {70000000, 64000000, 1}};
    for (TMode mode : {TMode::gmSignalFrequency, TMode::gmSampleFrequency}) {
        for (const TCase &c : cases) {
            SCOPED_TRACE(c.In);
            std::int64_t value = c.In;
            EXPECT_EQ(Generator->ValidateDataSize(value, mode), c.Result);
            EXPECT_EQ(value, c.Out);
        }
    }
    // This is twice the 51472 that the same model shows as its current data size at the start.
    EXPECT_EQ(Generator->GetDataSizeForSignal(TType::gstSine, TMode::gmSignalFrequency, 14, 0.25),
              102944);

    Settings = nullptr;
    Make(u"");
    EXPECT_EQ(Get(idx::DataSizeCurrent), 65536); // power-of-two rounding
}

TEST_F(ValidFGTest, AmplitudeAndOffsetShareTheOutputRange)
{
    MakeModel(TGeneratorType::gtCS31);
    EXPECT_EQ(Settings->Put(idx::Offset, Volt(10)), S_OK);
    // The output limit is 12 V and the offset already takes 10 V, so 2 V remain for the amplitude.
    EXPECT_EQ(Settings->Put(idx::Amplitude, Volt(5)), 1);
    EXPECT_EQ(Get(idx::Amplitude), Volt(2));
    EXPECT_EQ(Settings->Put(idx::Amplitude, Volt(-1)), 1); // no negative amplitudes here
    EXPECT_EQ(Get(idx::Amplitude), 0);

    Settings = nullptr;
    Make(
        u"[Generator]\r\nAmplitudeMin=-5\r\nAmplitudeMax=5\r\nIndependentAmplitudeAndOffset=1\r\n");
    // A range from -5 to 5 counts as symmetrical, so negative amplitudes are kept: -3 is stored as
    // it is, and -7 stops at the lower limit.
    EXPECT_TRUE(Generator->CurrentSettings().FHasSymmetricalAmplitudeRange);
    EXPECT_EQ(Settings->Put(idx::Amplitude, Volt(-3)), S_OK);
    EXPECT_EQ(Settings->Put(idx::Amplitude, Volt(-7)), 1);
    EXPECT_EQ(Get(idx::Amplitude), Volt(-5));
}

TEST_F(ValidFGTest, StartAndStopNeedTheOutputAndACountedStartEndsByTimer)
{
    MakeModel(TGeneratorType::gtCS31);
    // With the output off neither start nor stop is on offer, which gives E_NOTIMPL. Once the
    // output is on, a start is possible, and -2 is refused as a value: -1 is the only negative
    // count used here, for an endless run.
    EXPECT_EQ(Settings->Put(idx::Running, -1), E_NOTIMPL);
    EXPECT_EQ(Settings->Put(idx::Stop, 0), E_NOTIMPL);
    Settings->SetOutputOn(true);
    EXPECT_EQ(Settings->Put(idx::Stop, 0), E_NOTIMPL); // not running
    EXPECT_EQ(Settings->Put(idx::Running, -2), E_INVALIDARG);

    // Three periods at the initial 1000 Hz last 3 ms, so the run is still on after 2 ms and over
    // after the third.
    Settings->StartCount(3);
    EXPECT_TRUE(Settings->GetEnabled());
    // While the generator runs, neither a new start nor a change of burst mode can be written.
    EXPECT_EQ(Get(idx::CanWrite) & (SettingBit(idx::Running) | SettingBit(idx::BurstMode)), 0);
    Changes.Masks.clear();
    Loop.AdvanceTime(2);
    EXPECT_TRUE(Settings->GetEnabled());
    Loop.AdvanceTime(1);
    EXPECT_FALSE(Settings->GetEnabled());
    // The end of the run arrives as one report that carries all its consequences, not as a series.
    ASSERT_EQ(Changes.Masks.size(), 1u);
    EXPECT_EQ(Changes.Masks[0] & 0x1A, 0x1Au); // running, can-write mask, stop

    // A stop ends the counted start: its timer must not stop a later endless start.
    Settings->StartCount(5);
    Settings->Stop();
    EXPECT_FALSE(Settings->GetEnabled());
    Settings->StartCount(-1);
    Loop.AdvanceTime(100);
    EXPECT_TRUE(Settings->GetEnabled());
    // Switching the output off also ends an endless run.
    Settings->SetOutputOn(false);
    EXPECT_FALSE(Settings->GetEnabled());
}

TEST_F(ValidFGTest, LongCountedStartsSaturateTheirInterval)
{
    MakeModel(TGeneratorType::gtCS31);
    Settings->SetOutputOn(true);
    EXPECT_EQ(Settings->Put(idx::Frequency, FixedHz(1e-6)), S_OK);
    // A period of about a million seconds times 2^62 is far beyond 64 bits of milliseconds. The
    // interval has to stop at its largest value, since a wrapped one could fire early and end the
    // run within the time advanced below.
    Settings->StartCount(std::int64_t{1} << 62);
    EXPECT_TRUE(Settings->GetEnabled());
    Loop.AdvanceTime(std::int64_t{1} << 62);
    EXPECT_TRUE(Settings->GetEnabled());
}

TEST_F(ValidFGTest, SignalTypeSwitchesModeMasksAndBurstModes)
{
    MakeModel(TGeneratorType::gtCS31);
    Settings->SetSignalType(TType::gstArbitrary);
    EXPECT_EQ(Settings->GetMode(), TMode::gmSignalFrequency);
    Settings->SetMode(TMode::gmSampleFrequency);
    // Ten burst modes are on offer here; pulse, further down, offers only the lower eight.
    EXPECT_EQ(Settings->GetBurstModes().Bits(), 0x3FFu);
    EXPECT_EQ(Settings->Put(idx::Frequency, FixedHz(1e6)), S_OK);
    Settings->SetMode(TMode::gmSignalFrequency);
    EXPECT_EQ(Get(idx::Frequency), FixedHz(1000)); // each mode keeps its frequency
    Settings->SetSignalType(TType::gstNoise);
    EXPECT_EQ(Settings->GetMode(), TMode::gmSampleFrequency);
    // Noise moved the generator to the sample frequency mode, so the 1 MHz stored for that mode
    // comes back.
    EXPECT_EQ(Get(idx::Frequency), FixedHz(1e6));
    EXPECT_EQ(Get(idx::CanWrite) & SettingBit(idx::Mode), 0); // noise has one mode

    Settings->SetSignalType(TType::gstPulse);
    EXPECT_EQ(Settings->GetMode(), TMode::gmSignalFrequency);
    EXPECT_EQ(Settings->GetBurstModes().Bits(), 0xFFu);
    EXPECT_EQ(Get(idx::CanWrite) & SettingBit(idx::Width), SettingBit(idx::Width));
    SetBurstMode(TBurstMode::bmCount);
    EXPECT_EQ(Get(idx::CanRead) & SettingBit(idx::BurstCount), SettingBit(idx::BurstCount));
    EXPECT_EQ(Settings->Put(idx::BurstMode, 1 << 8), E_NOTIMPL); // sample count not with pulse
    // The value 3 has two bits set and names no single mode, so it is invalid, whereas 1 << 8
    // above is a proper mode that is just not available.
    EXPECT_EQ(Settings->Put(idx::BurstMode, 3), E_INVALIDARG);

    Settings->SetSignalType(TType::gstDC);
    EXPECT_EQ(Get(idx::CanRead) & (SettingBit(idx::Amplitude) | SettingBit(idx::Mode) | SettingBit(idx::Frequency)), 0);
    // A signal type without bursts resets the burst mode, so the count mode chosen for pulse does
    // not survive.
    EXPECT_EQ(Settings->GetBurstMode(), TBurstMode::bmDisabled);
    Settings->SetSignalType(TType::gstSine);
    EXPECT_EQ(Get(idx::CanRead) & SettingBit(idx::Amplitude), SettingBit(idx::Amplitude));
}

TEST_F(ValidFGTest, GatedBurstSwitchesAnUnusedInputOnAndOffAgain)
{
    MakeModel(TGeneratorType::gtCS31);
    SetBurstMode(TBurstMode::bmGated);
    // Gating needs an input. None is in use, so the generator switches on input 1, not input 0,
    // and takes it back when the burst mode ends.
    EXPECT_FALSE(InputUsed(0));
    EXPECT_TRUE(InputUsed(1));
    SetBurstMode(TBurstMode::bmDisabled);
    EXPECT_FALSE(InputUsed(1));

    // Here an input is already in use before gating starts, so none is switched on, and input 2
    // must stay on afterwards because the generator did not switch it on.
    Generator->TriggerInputs()->GetInputObject(2)->GetCurrentTriggerSettings()->SetUsed(true);
    SetBurstMode(TBurstMode::bmGated);
    EXPECT_FALSE(InputUsed(1));
    SetBurstMode(TBurstMode::bmDisabled);
    EXPECT_TRUE(InputUsed(2));
}

TEST_F(ValidFGTest, TriggerKindWritesAreChecked)
{
    MakeModel(TGeneratorType::gtCS31);
    TComPtr<ITriggerInputSettings> input =
        Generator->TriggerInputs()->GetInputObject(0)->GetCurrentTriggerSettings();
    // A kind is written as one bit: 3 has two bits and is invalid, 4 is a single bit this input
    // does not offer, and 2 selects the falling edge.
    EXPECT_EQ(input->Put(trigger_input_index::Kind, 3), E_INVALIDARG);
    EXPECT_EQ(input->Put(trigger_input_index::Kind, 4), E_NOTIMPL); // not offered
    EXPECT_EQ(input->Put(trigger_input_index::Kind, 2), S_OK);
    EXPECT_EQ(input->GetKind(), TTriggerKind::tkFallingEdge);
}

TEST_F(ValidFGTest, WidthAndEdgeTimeBoundsNeverOverflowOrGoNegative)
{
    MakeModel(TGeneratorType::gtCS31);
    std::int64_t width = FixedMax;
    Generator->ValidateWidth(width, TType::gstPulse, 1e-6);
    // The largest input against a very long period must not wrap into a negative width.
    EXPECT_GT(width, 0);
    width = 5;
    // A frequency of 0 has no finite period; the lower bound of 20 ns still applies and raises the
    // 5.
    Generator->ValidateWidth(width, TType::gstPulse, 0);
    EXPECT_EQ(width, *FixedFromDouble(20e-9, FixedFineBits));
    // A period shorter than twice the minimum width: the minimum wins.
    width = 0;
    // The period at 40 MHz is 25 ns, less than two minimum widths of 20 ns, so the upper bound
    // would fall below the lower one.
    Generator->ValidateWidth(width, TType::gstPulse, 40e6);
    EXPECT_EQ(width, *FixedFromDouble(20e-9, FixedFineBits));

    std::int64_t edge = FixedMax;
    Generator->ValidateEdgeTime(edge, TType::gstPulse, 1e6, 0.5, 1e-6, 0);
    // At 1e6 the period is 1e-6, no longer than the 1e-6 passed in, and the edge falls to 8 ns. At
    // 1e3 there is room, and the same arguments allow 1.6e-6.
    EXPECT_EQ(edge, *FixedFromDouble(8e-9, FixedFineBits));
    edge = FixedMax;
    Generator->ValidateEdgeTime(edge, TType::gstPulse, 1e3, 0.5, 1e-6, 0);
    EXPECT_EQ(edge, *FixedFromDouble(1.6e-6, FixedFineBits));
}

TEST_F(ValidFGTest, CustomDescriptionIsSavedWithTheGenerator)
{
    Make(u"[Generator]\r\nResolution=12\r\n");
    {
        TContainer saved;
        PChunkItem chunk = saved.Chunk;
        bool parent = false;
        (void)Generator->SaveToIFFStream(saved.IFF, chunk, parent, 0);
        // The text is stored exactly as it was given, line ends included.
        EXPECT_EQ(saved.Child("INI "), "[Generator]\r\nResolution=12\r\n");
    }
    Settings = nullptr;
    MakeModel(TGeneratorType::gtCS31);
    TContainer saved;
    PChunkItem chunk = saved.Chunk;
    bool parent = false;
    (void)Generator->SaveToIFFStream(saved.IFF, chunk, parent, 0);
    // A generator made from a model name stores no description text. The next line makes sure that
    // the empty result does not come from a container in which nothing was saved.
    EXPECT_EQ(saved.Child("INI "), "");
    EXPECT_FALSE(saved.Child("TINP").empty() && saved.Child("FGCU").empty());
}

// A generator that records what it would write to hardware.
class TRecordingFG final : public TValidFG
{
public:
    using TValidFG::TValidFG;
    std::vector<std::pair<std::int32_t, std::uint64_t>> Written;

protected:
    // Only calls with kind 0 and index -1 are recorded, so writes for other kinds or indices do
    // not disturb the counts below. The base is not called.
    void WriteSettings(std::int32_t aKind, std::int32_t nIndex, TSettingMask aMask) override
    {
        if (aKind == 0 && nIndex == -1) {
            Written.emplace_back(aKind, aMask.Bits());
        }
    }
};

TEST_F(ValidFGTest, ChangesWaitForTheOutputAndGoToTheHardwareTogether)
{
    auto *generator =
        CreateObject<TRecordingFG>(WideString(ScopeTypeShortName(TScopeType::stCS31)));
    // Make is bypassed because it creates the plain class, so Generator stays null and no change
    // handler is attached in this test.
    Hold = generator->Self();
    generator->GetCurrent(Settings);
    // The output-on setting waits from the start, so the first write hands everything over.
    EXPECT_EQ(Settings->Put(idx::Frequency, FixedHz(2000)), S_OK);
    generator->Written.clear();
    EXPECT_EQ(Settings->Put(idx::Amplitude, Volt(2)), S_OK);
    EXPECT_EQ(Settings->Put(idx::Frequency, FixedHz(3000)), S_OK);
    // Both writes succeeded, but with the output off they are only collected.
    EXPECT_TRUE(generator->Written.empty());
    Settings->SetOutputOn(true);
    ASSERT_EQ(generator->Written.size(), 1u);
    const std::uint64_t written = generator->Written[0].second;
    EXPECT_EQ(written & (SettingBit(idx::Frequency) | SettingBit(idx::OutputOn) | SettingBit(idx::Amplitude)),
              SettingBit(idx::Frequency) | SettingBit(idx::OutputOn) | SettingBit(idx::Amplitude));
    // Switching the output on does not start the generator, so running is not among the settings
    // handed over.
    EXPECT_EQ(written & SettingBit(idx::Running), 0);
    // With the output on every change goes at once, and only that change.
    generator->Written.clear();
    EXPECT_EQ(Settings->Put(idx::Phase, std::int64_t{1} << 30), S_OK);
    ASSERT_EQ(generator->Written.size(), 1u);
    EXPECT_EQ(generator->Written[0].second, static_cast<std::uint64_t>(SettingBit(idx::Phase)));
}

} // namespace
} // namespace kelvara::test
