/*
 * Checks the decisions a graph takes about its lines: which sources it accepts, on which side a
 * line goes, which lines a toggle removes, and which instrument and angle signal it follows. The
 * functions get the present state as arguments and return a decision, so no graph object is
 * needed. The angle tests build on each other: first how a relative position becomes a sample
 * number, then how that sample is read and scaled by its data type.
 */
#include "display/graph/core/GraphLineRules.h"

#include "common/SampleRoutines.h"
#include "platform/rtl/Exception.h"

#include <gtest/gtest.h>
#include <limits>

namespace kelvara {
namespace {

constexpr std::uint32_t Double = 0x80000; // a type inside the line mask
constexpr std::uint32_t Other = 0x00001;  // one outside it

TEST(GraphCanShowSource, DomainByGraphTypeThenDataType)
{
    using enum TDomain;
    struct Case
    {
        TGraphType type;
        bool hasLines;
        TDomain domain;
        std::uint32_t dataType;
        bool result;
    };
    // A time graph takes a frequency source only while it has no lines, but a frequency graph with
    // lines takes both domains. An XY graph refuses frequency data even when empty. The data type
    // has to pass as well: Other fails although the domain fits.
    for (const Case c : {Case{gtTime, false, dmFrequency, Double, true},
                         Case{gtTime, true, dmFrequency, Double, false},
                         Case{gtTime, true, dmTime, Double, true},
                         Case{gtFrequency, false, dmFrequency, Double, true},
                         Case{gtFrequency, true, dmTime, Double, true},
                         Case{gtFrequency, true, dmFrequency, Double, true},
                         Case{gtXY, false, dmFrequency, Double, false},
                         Case{gtXY, true, dmTime, Double, true},
                         Case{gtTime, false, dmTime, Other, false},
                         Case{gtXY, false, dmTime, 0, false}}) {
        SCOPED_TRACE(::testing::Message() << int(c.type) << c.hasLines << int(c.domain));
        EXPECT_EQ(GraphCanShowSource(c.type, c.hasLines, c.domain, c.dataType), c.result);
    }
}

TEST(LineSides, DropHalvesAndChannelHalves)
{
    using enum TObjectPosition;
    const TRect draw{10, 0, 410, 100}; // middle column 210
    EXPECT_EQ(DropSide(209, draw), opLeft);
    EXPECT_EQ(DropSide(210, draw), opRight);
    EXPECT_EQ(DropSide(-5, draw), opLeft);
    struct Case
    {
        std::int32_t nr, count;
        TObjectPosition side;
    };
    // An odd count gives the left side the extra channel: of 3 channels, 0 and 1 go left and 2
    // goes right. A count of 0 or 1 gives left.
    for (const Case c : {Case{0, 4, opLeft},
                         Case{1, 4, opLeft},
                         Case{2, 4, opRight},
                         Case{3, 4, opRight},
                         Case{0, 3, opLeft},
                         Case{1, 3, opLeft},
                         Case{2, 3, opRight},
                         Case{0, 1, opLeft},
                         Case{0, 2, opLeft},
                         Case{1, 2, opRight},
                         Case{0, 0, opLeft}}) {
        SCOPED_TRACE(::testing::Message() << c.nr << " of " << c.count);
        EXPECT_EQ(ChannelSide(c.nr, c.count), c.side);
    }
}

TEST(CollectorDuration, FinitePositiveDurationsMatchWithinHalfAPercent)
{
    EXPECT_EQ(CollectorDuration(1000, 100), 10.0);
    EXPECT_EQ(CollectorDuration(0, 100), std::nullopt);
    EXPECT_EQ(CollectorDuration(1000, 0), std::nullopt);
    EXPECT_EQ(CollectorDuration(1000, std::numeric_limits<double>::quiet_NaN()), std::nullopt);
    EXPECT_EQ(CollectorDuration(1000, -5), std::nullopt);
    // 10 s against records of 10 s ± 0.5 %: both limits included (100.5 rounds to even).
    struct Case
    {
        std::int64_t size;
        double fs;
        bool match;
    };
    // The ratio of the two durations is rounded to whole percent and has to be 100. For 200
    // samples at a rate of 20.1 it is 10 / (200 / 20.1) = 1.005, so 100.5 rounds to 100, while
    // 100.6 rounds to 101.
    for (const Case c : {Case{1000, 100, true},
                         Case{2000, 200, true},
                         Case{200, 20.1, true},   // 100.5
                         Case{200, 19.9, true},   // 99.5
                         Case{200, 20.12, false}, // 100.6
                         Case{200, 19.88, false}}) {
        SCOPED_TRACE(c.fs);
        EXPECT_EQ(CollectorDurationMatches(10, c.size, c.fs), c.match);
    }
    // A record without a positive duration is an error here and not a mismatch: no samples give 0
    // s, and so does an infinite rate.
    EXPECT_THROW(CollectorDurationMatches(10, 0, 100), Exception);
    EXPECT_THROW(CollectorDurationMatches(10, 5, std::numeric_limits<double>::infinity()),
                 Exception);
}

TEST(ToggleRemovals, LastToFirstPerItemEachLineOnce)
{
    // Lines 0..3; item 0 shown alone by lines 1 and 3, item 1 by lines 0 and 3.
    const auto showsOnly = [](std::int32_t item, std::int32_t line) {
        return item == 0 ? (line == 1 || line == 3) : (line == 0 || line == 3);
    };
    EXPECT_EQ(ToggleRemovals(2, 4, showsOnly), (std::vector<std::int32_t>{3, 1, 0}));
    EXPECT_TRUE(ToggleRemovals(0, 4, showsOnly).empty());
    EXPECT_TRUE(ToggleRemovals(2, 0, showsOnly).empty());
}

TEST(AngleIndex, LastAtOneLimitedBothWays)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case
    {
        double x;
        std::int64_t size;
        std::optional<std::int64_t> index;
    };
    // The position is multiplied by the size, not by size - 1, then rounded and limited to 0..size
    // - 1. The case 0.35 tells the two apart: 3.5 rounds to 4, where 0.35 * 9 = 3.15 would give 3.
    // Infinities are limited like large numbers, but NaN has no index.
    for (const Case c : {Case{1, 10, 9},
                         Case{0, 10, 0},
                         Case{0.25, 10, 2}, // 2.5 to even
                         Case{0.35, 10, 4}, // 3.5 to even
                         Case{0.99, 10, 9}, // 9.9 limited
                         Case{1.5, 10, 9},
                         Case{-0.5, 10, 0}, // below the record: the first sample
                         Case{inf, 10, 9},
                         Case{-inf, 10, 0},
                         Case{nan, 10, std::nullopt},
                         Case{0.5, 0, std::nullopt}}) {
        SCOPED_TRACE(c.x);
        EXPECT_EQ(AngleIndex(c.x, c.size), c.index);
    }
}

TEST(AngleSampleAt, ReadByTypeWithinTheRecord)
{
    const double angles[] = {0, 90, 180, 270};
    // Floating-point samples are returned as stored, so the range 0, 0 passed here has no effect
    // on them.
    EXPECT_EQ(AngleSampleAt(angles, dtFloat64, 4, 0, 0, 1), 270);
    EXPECT_EQ(AngleSampleAt(angles, dtFloat64, 4, 0, 0, 0), 0);
    EXPECT_EQ(AngleSampleAt(angles, dtFloat64, 4, 0, 0, -3), 0);
    EXPECT_EQ(AngleSampleAt(angles, dtFloat64, 4, 0, 0, 0.5), 180);
    // 16-bit codes stand for 0..360: the last code of four, never past the buffer's end.
    const std::uint16_t codes[] = {0, 13107, 32768, 65535};
    EXPECT_EQ(AngleSampleAt(codes, dtUInt16, 4, 0, 360, 1), 360);
    EXPECT_EQ(AngleSampleAt(codes, dtUInt16, 4, 0, 360, 0.25), 72);
    const float single[] = {45};
    EXPECT_EQ(AngleSampleAt(single, dtFloat32, 1, 0, 0, 0.7), 45);
    // Nothing to read.
    EXPECT_EQ(AngleSampleAt(nullptr, dtFloat64, 4, 0, 0, 1), 0);
    EXPECT_EQ(AngleSampleAt(angles, dtFloat64, 0, 0, 0, 1), 0);
    EXPECT_EQ(AngleSampleAt(angles, 0x7, 4, 0, 0, 1), 0);
    EXPECT_EQ(AngleSampleAt(angles, dtFloat64, 4, 0, 0, std::numeric_limits<double>::quiet_NaN()),
              0);
}

// The lowest and the highest code of every integer type reach the ends of the source's
// range, as the line of the same source draws them.
TEST(AngleSampleAt, IntegerCodesReachBothEndsOfTheRange)
{
    const auto ends = [](auto lowest, auto highest, std::uint32_t code) {
        SCOPED_TRACE(code);
        // The element type follows the first argument, so the calls below spell out
        // std::int8_t{-128}: a plain -128 would build an int array that no longer matches the type
        // code.
        const decltype(lowest) samples[] = {lowest, highest};
        EXPECT_EQ(AngleSampleAt(samples, code, 2, -180, 180, 0), -180);
        EXPECT_EQ(AngleSampleAt(samples, code, 2, -180, 180, 1), 180);
    };
    ends(std::int8_t{-128}, std::int8_t{127}, dtInt8);
    ends(std::int16_t{-32768}, std::int16_t{32767}, dtInt16);
    ends(std::numeric_limits<std::int32_t>::min(),
         std::numeric_limits<std::int32_t>::max(),
         dtInt32);
    ends(std::numeric_limits<std::int64_t>::min(),
         std::numeric_limits<std::int64_t>::max(),
         dtInt64);
    ends(std::uint8_t{0}, std::uint8_t{255}, dtUInt8);
    ends(std::uint16_t{0}, std::uint16_t{65535}, dtUInt16);
    ends(std::uint32_t{0}, std::numeric_limits<std::uint32_t>::max(), dtUInt32);
    // The middle code of a signed type lies half a step above the middle of the range.
    const std::int16_t zero[] = {0};
    // Codes count from the type's lowest value: 0 is step 32768 of 65535, so the result is about
    // 0.0027 and not 0.
    EXPECT_DOUBLE_EQ(AngleSampleAt(zero, dtInt16, 1, -180, 180, 0), 360 * 32768.0 / 65535 - 180);
}

TEST(InstrumentDecisions, OneInstrumentShownIsFollowedAnotherClearsIt)
{
    int a = 0, b = 0;
    const TObjectKey A = &a, B = &b;
    // The lists hold the instruments shown after the change, with null for a plain source. A
    // result is a key to follow, nullptr to follow none, or nullopt to leave things as they are.
    // An empty optional does not compare equal to nullptr, so the checks keep the last two apart.
    const std::vector<TObjectKey> onlyA{A, A, nullptr}, aAndB{A, B};
    // Connect: first channel of A; a second of A; a channel of B; a plain source.
    EXPECT_EQ(InstrumentAfterConnect(nullptr, A, onlyA), A);
    EXPECT_EQ(InstrumentAfterConnect(A, A, onlyA), std::nullopt);
    EXPECT_EQ(InstrumentAfterConnect(A, B, aAndB), nullptr);
    EXPECT_EQ(InstrumentAfterConnect(nullptr, A, aAndB), std::nullopt);
    EXPECT_EQ(InstrumentAfterConnect(A, nullptr, onlyA), std::nullopt);
    // Disconnect: the last channel of the followed instrument; one of several; with two
    // instruments shown the channel of B goes and A is followed again.
    EXPECT_EQ(InstrumentAfterDisconnect(A, A, std::vector<TObjectKey>{nullptr}), nullptr);
    EXPECT_EQ(InstrumentAfterDisconnect(A, A, std::vector<TObjectKey>{A}), std::nullopt);
    EXPECT_EQ(InstrumentAfterDisconnect(nullptr, B, std::vector<TObjectKey>{A, nullptr, A}), A);
    EXPECT_EQ(InstrumentAfterDisconnect(nullptr, B, aAndB), std::nullopt);
    EXPECT_EQ(InstrumentAfterDisconnect(nullptr, B, std::vector<TObjectKey>{}), std::nullopt);
    // Only A is shown and nothing is followed, yet removing a plain source changes nothing.
    EXPECT_EQ(InstrumentAfterDisconnect(nullptr, nullptr, onlyA), std::nullopt);
}

TEST(AngleDecisions, OneAngleSignalIsUsedTwoAreNot)
{
    int s = 0, t = 0;
    const TObjectKey S = &s, T = &t;
    EXPECT_EQ(AngleSourceAfterConnect(nullptr, S, false), S);
    EXPECT_EQ(AngleSourceAfterConnect(S, T, false), nullptr);
    // A null current source does not prove that no angle signal is connected, since connecting T
    // beside S leaves null too. The third argument settles it: when true, T is not taken.
    EXPECT_EQ(AngleSourceAfterConnect(nullptr, T, true), nullptr);
    EXPECT_EQ(AngleSourceAfterDisconnect(std::vector<TObjectKey>{T}), T);
    EXPECT_EQ(AngleSourceAfterDisconnect(std::vector<TObjectKey>{S, T}), nullptr);
    EXPECT_EQ(AngleSourceAfterDisconnect(std::vector<TObjectKey>{}), nullptr);
}

} // namespace
} // namespace kelvara
