/*
 * Checks how a channel's value range is derived and how an instrument's time per division is set
 * and stepped through its settings. Fake devices hold the settings as an indexed array, and
 * TFakeInstrument presents one as an instrument, so the tests prepare values, call the function
 * and read the array back. The mask in value 1 decides the path: a writable measurement time is
 * written directly, otherwise sample frequency and record length are changed as far as each is
 * writable. A screen counts as ten divisions throughout.
 */
#include "instruments/valid/TimeBase.h"
#include "instruments/InstrumentTestValues.h"

#include "instruments/SettingsFakes.h"
#include "instruments/hw/HWObjectInterfaces.h"
#include "instruments/settings/FixedPoint.h"
#include "instruments/settings/TChannelSettings.h"

#include <cmath>
#include <gtest/gtest.h>

namespace kelvara::test {
namespace {

// Value indices of the instrument settings.
constexpr std::size_t SampleFrequency = 12;
// Reads entry 0 as the highest frequency, which limits how fast the clock may be set.
constexpr std::size_t SampleFrequencies = 13;
constexpr std::size_t BlockDataSize = 15;
constexpr std::size_t DataSizeMax = 16;
constexpr std::size_t MeasurementTime = 25;

using values::Hz;
using values::MHz;
// Bit n of the mask in value 1 allows writing the setting with index n, so these bits match
// indices 25, 12 and 15 above.
constexpr std::uint64_t WriteMeasurementTime = std::uint64_t{1} << 25;
constexpr std::uint64_t WriteSampleFrequency = std::uint64_t{1} << 12;
constexpr std::uint64_t WriteDataSize = std::uint64_t{1} << 15;
const TSettingMask TimeBase = TSettingMask::FromBits(TimeBaseSettingsMask);

// A probe whose gain is enabled and can be set directly by a test. The handler methods do nothing,
// so a change of gain notifies nobody; the gain must be set before the range is read.
class TFakeProbe final : public TInterfacedObject<IProbeGainWorkAround>
{
public:
    double Gain = 1;
    bool GetProbeGainEnabled() override { return true; }
    double GetProbeGain() override { return Gain; }
    void SetProbeGain(double value) override { Gain = value; }
    void AddProbeGainChangedHandler(const TProbeGainChangedHandler &) override {}
    void RemoveProbeGainChangedHandler(const TProbeGainChangedHandler &) override {}
};

TEST(TimeBaseTest, ChannelValueRangeFollowsCouplingAndProbeGain)
{
    const struct
    {
        std::uint32_t CouplingBit;
        double Range;
        double Gain;
        double Low;
        double High;
    } cases[] = {
        {16, 1000, 10, 0, 1000}, // ohm: from 0, no probe gain
        {1, 8, 10, -80, 80},     // DC volt
        {2, 8, -10, -80, 80},    // AC volt, a negative gain scales by its magnitude
        {4, 2, 10, -2, 2},       // DC ampere: no probe gain
    };
    // Only the volt couplings use the probe gain: a range of 8 with gain 10 or -10 spans -80 to
    // 80. Without the magnitude, a negative gain would swap low and high. The ampere range stays
    // at 2, and the ohm range starts at 0.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.CouplingBit);
        TComPtr<TFakeProbe> probe(new TFakeProbe);
        probe->Gain = c.Gain;
        TFakeDevice device;
        device.Values[0] = -1;
        device.Values[7] = c.CouplingBit;
        device.Values[8] = *FixedFromDouble(c.Range, FixedRangeBits);
        const auto settings = device.MakeSettings<TChannelSettings>(probe.Get());
        // Neither limit is expected to be 1 in a case, so a limit the function left unwritten
        // would show up.
        double low = 1;
        double high = 1;
        GetChannelValueRange(*settings, low, high);
        EXPECT_DOUBLE_EQ(low, c.Low);
        EXPECT_DOUBLE_EQ(high, c.High);
    }
}

// An instrument whose next settings are those of a fake device.
class TFakeInstrument final : public TInterfacedObject<ICurNext>
{
public:
    TFakeInstrument()
    {
        // Sets all bits of the first mask word, so the tests limit access only through value 1 and
        // RefuseGet.
        Device.Values[0] = -1;
        Device.Values[SampleFrequency] = MHz;
        Device.Values[SampleFrequencies] = 100 * MHz; // entry 0: the highest
        Device.Values[BlockDataSize] = 1000;
        Device.Values[DataSizeMax] = 32 * 1024 * 1024;
        // Made after the defaults are stored. The getters below all return this one object, so
        // current, next and group settings are the same and a write through one is seen through
        // the others.
        Next = Device.MakeSettings(this);
    }
    TComPtr<ISettings> GetCurrent() override { return Next.get(); }
    TComPtr<ISettings> GetNext() override { return Next.get(); }
    TComPtr<ISettings> GetSettings(TSettingsGroupEx) override { return Next.get(); }

    std::int64_t Value(std::size_t index) const { return Device.Values[index]; }
    // Looks for a write in the device's log, where entries for writes start with "put". This also
    // catches a write that stores the same value again, which comparing values would miss.
    bool Wrote() const
    {
        for (const auto &entry : Device.Log) {
            if (entry.starts_with("put")) {
                return true;
            }
        }
        return false;
    }

    // Declared before Next and therefore destroyed after it, so the device outlives the settings
    // made from it.
    TFakeDevice Device;
    TOwned<TCachedSettings> Next;
};

TEST(TimeBaseTest, MeasurementTimeIsWrittenWhenWritable)
{
    TComPtr<TFakeInstrument> instrument(new TFakeInstrument);
    // All three settings are writable, yet only the measurement time may change: writing it
    // directly takes precedence over the other two.
    instrument->Device.Values[1] = WriteMeasurementTime | WriteSampleFrequency | WriteDataSize;
    SetInstrumentMeasurementTime(*instrument, 1e-3, TimeBase);
    // 1 ms with 40 fraction bits: 0.001 * 2^40 = 1099511627.776, rounded up.
    EXPECT_EQ(instrument->Value(MeasurementTime), 1099511628);
    EXPECT_EQ(instrument->Value(SampleFrequency), MHz);
    EXPECT_EQ(instrument->Value(BlockDataSize), 1000);
}

// Every case with a positive time derives from ten divisions: 1 ms per division is a 10 ms record.
// With both settings writable, 100000 samples / 10 ms = 10 MHz; if the clock ends at 1 MHz, the
// length becomes 1 MHz * 10 ms = 10000.
TEST(TimeBaseTest, TimePerDivisionThroughSampleFrequencyAndRecordLength)
{
    const struct
    {
        const char *Name;
        std::uint64_t Writable;
        std::int64_t Frequency;
        std::int64_t FrequencyMax;
        std::int64_t BlockDataSize;
        std::int64_t DataSizeMax;
        double TimePerDiv;
        std::int64_t ExpectedFrequency;
        std::int64_t ExpectedDataSize;
    } cases[] = {
        {"both: about 100000 samples",
         WriteSampleFrequency | WriteDataSize,
         MHz,
         100 * MHz,
         1000,
         32 * 1024 * 1024,
         1e-3,
         10 * MHz,
         100000},
        {"both: the record follows the highest frequency",
         WriteSampleFrequency | WriteDataSize,
         MHz,
         MHz,
         1000,
         32 * 1024 * 1024,
         1e-3,
         MHz,
         10000},
        {"frequency only: a short record counts as 5000",
         WriteSampleFrequency,
         MHz,
         100 * MHz,
         10000,
         32 * 1024 * 1024,
         1e-3,
         500000 * Hz,
         10000},
        {"frequency only: a long record is kept",
         WriteSampleFrequency,
         MHz,
         100 * MHz,
         200000,
         32 * 1024 * 1024,
         1e-3,
         20 * MHz,
         200000},
        {"record length only",
         WriteDataSize,
         MHz,
         100 * MHz,
         1000,
         32 * 1024 * 1024,
         1e-3,
         MHz,
         10000},
        {"record length only, at most its maximum",
         WriteDataSize,
         10 * MHz,
         100 * MHz,
         1000,
         20000,
         1e-3,
         10 * MHz,
         20000},
        {"record length only, at least 100",
         WriteDataSize,
         MHz,
         100 * MHz,
         1000,
         32 * 1024 * 1024,
         1e-6,
         MHz,
         100},
        {"nothing writable", 0, MHz, 100 * MHz, 1000, 32 * 1024 * 1024, 1e-3, MHz, 1000},
        {"zero time",
         WriteSampleFrequency | WriteDataSize,
         MHz,
         100 * MHz,
         1000,
         20000,
         0,
         MHz,
         1000},
        {"negative time",
         WriteSampleFrequency | WriteDataSize,
         MHz,
         100 * MHz,
         1000,
         20000,
         -1e-3,
         MHz,
         1000},
    };
    // With only the frequency writable, 10000 samples are counted as 5000, giving 5000 / 10 ms =
    // 500 kHz, but the stored length stays. With only the length writable, 10 MHz * 10 ms = 100000
    // is cut to the maximum of 20000, and 1 MHz * 10 µs = 10 is raised to 100. Zero and negative
    // times change nothing.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        // A new instrument for each case, since the call changes the stored values that the next
        // case would start from.
        TComPtr<TFakeInstrument> instrument(new TFakeInstrument);
        auto &values = instrument->Device.Values;
        values[1] = static_cast<std::int64_t>(c.Writable);
        values[SampleFrequency] = c.Frequency;
        values[SampleFrequencies] = c.FrequencyMax;
        values[BlockDataSize] = c.BlockDataSize;
        values[DataSizeMax] = c.DataSizeMax;
        SetInstrumentTimePerDiv(*instrument, c.TimePerDiv, TimeBase);
        EXPECT_EQ(instrument->Value(SampleFrequency), c.ExpectedFrequency);
        EXPECT_EQ(instrument->Value(BlockDataSize), c.ExpectedDataSize);
        // The write bit of the measurement time is not set in these cases, so it must keep its
        // initial 0 even when the other two are changed.
        EXPECT_EQ(instrument->Value(MeasurementTime), 0);
    }
}

TEST(TimeBaseTest, FailedReadsWriteNothing)
{
    // Refuses reading the sample frequency first and the record length second. Both are needed to
    // work out a new time base, so one failed read must stop setting and stepping before the first
    // write, or the pair would be left half changed.
    for (const int refused : {12, 15}) {
        SCOPED_TRACE(refused);
        TComPtr<TFakeInstrument> instrument(new TFakeInstrument);
        instrument->Device.Values[1] = WriteSampleFrequency | WriteDataSize;
        instrument->Device.RefuseGet.insert(refused);
        SetInstrumentTimePerDiv(*instrument, 1e-3, TimeBase);
        // Stepping must read the present time per division before it can find the next one, so it
        // relies on the same reads.
        StepInstrumentTimePerDiv(*instrument, true);
        EXPECT_FALSE(instrument->Wrote());
    }
}

TEST(TimeBaseTest, StepsAlongTheSeries)
{
    // From the measurement time: 2 ms per division.
    for (const auto &[up, expected] : {std::pair{true, 5e-3}, std::pair{false, 1e-3}}) {
        TComPtr<TFakeInstrument> instrument(new TFakeInstrument);
        instrument->Device.Values[1] = WriteMeasurementTime;
        // 20 ms over ten divisions is 2 ms per division, and its neighbours in the 1-2-5 series
        // are 5 ms and 1 ms. The expected measurement times are therefore 50 ms and 10 ms.
        instrument->Device.Values[MeasurementTime] = *FixedFromDouble(20e-3, FixedTimeBits);
        StepInstrumentTimePerDiv(*instrument, up);
        EXPECT_NEAR(FixedToDouble(instrument->Value(MeasurementTime), FixedTimeBits),
                    expected * 10,
                    1e-7); // series values carry single-precision rounding
    }
    // From the record length and sample frequency: 100000 samples at 10 MHz, 1 ms per
    // division, up to 2 ms.
    TComPtr<TFakeInstrument> instrument(new TFakeInstrument);
    instrument->Device.Values[1] = WriteSampleFrequency | WriteDataSize;
    // With the measurement time unreadable, the present time per division has to come from length
    // over frequency: 100000 / 10 MHz = 10 ms, or 1 ms per division.
    instrument->Device.RefuseGet.insert(25);
    instrument->Device.Values[SampleFrequency] = 10 * MHz;
    instrument->Device.Values[BlockDataSize] = 100000;
    StepInstrumentTimePerDiv(*instrument, true);
    // The step to 2 ms makes the record 20 ms long. The length is already at the 100000 samples
    // aimed for, so only the clock changes, to 100000 / 20 ms = 5 MHz; the tolerance of 1 Hz
    // allows for the rounding of the series value.
    EXPECT_EQ(instrument->Value(BlockDataSize), 100000);
    EXPECT_NEAR(FixedToDouble(instrument->Value(SampleFrequency), FixedFrequencyBits), 5e6, 1);
}

} // namespace
} // namespace kelvara::test
