/*
 * Feeds test sources to TSourceDataBaseCache and checks the data objects, axes and flags it
 * returns. The fixture owns one source and one cache, and Get requests a block with two switches:
 * whether it continues a stream and whether it ends one. The cache keeps state per source between
 * requests, so the order of calls in a test decides at which index a block begins. Other tests
 * cover how samples choose their element type, when no data results, and when an entry is dropped.
 * The last part compares the one-pass compaction of float samples with the separate range test,
 * grid test, conversion and shift.
 */
#include "signals/TSourceDataBaseCache.h"

#include "SourceDataTestSupport.h"
#include "data/arrays/TJXArray.h"
#include "data/objects/JXDataCreation.h"
#include "data/objects/JXDataQueries.h"
#include "data/objects/NestedDataTestSupport.h"
#include "signals/TSourceDataBaseCache_p.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <random>

namespace kelvara::signal_test {
namespace {

using data_test::Axis;

// Both ends are inclusive: 1000 samples of which 100 are pre-samples give -100 to 899.
struct TIndexRange
{
    std::int64_t Low;
    std::int64_t High;
};

TIndexRange RangeOf(IJXData *data)
{
    TComPtr<IArrayNew> array = data->GetArray();
    return {array->GetLow(), array->GetHigh()};
}

// Looks beneath a scaled view to the stored codes; data without such a view is returned as it is.
TComPtr<IJXData> PlainOf(const TComPtr<IJXData> &data)
{
    TComPtr<IJXDataScaled> scaled = Query<IJXDataScaled>(data);
    return scaled ? scaled->GetPlainData() : data;
}

// Values on the 4096-step grid of -1..1.
std::vector<double> GridSamples(std::size_t count)
{
    std::vector<double> samples(count);
    for (std::size_t i = 0; i < count; ++i) {
        // Index 0 gives -1, index 2048 gives 0 and index 4095 gives 1 - 2/4096. The upper end 1 is
        // not produced, because it would need code 4096.
        samples[i] = -1 + double(i % 4096) * 2 / 4096;
    }
    return samples;
}

class TSourceDataBaseCacheTest : public ::testing::Test
{
protected:
    TSourceDataBaseCacheTest()
        : SourceRef(Make<TDeviceSource, ISource>(Source))
    {
        // One sample per microsecond, which is where the axis step 1e-6 in the tests comes from.
        // The 500 samples set below are the block length that the stream tests count in.
        Source->SetSampleFrequency(1e6);
        Source->SetSamples<double>(dtFloat64, std::vector<double>(500, 0.0));
        Source->SetResolution(64);
    }
    // Drops the fixture's reference while Cache still exists, since members are destroyed only
    // after this body. A cache that held on to its source would keep gAlive above 0. Tests that
    // make further sources must have released them by now.
    ~TSourceDataBaseCacheTest() override
    {
        SourceRef = nullptr;
        EXPECT_EQ(gAlive, 0);
    }

    TComPtr<IJXData> Get(bool bStream, bool bEndStream, IJXData *base = nullptr)
    {
        return Cache.GetSourceData(SourceRef.Get(), bStream, bEndStream, base, false);
    }

    TUnitTextsScope Units;
    // Must be declared before SourceRef: Make fills in this pointer while SourceRef is being
    // initialised, and a later declaration would then reset it to nullptr.
    TDeviceSource *Source = nullptr;
    TComPtr<ISource> SourceRef;
    TSourceDataBaseCache Cache;
};

TEST_F(TSourceDataBaseCacheTest, ASingleBlockStartsBeforeTheTriggerAndLeavesNoStream)
{
    Source->SetSamples<double>(dtFloat64, std::vector<double>(1000, 0.5));
    Source->SetPreSamples(100);
    TComPtr<IJXData> data = Get(false, true);
    ASSERT_TRUE(data);
    EXPECT_EQ(RangeOf(data.Get()).Low, -100);
    EXPECT_EQ(RangeOf(data.Get()).High, 899);
    EXPECT_EQ(data->GetFlags(), 5u);
    TComPtr<IJXDataLinear> base = Query<IJXDataLinear>(data->GetBase());
    ASSERT_TRUE(base);
    EXPECT_EQ(RangeOf(base.Get()).Low, -100);
    EXPECT_EQ(RangeOf(base.Get()).High, 899);
    // Index 0 is the trigger at time 0, so index -100 lies 100 microseconds before it.
    EXPECT_DOUBLE_EQ(base->GetValue(-100), -100e-6);
    EXPECT_DOUBLE_EQ(base->GetValue(899), 899e-6);
    EXPECT_EQ(base->GetUnit(), u"s");
    EXPECT_EQ(Query<IJXDataNumeric>(data)->GetUnit(), u"V");

    std::uint32_t flags = 0;
    EXPECT_TRUE(Cache.GetSourceFlags(SourceRef.Get(), flags));
    EXPECT_EQ(flags, 5u);
    // No stream is in progress: every request makes a fresh axis.
    EXPECT_NE(Cache.GetSourceBase(SourceRef.Get()), Cache.GetSourceBase(SourceRef.Get()));
    // The next block that claims to continue a stream starts one.
    EXPECT_EQ(RangeOf(Get(true, false).Get()).Low, -100);
}

TEST_F(TSourceDataBaseCacheTest, TheBlocksOfAStreamContinueOneAxis)
{
    // The expected flags add up from 1 in all three blocks, 2 for a block that continues a stream
    // and 4 for one that ends it; a single block therefore has 1 + 4 = 5. With 500 samples a block
    // the starts are 0, 500 and 1000.
    const struct
    {
        bool Stream;
        bool End;
        std::int64_t Low;
        std::uint32_t Flags;
    } blocks[] = {{false, false, 0, 1}, {true, false, 500, 3}, {true, true, 1000, 7}};
    TComPtr<IJXData> axis;
    for (const auto &block : blocks) {
        SCOPED_TRACE(block.Low);
        TComPtr<IJXData> data = Get(block.Stream, block.End);
        ASSERT_TRUE(data);
        EXPECT_EQ(RangeOf(data.Get()).Low, block.Low);
        EXPECT_EQ(RangeOf(data.Get()).High, block.Low + 499);
        EXPECT_EQ(RangeOf(data->GetBase().Get()).Low, block.Low);
        EXPECT_EQ(data->GetFlags(), block.Flags);
        // The time runs on across blocks: the second begins at 500 microseconds, not at 0 again.
        EXPECT_DOUBLE_EQ(Query<IJXDataNumeric>(data->GetBase())->GetValue(block.Low),
                         double(block.Low) * 1e-6);
        // Asking for the source's axis makes sense only while the stream is open. The object must
        // be the same after the first and second block, although each block's own base starts at
        // that block's first index.
        if (!block.End) {
            TComPtr<IJXData> current = Cache.GetSourceBase(SourceRef.Get());
            if (axis) {
                EXPECT_EQ(current, axis);
            }
            axis = current;
        }
    }
    // The end of the stream has released the shared axis, so this request makes another. The
    // variable axis still holds the old one, so its address cannot have been reused.
    EXPECT_NE(Cache.GetSourceBase(SourceRef.Get()), axis);
}

TEST_F(TSourceDataBaseCacheTest, ABlockThatFindsNoStreamStartsOneAndKeepsItsFlags)
{
    // A block of 500 samples with 20 ahead of the trigger ends at index 479, yet the next block is
    // expected at 500 and not at 480. The flags stay 3, as for a continuation, even though this
    // block is the first one.
    Source->SetPreSamples(20);
    TComPtr<IJXData> middle = Get(true, false);
    ASSERT_TRUE(middle);
    EXPECT_EQ(RangeOf(middle.Get()).Low, -20);
    EXPECT_EQ(middle->GetFlags(), 3u);
    // The stream goes on from the block's DataSize.
    EXPECT_EQ(RangeOf(Get(true, true).Get()).Low, 500);
}

TEST_F(TSourceDataBaseCacheTest, AnEqualAxisGivenByTheCallerIsTakenAsTheBase)
{
    Source->SetStartVal(2);
    // Start, step and unit all match what the cache would make for this source: start 2, 1 / 1e6 =
    // 1e-6, seconds. Only then is the caller's object itself used.
    TComPtr<IJXData> equal = Axis(2, 1e-6, u"s");
    EXPECT_EQ(Get(false, true, equal.Get())->GetBase(), equal);
    // Each of these differs from the expected axis in one property: the unit, the start or the
    // step.
    for (const TComPtr<IJXData> &other : std::vector<TComPtr<IJXData>>{
             Axis(2, 1e-6, u"Hz"), Axis(3, 1e-6, u"s"), Axis(2, 2e-6, u"s")}) {
        EXPECT_NE(Get(false, true, other.Get())->GetBase(), other);
    }
    // Start, step and unit match again and only the time stamp differs, so the stamp is part of
    // the comparison.
    auto stamped = NewData<TJXDataLinear>(true);
    stamped->SetStart(2);
    stamped->SetDelta(1e-6);
    stamped->SetUnit(u"s");
    stamped->SetTimeStamp(5);
    EXPECT_NE(Get(false, true, stamped.Get())->GetBase(), TComPtr<IJXData>(stamped));
}

TEST_F(TSourceDataBaseCacheTest, AFrequencyDomainSourceGetsAnAxisInHertzSteps)
{
    Source->SetDomain(TDomain::dmFrequency);
    Source->SetBinsPerHz(0.5);
    TComPtr<IJXDataLinear> base = Query<IJXDataLinear>(Get(false, true)->GetBase());
    // The step is the reciprocal of the bins per hertz: 1 / 0.5 = 2 Hz.
    EXPECT_EQ(base->GetDelta(), 2);
    EXPECT_EQ(base->GetUnit(), u"Hz");
}

TEST_F(TSourceDataBaseCacheTest, FloatsOnTheCodeGridBecomeShiftedCodesUnderAScaledView)
{
    Source->SetSamples(dtFloat64, GridSamples(4096));
    Source->SetRawRange(-1, 1);
    Source->SetResolution(12);
    TComPtr<IJXData> data = Get(false, true);
    TComPtr<IJXDataScaled> scaled = Query<IJXDataScaled>(data);
    ASSERT_TRUE(scaled);
    // A value is code * gain + offset: code 0 gives -1 and code 2048 gives 0. The gain is a power
    // of two, so the exact comparison holds.
    EXPECT_EQ(scaled->GetGain(), 2.0 / 4096);
    EXPECT_EQ(scaled->GetOffset(), -1);
    EXPECT_EQ(scaled->GetUnit(), u"V");
    TComPtr<IJXDataRanged> plain = Query<IJXDataRanged>(scaled->GetPlainData());
    EXPECT_EQ(plain->GetMin(), 0);
    EXPECT_EQ(plain->GetMax(), 4095);
    TComPtr<IArrayNewOf<std::uint16_t>> codes =
        Query<IArrayNewOf<std::uint16_t>>(plain->GetArray());
    ASSERT_TRUE(codes);
    for (std::int64_t i = 0; i < 4096; ++i) {
        // Sample i lies i steps above -1, so its code must be i. ASSERT stops at the first
        // mismatch instead of reporting thousands.
        ASSERT_EQ(codes->GetItem(i), i) << i;
    }
}

TEST_F(TSourceDataBaseCacheTest, SamplesChooseTheirElementType)
{
    // The step of that grid is 2 / 4096, so this value lies 0.15 of a step above code 2048.
    const double off = 0.3 / 4096; // between two codes of the 12-bit grid
    const double nan = std::nan("");
    const struct
    {
        const char *Name;
        std::uint32_t Code;
        // Codes are used only if every sample falls on one. At 12 bits over -1 to 1 the samples
        // -1, 0 and 0.5 are codes 0, 2048 and 3072, while 1 would be 4096, one past the top code
        // 4095, and so the block stays floating point. The off-grid value comes last in its list,
        // so a test that stops early would miss it. An empty, inverted or NaN range offers no grid
        // at all.
        std::vector<double> Samples;
        // For samples that stay floating point this picks the width: 24 bits fit the significand
        // of a single, 53 need a double. With codes it sets their number and their storage, 8 bits
        // in bytes and 12 bits in words.
        std::int32_t Resolution;
        double Min;
        double Max;
        TJXVarType Expected; // vtUndefined: no data
        bool Scaled;
    } cases[] = {
        {"on grid", dtFloat64, {-1, 0, 0.5}, 12, -1, 1, vtUInt16, true},
        {"older code", dtOldFloat64, {-1, 0, 0.5}, 12, -1, 1, vtUInt16, true},
        {"8-bit grid", dtFloat64, {-1, 0, 0.5}, 8, -1, 1, vtUInt8, true},
        {"last off grid", dtFloat64, {-1, 0, off}, 12, -1, 1, vtFloat32, false},
        {"below range", dtFloat64, {-1, -1.5}, 12, -1, 1, vtFloat32, false},
        {"top of range", dtFloat64, {1}, 12, -1, 1, vtFloat32, false},
        {"NaN sample", dtFloat64, {nan}, 12, -1, 1, vtFloat32, false},
        {"empty range", dtFloat64, {0}, 12, 1, 1, vtFloat32, false},
        {"inverted range", dtFloat64, {0}, 12, 1, -1, vtFloat32, false},
        {"NaN range end", dtFloat64, {0}, 12, nan, 1, vtFloat32, false},
        {"full resolution", dtFloat64, {0.1}, 53, -1, 1, vtFloat64, false},
        {"24 bits", dtFloat64, {0.1}, 24, -1, 1, vtFloat32, false},
        {"unsigned 64", dtUInt64, {1}, 64, -1, 1, vtUndefined, false},
        {"extended", dtFloat80, {1}, 64, -1, 1, vtUndefined, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        Source->SetSamples(c.Code, c.Samples);
        Source->SetResolution(c.Resolution);
        Source->SetRawRange(c.Min, c.Max);
        // A single block leaves no stream behind, so no case shifts the indices of the next one,
        // although they all share one source and cache.
        TComPtr<IJXData> data = Get(false, true);
        if (c.Expected == vtUndefined) {
            EXPECT_FALSE(data);
            continue;
        }
        ASSERT_TRUE(data);
        EXPECT_EQ(PlainOf(data)->GetArray()->GetElementType(), c.Expected);
        EXPECT_EQ(static_cast<bool>(Query<IJXDataScaled>(data)), c.Scaled);
        if (!c.Scaled) {
            TComPtr<IJXDataRanged> ranged = Query<IJXDataRanged>(data);
            EXPECT_EQ(ranged->GetUnit(), u"V");
            std::vector<double> values = data_test::ValuesOf(data.Get());
            for (std::size_t i = 0; i < values.size(); ++i) {
                // NaN is unequal to itself, so it needs its own check.
                if (std::isnan(c.Samples[i])) {
                    EXPECT_TRUE(std::isnan(values[i]));
                } else {
                    // Samples stored as singles come back rounded: 0.1 is compared with
                    // float(0.1), not with the double.
                    EXPECT_EQ(values[i],
                              c.Expected == vtFloat32 ? float(c.Samples[i]) : c.Samples[i]);
                }
            }
        }
    }
}

TEST_F(TSourceDataBaseCacheTest, IntegersKeepTheirTypeUnlessTheResolutionIsNarrower)
{
    // At full resolution this range is only attached as minimum and maximum. The samples keep
    // their integer values, which may lie far outside it.
    Source->SetRawRange(-10, 10);
    Source->SetSamples<std::int16_t>(dtInt16, {-32768, 0, 32767});
    Source->SetResolution(16);
    TComPtr<IJXData> full = Get(false, true);
    TComPtr<IJXDataRanged> ranged = Query<IJXDataRanged>(full);
    ASSERT_TRUE(ranged);
    EXPECT_EQ(full->GetArray()->GetElementType(), vtInt16);
    EXPECT_EQ(ranged->GetMin(), -10);
    EXPECT_EQ(ranged->GetMax(), 10);
    EXPECT_EQ(ranged->GetUnit(), u"V");
    EXPECT_EQ(data_test::ValuesOf(full.Get()), (std::vector<double>{-32768, 0, 32767}));

    // 8 significant bits in 16-bit words become 8-bit codes over the range.
    Source->SetResolution(8);
    TComPtr<IJXData> narrow = Get(false, true);
    TComPtr<IJXDataScaled> scaled = Query<IJXDataScaled>(narrow);
    ASSERT_TRUE(scaled);
    EXPECT_EQ(PlainOf(narrow)->GetArray()->GetElementType(), vtUInt8);
    EXPECT_EQ(scaled->GetGain(), 20.0 / 256);
    // The codes come from the upper 8 bits after moving the signed range up to start at 0: -32768
    // gives 0, 0 gives 128 and 32767 gives 255. With gain 20/256 and offset -10 these read as -10,
    // 0 and 9.921875.
    EXPECT_EQ(data_test::ValuesOf(narrow.Get()), (std::vector<double>{-10, 0, 10 - 20.0 / 256}));
}

TEST_F(TSourceDataBaseCacheTest, NoSamplesGiveNoData)
{
    Source->SetDataSize(0);
    EXPECT_FALSE(Get(false, true));
    // The size claims 10 samples while the buffer holds none; the size alone must not be believed.
    Source->SetDataSize(10);
    Source->Buffer.clear();
    EXPECT_FALSE(Get(false, true));
    EXPECT_FALSE(Cache.GetSourceData(nullptr, false, true, nullptr, false));
    // Blocks whose indices would leave the 64-bit range.
    Source->SetSamples<double>(dtFloat64, {1, 2});
    // The block would start at the negated count. The smallest value has no positive counterpart
    // in 64 bits. The next one negates to the largest index, which leaves no room for the second
    // sample.
    for (const std::int64_t preSamples :
         {std::numeric_limits<std::int64_t>::min(), std::numeric_limits<std::int64_t>::min() + 1}) {
        Source->SetPreSamples(preSamples);
        EXPECT_FALSE(Get(false, true));
    }
}

// Delete makes the source announce its end while SourceRef still holds the object, so the checks
// can go on using the same pointer. Only that source's entry may disappear.
TEST_F(TSourceDataBaseCacheTest, TheEntryGoesWithTheSourcesHideNotification)
{
    TDeviceSource *other = nullptr;
    TComPtr<ISource> otherRef = Make<TDeviceSource, ISource>(other);
    other->SetSamples<double>(dtFloat64, {1, 2});
    // The stream is left open on purpose, so that there is a position to forget.
    ASSERT_TRUE(Get(false, false));
    ASSERT_TRUE(Cache.GetSourceData(otherRef.Get(), false, true, nullptr, false));
    Source->Delete();
    // An arbitrary marker: a failed request must leave the caller's variable as it was.
    std::uint32_t flags = 99;
    EXPECT_FALSE(Cache.GetSourceFlags(SourceRef.Get(), flags));
    EXPECT_EQ(flags, 99u);
    EXPECT_TRUE(Cache.GetSourceFlags(otherRef.Get(), flags));
    EXPECT_EQ(flags, 5u);
    // A source converted again after its hide starts over.
    EXPECT_EQ(RangeOf(Get(true, false).Get()).Low, 0);
}

TEST_F(TSourceDataBaseCacheTest, ASourceWithItsOwnDataHandsItOut)
{
    TDataSource *source = nullptr;
    TComPtr<ISource> ref = Make<TDataSource, ISource>(source);
    source->SetSamples<double>(dtFloat64, {1, 2, 3});
    auto own = data_test::Numeric(data_test::Make<double>({7, 8}));
    // Flags 2 and 4 without 1, a combination that the sample conversions above do not give, so it
    // can be recognised as the source's own.
    own->SetFlags(6);
    own->SetBase(data_test::Axis(0, 1, u"s"));
    source->Data = own;

    EXPECT_EQ(Cache.GetSourceData(ref.Get(), true, false, nullptr, false), TComPtr<IJXData>(own));
    // A request for a single block must not show the continuation flag, so 6 becomes 4. That is
    // done on another object; the source's own data keeps its 6, as the next check shows.
    TComPtr<IJXData> single = Cache.GetSourceData(ref.Get(), false, true, nullptr, false);
    EXPECT_NE(single, TComPtr<IJXData>(own));
    EXPECT_EQ(single->GetFlags(), 4u);
    std::uint32_t flags = 0;
    EXPECT_TRUE(Cache.GetSourceFlags(ref.Get(), flags));
    EXPECT_EQ(flags, 6u);
    EXPECT_EQ(Cache.GetSourceBase(ref.Get()), own->GetBase());

    // The last argument bypasses the source's own data and converts its sample buffer instead,
    // hence 1, 2, 3 and not 7, 8.
    TComPtr<IJXData> old = Cache.GetSourceData(ref.Get(), false, true, nullptr, true);
    EXPECT_EQ(data_test::ValuesOf(old.Get()), (std::vector<double>{1, 2, 3}));

    // With the data gone there are no flags to report, so the 6 from before was not remembered.
    source->Data = nullptr;
    EXPECT_FALSE(Cache.GetSourceFlags(ref.Get(), flags));
}

TEST(SourceDataBaseCacheShared, IsMadeOnFirstUseAndEndsOnRequest)
{
    // Valid only until the first free below. It is not compared with the later cache, because a
    // new object may get the same address.
    TSourceDataBaseCache *first = &GetSourceDataBaseCache();
    EXPECT_EQ(&GetSourceDataBaseCache(), first);
    FreeSourceDataBaseCache();
    // Freeing twice in a row must do no harm, and a later request must make a new cache. The final
    // call leaves nothing behind for other tests.
    FreeSourceDataBaseCache();
    (void)GetSourceDataBaseCache();
    FreeSourceDataBaseCache();
}

// The one-pass compaction gives what the range tests and ConvertSamples with a shift give.
class SampleCompaction : public ::testing::TestWithParam<bool>
{
protected:
    SampleCompaction() { source_data_detail::ForceSse2Codes(GetParam()); }
    // The switch is global and would otherwise stay on for whatever test runs next.
    ~SampleCompaction() override { source_data_detail::ForceSse2Codes(false); }
};

// Builds the expected answer in separate steps: range test, grid test, conversion to full-width
// codes, then a right shift. The one-pass function must agree on acceptance and, where it accepts,
// on every byte.
TEST_P(SampleCompaction, MatchesTheTestsAndTheConversion)
{
    // A fixed seed, so a failure comes back on the next run.
    std::mt19937 random(25);
    for (std::uint32_t sourceType : {dtFloat64, dtFloat32}) {
        for (std::uint32_t codeType : {dtUInt8, dtUInt16, dtUInt32}) {
            const std::int32_t width = 8 * DataTypeSize(codeType);
            // Significant bits for each code width: 6 of 8, 12 of 16 and 20 of 32, which makes the
            // shift 2, 4 or 12.
            const std::int32_t bits = width == 8 ? 6 : width == 16 ? 12 : 20;
            // Lengths just below, at and above 8 and 4096 leave remainders for loops that take
            // samples in groups.
            for (std::uint32_t count : {1u, 7u, 8u, 9u, 4095u, 4096u, 4103u, 10000u}) {
                SCOPED_TRACE(::testing::Message() << sourceType << " " << codeType << " " << count);
                const double min = -3;
                const double max = 5;
                // The grid belongs to the full code width, not to the significant bits: for 8-bit
                // codes the step is 8 / 256 = 1/32.
                const double step = (max - min) / std::ldexp(1.0, width);
                std::uniform_int_distribution<std::int64_t> code(
                    0, std::int64_t(std::ldexp(1.0, width)) - 1);
                std::vector<double> values(count);
                for (double &v : values) {
                    // On the grid, near it above and below, within the single-precision
                    // fraction test.
                    // Mostly on the grid, some near the edges of the grid test (a fraction
                    // of 0.01 or 0.99 in single precision), rarely well off it.
                    const int pick = std::uniform_int_distribution<int>(0, 20000)(random);
                    // Offset from the grid as a fraction of a step. Of the 20001 picks one gives
                    // 0.3, 99 land within 6e-10 of 0.01, 9900 give 0.004 and the rest stay on the
                    // grid. Odd picks go up and even ones down, where -0.01 shows as a fraction of
                    // 0.99.
                    double nudge = 0;
                    if (pick == 0) {
                        nudge = 0.3;
                    } else if (pick < 100) {
                        nudge = (pick % 2 ? 1 : -1) * (0.01 + (pick % 7 - 3) * 2e-10);
                    } else if (pick < 10000) {
                        nudge = (pick % 2 ? 1 : -1) * 0.004;
                    }
                    v = min + (double(code(random)) + nudge) * step;
                    // A nudge down from code 0 or up from the top code would leave the range; the
                    // clamp keeps both inside, so that the grid decides.
                    v = std::clamp(v, min, min + step * (std::ldexp(1.0, width) - 1));
                }
                std::vector<std::byte> src(count * std::size_t(DataTypeSize(sourceType)));
                ASSERT_TRUE(ConvertSamples(
                    values.data(), src.data(), dtFloat64, sourceType, count, min, max));
                // Judged on src, not on values: storing as single precision rounds the samples and
                // can move one across the limit of the grid test.
                const bool expectedPass =
                    FloatSamplesInRange(src.data(), sourceType, count, min, max, width)
                    && FloatSamplesOnGrid(src.data(), sourceType, count, min, max, width);
                std::vector<std::byte> expected(count * std::size_t(DataTypeSize(codeType)));
                std::vector<std::byte> actual(expected.size());
                ASSERT_TRUE(ConvertSamples(
                    src.data(), expected.data(), sourceType, codeType, count, min, max));
                const std::int32_t shift = width - bits;
                switch (codeType) {
                case dtUInt8:
                    ShiftRightUInt8(expected.data(), std::int32_t(count), shift);
                    break;
                case dtUInt16:
                    ShiftRightUInt16(expected.data(), std::int32_t(count), shift);
                    break;
                default:
                    ShiftRightUInt32(expected.data(), std::int32_t(count), shift);
                    break;
                }
                const bool pass = source_data_detail::CompactFloatSamples(
                    src.data(), actual.data(), sourceType, codeType, count, min, max, shift);
                ASSERT_EQ(pass, expectedPass);
                // After a refusal nothing is required of the contents of actual.
                if (pass) {
                    EXPECT_EQ(actual, expected);
                }
                // Every sample moved onto the grid passes.
                std::vector<double> onGrid(values);
                for (double &v : onGrid) {
                    // Rounds to the nearest step, so the offsets added above vanish and acceptance
                    // is certain, not just equal to the reference.
                    v = min + std::round((v - min) / step) * step;
                }
                if (width == 32) {
                    continue; // the grid test takes 32-bit codes for one step
                }
                ASSERT_TRUE(ConvertSamples(
                    onGrid.data(), src.data(), dtFloat64, sourceType, count, min, max));
                EXPECT_TRUE(source_data_detail::CompactFloatSamples(
                    src.data(), actual.data(), sourceType, codeType, count, min, max, shift));
            }
        }
    }
}

// The best loop of the processor, and the SSE2 loop.
INSTANTIATE_TEST_SUITE_P(Loops, SampleCompaction, ::testing::Values(false, true));

} // namespace
} // namespace kelvara::signal_test
