/*
 * Pins the stored bytes of a demo signal and the raw limits drawn for calibration. The byte
 * helpers build the expected layout by hand, so encoding and decoding are each held against the
 * layout and not against each other. The calibration test seeds the shared random state before it
 * adds ranges, then selects resolution, coupling and range before it reads the limits.
 */
#include "instruments/demo/DemoSignalChunk.h"

#include "instruments/demo/TDemoCalibrationValues.h"
#include "platform/rtl/ProgramRandom.h"

#include <cstring>
#include <gtest/gtest.h>
#include <numbers>
#include <string>

namespace kelvara {
namespace {

// Copies the value as it lies in memory, so the expected strings are little-endian on a
// little-endian host.
std::string LE(const void *value, std::size_t size)
{
    return std::string(static_cast<const char *>(value), size);
}
std::string I32(std::int32_t v)
{
    return LE(&v, 4);
}
std::string F64(double v)
{
    return LE(&v, 8);
}

TEST(DemoSignalChunkTest, BytesAsWritten)
{
    TDemoSignal signal;
    signal.Kind = TDemoSignalKind::dkTriangle;
    signal.Frequency = 1000;
    signal.Amplitude = 1.7;
    signal.Offset = 0.4;
    signal.Phase = 0.25;
    signal.NoiseFactor = 0.004;
    signal.Symmetry = 0.3;
    const auto bytes = EncodeDemoSignal(signal);
    // The kind takes 4 bytes and 4 zero bytes follow, so the doubles start at offset 8. The phase
    // is held in periods but stored in radians: 0.25 * 2 pi = pi / 2.
    const std::string expected = I32(2) + std::string(4, '\0') + F64(1000) + F64(1.7) + F64(0.4)
                                 + F64(std::numbers::pi / 2) + F64(0.004) + F64(0.3);
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(bytes.data()), bytes.size()), expected);
}

TEST(DemoSignalChunkTest, ShortAndLongEntriesApplyWhatIsWhollyThere)
{
    // The 'x' filler shows that decoding ignores the 4 bytes after the kind, and "extra" that it
    // ignores a longer tail.
    const std::string full = I32(1) + std::string(4, 'x') + F64(5000) + F64(3) + F64(-1)
                             + F64(std::numbers::pi) + F64(0.002) + F64(0.2) + "extra";
    struct TCase
    {
        std::size_t Size;
        bool HasKind;
        bool HasValues;
        double Symmetry;
    };
    // The kind needs 4 bytes, the five values through the noise factor need 8 + 5 * 8 = 48, and
    // the symmetry needs 56. At 55 bytes its last byte is missing, so it keeps the default 0.5.
    const TCase cases[] = {
        {0, false, false, 0.5},
        {3, false, false, 0.5},
        {4, true, false, 0.5},
        {40, true, false, 0.5}, // the phase is there, but the values come together
        {48, true, true, 0.5},
        {55, true, true, 0.5},
        {56, true, true, 0.2},
        {full.size(), true, true, 0.2},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Size);
        const TDecodedDemoSignal d =
            DecodeDemoSignal(std::span(reinterpret_cast<const std::byte *>(full.data()), c.Size));
        EXPECT_EQ(d.HasKind, c.HasKind);
        if (c.HasKind) {
            EXPECT_EQ(d.Kind, TDemoSignalKind::dkBlock);
        }
        EXPECT_EQ(d.HasValues, c.HasValues);
        if (c.HasValues) {
            EXPECT_EQ(d.Frequency, 5000);
            EXPECT_EQ(d.Amplitude, 3);
            EXPECT_EQ(d.Offset, -1);
            EXPECT_DOUBLE_EQ(d.Phase, 0.5);
            EXPECT_EQ(d.NoiseFactor, 0.002);
        }
        EXPECT_EQ(d.Symmetry, c.Symmetry);
    }
    // An unknown code such as 7 or -1 is no error: it decodes as a sine, as 0 does.
    for (std::int32_t code : {0, 7, -1}) {
        const std::string bytes = I32(code);
        EXPECT_EQ(
            DecodeDemoSignal(std::span(reinterpret_cast<const std::byte *>(bytes.data()), 4)).Kind,
            TDemoSignalKind::dkSine);
    }
}

TEST(DemoCalibrationValuesTest, LimitsLieInsideTheSpanWithOddDifference)
{
    SetRandomState(12345);
    TDemoCalibrationValues values;
    values.AddRanges(12, 1, 5);
    values.AddRanges(16, 2, 3);
    values.SetResolution(12);
    values.SetCoupling(1);
    const std::int32_t d = 8; // Round(0.002 * 4096)
    for (std::int32_t range = 0; range < 5; ++range) {
        values.SetRangeIndex(range);
        EXPECT_GE(values.RawMin(), 0);
        EXPECT_LE(values.RawMin(), d);
        EXPECT_LE(values.RawMax(), 4095);
        // With d = 8 the upper limit lies in 4088..4095, while the lower one lies in 0..8.
        EXPECT_GE(values.RawMax(), 4096 - d);
        EXPECT_EQ((values.RawMax() - values.RawMin()) % 2, 1);
    }
    // The same seed draws the same limits.
    SetRandomState(12345);
    TDemoCalibrationValues again;
    again.AddRanges(12, 1, 5);
    again.SetResolution(12);
    again.SetCoupling(1);
    // The loop above left the first object at range 4 too, so both now show the same table entry.
    again.SetRangeIndex(4);
    EXPECT_EQ(again.RawMin(), values.RawMin());
    EXPECT_EQ(again.RawMax(), values.RawMax());
    // A selection outside the table gives the full span of the resolution.
    values.SetResolution(16);
    values.SetRangeIndex(3);
    EXPECT_EQ(values.RawMin(), 0);
    EXPECT_EQ(values.RawMax(), 65535);
    EXPECT_EQ(values.Coupling(), 1u); // coupling 1 exists, but not at 16 bits
}

} // namespace
} // namespace kelvara
