#include "RecordTestData.h"
#include "data/arrays/ArrayMinMax.h"
#include "data/arrays/JXArrayRoutines.h"
#include "data/arrays/JXDataExceptions.h"
#include "data/arrays/JXRecords.h"
#include "data/arrays/TCustomArrayNew.h"
#include "data/arrays/TJXArray.h"
#include "data/objects/JXDataCreation.h"
#include "data/objects/JXDataIndexRoutines.h"
#include "data/objects/JXSubData.h"
#include "data/objects/TJXCustomData.h"
#include "data/objects/TJXDataLinear.h"
#include "data/objects/TJXDataNumeric.h"
#include "platform/com/TInterfacedObject.h"
#include "platform/rtl/Exception.h"
#include "processing/workers/ResamplingIndex.h"
#include "processing/workers/TWorkerResamplingMethodAverage.h"
#include "processing/workers/TWorkerResamplingMethodConstant.h"
#include "processing/workers/TWorkerResamplingMethodLinear.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <gtest/gtest.h>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace kelvara {
namespace {

using test::ScaledView;
using test::ValuesOf;

// An unbounded axis starting at 0 with step delta.
TComPtr<TJXDataLinear> Axis(double delta = 1)
{
    TComPtr<TJXDataLinear> axis = NewData<TJXDataLinear>(/*continuous=*/true);
    axis->SetStart(0);
    axis->SetDelta(delta);
    axis->SetUnit(u"s");
    return axis;
}

// values at indices low … of axis (its slice there as base), with the flags.
template <class T>
TComPtr<IJXData> Block(const std::vector<T> &values,
                       std::int64_t low = 0,
                       std::uint32_t flags = 5,
                       TComPtr<TJXDataLinear> axis = Axis())
{
    const auto n = static_cast<std::int32_t>(values.size());
    TComPtr<TJXDataLinear> part = NewData<TJXDataLinear>(true);
    part->SetStart(axis->GetStart());
    part->SetDelta(axis->GetDelta());
    part->SetUnit(u"s");
    part->SetArray(part->GetArray()->Slice(low, n));
    TComPtr<TJXDataNumeric> data = NewData<TJXDataNumeric>();
    data->SetArray(TJXArray::CreateOfRaw(JXVarTypeOf<T>, values.data(), n, low));
    data->SetBase(part);
    data->SetUnit(u"V");
    data->SetFlags(flags);
    return data;
}

// values stored at the root indices `stored` (Index32 or Index64), optionally over a section
// [sectionFirst, sectionLast] of the root axis.
template <class T>
TComPtr<IJXData> Indexed(const std::vector<T> &values,
                         const std::vector<std::int64_t> &stored,
                         bool b64 = true,
                         std::uint32_t flags = 5,
                         const TIndexRange *section = nullptr)
{
    const auto n = static_cast<std::int32_t>(values.size());
    TComPtr<IJXData> below = Axis();
    if (section) {
        TComPtr<TJXCustomData> part = NewData<TJXCustomData>();
        const TSection64 s{section->First, section->Last};
        part->SetArray(TJXArray::CreateOfRaw(vtSection64, &s, 1, 0));
        part->SetBase(below);
        below = part;
    }
    TComPtr<TJXCustomData> index = NewData<TJXCustomData>();
    if (b64) {
        index->SetArray(TJXArray::CreateOfRaw(vtIndex64, stored.data(), n, 0));
    } else {
        std::vector<std::int32_t> narrow(stored.begin(), stored.end());
        index->SetArray(TJXArray::CreateOfRaw(vtIndex32, narrow.data(), n, 0));
    }
    index->SetBase(below);
    index->SetFlags(flags);
    TComPtr<TJXDataNumeric> data = NewData<TJXDataNumeric>();
    data->SetArray(TJXArray::CreateOfRaw(JXVarTypeOf<T>, values.data(), n, 0));
    data->SetBase(index);
    data->SetUnit(u"V");
    data->SetFlags(flags);
    return data;
}

// The element type of the stored values under data's scaling.
TJXVarType TypeOf(IJXData *data)
{
    return GetUnscaledData(data)->GetArray()->GetElementType();
}

void ExpectValuesNear(IJXData *data, const std::vector<double> &expected, double tolerance)
{
    const std::vector<double> values = ValuesOf(data);
    ASSERT_EQ(values.size(), expected.size());
    for (std::size_t i = 0; i < values.size(); ++i) {
        EXPECT_NEAR(values[i], expected[i], tolerance) << "at " << i;
    }
}

template <class M>
class TResamplingFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Method = NewWorker<M>();
        Method->FOnPropertyChanged = TOnPropertyChanged(this, &TResamplingFixture::Changed);
    }
    void TearDown() override { Method->Free(); }
    void Changed(TObject *, std::string_view name) { Changes.emplace_back(name); }

    TComPtr<IJXData> Run(IJXData *input)
    {
        TComPtr<IJXData> result;
        Method->Process(result, input);
        return result;
    }

    TComPtr<M> Method;
    std::vector<std::string> Changes;
};

using TBaseTest = TResamplingFixture<TWorkerResamplingMethodConstant>;
using THoldTest = TResamplingFixture<TWorkerResamplingMethodConstant>;
using TLinearTest = TResamplingFixture<TWorkerResamplingMethodLinear>;
using TAverageTest = TResamplingFixture<TWorkerResamplingMethodAverage>;

// ---- The method base ----

TEST(ResamplingIndexTest, ProductsNearWholeNumbersCountAsThem)
{
    const double third = 1e6 * (1 / 3e6); // 0.33333333333333337
    EXPECT_EQ(OutputIndexAtOrAfter(9, third), 3);
    EXPECT_EQ(InputIndexAtOrBefore(1, third), 3);
    EXPECT_EQ(ResampleCeil(2.5), 3);
    EXPECT_EQ(ResampleFloor(-2.5), -3);
    EXPECT_EQ(ResampleFloor(0x1p40 + 0.5), static_cast<std::int64_t>(0x1p40));
    EXPECT_EQ(ResampleCeil(0x1p40 + 0.5), static_cast<std::int64_t>(0x1p40) + 1);
}

TEST_F(TBaseTest, ModesBringRatioAndFrequencyIntoLine)
{
    EXPECT_EQ(Method->GetMode(), rmRatio);
    EXPECT_EQ(Method->GetRatio(), 1);
    EXPECT_EQ(Method->GetOutputSampleFrequency(), 1000000);
    const TComPtr<IJXData> input = Block<double>({1, 2, 3, 4}, 0, 5, Axis(1e-6));
    Method->SetRatio(0.5);
    Changes.clear();
    Run(input.Get());
    EXPECT_DOUBLE_EQ(Method->GetOutputSampleFrequency(), 500000);
    EXPECT_EQ(Changes, (std::vector<std::string>{"OutputSampleFrequency"}));

    Method->SetMode(rmSampleFrequency);
    Method->SetOutputSampleFrequency(250000);
    Changes.clear();
    Run(input.Get());
    EXPECT_DOUBLE_EQ(Method->GetRatio(), 0.25);
    EXPECT_EQ(Changes, (std::vector<std::string>{"Ratio"}));
}

TEST_F(TBaseTest, RatiosAndFrequenciesThatAreNotPositiveAreIgnoredSilently)
{
    Method->SetRatio(2);
    Changes.clear();
    for (double bad : {0.0, -1.0, std::nan(""), 2.0}) {
        Method->SetRatio(bad);
        Method->SetOutputSampleFrequency(bad == 2.0 ? 1000000 : bad);
    }
    EXPECT_EQ(Method->GetRatio(), 2);
    EXPECT_EQ(Method->GetOutputSampleFrequency(), 1000000);
    EXPECT_TRUE(Changes.empty());
}

TEST_F(TBaseTest, RatioOneOnARegularAxisGivesTheInputItself)
{
    const TComPtr<IJXData> input = ScaledView(Block<std::int16_t>({1, 2}).Get(), 2, 1, u"A");
    EXPECT_EQ(Run(input.Get()).Get(), input.Get());
    EXPECT_EQ(TWorkerResamplingMethodConstant::Perform(input.Get(), 1).Get(), input.Get());
}

TEST_F(TBaseTest, UnsupportedInputRaisesAndPerformGivesNil)
{
    TComPtr<TJXCustomData> plain = NewData<TJXCustomData>();
    plain->SetArray(TJXArray::Create(vtInt16, 3, 0));
    Method->SetRatio(2);
    try {
        Run(plain.Get());
        FAIL() << "no exception";
    } catch (const EJXDUnsupportedInputData &e) {
        EXPECT_EQ(e.Message(), u"Unsupported input data.");
    }
    EXPECT_EQ(TWorkerResamplingMethodConstant::Perform(plain.Get(), 2).Get(), nullptr);

    // The linear-base mode needs its axis.
    Method->SetMode(rmLinearBase);
    EXPECT_THROW(Run(Block<double>({1, 2}).Get()), EJXDUnsupportedInputData);
}

TEST_F(TBaseTest, StreamBlocksJoinWithoutGapOrOverlapAndRestartAfterTheEnd)
{
    const TComPtr<TJXDataLinear> axis = Axis();
    Method->SetRatio(2.5);
    const TComPtr<IJXData> a = Run(Block<double>({0, 1, 2}, 0, 0, axis).Get());
    const TComPtr<IJXData> b = Run(Block<double>({3, 4, 5}, 3, 2, axis).Get());
    const TComPtr<IJXData> c = Run(Block<double>({6, 7}, 6, 6, axis).Get());
    EXPECT_EQ(a->GetArray()->GetLow(), 0);
    EXPECT_EQ(b->GetArray()->GetLow(), a->GetArray()->GetHigh() + 1);
    EXPECT_EQ(c->GetArray()->GetLow(), b->GetArray()->GetHigh() + 1);
    EXPECT_EQ(c->GetArray()->GetHigh(), OutputIndexAtOrAfter(8, 2.5) - 1);
    EXPECT_EQ(a->GetFlags() & 2, 0u);
    EXPECT_EQ(b->GetFlags() & 2, 2u);
    EXPECT_EQ(c->GetFlags() & 6, 6u);
    // The blocks' axes are consecutive parts of one axis of step 1 / 2.5.
    for (const TComPtr<IJXData> &out : {a, b, c}) {
        const TComPtr<IJXData> axisPart = out->GetBase();
        EXPECT_EQ(axisPart->GetArray()->GetLow(), out->GetArray()->GetLow());
        EXPECT_EQ(axisPart->GetArray()->GetHigh(), out->GetArray()->GetHigh());
        EXPECT_DOUBLE_EQ(Query<IJXDataLinear>(axisPart)->GetDelta(), 0.4);
        EXPECT_EQ(Query<IJXDataLinear>(axisPart)->GetStart(), 0);
    }
    // After the end a block starts afresh at Ceil(first × R).
    const TComPtr<IJXData> d = Run(Block<double>({1, 2}, 3, 0, axis).Get());
    EXPECT_EQ(d->GetArray()->GetLow(), 8);
}

// The output's axis part spans what the input's base spans: all of a bounded axis wider
// than the samples on it, only the outputs written over the unbounded axis itself.
TEST_F(TBaseTest, TheOutputAxisPartSpansTheInputsBase)
{
    Method->SetRatio(2);
    const TComPtr<TJXDataLinear> wide = Axis();
    wide->SetArray(wide->GetArray()->Slice(0, 10));
    const std::vector<double> values{1, 2, 3, 4};
    TComPtr<TJXDataNumeric> onWide = NewData<TJXDataNumeric>();
    onWide->SetArray(TJXArray::CreateOfRaw(vtFloat64, values.data(), 4, 2));
    onWide->SetBase(wide);
    onWide->SetFlags(5);
    const TComPtr<IJXData> a = Run(onWide.Get());
    EXPECT_EQ(a->GetArray()->GetLow(), 4);
    EXPECT_EQ(a->GetArray()->GetHigh(), 11);
    EXPECT_EQ(a->GetBase()->GetArray()->GetLow(), 0);
    EXPECT_EQ(a->GetBase()->GetArray()->GetHigh(), 19);

    Method->InvalidateCache();
    TComPtr<TJXDataNumeric> onRoot = NewData<TJXDataNumeric>();
    onRoot->SetArray(TJXArray::CreateOfRaw(vtFloat64, values.data(), 4, 2));
    onRoot->SetBase(Axis());
    onRoot->SetFlags(5);
    const TComPtr<IJXData> b = Run(onRoot.Get());
    EXPECT_EQ(b->GetArray()->GetLow(), 4);
    EXPECT_EQ(b->GetBase()->GetArray()->GetLow(), 4);
    EXPECT_EQ(b->GetBase()->GetArray()->GetHigh(), 11);
    EXPECT_EQ(ValuesOf(b.Get()), (std::vector<double>{1, 1, 2, 2, 3, 3, 4, 4}));
}

TEST_F(TBaseTest, OutputIndicesBeyond32BitsStayContiguous)
{
    const TComPtr<TJXDataLinear> axis = Axis();
    Method->SetRatio(2);
    const std::int64_t low = (std::int64_t{1} << 30) - 100;
    const TComPtr<IJXData> a = Run(Block<double>(std::vector<double>(100, 1), low, 0, axis).Get());
    const TComPtr<IJXData> b =
        Run(Block<double>(std::vector<double>(100, 2), low + 100, 2, axis).Get());
    EXPECT_EQ(a->GetArray()->GetLow(), 2 * low);
    EXPECT_EQ(b->GetArray()->GetLow(), a->GetArray()->GetHigh() + 1);
    EXPECT_EQ(b->GetArray()->GetHigh(), 2 * (low + 200) - 1);
    EXPECT_GT(b->GetArray()->GetHigh(), std::int64_t{std::numeric_limits<std::int32_t>::max()});
}

TEST_F(TBaseTest, AStreamThatRestartsLowerWritesNothingOutsideItsArray)
{
    const TComPtr<TJXDataLinear> axis = Axis();
    Method->SetRatio(2);
    Run(Block<double>(std::vector<double>(100, 1), 0, 0, axis).Get());
    const TComPtr<IJXData> lower = Run(Block<double>(std::vector<double>(50, 2), 0, 2, axis).Get());
    EXPECT_EQ(lower->GetArray()->GetLength(), 0);
    const TComPtr<IJXData> overlap =
        Run(Block<double>(std::vector<double>(100, 3), 50, 2, axis).Get());
    EXPECT_EQ(overlap->GetArray()->GetLow(), 200);
    EXPECT_EQ(overlap->GetArray()->GetHigh(), 299);
    EXPECT_EQ(ValuesOf(overlap.Get()), std::vector<double>(100, 3));
}

// ---- Sample-and-hold ----

TEST_F(THoldTest, RegularAxisCopiesRunsAndGathersSamples)
{
    struct TCase
    {
        double Ratio;
        std::vector<double> Input;
        std::vector<double> Expected;
    };
    const TCase cases[] = {
        {2, {1, 2, 3}, {1, 1, 2, 2, 3, 3}},
        {0.5, {0, 1, 2, 3, 4, 5}, {0, 2, 4}},
        {1.5, {1, 2, 3, 4}, {1, 1, 2, 3, 3, 4}},
        {0.4, {0, 1, 2, 3, 4, 5, 6}, {0, 2, 5}},
        {3, {7, 8}, {7, 7, 7, 8, 8, 8}},
    };
    for (const TCase &c : cases) {
        Method->SetRatio(c.Ratio);
        const TComPtr<IJXData> out = Run(Block<double>(c.Input).Get());
        EXPECT_EQ(ValuesOf(out.Get()), c.Expected) << "ratio " << c.Ratio;
        EXPECT_EQ(out->GetArray()->GetLow(), 0);
    }
}

// Doubling writes each sample twice into outputs that stay in cache (fetching the input
// ahead) and into larger ones, whole input lines and the samples after the last one alike.
TEST_F(THoldTest, DoublingRepeatsEverySampleInSmallAndLargeOutputs)
{
    Method->SetRatio(2);
    auto expectDoubled = [&]<class T>(std::int64_t count, std::int64_t low) {
        SCOPED_TRACE(::testing::Message()
                     << sizeof(T) << "-byte samples, " << count << " at " << low);
        std::vector<T> input(static_cast<std::size_t>(count));
        std::mt19937 random(static_cast<unsigned>(count));
        for (T &x : input) {
            x = static_cast<T>(random() % 1000);
        }
        const TComPtr<IJXData> out = Run(Block<T>(input, low).Get());
        const TComPtr<IArrayNew> values = out->GetArray();
        ASSERT_EQ(values->GetLow(), 2 * low);
        ASSERT_EQ(values->GetLength(), 2 * count);
        const TComPtr<IArrayNewAccessor> access = values->GetAccessor();
        const auto *written = static_cast<const T *>(access->GetDataPointer());
        for (std::int64_t j = 0; j < count; ++j) {
            ASSERT_EQ(written[2 * j], input[j]) << "at " << 2 * j;
            ASSERT_EQ(written[2 * j + 1], input[j]) << "at " << 2 * j + 1;
        }
    };
    expectDoubled.operator()<std::int16_t>(1037, 3);
    expectDoubled.operator()<std::uint8_t>(4099, 0);
    // Outputs of more than 1 MiB.
    expectDoubled.operator()<std::int16_t>(300'007, 5);
    expectDoubled.operator()<double>(70'001, 0);
}

// Down-sampling by a whole factor takes every k-th sample, from the first output index at or
// after the block's first sample, for the factors stepped by a constant and the others alike.
TEST_F(THoldTest, WholeFactorsTakeEveryKthSample)
{
    auto expectEveryKth = [&]<class T>(std::int64_t k, std::int64_t count, std::int64_t low) {
        SCOPED_TRACE(::testing::Message() << sizeof(T) << "-byte samples, factor " << k << ", "
                                          << count << " at " << low);
        Method->SetRatio(1.0 / static_cast<double>(k));
        std::vector<T> input(static_cast<std::size_t>(count));
        std::mt19937 random(static_cast<unsigned>(count + k));
        for (T &x : input) {
            x = static_cast<T>(random() % 1000);
        }
        const TComPtr<IJXData> out = Run(Block<T>(input, low).Get());
        const TComPtr<IArrayNew> values = out->GetArray();
        const std::int64_t first = (low + k - 1) / k;
        const std::int64_t last = (low + count - 1) / k;
        ASSERT_EQ(values->GetLow(), first);
        ASSERT_EQ(values->GetLength(), last - first + 1);
        const TComPtr<IArrayNewAccessor> access = values->GetAccessor();
        const auto *written = static_cast<const T *>(access->GetDataPointer());
        for (std::int64_t m = first; m <= last; ++m) {
            ASSERT_EQ(written[m - first], input[static_cast<std::size_t>(m * k - low)])
                << "at " << m;
        }
    };
    for (const std::int64_t k : {2, 3, 4, 5, 8}) {
        expectEveryKth.operator()<std::uint8_t>(k, 4099, 0);
        expectEveryKth.operator()<std::int16_t>(k, 1037, 3);
        expectEveryKth.operator()<std::int32_t>(k, 70'001, 1);
        expectEveryKth.operator()<double>(k, 515, 7);
    }
}

TEST_F(THoldTest, SampleFrequencyOfAThirdTakesEveryThirdSample)
{
    Method->SetMode(rmSampleFrequency);
    Method->SetOutputSampleFrequency(1e6);
    std::vector<std::int16_t> input(12);
    for (std::size_t i = 0; i < input.size(); ++i) {
        input[i] = static_cast<std::int16_t>(i);
    }
    const TComPtr<IJXData> out = Run(Block<std::int16_t>(input, 0, 5, Axis(1 / 3e6)).Get());
    EXPECT_EQ(ValuesOf(out.Get()), (std::vector<double>{0, 3, 6, 9}));
}

TEST_F(THoldTest, ScaledIntegersKeepTheirTypeAndScaling)
{
    Method->SetRatio(2);
    const TComPtr<IJXData> input =
        ScaledView(Block<std::int16_t>({100, -200}).Get(), 0.001, 0.5, u"A");
    const TComPtr<IJXData> out = Run(input.Get());
    EXPECT_EQ(TypeOf(out.Get()), vtInt16);
    // Shown through a gain/offset view of Float32 precision.
    ExpectValuesNear(out.Get(), {0.6, 0.6, 0.3, 0.3}, 1e-7);
    EXPECT_EQ(Query<IJXDataNumeric>(out)->GetUnit(), u"A");
    // The output's axis has the new step.
    EXPECT_DOUBLE_EQ(Query<IJXDataLinear>(out->GetBase())->GetDelta(), 0.5);
}

TEST_F(THoldTest, IndexDataHoldsEachSampleUpToTheNext)
{
    for (bool b64 : {false, true}) {
        Method->InvalidateCache();
        const TComPtr<IJXData> out = Run(Indexed<double>({1, 2}, {10, 14}, b64).Get());
        EXPECT_EQ(out->GetArray()->GetLow(), 10);
        EXPECT_EQ(ValuesOf(out.Get()), (std::vector<double>{1, 1, 1, 1, 2}));
    }
    // Over a section up to 20 the last sample holds to its end.
    const TIndexRange section{10, 20};
    const TComPtr<IJXData> out = Run(Indexed<double>({1, 2}, {10, 14}, true, 5, &section).Get());
    EXPECT_EQ(out->GetArray()->GetLow(), 10);
    EXPECT_EQ(ValuesOf(out.Get()), (std::vector<double>{1, 1, 1, 1, 2, 2, 2, 2, 2, 2, 2}));
}

TEST_F(THoldTest, IndexDataCarriesTheLastValueAcrossAGapAndAChangeOfScaling)
{
    Method->SetRatio(2);
    Run(Indexed<std::int16_t>({5, 7}, {10, 14}, true, 0).Get());
    // The next block of the stream starts at 30: the gap holds 7. Its values are scaled by
    // 0.5, under which the carried 7 is the whole number 14: the type stays an integer type.
    const TComPtr<IJXData> next =
        Run(ScaledView(Indexed<std::int16_t>({9}, {30}, true, 2).Get(), 0.5, 0, u"V").Get());
    EXPECT_EQ(TypeOf(next.Get()), vtInt16);
    std::vector<double> expected(30, 7);
    expected.push_back(4.5);
    expected.push_back(4.5);
    EXPECT_EQ(next->GetArray()->GetLow(), 30);
    EXPECT_EQ(ValuesOf(next.Get()), expected);
    // Floating-point input in the same stream takes the carried value as a shown value.
    const TComPtr<IJXData> floats =
        Run(ScaledView(Indexed<float>({1.5F}, {32}, true, 2).Get(), 2, 0, u"V").Get());
    EXPECT_EQ(TypeOf(floats.Get()), vtFloat32);
    EXPECT_EQ(ValuesOf(floats.Get()), (std::vector<double>{4.5, 4.5, 3, 3}));
}

TEST_F(THoldTest, ScaledFloatsOverIndexDataKeepTheirScaling)
{
    const TComPtr<IJXData> out =
        Run(ScaledView(Indexed<float>({1, 2}, {0, 2}).Get(), 10, 1, u"V").Get());
    EXPECT_EQ(ValuesOf(out.Get()), (std::vector<double>{11, 11, 21}));
}

class TCountedObject final : public TInterfacedObject<IInterface>
{};

TEST_F(THoldTest, ReferenceElementsGetOwnersOfTheirOwn)
{
    TComPtr<TCountedObject> a(new TCountedObject);
    TComPtr<TCountedObject> b(new TCountedObject);
    Method->SetRatio(2);
    TComPtr<IJXData> out;
    {
        IInterface *slots[] = {a.Get(), b.Get()};
        TComPtr<TJXDataNumeric> data = NewData<TJXDataNumeric>();
        data->SetArray(TJXArray::CreateOfRaw(vtIUnknown, slots, 2, 0));
        data->SetFlags(5);
        out = Run(data.Get());
    }
    EXPECT_EQ(a->RefCount(), 3);
    EXPECT_EQ(b->RefCount(), 3);
    out = nullptr;
    EXPECT_EQ(a->RefCount(), 1);
}

// Tells when it goes.
class TWatchedObject final : public TInterfacedObject<IInterface>
{
public:
    explicit TWatchedObject(bool &freed)
        : FFreed(freed)
    {}
    ~TWatchedObject() override { FFreed = true; }

private:
    bool &FFreed;
};

TEST_F(THoldTest, ACarriedReferenceStaysAliveBetweenBlocks)
{
    auto block = [](IInterface *element, std::int64_t at, std::uint32_t flags) {
        IInterface *slots[] = {element};
        TComPtr<TJXCustomData> index = NewData<TJXCustomData>();
        index->SetArray(TJXArray::CreateOfRaw(vtIndex64, &at, 1, 0));
        index->SetBase(Axis());
        TComPtr<TJXDataNumeric> data = NewData<TJXDataNumeric>();
        data->SetArray(TJXArray::CreateOfRaw(vtIUnknown, slots, 1, 0));
        data->SetBase(index);
        data->SetFlags(flags);
        return TComPtr<IJXData>(data);
    };
    bool freed = false;
    {
        TComPtr<TWatchedObject> element(new TWatchedObject(freed));
        Run(block(element.Get(), 0, 0).Get());
    }
    // Input and output are gone; the carried value still holds the element.
    EXPECT_FALSE(freed);
    TComPtr<IJXData> next = Run(block(nullptr, 3, 6).Get());
    ASSERT_EQ(next->GetArray()->GetLength(), 3);
    EXPECT_FALSE(freed);
    next = nullptr;
    EXPECT_TRUE(freed);
}

// ---- Linear ----

TEST_F(TLinearTest, InterpolatesAndCarriesTheLastSampleIntoTheNextBlock)
{
    const TComPtr<TJXDataLinear> axis = Axis();
    Method->SetRatio(2);
    const TComPtr<IJXData> a = Run(Block<std::int16_t>({0, 10, 20}, 0, 0, axis).Get());
    EXPECT_EQ(TypeOf(a.Get()), vtFloat32);
    EXPECT_EQ(ValuesOf(a.Get()), (std::vector<double>{0, 5, 10, 15, 20}));
    const TComPtr<IJXData> b = Run(Block<std::int16_t>({30, 50}, 3, 2, axis).Get());
    EXPECT_EQ(b->GetArray()->GetLow(), 5);
    EXPECT_EQ(ValuesOf(b.Get()), (std::vector<double>{25, 30, 40, 50}));
}

TEST_F(TLinearTest, ValuesTypesAndEmptyOutputs)
{
    Method->SetRatio(2);
    TComPtr<IJXData> out = Run(Block<std::uint32_t>({5, 3}).Get());
    EXPECT_EQ(ValuesOf(out.Get()), (std::vector<double>{5, 4, 3}));
    EXPECT_EQ(TypeOf(out.Get()), vtFloat64);
    out = Run(Block<std::int32_t>({std::numeric_limits<std::int32_t>::min(),
                                   std::numeric_limits<std::int32_t>::max()})
                  .Get());
    EXPECT_EQ(ValuesOf(out.Get())[1], -0.5);
    out = Run(Block<std::uint64_t>({1, 2}).Get());
    EXPECT_EQ(out->GetArray()->GetLength(), 0);
    Method->SetRatio(0.5);
    out = Run(ScaledView(Block<std::int8_t>({1, 2, 3, 4, 5}).Get(), 2, 1, u"V").Get());
    EXPECT_EQ(TypeOf(out.Get()), vtFloat32);
    EXPECT_EQ(ValuesOf(out.Get()), (std::vector<double>{3, 7, 11}));
}

TEST_F(TLinearTest, ASingleSampleBlockGivesTheOutputsUpToIt)
{
    const TComPtr<TJXDataLinear> axis = Axis();
    Method->SetRatio(2.5);
    const TComPtr<IJXData> a = Run(Block<double>({0, 10}, 0, 0, axis).Get());
    EXPECT_EQ(ValuesOf(a.Get()), (std::vector<double>{0, 4, 8}));
    const TComPtr<IJXData> b = Run(Block<double>({20}, 2, 2, axis).Get());
    EXPECT_EQ(b->GetArray()->GetLow(), 3);
    EXPECT_EQ(ValuesOf(b.Get()), (std::vector<double>{12, 16, 20}));
}

TEST_F(TLinearTest, IndexDataIsInterpolatedBetweenStoredIndices)
{
    TComPtr<IJXData> out = Run(Indexed<double>({0, 8}, {0, 4}).Get());
    EXPECT_EQ(ValuesOf(out.Get()), (std::vector<double>{0, 2, 4, 6, 8}));
    // Equal neighbouring stored indices: no division by zero.
    Method->InvalidateCache();
    out = Run(Indexed<double>({0, 4, 6, 8}, {0, 2, 2, 4}, false).Get());
    const std::vector<double> values = ValuesOf(out.Get());
    ASSERT_EQ(values.size(), 5u);
    for (double v : values) {
        EXPECT_TRUE(std::isfinite(v));
    }
    EXPECT_EQ(values[1], 2);
    EXPECT_EQ(values[3], 7);
}

// ---- Averaging ----

TEST_F(TAverageTest, EachOutputIsTheMeanOfTheShownValuesOverItsSpan)
{
    struct TCase
    {
        double Ratio;
        std::vector<double> Values;
        double Gain;
        double Offset;
        std::vector<double> Expected;
    };
    const TCase cases[] = {
        {0.5, {1, 3, 5, 7}, 1, 0, {2, 6}},
        {0.4, {0, 0, 10, 10, 10}, 1, 0, {2, 10}},
        // Shown values 3, 7, 11, 15.
        {0.5, {1, 3, 5, 7}, 2, 1, {5, 13}},
        // Shown values 1, 5, 9, 13, 17: (1 + 5 + 0.5 * 9) / 2.5 and (0.5 * 9 + 13 + 17) / 2.5.
        {0.4, {0, 2, 4, 6, 8}, 2, 1, {4.2, 13.8}},
        {1.0 / 3, {3, 6, 9, 1, 1, 1, 5}, 1, 0, {6, 1}},
        // The last span is cut by the block's end and waits for the next block.
        {0.25, {4, 4, 4, 4, 8, 8}, 1, 0, {4}},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(::testing::Message() << "ratio " << c.Ratio << " gain " << c.Gain);
        Method->InvalidateCache();
        Method->SetRatio(c.Ratio);
        const TComPtr<IJXData> out =
            Run(ScaledView(Block<double>(c.Values).Get(), c.Gain, c.Offset, u"V").Get());
        ExpectValuesNear(out.Get(), c.Expected, 1e-12);
    }
}

TEST_F(TAverageTest, FromRatioOneUpItInterpolatesAsTheLinearMethod)
{
    const TComPtr<TWorkerResamplingMethodLinear> linear =
        NewWorker<TWorkerResamplingMethodLinear>();
    auto both = [&](IJXData *input) {
        TComPtr<IJXData> a;
        TComPtr<IJXData> b;
        linear->Process(a, input);
        Method->Process(b, input);
        EXPECT_EQ(TypeOf(a.Get()), TypeOf(b.Get()));
        EXPECT_EQ(a->GetArray()->GetLow(), b->GetArray()->GetLow());
        EXPECT_EQ(ValuesOf(a.Get()), ValuesOf(b.Get()));
    };
    linear->SetRatio(2);
    Method->SetRatio(2);
    both(Block<std::int16_t>({0, 10, 20, -7}).Get());
    both(Indexed<double>({0, 8, 3}, {0, 4, 9}).Get());
    linear->SetRatio(1);
    Method->SetRatio(1);
    both(Indexed<double>({0, 8, 3}, {0, 4, 9}, false).Get());
    linear->Free();
}

TEST_F(TAverageTest, ABlockStartingInsideASpanBeginsAtTheNextSpanBoundary)
{
    // Index 1 lies inside span 0 = [0, 2): the first output is span 1 = [2, 4) alone.
    Method->SetRatio(0.5);
    TComPtr<IJXData> out = Run(Block<double>({100, 3, 5, 7, 9}, 1).Get());
    EXPECT_EQ(out->GetArray()->GetLow(), 1);
    EXPECT_EQ(ValuesOf(out.Get()), (std::vector<double>{4, 8}));
    // Span 1 = [2.5, 5): half of index 2, then indices 3 and 4.
    Method->SetRatio(0.4);
    out = Run(Block<double>({100, 4, 10, 20, 30, 40}, 1).Get());
    EXPECT_EQ(out->GetArray()->GetLow(), 1);
    ExpectValuesNear(out.Get(), {12.8}, 1e-12);
}

TEST_F(TAverageTest, Float32OutputsRoundTheRunningSumAfterEachAddition)
{
    // 25000000 + 1.5 three times in steps of 2 (the spacing of Float32 there) gives
    // 25000006; the sum rounded once would be 25000004.
    Method->SetRatio(0.25);
    const TComPtr<IJXData> out = Run(Block<float>({1e8F, 6, 6, 6}).Get());
    EXPECT_EQ(TypeOf(out.Get()), vtFloat32);
    EXPECT_EQ(ValuesOf(out.Get()), (std::vector<double>{25000006}));
}

TEST_F(TAverageTest, WholeFactorsGiveThePerAdditionRoundedSumsOfAPlainLoop)
{
    std::mt19937 random(7);
    std::uniform_int_distribution<int> sample(-32768, 32767);
    std::vector<std::int16_t> values(4000);
    for (std::int16_t &v : values) {
        v = static_cast<std::int16_t>(sample(random));
    }
    // Gains 1 and 0.5 give weights that are powers of two; 0.3 does not.
    for (const double gain : {1.0, 0.5, 0.3}) {
        for (const std::int64_t k : {2, 4, 7, 8}) {
            SCOPED_TRACE(::testing::Message() << "gain " << gain << " factor " << k);
            Method->InvalidateCache();
            Method->SetRatio(1.0 / static_cast<double>(k));
            const double offset = 0.75;
            const TComPtr<IJXData> out =
                Run(ScaledView(Block<std::int16_t>(values).Get(), gain, offset, u"V").Get());
            ASSERT_EQ(TypeOf(out.Get()), vtFloat32);
            const double w = gain * (1.0 / static_cast<double>(k)); // Gain * R
            std::vector<double> expected;
            for (std::size_t m = 0; (m + 1) * static_cast<std::size_t>(k) <= values.size(); ++m) {
                float acc = static_cast<float>(offset);
                for (std::int64_t q = 0; q < k; ++q) {
                    const std::size_t j =
                        m * static_cast<std::size_t>(k) + static_cast<std::size_t>(q);
                    acc = static_cast<float>(static_cast<double>(acc) + values[j] * w);
                }
                expected.push_back(acc);
            }
            EXPECT_EQ(ValuesOf(out.Get()), expected);
        }
    }
}

TEST_F(TAverageTest, IndexDataIsIntegratedAsAStepFunction)
{
    const TComPtr<TJXDataLinear> axis = Axis();
    Method->SetRatio(0.5);
    // 0 holds over [0, 2), 4 from index 2 on into the open span [2, 4).
    TComPtr<IJXData> out = Run(Indexed<double>({0, 4}, {0, 2}, true, 1).Get());
    EXPECT_EQ(ValuesOf(out.Get()), (std::vector<double>{0}));
    // The next block closes it: 4 over [2, 3), 8 over [3, 4).
    out = Run(Indexed<double>({8, 2}, {3, 6}, true, 2).Get());
    EXPECT_EQ(out->GetArray()->GetLow(), 1);
    EXPECT_EQ(ValuesOf(out.Get()), (std::vector<double>{6, 8}));
    // Positions 0, 0.4, 0.8, 1.2: span 0 = 0.4 * 2 + 0.4 * 6 + 0.2 * 10.
    Method->InvalidateCache();
    Method->SetRatio(0.4);
    out = Run(Indexed<double>({2, 6, 10, 20}, {0, 1, 2, 3}, false).Get());
    ExpectValuesNear(out.Get(), {5.2}, 1e-12);
    // Equal stored indices make an empty step.
    Method->InvalidateCache();
    Method->SetRatio(0.5);
    out = Run(Indexed<double>({0, 4, 6, 8}, {0, 2, 2, 4}, false).Get());
    EXPECT_EQ(ValuesOf(out.Get()), (std::vector<double>{0, 6}));
}

// ---- Split equals unsplit ----

template <class M>
std::vector<double> StreamedOutput(const std::vector<double> &record,
                                   double ratio,
                                   const std::vector<std::size_t> &cuts,
                                   std::int64_t &low)
{
    TComPtr<M> method = NewWorker<M>();
    method->SetRatio(ratio);
    const TComPtr<TJXDataLinear> axis = Axis();
    std::vector<double> all;
    low = 0;
    std::size_t begin = 0;
    for (std::size_t k = 0; k <= cuts.size(); ++k) {
        const std::size_t end = k < cuts.size() ? cuts[k] : record.size();
        const std::uint32_t flags = (k > 0 ? 2u : 0u) | (k == cuts.size() ? 4u : 0u);
        const std::vector<double> part(record.begin() + static_cast<std::ptrdiff_t>(begin),
                                       record.begin() + static_cast<std::ptrdiff_t>(end));
        TComPtr<IJXData> out;
        method->Process(out,
                        Block<double>(part, static_cast<std::int64_t>(begin), flags, axis).Get());
        if (k == 0) {
            low = out->GetArray()->GetLow();
        }
        const std::vector<double> values = ValuesOf(out.Get());
        all.insert(all.end(), values.begin(), values.end());
        begin = end;
    }
    method->Free();
    return all;
}

// Streams cut at one or two seams of a small record give the record's outputs, within
// tolerance (0: exactly).
template <class M>
void ExpectEverySeamGivesTheWhole(double tolerance = 0)
{
    std::vector<double> record(13);
    for (std::size_t i = 0; i < record.size(); ++i) {
        record[i] = static_cast<double>((i * 7) % 5) - 1.5;
    }
    for (double ratio : {2.0, 2.5, 0.4, 1.0 / 3, 0.75, 3.0}) {
        std::int64_t wholeLow = 0;
        const std::vector<double> whole = StreamedOutput<M>(record, ratio, {}, wholeLow);
        for (std::size_t a = 1; a < record.size(); ++a) {
            for (std::size_t b = a + 1; b <= record.size(); ++b) {
                std::vector<std::size_t> cuts{a};
                if (b < record.size()) {
                    cuts.push_back(b);
                }
                std::int64_t low = 0;
                const std::vector<double> parts = StreamedOutput<M>(record, ratio, cuts, low);
                SCOPED_TRACE(::testing::Message()
                             << "ratio " << ratio << " cut at " << a << ", " << b);
                ASSERT_EQ(parts.size(), whole.size());
                for (std::size_t i = 0; i < whole.size(); ++i) {
                    if (tolerance == 0) {
                        EXPECT_EQ(parts[i], whole[i]) << "at " << i;
                    } else {
                        EXPECT_NEAR(parts[i], whole[i], tolerance) << "at " << i;
                    }
                }
                EXPECT_EQ(low, wholeLow);
            }
        }
    }
}

TEST(TWorkerResamplingMethodStreamTest, EverySeamGivesTheOutputsOfTheWholeRecord)
{
    ExpectEverySeamGivesTheWhole<TWorkerResamplingMethodConstant>();
    ExpectEverySeamGivesTheWhole<TWorkerResamplingMethodLinear>();
    // Shares of a cut span are added in another order.
    ExpectEverySeamGivesTheWhole<TWorkerResamplingMethodAverage>(1e-12);
}

constexpr std::int64_t StreamTimeStamp = 1'234'567'890;

// One stream of blocks cut at the given positions of a record, each block under the
// same view (gain, offset), through one method; the outputs one after the other. Each output
// goes to `inspect` first, before anything else reads it.
struct TStreamedRun
{
    std::vector<TComPtr<IJXData>> Outputs;
    std::vector<double> Values;
};

template <class M, class T>
TStreamedRun RunStream(const std::vector<T> &record,
                       double ratio,
                       double gain,
                       double offset,
                       const std::vector<std::size_t> &cuts,
                       const std::function<void(IJXData *)> &inspect = {})
{
    TComPtr<M> method = NewWorker<M>();
    method->SetRatio(ratio);
    const TComPtr<TJXDataLinear> axis = Axis(1e-6);
    TStreamedRun run;
    std::size_t begin = 0;
    for (std::size_t k = 0; k <= cuts.size(); ++k) {
        const std::size_t end = k < cuts.size() ? cuts[k] : record.size();
        const std::uint32_t flags = 1u | (k > 0 ? 2u : 0u) | (k == cuts.size() ? 4u : 0u);
        const std::vector<T> part(record.begin() + static_cast<std::ptrdiff_t>(begin),
                                  record.begin() + static_cast<std::ptrdiff_t>(end));
        TComPtr<IJXData> block = Block<T>(part, static_cast<std::int64_t>(begin), flags, axis);
        dynamic_cast<TJXDataLinear &>(*block->GetBase()).SetTimeStamp(StreamTimeStamp);
        if (gain != 1 || offset != 0) {
            block = ScaledView(block.Get(), gain, offset, u"V");
        }
        TComPtr<IJXData> out;
        method->Process(out, block.Get());
        if (inspect) {
            inspect(out.Get());
        }
        const std::vector<double> values = ValuesOf(out.Get());
        run.Values.insert(run.Values.end(), values.begin(), values.end());
        run.Outputs.push_back(out);
        begin = end;
    }
    method->Free();
    return run;
}

// The output's axis part is the cut that the general SubData makes of the stream's axis: an
// axis at the input's start and time stamp, in its unit, with the output's step; the same
// kind, flags, unit, time stamp, start, step and index range.
void ExpectAxisPartAsSubDataCutsIt(IJXData *output, double ratio)
{
    const TComPtr<IJXData> plain = GetUnscaledData(output);
    const TComPtr<IArrayNew> values = plain->GetArray();
    const TComPtr<IJXDataLinear> part = Query<IJXDataLinear>(plain->GetBase());
    ASSERT_TRUE(part);
    TComPtr<TJXDataLinear> like = NewData<TJXDataLinear>(/*continuous=*/true);
    like->SetStart(0);
    like->SetDelta(1 / (ratio / 1e-6));
    like->SetUnit(u"s");
    like->SetTimeStamp(StreamTimeStamp);
    const TComPtr<IJXData> cut = SubData(like.Get(), values->GetLow(), values->GetLength());
    const TComPtr<IJXDataLinear> expected = Query<IJXDataLinear>(cut);
    ASSERT_TRUE(expected);
    EXPECT_EQ(part->GetFlags(), expected->GetFlags());
    EXPECT_EQ(part->GetUnit(), expected->GetUnit());
    EXPECT_EQ(part->GetTimeStamp(), expected->GetTimeStamp());
    EXPECT_EQ(part->GetStart(), expected->GetStart());
    EXPECT_EQ(part->GetDelta(), expected->GetDelta());
    EXPECT_EQ(part->GetArray()->GetLow(), expected->GetArray()->GetLow());
    EXPECT_EQ(part->GetArray()->GetHigh(), expected->GetArray()->GetHigh());
    EXPECT_FALSE(part->GetBase());
    EXPECT_FALSE(IsSectionOfBaseData(part.Get()));
}

// Longer Int16 streams under scaled views (a negative gain among them), cut into blocks of
// odd lengths, at and inside averaging spans, give the values of the record as one block, and
// each block's axis is the cut of the stream's axis. Cuts at span boundaries of a whole
// factor give exactly the one block's values; a cut inside a span adds the Float32 shares in
// another order, within rounding of the output type.
template <class M>
void ExpectStreamedInt16GivesTheOneBlock(bool bAverage)
{
    std::vector<std::int16_t> record(203);
    std::mt19937 random(5);
    for (std::int16_t &x : record) {
        x = static_cast<std::int16_t>(random());
    }
    struct TCuts
    {
        std::vector<std::size_t> At;
        bool bOnQuarterSpans; // every cut a multiple of 4 samples
    };
    const std::vector<TCuts> table = {
        {{64, 128, 192}, true},
        {{4}, true},
        {{1}, false},
        {{2, 3}, false},
        {{65, 130, 131, 202}, false},
        {{101}, false},
        {{200, 201}, false},
    };
    struct TView
    {
        double Gain;
        double Offset;
    };
    for (const TView view : {TView{1, 0}, TView{0.5, -3}, TView{-0.25, 7}}) {
        for (double ratio : {0.25, 0.4, 1.0 / 3, 2.0, 2.5}) {
            const TStreamedRun whole = RunStream<M>(record, ratio, view.Gain, view.Offset, {});
            ASSERT_EQ(whole.Outputs.size(), 1u);
            for (const TCuts &cuts : table) {
                SCOPED_TRACE(::testing::Message()
                             << "gain " << view.Gain << " ratio " << ratio << " first cut "
                             << cuts.At.front() << " of " << cuts.At.size());
                const TStreamedRun parts =
                    RunStream<M>(record, ratio, view.Gain, view.Offset, cuts.At);
                ASSERT_EQ(parts.Values.size(), whole.Values.size());
                const bool bExact =
                    !bAverage || ratio >= 1 || (ratio == 0.25 && cuts.bOnQuarterSpans);
                for (std::size_t i = 0; i < whole.Values.size(); ++i) {
                    if (bExact) {
                        ASSERT_EQ(parts.Values[i], whole.Values[i]) << "at " << i;
                    } else {
                        ASSERT_NEAR(parts.Values[i],
                                    whole.Values[i],
                                    1e-6 * (std::abs(whole.Values[i]) + 1))
                            << "at " << i;
                    }
                }
                EXPECT_EQ(parts.Outputs.front()->GetArray()->GetLow(),
                          whole.Outputs.front()->GetArray()->GetLow());
                for (const TComPtr<IJXData> &out : parts.Outputs) {
                    ExpectAxisPartAsSubDataCutsIt(out.Get(), ratio);
                }
                ExpectAxisPartAsSubDataCutsIt(whole.Outputs.front().Get(), ratio);
            }
        }
    }
}

TEST(TWorkerResamplingMethodStreamTest, ScaledInt16StreamsGiveTheOneBlockValuesAndAxis)
{
    ExpectStreamedInt16GivesTheOneBlock<TWorkerResamplingMethodConstant>(false);
    ExpectStreamedInt16GivesTheOneBlock<TWorkerResamplingMethodLinear>(false);
    ExpectStreamedInt16GivesTheOneBlock<TWorkerResamplingMethodAverage>(true);
}

// Output m of averaging a record at a fractional factor as a plain loop takes it: the offset,
// the rest of the sample where the span starts, the whole samples, the share of the sample
// where it ends, the sum rounded to Out after each addition.
template <class Out, class T>
Out PlainFractionalAverage(
    const std::vector<T> &record, std::int64_t m, double ratio, double gain, double offset)
{
    const double w = gain * ratio;
    std::int64_t j = 0;
    double u = 0;
    ResampleFloorAndFraction(static_cast<double>(m) / ratio, j, u);
    std::int64_t end = 0;
    double f = 0;
    ResampleFloorAndFraction(static_cast<double>(m + 1) / ratio, end, f);
    auto weighted = [&](std::int64_t k) {
        return static_cast<double>(record[static_cast<std::size_t>(k)]) * w;
    };
    Out acc = static_cast<Out>(offset);
    if (u > 0) {
        acc = static_cast<Out>(offset + (1 - u) * weighted(j));
        ++j;
    }
    for (; j < end; ++j) {
        acc = static_cast<Out>(static_cast<double>(acc) + weighted(j));
    }
    if (f > 0) {
        acc = static_cast<Out>(static_cast<double>(acc) + f * weighted(end));
    }
    return acc;
}

// At fractional factors every output whose span lies inside one block is the plain loop's
// sum to the bit, also where span ends lie near whole numbers: 0.4000000000004 puts every
// other end just below a sample's start, which snaps to it; 1 / 2.5000000005 just beyond it,
// which snaps to it up to about output 2000 and no further on. Blocks are cut at odd places
// and hold long runs of outputs. Float32 sums hide a wrong share of 1e-9 where Float64 sums
// show it.
template <class Out, class T>
void ExpectFractionalFactorsGiveThePlainLoopsSums(const std::vector<T> &record)
{
    struct TView
    {
        double Gain;
        double Offset;
    };
    const std::vector<std::vector<std::size_t>> streams = {
        {}, {1, 2, 3}, {7, 1001, 1002, 2999, 5000}, {320, 640, 641, 3203}};
    for (const double ratio : {0.4, 0.4000000000004, 1 / 2.5000000005, 0.7, 0.999, 0.0999999999}) {
        for (const TView view : {TView{1, 0}, TView{0.3, -2.5}, TView{-0.25, 7}}) {
            for (const std::vector<std::size_t> &cuts : streams) {
                SCOPED_TRACE(::testing::Message() << "ratio " << ratio << " gain " << view.Gain
                                                  << " cuts " << cuts.size());
                const TStreamedRun run = RunStream<TWorkerResamplingMethodAverage>(
                    record, ratio, view.Gain, view.Offset, cuts);
                const std::int64_t low = run.Outputs.front()->GetArray()->GetLow();
                ASSERT_GT(run.Values.size(), 5u);
                for (std::size_t i = 0; i < run.Values.size(); ++i) {
                    const std::int64_t m = low + static_cast<std::int64_t>(i);
                    const double from = static_cast<double>(m) / ratio;
                    const double to = static_cast<double>(m + 1) / ratio;
                    // The end of the record counts as a cut: a span snapped to end there may
                    // reach a little beyond it.
                    if (to + 1 >= static_cast<double>(record.size())
                        || std::any_of(cuts.begin(), cuts.end(), [&](std::size_t cut) {
                               const auto at = static_cast<double>(cut);
                               return at >= from - 1 && at <= to + 1;
                           })) {
                        continue;
                    }
                    ASSERT_EQ(run.Values[i],
                              PlainFractionalAverage<Out>(record, m, ratio, view.Gain, view.Offset))
                        << "at output " << m;
                }
            }
        }
    }
}

TEST(TWorkerResamplingMethodStreamTest, FractionalFactorsGiveThePlainLoopsSumsInsideBlocks)
{
    std::mt19937 random(13);
    std::vector<std::int16_t> samples(6000);
    for (std::int16_t &x : samples) {
        x = static_cast<std::int16_t>(random());
    }
    ExpectFractionalFactorsGiveThePlainLoopsSums<float>(samples);
    std::vector<double> values(6000);
    for (double &x : values) {
        x = static_cast<double>(static_cast<std::int32_t>(random())) * 1e-5;
    }
    ExpectFractionalFactorsGiveThePlainLoopsSums<double>(values);
}

// The averaging method keeps the extremes of the values it writes, which its output array
// then answers to readers of its value range in place of a scan: they must be the scan's,
// wherever in a block the extremes lie (the first output, inside and at the ends of the runs
// of whole spans, the outputs after them), in every block of a stream. Where a value may be
// NaN nothing is kept, so the scan still raises.
TEST(TWorkerResamplingMethodStreamTest, AveragedOutputsCarryTheExtremesTheScanFinds)
{
    auto expectScanExtremes = [](IJXData *out, bool bRecorded) {
        const TComPtr<IArrayNew> array = GetUnscaledData(out)->GetArray();
        if (array->GetLength() == 0) {
            return;
        }
        double recordedMin = 0;
        double recordedMax = 0;
        const bool bHas =
            dynamic_cast<TCustomArrayNew &>(*array).RecordedExtremes(recordedMin, recordedMax);
        if (bRecorded) {
            EXPECT_TRUE(bHas);
        }
        double min = 0;
        double max = 0;
        ArrayMinMax(array.Get(), min, max);
        const TComPtr<IArrayNewAccessor> access = array->GetAccessor();
        double scanMin = 0;
        double scanMax = 0;
        ArrayMinMaxValue(array->GetElementType(),
                         access->GetDataPointer(),
                         array->GetLength(),
                         0,
                         scanMin,
                         scanMax);
        EXPECT_EQ(min, scanMin);
        EXPECT_EQ(max, scanMax);
    };

    const std::size_t n = 4000;
    std::mt19937 random(3);
    std::uniform_int_distribution<int> sample(-1000, 1000);
    std::vector<std::int16_t> noise(n);
    for (std::int16_t &x : noise) {
        x = static_cast<std::int16_t>(sample(random));
    }
    struct TView
    {
        double Gain;
        double Offset;
        bool bKept; // a power of two: so are the weights of whole spans below
    };
    struct TRatio
    {
        double Ratio;
        bool bKept; // whole spans of a power of two or none at all
    };
    const std::vector<std::vector<std::size_t>> streams = {{}, {1001, 2002, 2003}};
    for (const TRatio r :
         {TRatio{0.25, true}, TRatio{1.0 / 16, true}, TRatio{1.0 / 3, false}, TRatio{0.4, true}}) {
        const double ratio = r.Ratio;
        const auto outputs = static_cast<std::size_t>(static_cast<double>(n) * ratio);
        std::vector<std::size_t> tops = {0, 1, 31, 32, 511, 512, 513, 544, outputs - 2};
        std::erase_if(tops, [&](std::size_t top) { return top >= outputs; });
        tops.push_back(outputs - 1);
        for (const std::size_t top : tops) {
            // Output `top` takes the largest samples, an output far from it the smallest.
            std::vector<std::int16_t> record = noise;
            auto fillSpan = [&](std::size_t m, std::int16_t value) {
                const auto from = static_cast<std::size_t>(static_cast<double>(m) / ratio);
                const auto to = std::min(
                    n, static_cast<std::size_t>(std::ceil(static_cast<double>(m + 1) / ratio)));
                std::fill(record.begin() + static_cast<std::ptrdiff_t>(from),
                          record.begin() + static_cast<std::ptrdiff_t>(to),
                          value);
            };
            fillSpan(top, 32767);
            fillSpan((top + outputs / 2) % outputs, -32768);
            for (const TView view : {TView{1, 0, true},
                                     TView{0.5, 0.75, true},
                                     TView{-0.25, 3, true},
                                     TView{0.3, 0, false}}) {
                for (const std::vector<std::size_t> &cuts : streams) {
                    SCOPED_TRACE(::testing::Message()
                                 << "ratio " << ratio << " top at " << top << " gain " << view.Gain
                                 << " cuts " << cuts.size());
                    (void)RunStream<TWorkerResamplingMethodAverage>(
                        record, ratio, view.Gain, view.Offset, cuts, [&](IJXData *out) {
                            expectScanExtremes(out, r.bKept && view.bKept);
                        });
                }
            }
        }
    }

    // A NaN offset makes every output NaN: nothing is kept and the scan raises.
    for (const double ratio : {0.25, 0.4}) {
        TComPtr<TWorkerResamplingMethodAverage> method =
            NewWorker<TWorkerResamplingMethodAverage>();
        method->SetRatio(ratio);
        TComPtr<IJXData> out;
        method->Process(out,
                        ScaledView(Block<std::int16_t>(noise).Get(), 1, std::nan(""), u"V").Get());
        const TComPtr<IArrayNew> array = GetUnscaledData(out.Get())->GetArray();
        double min = 0;
        double max = 0;
        EXPECT_FALSE(dynamic_cast<TCustomArrayNew &>(*array).RecordedExtremes(min, max));
        EXPECT_THROW(ArrayMinMax(array.Get(), min, max), EInvalidOp);
        method->Free();
    }
}

// A stream's outputs of a few kilobytes each are written into storage that earlier outputs
// of the same size gave back. An output still held keeps its values while the blocks after it
// are written, and every block gets the values of the record as one block.
template <class M>
void ExpectHeldOutputsKeepTheirValues(double ratio)
{
    constexpr std::size_t BlockLength = 4096;
    std::vector<std::int16_t> record(6 * BlockLength);
    std::mt19937 random(9);
    for (std::int16_t &x : record) {
        x = static_cast<std::int16_t>(random());
    }
    const TStreamedRun whole = RunStream<M>(record, ratio, 1, 0, {});

    TComPtr<M> method = NewWorker<M>();
    method->SetRatio(ratio);
    const TComPtr<TJXDataLinear> axis = Axis(1e-6);
    struct THeld
    {
        TComPtr<IJXData> Output;
        std::vector<double> Values;
    };
    std::vector<THeld> held;
    std::vector<double> all;
    for (std::size_t k = 0; k * BlockLength < record.size(); ++k) {
        const auto begin = static_cast<std::ptrdiff_t>(k * BlockLength);
        const std::vector<std::int16_t> part(record.begin() + begin,
                                             record.begin() + begin
                                                 + static_cast<std::ptrdiff_t>(BlockLength));
        const std::uint32_t flags =
            1u | (k > 0 ? 2u : 0u) | ((k + 1) * BlockLength == record.size() ? 4u : 0u);
        TComPtr<IJXData> out;
        method->Process(out, Block<std::int16_t>(part, begin, flags, axis).Get());
        ASSERT_GE(GetUnscaledData(out.Get())->GetArray()->GetLength()
                      * GetUnscaledData(out.Get())->GetArray()->GetElementSize(),
                  4096);
        const std::vector<double> values = ValuesOf(out.Get());
        all.insert(all.end(), values.begin(), values.end());
        // Every other output is held, the others are let go at once.
        if (k % 2 == 0) {
            held.push_back(THeld{out, values});
        }
    }
    method->Free();
    EXPECT_EQ(all, whole.Values);
    for (const THeld &h : held) {
        EXPECT_EQ(ValuesOf(h.Output.Get()), h.Values);
    }
}

TEST(TWorkerResamplingMethodStreamTest, HeldOutputsKeepTheirValuesWhileLaterBlocksAreWritten)
{
    ExpectHeldOutputsKeepTheirValues<TWorkerResamplingMethodConstant>(2);
    ExpectHeldOutputsKeepTheirValues<TWorkerResamplingMethodLinear>(2.5);
    ExpectHeldOutputsKeepTheirValues<TWorkerResamplingMethodAverage>(0.25);
}

} // namespace
} // namespace kelvara
