/*
 * Checks the minimum, maximum, peak-to-peak and mean taken over sections of a record, and also
 * peak normalisation and the value range of a block. Small builders wrap known raw samples in a
 * gain and offset, a worker or a measuring routine processes them, and the results are read back
 * both as shown values and as stored element type, gain and offset. The streaming tests feed one
 * worker a record in consecutive blocks and compare the collected values with a single call over
 * the whole record. For that, the first block lacks DataFlagContinues, the last one carries
 * DataFlagEnds, and each block's lowest index follows the previous block's highest. Section starts
 * come either with the first call or in pieces alongside the data.
 */
#include "processing/workers/TWorkerMinMax.h"

#include "RecordTestData.h"
#include "SectionTestData.h"
#include "data/arrays/ArrayNewInterfaces.h"
#include "data/arrays/TArrayNew.h"
#include "data/arrays/TJXArray.h"
#include "data/objects/DataValueRange.h"
#include "data/objects/JXDataCreation.h"
#include "data/objects/JXDataQueries.h"
#include "data/objects/JXSectionData.h"
#include "data/objects/TJXDataLinear.h"
#include "data/objects/TJXDataRanged.h"
#include "data/objects/TJXDataScaler.h"
#include "platform/rtl/Exception.h"
#include "processing/workers/MeasureRoutines.h"
#include "signals/TJXDataDeque.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <random>

namespace kelvara {
namespace {

using test::IndexBase;

// The first sample gets index low, so a later block of a stream passes the index after the
// previous block's last. DataFlagContinuous is always added here; a test that needs discrete
// samples has to overwrite the flags afterwards. The default flags make the block a complete
// record on its own.
template <class T>
TComPtr<TJXDataNumeric>
Raw(const std::vector<T> &values, std::int64_t low = 0, std::uint32_t flags = DataFlagEnds)
{
    TComPtr<TJXDataNumeric> data = NewData<TJXDataNumeric>();
    data->SetArray(
        TArrayNew<T>::Create(std::make_shared<TStorage<T>>(values.begin(), values.end()), low));
    data->SetFlags(flags | DataFlagContinuous);
    data->SetUnit(u"V");
    return data;
}

// With gain 1 and offset 0 the raw data itself comes back, without any view, so the same call also
// covers the unscaled case. The unit passed is "?", yet results measured on data scaled this way
// are expected to show V, the unit of the raw data.
template <class T>
TComPtr<IJXData> Scaled(const std::vector<T> &values,
                        double gain,
                        double offset,
                        std::int64_t low = 0,
                        std::uint32_t flags = DataFlagEnds)
{
    TComPtr<IJXData> raw = Raw(values, low, flags);
    return gain == 1 && offset == 0 ? raw : ScaleData(raw.Get(), gain, offset, u"?");
}

using test::ValuesOf;

// How values are stored: a shown value is raw * Gain + Offset. The defaults describe data without
// a view, which is why the expected Float64 results below are written as gain 1 and offset 0.
struct TEncoding
{
    TJXVarType Type = vtUndefined;
    double Gain = 1;
    double Offset = 0;
};

// GetUnscaledData removes the scaling and hands the removed view back through its second argument.
// If there was none, scaled stays empty and the identity defaults remain.
TEncoding EncodingOf(IJXData *data)
{
    TComPtr<IJXDataScaled> scaled;
    TComPtr<IJXData> plain = GetUnscaledData(data, scaled);
    TEncoding e;
    e.Type = plain->GetArray()->GetElementType();
    if (scaled) {
        e.Gain = scaled->GetGain();
        e.Offset = scaled->GetOffset();
    }
    return e;
}

// One call with the data alone.
TComPtr<IJXData> Process(TJXDataWorkerMISO *worker, IJXData *data)
{
    TComPtr<IJXData> result;
    // The only input is the data, so no sections are given. Together with a block that carries
    // DataFlagEnds, the worker measures the whole stream as one section.
    const TComPtr<IJXData> inputs[] = {TComPtr<IJXData>(data)};
    worker->Process(result, inputs);
    return result;
}

// One call of a worker with data and base inputs; base may be nil (no new base block).
TComPtr<IJXData> ProcessWithBase(TJXDataWorkerMISO *worker, IJXData *data, IJXData *base)
{
    TComPtr<IJXData> result;
    const TComPtr<IJXData> inputs[] = {TComPtr<IJXData>(data), TComPtr<IJXData>(base)};
    worker->Process(result, inputs);
    return result;
}

// The stored raw elements of a UInt64 result.
std::vector<std::uint64_t> RawUInt64Of(IJXData *data)
{
    TComPtr<IArrayNew> array = GetUnscaledData(data)->GetArray();
    std::vector<std::uint64_t> values;
    for (std::int64_t k = array->GetLow(); k <= array->GetHigh(); ++k) {
        // The element is read in its stored form because a double holds integers exactly only up
        // to 2^53. The largest UInt64, for instance, would turn into 2^64.
        std::uint64_t v = 0;
        array->GetItemRaw(k, &v);
        values.push_back(v);
    }
    return values;
}

// Frees the worker when the scope ends, also when a failed ASSERT returns early or an exception
// leaves the test. The destructor body runs before the member W is destroyed, so the pointer is
// still valid for the call to Free.
template <class Worker>
struct TOwnedWorker
{
    TComPtr<Worker> W = NewWorker<Worker>();
    ~TOwnedWorker() { W->Free(); }
};

// The minimum over a stream of two Int16 blocks, each under its own view.
TEST(TWorkerMinTest, StoresInTheCommonEncodingOfTheStream)
{
    // The expected encoding depends on whether both blocks fit one raster of raw steps. An offset
    // of 0.0035 is 3.5 steps of 0.001, so no common integer raster exists and the result is plain
    // Float64. An offset of -0.1 is exactly 100 steps, so integers suffice. The wider UInt32
    // starts at the lowest value either block can show, -32768 * 0.001 - 0.1 = -32.868, and the
    // minimum -50 * 0.001 - 0.1 = -0.15 is stored there as 32718.
    struct TCase
    {
        const char *Name;
        double Gain2;
        double Offset2;
        TEncoding Expected;
        double Min;
    };
    // Block 1: raw -100..100 at gain 0.001, offset 0 (values -0.1..0.1); block 2: raw -50..50.
    const TCase cases[] = {
        {"same scaling", 0.001, 0, {vtInt16, 0.001, 0}, -0.1},
        {"3.5 steps above", 0.001, 0.0035, {vtFloat64, 1, 0}, -0.1},
        {"3.5 steps below", 0.001, -0.0035, {vtFloat64, 1, 0}, -0.1},
        {"whole steps below", 0.001, -0.1, {vtUInt32, 0.001, -32.768 - 0.1}, -0.15},
        {"other gain", 0.002, 0, {vtFloat64, 1, 0}, -0.1},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        TOwnedWorker<TWorkerMin> w;
        // Flags 0 leave the stream open after this block, so its result is not looked at. The next
        // block starts at index 3, directly after the indices 0 to 2 used here, and its
        // DataFlagEnds completes the measurement.
        Process(w.W.Get(), Scaled<std::int16_t>({-100, 5, 100}, 0.001, 0, 0, 0).Get());
        TComPtr<IJXData> result = Process(
            w.W.Get(),
            Scaled<std::int16_t>({-50, 50}, c.Gain2, c.Offset2, 3, DataFlagContinues | DataFlagEnds)
                .Get());
        ASSERT_TRUE(result);
        const TEncoding e = EncodingOf(result.Get());
        EXPECT_EQ(e.Type, c.Expected.Type);
        // Views keep their scaling in single precision.
        EXPECT_NEAR(e.Gain, c.Expected.Gain, 1e-10);
        // Single precision values near 32.868 lie about 3.8e-6 apart, so the offset needs a far
        // wider tolerance than the gain.
        EXPECT_NEAR(e.Offset, c.Expected.Offset, 1e-5);
        ASSERT_EQ(ValuesOf(result.Get()).size(), 1u);
        EXPECT_NEAR(ValuesOf(result.Get())[0], c.Min, 1e-8);
    }
    // A view of gain 0 has no raw steps.
    TComPtr<IJXData> zero =
        TCustomWorkerDataTrigger::Perform<TWorkerMin>(Scaled<std::int16_t>({3, 4}, 0, 2).Get(), nullptr);
    // Both samples show 0 * raw + 2 = 2. With no step size to express a raw value in, the result
    // is stored as the plain number 2.
    EXPECT_EQ(EncodingOf(zero.Get()).Type, vtFloat64);
    EXPECT_EQ(EncodingOf(zero.Get()).Gain, 1);
    EXPECT_EQ(ValuesOf(zero.Get()), std::vector<double>{2});
}

// A result keeps the data's resolution: its raw values under a gain/offset view, and its
// range (from the data's range) in the values' units, in order also for a negative gain.
TEST(TWorkerMinTest, ResultsAreTheirRawValuesUnderTheScalingOfTheData)
{
    // Min and Max are the shown extremes. With gain -0.5 and offset 1, raw 9 gives the minimum
    // -3.5 and raw -7 gives the maximum 4.5, so the two ends change places.
    struct TCase
    {
        const char *Name;
        double Gain;
        double Offset;
        double Min, Max;
    };
    // Raw 1, -7, 9, 4, 2, 0 with the raw range -7 .. 9.
    const TCase cases[] = {
        {"negative gain", -0.5, 1, -3.5, 4.5},
        {"positive gain", 0.5, 1, -2.5, 5.5},
        {"no scaling", 1, 0, -7, 9},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        TComPtr<TJXDataRanged> raw = NewData<TJXDataRanged>();
        raw->SetArray(TArrayNew<std::int8_t>::Create(
            std::make_shared<TStorage<std::int8_t>>(TStorage<std::int8_t>{1, -7, 9, 4, 2, 0}), 0));
        raw->SetFlags(DataFlagEnds | DataFlagContinuous);
        raw->SetUnit(u"V");
        // The range is set by hand in raw units. The results below must carry it on in shown
        // units, independent of the single value that each of them holds.
        raw->SetMin(-7);
        raw->SetMax(9);
        TComPtr<IJXData> data = ScaleData(raw.Get(), c.Gain, c.Offset, u"?");
        // Value is the measured number, while Min and Max are the range the result has to report.
        // For the minimum and the maximum that is the shown range of the data, not the measured
        // value itself.
        struct TExpected
        {
            TComPtr<IJXData> Result;
            TJXVarType Type;
            double Gain, Offset, Value, Min, Max;
        };
        // A difference loses the offset and the sign of the gain. Raw 9 - (-7) = 16 steps
        // therefore appear as 16 * |gain| with offset 0, which is 8 for both scaled cases. The
        // type becomes UInt8, because the distance between two Int8 values can reach 255.
        const double g = std::fabs(c.Gain);
        const TExpected results[] = {
            {MeasureMin(data.Get(), nullptr, false), vtInt8, c.Gain, c.Offset, c.Min, c.Min, c.Max},
            {TCustomWorkerDataTrigger::Perform<TWorkerMax>(data.Get(), nullptr),
             vtInt8, c.Gain, c.Offset, c.Max, c.Min, c.Max},
            {MeasureTopTop(data.Get(), nullptr), vtUInt8, g, 0, 16 * g, 0, 16 * g},
        };
        for (const TExpected &e : results) {
            ASSERT_TRUE(e.Result);
            EXPECT_EQ(ValuesOf(e.Result.Get()), std::vector<double>{e.Value});
            TComPtr<IJXDataRanged> ranged = Query<IJXDataRanged>(e.Result);
            ASSERT_TRUE(ranged);
            EXPECT_EQ(ranged->GetMin(), e.Min);
            EXPECT_EQ(ranged->GetMax(), e.Max);
            EXPECT_EQ(ranged->GetUnit(), u"V");
            EXPECT_EQ(e.Result->GetFlags(), DataFlagEnds | DataFlagContinuous);
            EXPECT_EQ(e.Result->GetTimeStamp(), 0);
            TComPtr<IArrayNew> array = e.Result->GetArray();
            TComPtr<IArrayNewGainOffset> view = Query<IArrayNewGainOffset>(array);
            // With an identity scaling the result's array must be the raw array itself, so there
            // is no view and no source array to inspect. The remaining checks apply only to scaled
            // results.
            if (e.Gain == 1 && e.Offset == 0) {
                EXPECT_FALSE(view);
                EXPECT_EQ(array->GetElementType(), e.Type);
                continue;
            }
            ASSERT_TRUE(view);
            // Exact comparison works here because gains such as 0.5 and offsets such as 1 have
            // exact single precision forms, unlike the 0.001 of the previous test.
            EXPECT_EQ(view->GetGain(), e.Gain);
            EXPECT_EQ(view->GetOffset(), e.Offset);
            EXPECT_EQ(view->GetSource()->GetElementType(), e.Type);
        }
    }
}

TEST(TWorkerMinTest, ValuesPerSection)
{
    // A negative gain turns the raw maximum into the minimum.
    TComPtr<IJXData> data = Scaled<std::int8_t>({1, -7, 9, 4, 2, 0}, -0.5, 1);
    // Each start ends the section before it, so these three starts make two sections, 0 to 2 and 3
    // to 5. Their shown values are 0.5, 4.5, -3.5 and -1, 0, 1, which gives the minima -3.5 and
    // -1, the maxima 4.5 and 1 and the spans 8 and 2.
    TComPtr<IJXData> base = IndexBase({0, 3, 6});
    EXPECT_EQ(ValuesOf(MeasureMin(data.Get(), base.Get(), false).Get()),
              (std::vector<double>{-3.5, -1}));
    EXPECT_EQ(ValuesOf(MeasureMax(data.Get(), base.Get(), false).Get()),
              (std::vector<double>{4.5, 1}));
    EXPECT_EQ(EncodingOf(MeasureMin(data.Get(), base.Get(), false).Get()).Type, vtInt8);
    EXPECT_EQ(ValuesOf(MeasureTopTop(data.Get(), base.Get()).Get()),
              (std::vector<double>{8, 2}));
    EXPECT_EQ(ValuesOf(MeasureTopTop(Raw<double>({-3, 5, 0}).Get(), nullptr).Get()),
              std::vector<double>{8});
    // Raw steps come back from shown values rounded to the nearest step: with gain 0.003 the
    // values of -127 and -128 lie a little less than one step apart.
    for (const auto &[a, b] : {std::pair{-127, -128}, std::pair{-125, -128}, std::pair{20, -20}}) {
        SCOPED_TRACE(::testing::Message() << a << " " << b);
        TComPtr<IJXData> d = Scaled<std::int8_t>({std::int8_t(a), std::int8_t(b)}, 0.003, 0);
        const std::vector<double> p2p = ValuesOf(MeasureTopTop(d.Get(), nullptr).Get());
        const std::vector<double> min = ValuesOf(MeasureMin(d.Get(), nullptr, false).Get());
        const std::vector<double> max = ValuesOf(MeasureMax(d.Get(), nullptr, false).Get());
        ASSERT_EQ(p2p.size(), 1u);
        ASSERT_EQ(min.size(), 1u);
        ASSERT_EQ(max.size(), 1u);
        // In each pair a is the larger value, so the spans are 1, 3 and 40 steps. Cutting the
        // recovered step count to an integer instead of rounding it would turn the single step of
        // the first pair into 0.
        EXPECT_NEAR(p2p[0], 0.003 * (a - b), 1e-7);
        EXPECT_NEAR(min[0], 0.003 * b, 1e-7);
        EXPECT_NEAR(max[0], 0.003 * a, 1e-7);
    }
    // Peak-to-peak of Int8 data is UInt8 and reaches 255 steps.
    TComPtr<IJXData> full = MeasureTopTop(Raw<std::int8_t>({-128, 127}).Get(), nullptr);
    EXPECT_EQ(EncodingOf(full.Get()).Type, vtUInt8);
    EXPECT_EQ(ValuesOf(full.Get()), std::vector<double>{255});
}

// Data standing on a list of sections may leave a section without samples: only sections
// with data get a value, and the result lists their sections as its own base.
TEST(TWorkerMinTest, SectionsWithoutSamplesAreLeftOut)
{
    // The data stands on this list of five sections, one per sample. That base is what makes a
    // section without samples disappear from the result; data over an index list reports 0 for
    // such a section in a later test.
    const std::vector<TSection64> own{{0, 9}, {10, 19}, {20, 29}, {30, 39}, {40, 49}};
    TComPtr<TJXCustomData> ownList = NewData<TJXCustomData>();
    ownList->SetArray(TJXArray::CreateOfRaw(vtSection64, own.data(), 5, 0));
    // Sections [0, 1], [2, 1] (empty) and [2, 4] of the data's elements.
    TComPtr<IJXData> base = IndexBase({0, 2, 2, 5});
    struct TCase
    {
        const char *Name;
        double Gain;
        double Offset;
    };
    const TCase cases[] = {{"plain", 1, 0}, {"negative gain", -0.5, 1}};
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        TComPtr<TJXDataNumeric> raw = Raw<std::int16_t>({5, -3, 8, 2, 7});
        raw->SetBase(ownList);
        TComPtr<IJXData> data =
            c.Gain == 1 ? TComPtr<IJXData>(raw) : ScaleData(raw.Get(), c.Gain, c.Offset, u"?");
        // Expected values are written in raw units and converted here. With gain -0.5 and offset
        // 1, the minima come from the raw maxima of the sections: 5 shows as -1.5 and 8 as -3.
        const auto shown = [&](double x) { return x * c.Gain + c.Offset; };
        struct TExpected
        {
            TComPtr<IJXData> Result;
            std::vector<double> Values;
            TJXVarType Type;
        };
        // The non-empty sections hold raw 5, -3 and 8, 2, 7. Their minima are -3 and 2, their
        // spans 8 and 6 and their means 1 and 17/3. The mean is Float64 because it need not fall
        // on a raw step.
        const TExpected results[] = {
            {TCustomWorkerDataTrigger::Perform<TWorkerMin>(data.Get(), base.Get()),
             c.Gain > 0 ? std::vector<double>{-3, 2} : std::vector<double>{shown(5), shown(8)},
             vtInt16},
            {TCustomWorkerDataTrigger::Perform<TWorkerTopTop>(data.Get(), base.Get()),
             {8 * std::fabs(c.Gain), 6 * std::fabs(c.Gain)},
             vtUInt16},
            {TCustomWorkerDataTrigger::Perform<TWorkerMean>(data.Get(), base.Get()),
             {shown(1), shown(17.0 / 3)},
             vtFloat64},
        };
        for (const TExpected &e : results) {
            ASSERT_TRUE(e.Result);
            const std::vector<double> got = ValuesOf(e.Result.Get());
            ASSERT_EQ(got.size(), e.Values.size());
            for (std::size_t i = 0; i < got.size(); ++i) {
                EXPECT_NEAR(got[i], e.Values[i], 1e-12) << i;
            }
            EXPECT_EQ(EncodingOf(e.Result.Get()).Type, e.Type);
            EXPECT_EQ(e.Result->GetArray()->GetLow(), 0);
            EXPECT_EQ(e.Result->GetFlags(), DataFlagEnds | DataFlagContinuous);
            // The two values are numbered 0 and 1 without a gap for the dropped section, so their
            // position no longer matches the section number in the base that was passed in. This
            // list restores the link: its entries are the element ranges 0 to 1 and 2 to 4.
            TComPtr<IJXData> list = e.Result->GetBase();
            ASSERT_TRUE(list);
            TComPtr<IArrayNew> sections = list->GetArray();
            ASSERT_EQ(sections->GetElementType(), vtSection32);
            ASSERT_EQ(sections->GetLength(), 2);
            TSection32 s[2];
            sections->GetItemRaw(sections->GetLow(), &s[0]);
            sections->GetItemRaw(sections->GetLow() + 1, &s[1]);
            EXPECT_EQ(s[0].nBegin, 0);
            EXPECT_EQ(s[0].nEnd, 1);
            EXPECT_EQ(s[1].nBegin, 2);
            EXPECT_EQ(s[1].nEnd, 4);
        }
    }
}

// Index64 entries over base.
TComPtr<IJXData> IndexListOver(TComPtr<IJXData> base, const std::vector<std::int64_t> &entries)
{
    // Entry k of the list names a position on the given base, so data standing on the list places
    // its sample k at entries[k] rather than at k.
    TComPtr<TJXCustomData> list = NewData<TJXCustomData>();
    list->SetArray(TJXArray::CreateOfRaw(
        vtIndex64, entries.data(), static_cast<std::int32_t>(entries.size()), 0));
    list->SetBase(std::move(base));
    list->SetFlags(DataFlagEnds);
    return list;
}

// Neighbouring indices lie 0.001 apart. Tests that share one axis object between data and sections
// rely on both meaning the same positions.
TComPtr<TJXDataLinear> MillisecondAxis()
{
    TComPtr<TJXDataLinear> axis = NewData<TJXDataLinear>(/*continuous=*/true);
    axis->SetDelta(0.001);
    return axis;
}

// Samples standing on an index list sit at the axis positions the list names, and sections
// are cut on those positions: a discrete sample belongs to no section between two of them, so
// such a section measures 0; a continuous one reaches up to the next sample.
TEST(TWorkerMinTest, SamplesOverAnIndexListStandAtThePositionsItNames)
{
    TComPtr<IJXData> axis = MillisecondAxis();
    // Shown values 8, 12, 14 at 0, 1, 2 and 17, 9, 13, 15, 11 at 25 .. 29.
    const std::vector<std::int16_t> raw{3, 7, 9, 12, 4, 8, 10, 6};
    TComPtr<IJXData> positions = IndexListOver(axis, {0, 1, 2, 25, 26, 27, 28, 29});
    struct TCase
    {
        const char *Name;
        bool bContinuous;
        std::vector<std::int64_t> Starts;
        std::vector<double> Expected;
    };
    // Reading the starts as entry numbers would give other results: starts 3 and 6 would enclose
    // the samples 17, 9 and 13, with minimum 9, instead of nothing. In the continuous case the
    // sample 14 at position 2 lasts until position 25, so it fills the section 10 to 19 and also
    // reaches into 20 to 29, where 9 is still the smallest.
    const TCase cases[] = {
        {"discrete, a section between two samples", false, {0, 3, 6}, {8, 0}},
        {"discrete, sections beyond the list's own indices", false, {0, 10, 20, 30}, {8, 0, 9}},
        {"continuous", true, {0, 10, 20, 30}, {8, 14, 9}},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        TComPtr<TJXDataNumeric> data = Raw(raw);
        // This overwrites the flags set by Raw, which would otherwise make the samples continuous
        // in every case.
        data->SetFlags(DataFlagEnds | (c.bContinuous ? DataFlagContinuous : 0));
        data->SetBase(positions);
        TComPtr<IJXData> min = TCustomWorkerDataTrigger::Perform<TWorkerMin>(
            ScaleData(data.Get(), 1, 5, u"?").Get(), IndexListOver(axis, c.Starts).Get());
        ASSERT_TRUE(min);
        // The 0 of an empty section is a shown value. Under the offset 5 it has to be stored as
        // raw -5, since a raw 0 would show as 5.
        EXPECT_EQ(ValuesOf(min.Get()), c.Expected);
        EXPECT_EQ(EncodingOf(min.Get()).Type, vtInt16);
    }
}

// Sections on a view of the data's axis that is finer than the samples: a discrete sample sits
// in one of them, so the others hold none and are left out of the result's own section list.
TEST(TWorkerMinTest, DiscreteSamplesUnderFinerSectionsListOnlyTheSectionsHoldingOne)
{
    TComPtr<TJXDataLinear> axis = MillisecondAxis();
    // Index k of this view lies at half of k milliseconds, so two of its sections fall on each
    // step of the data's axis.
    TComPtr<IJXData> halfMs = NewData<TJXDataScaler>(TComPtr<IJXData>(axis), 0.5, 0.0, u"s");
    TComPtr<TJXDataNumeric> data = Raw<std::int16_t>({4, -2, 7, 1, 9});
    // Without this the samples would stay continuous, each reaching up to the next one, and the
    // sections between them would hold data too.
    data->SetFlags(DataFlagEnds);
    data->SetBase(CreateSectionData(0, 4, axis, DataFlagEnds, 0, 0));
    TComPtr<IJXData> min = TCustomWorkerDataTrigger::Perform<TWorkerMin>(data.Get(), halfMs.Get());
    ASSERT_TRUE(min);
    EXPECT_EQ(ValuesOf(min.Get()), (std::vector<double>{4, -2, 7, 1, 9}));
    TComPtr<IJXData> list = min->GetBase();
    ASSERT_TRUE(list);
    // The listed section numbers count on the half-millisecond view, so the list must lead back to
    // that very view and not to the data's own axis.
    EXPECT_EQ(GetRootBase(list.Get(), /*bUnscaled=*/false), halfMs);
    TComPtr<IArrayNew> sections = list->GetArray();
    ASSERT_EQ(sections->GetLength(), 5);
    for (std::int64_t k = 0; k < 5; ++k) {
        TSection32 s;
        sections->GetItemRaw(sections->GetLow() + k, &s);
        // Sample k lies at k milliseconds and therefore in section 2 * k of the finer view. The
        // value 1 of sample 3, for example, belongs to section 6, and section 7 is not listed.
        EXPECT_EQ(s.nBegin, 2 * k) << k;
        EXPECT_EQ(s.nEnd, 2 * k) << k;
    }
}

TEST(TWorkerMeanTest, EmptySectionsWholeStreamsAndWideIntegers)
{
    TComPtr<IJXData> data = Raw<std::int32_t>({1, 2, 6, 10, 20});
    TComPtr<IJXData> mean = TCustomWorkerDataTrigger::Perform<TWorkerMean>(
        data.Get(), IndexBase({0, 3, 5}).Get());
    EXPECT_EQ(ValuesOf(mean.Get()), (std::vector<double>{3, 15}));
    {
        // A section without data is 0, also right after a section with data.
        TJXDataDeque queue;
        queue.PushBack(data.Get());
        TDataInSectionIterator it(&queue);
        it.Access();
        // One cache serves all three calls. The section 10 to 12 lies beyond the five samples and
        // is asked for both before and after 0 to 2, so the mean 3 kept from the middle call must
        // not show up in the last one.
        TCacheMean cache;
        it.SelectSection({10, 12});
        EXPECT_EQ(CalcSectionMean(it, cache), 0);
        it.SelectSection({0, 2});
        EXPECT_EQ(CalcSectionMean(it, cache), 3);
        it.SelectSection({10, 12});
        EXPECT_EQ(CalcSectionMean(it, cache), 0);
        it.UnAccess();
    }
}

TEST(TWorkerMeanTest, WideIntegers)
{
    // UInt64 beyond 2^63: a true mean, and peak-to-peak in UInt64.
    const std::uint64_t top = std::numeric_limits<std::uint64_t>::max();
    // The sum of the three samples exceeds 2^64, so a UInt64 total would wrap, and read as signed
    // numbers they would be negative. The expected mean 2^63 + 4096 is exact in a double, whose
    // values lie 2048 apart from 2^63 on.
    const std::uint64_t high = std::uint64_t{1} << 63;
    TComPtr<IJXData> wide = Raw<std::uint64_t>({high, high + 4096, high + 8192});
    EXPECT_EQ(ValuesOf(TCustomWorkerDataTrigger::Perform<TWorkerMean>(wide.Get(), nullptr).Get()),
              std::vector<double>{0x1p63 + 4096});
    TComPtr<IJXData> span = MeasureTopTop(wide.Get(), nullptr);
    EXPECT_EQ(EncodingOf(span.Get()).Type, vtUInt64);
    EXPECT_EQ(RawUInt64Of(span.Get()), std::vector<std::uint64_t>{8192});
    TComPtr<IJXData> all = MeasureTopTop(Raw<std::uint64_t>({0, top}).Get(), nullptr);
    // The span 2^64 - 1 has no exact double form, so it is compared in its stored form.
    EXPECT_EQ(RawUInt64Of(all.Get()), std::vector<std::uint64_t>{top});
}

// n random Int16 samples.
std::vector<std::int16_t> RandomSamples(std::mt19937_64 &random, std::int64_t n)
{
    std::vector<std::int16_t> samples(static_cast<std::size_t>(n));
    for (auto &sample : samples) {
        // The remainder is 0 to 59999 and is made signed before 30000 is taken off, which gives
        // -30000 to 29999, inside the Int16 range. A given seed yields the same numbers with every
        // standard library, because the output of mt19937_64 is fixed by the standard.
        sample = static_cast<std::int16_t>(static_cast<std::int64_t>(random() % 60000) - 30000);
    }
    return samples;
}

// Section starts from first on, each 1 .. maxStep after the previous, below n.
std::vector<std::int64_t>
RandomStarts(std::mt19937_64 &random, std::int64_t first, std::int64_t n, std::int64_t maxStep)
{
    std::vector<std::int64_t> starts;
    // The starts rise strictly, so no section is empty. None of them reaches n, so a caller that
    // wants the last section closed at the end of the record has to add n itself.
    for (std::int64_t at = first; at < n;
         at += 1 + static_cast<std::int64_t>(random() % static_cast<std::uint64_t>(maxStep))) {
        starts.push_back(at);
    }
    return starts;
}

// Streamed values against those of one block: extremes exactly, means within 1e-12 relative.
void ExpectSameValues(const std::vector<double> &got,
                      const std::vector<double> &expected,
                      bool exact)
{
    // A failed ASSERT only leaves this helper; the calling test goes on. Checking the size first
    // keeps the loop from reading beyond the shorter vector.
    ASSERT_EQ(got.size(), expected.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
        if (exact) {
            EXPECT_EQ(got[i], expected[i]) << i;
        } else {
            // The tolerance scales with the expected value, so an expected 0 has to be met
            // exactly.
            EXPECT_NEAR(got[i], expected[i], 1e-12 * std::fabs(expected[i])) << i;
        }
    }
}

// Int16 data with its view, cut at seeded random seams, against one block.
TEST(TWorkerStreamTest, RandomSeamsGiveTheValuesOfOneBlock)
{
    std::mt19937_64 random(97);
    const std::int64_t n = 6000;
    const std::vector<std::int16_t> samples = RandomSamples(random, n);
    const std::vector<std::int64_t> starts = RandomStarts(random, 7, n, 400);
    // Both from and to are inclusive. The block keeps its place in the record because from is also
    // its lowest index.
    const auto block = [&](std::int64_t from, std::int64_t to, std::uint32_t flags) {
        return Scaled(std::vector<std::int16_t>(samples.begin() + from, samples.begin() + to + 1),
                      0.001,
                      0.25,
                      from,
                      flags);
    };
    // The pointer argument only selects the worker type and is not dereferenced, so callers pass a
    // null pointer of the wanted type.
    const auto check = [&]<class Worker>(Worker *, bool exact) {
        const std::vector<double> expected = ValuesOf(
            TCustomWorkerDataTrigger::Perform<Worker>(block(0, n - 1, DataFlagEnds).Get(),
                                                      IndexBase(starts).Get())
                .Get());
        // The last start closes a section without opening one that gets a value. The samples
        // before start 7 and those from the last start on do not count towards any result.
        ASSERT_EQ(expected.size(), starts.size() - 1);
        // The generator runs on from round to round and from worker to worker, so the seams differ
        // each time while the fixed seed keeps them repeatable.
        for (int round = 0; round < 4; ++round) {
            TOwnedWorker<Worker> w;
            std::vector<double> got;
            TComPtr<IJXData> base = IndexBase(starts, 0, 0);
            for (std::int64_t at = 0; at < n;) {
                const std::int64_t to =
                    std::min(n - 1, at + static_cast<std::int64_t>(random() % 900));
                const std::uint32_t flags =
                    (at == 0 ? 0 : DataFlagContinues) | (to == n - 1 ? DataFlagEnds : 0);
                // The starts are handed over once, in the first call. Later calls pass no base,
                // and the worker has to go on with the starts it already received.
                TComPtr<IJXData> result = ProcessWithBase(
                    w.W.Get(), block(at, to, flags).Get(), at == 0 ? base.Get() : nullptr);
                const std::vector<double> values = ValuesOf(result.Get());
                got.insert(got.end(), values.begin(), values.end());
                at = to + 1;
            }
            ExpectSameValues(got, expected, exact);
        }
    };
    // Extremes do not depend on how the samples are grouped, so they must match exactly. A mean
    // may differ in its last bits because the partial sums are rounded at other places.
    check(static_cast<TWorkerMin *>(nullptr), true);
    check(static_cast<TWorkerMax *>(nullptr), true);
    check(static_cast<TWorkerTopTop *>(nullptr), true);
    check(static_cast<TWorkerMean *>(nullptr), false);
}

// Data streamed with the section starts arriving in step with it, block by block (or one
// block behind), against one call over the whole record: for every block cut and every kind
// of scaling the same values, encoding and section numbers.
TEST(TWorkerStreamTest, BlocksWithTheirBaseGiveTheValuesOfTheWholeRecord)
{
    std::mt19937_64 random(971);
    const std::int64_t n = 400;
    const std::vector<std::int16_t> samples = RandomSamples(random, n);
    // Uneven sections from 5 on; the last start closes the record.
    std::vector<std::int64_t> starts = RandomStarts(random, 5, n, 40);
    // This start lies one past the last sample, so unlike in the previous test the last section
    // reaches to the end of the record.
    starts.push_back(n);

    using TMake =
        TComPtr<IJXData> (*)(const std::vector<std::int16_t> &, std::int64_t, std::uint32_t);
    struct TView
    {
        const char *Name;
        TMake Make;
    };
    // The lambdas capture nothing, which lets them convert to the plain function pointer TMake.
    // The view over a view combines to -4 * (0.001 * x - 1) + 0.5 = -0.004 * x + 4.5, so its
    // negative sign appears only in the outer layer. The Float32 entry has no scaling at all.
    const TView views[] = {
        {"gain/offset array view, negative gain",
         [](const std::vector<std::int16_t> &v, std::int64_t low, std::uint32_t flags) {
             return Scaled(v, -0.002, 0.25, low, flags);
         }},
        {"scaled data view, negative gain",
         [](const std::vector<std::int16_t> &v, std::int64_t low, std::uint32_t flags) {
             TComPtr<IJXData> raw = Raw(v, low, flags);
             return TComPtr<IJXData>(NewData<TJXDataScaler>(raw, -0.5, 3.0, WideString(u"V")));
         }},
        {"view over a view",
         [](const std::vector<std::int16_t> &v, std::int64_t low, std::uint32_t flags) {
             TComPtr<IJXData> inner = Scaled(v, 0.001, -1.0, low, flags);
             return TComPtr<IJXData>(NewData<TJXDataScaler>(inner, -4.0, 0.5, WideString(u"V")));
         }},
        {"Float32",
         [](const std::vector<std::int16_t> &v, std::int64_t low, std::uint32_t flags) {
             return TComPtr<IJXData>(Raw(std::vector<float>(v.begin(), v.end()), low, flags));
         }},
    };

    // Each table entry gives the block lengths, repeated until the record ends.
    struct TCuts
    {
        const char *Name;
        std::vector<std::int64_t> Lengths;
    };
    // The empty length lists are filled below by position, so the order of these entries matters.
    std::vector<TCuts> cuts = {
        {"single samples", {1}},
        {"at section starts", {}},
        {"inside sections", {}},
        {"one sample then long blocks", {1, 150}},
        {"random", {}},
    };
    std::int64_t previousMiddle = 0;
    for (std::size_t i = 0; i + 1 < starts.size(); ++i) {
        // The first block runs from sample 0 to just before the second start; each later block
        // covers one section. With starts 5, 15 and 40 the lengths are 15 and 25. In the same
        // example the middles are 10 and 28, which gives the lengths 10 and 18 for the cuts inside
        // sections. Every length is at least 1, and it has to be: a length of 0 would keep the
        // streaming loop on the same sample forever.
        cuts[1].Lengths.push_back(starts[i + 1] - (i == 0 ? 0 : starts[i]));
        const std::int64_t middle = starts[i] + (starts[i + 1] - starts[i] + 1) / 2;
        cuts[2].Lengths.push_back(middle - previousMiddle);
        previousMiddle = middle;
    }
    for (int i = 0; i < 60; ++i) {
        cuts[4].Lengths.push_back(1 + static_cast<std::int64_t>(random() % 90));
    }

    // bLag: each block's starts come with the next block, so the data runs ahead of them.
    const auto check = [&]<class Worker>(
                           Worker *, bool exact, const TView &view, const TCuts &cut, bool bLag) {
        SCOPED_TRACE(std::string(view.Name) + ", " + cut.Name + (bLag ? ", base behind" : ""));
        TComPtr<IJXData> whole = TCustomWorkerDataTrigger::Perform<Worker>(
            view.Make(samples, 0, DataFlagEnds).Get(), IndexBase(starts).Get());
        const std::vector<double> expected = ValuesOf(whole.Get());
        ASSERT_EQ(expected.size(), starts.size() - 1);
        // The encoding of the single call is the reference for each block that yields values, so a
        // stream may not switch its type or scaling halfway.
        const TEncoding encoding = EncodingOf(whole.Get());

        TOwnedWorker<Worker> w;
        std::vector<double> got;
        // nextStart counts the starts the data has reached and sentStart those already handed to
        // the worker. They differ only when the base lags behind.
        std::size_t nextStart = 0;
        std::size_t sentStart = 0;
        std::size_t k = 0;
        for (std::int64_t at = 0; at < n; ++k) {
            const std::int64_t length = cut.Lengths[k % cut.Lengths.size()];
            const std::int64_t to = std::min(n - 1, at + length - 1);
            const bool last = to == n - 1;
            const std::uint32_t flags =
                (at == 0 ? 0 : DataFlagContinues) | (last ? DataFlagEnds : 0);
            // The starts up to this block's end (the previous one's when lagging); the
            // closing one comes with the last.
            const std::size_t heldStart = nextStart;
            // The closing start n is larger than any sample index, so the comparison with to would
            // not let it through. The last block therefore takes all remaining starts.
            while (nextStart < starts.size() && (starts[nextStart] <= to || last)) {
                ++nextStart;
            }
            // When lagging, a block brings only the starts reached before it. With starts 5 and 15
            // and blocks of ten samples, the first block sends none and the second sends 5,
            // although its data already runs past 15. The last block catches up with everything
            // left.
            const std::size_t sendTo = bLag && !last ? heldStart : nextStart;
            TComPtr<IJXData> base;
            if (sendTo > sentStart) {
                // The base block is numbered from sentStart, so the start numbers run on across
                // calls. The first base block carries no flags; later ones are marked as
                // continuing, and the last also as ending. If no new start is due, base stays
                // empty.
                base = IndexBase(std::vector<std::int64_t>(starts.begin() + sentStart,
                                                           starts.begin() + sendTo),
                                 static_cast<std::int64_t>(sentStart),
                                 sentStart == 0 ? 0 : (flags | DataFlagContinues));
                sentStart = sendTo;
            }
            TComPtr<IJXData> result = ProcessWithBase(
                w.W.Get(),
                view.Make(std::vector<std::int16_t>(samples.begin() + at, samples.begin() + to + 1),
                          at,
                          flags)
                    .Get(),
                base.Get());
            const std::vector<double> values = ValuesOf(result.Get());
            if (!values.empty()) {
                // The lowest index of a result is the number of its first section in the whole
                // record. It therefore equals the count of values collected so far, also after
                // calls that completed no section.
                EXPECT_EQ(result->GetArray()->GetLow(), static_cast<std::int64_t>(got.size()));
                const TEncoding e = EncodingOf(result.Get());
                EXPECT_EQ(e.Type, encoding.Type);
                EXPECT_EQ(e.Gain, encoding.Gain);
                EXPECT_EQ(e.Offset, encoding.Offset);
            }
            got.insert(got.end(), values.begin(), values.end());
            at = to + 1;
        }
        ExpectSameValues(got, expected, exact);
    };
    for (const TView &view : views) {
        for (const TCuts &cut : cuts) {
            for (const bool bLag : {false, true}) {
                check(static_cast<TWorkerMin *>(nullptr), true, view, cut, bLag);
                check(static_cast<TWorkerMax *>(nullptr), true, view, cut, bLag);
                check(static_cast<TWorkerTopTop *>(nullptr), true, view, cut, bLag);
                check(static_cast<TWorkerMean *>(nullptr), false, view, cut, bLag);
            }
        }
    }
}

// A section that grows over three calls, the middle one completing nothing.
TEST(TWorkerStreamTest, PendingSectionAcrossThreeCalls)
{
    TComPtr<IJXData> base = IndexBase({0, 10, 250}, 0, 0);
    std::vector<double> values(300);
    for (std::size_t i = 0; i < values.size(); ++i) {
        // The amplitude grows with the index, so the maximum of the section 10 to 249 lies well
        // after sample 99. A worker that kept only the part from the first call would report less
        // than 100.
        values[i] = std::sin(static_cast<double>(i) * 0.37) * static_cast<double>(i);
    }
    const auto part = [&](std::int64_t from, std::int64_t to, std::uint32_t flags) {
        return Raw(std::vector<double>(values.begin() + from, values.begin() + to + 1), from, flags);
    };
    TOwnedWorker<TWorkerMean> mean;
    TOwnedWorker<TWorkerMax> max;
    std::vector<double> gotMean;
    std::vector<double> gotMax;
    // The first call completes the section 0 to 9 and begins the one from 10. The second lies
    // entirely inside that section and adds samples without completing it. The third brings sample
    // 250, where the section ends.
    const std::int64_t seams[][2] = {{0, 99}, {100, 199}, {200, 299}};
    for (int i = 0; i < 3; ++i) {
        const std::uint32_t flags = (i == 0 ? 0 : DataFlagContinues) | (i == 2 ? DataFlagEnds : 0);
        TComPtr<IJXData> data = part(seams[i][0], seams[i][1], flags);
        for (double v : ValuesOf(ProcessWithBase(mean.W.Get(), data.Get(), i == 0 ? base.Get() : nullptr).Get())) {
            gotMean.push_back(v);
        }
        for (double v : ValuesOf(ProcessWithBase(max.W.Get(), data.Get(), i == 0 ? base.Get() : nullptr).Get())) {
            gotMax.push_back(v);
        }
    }
    TComPtr<IJXData> whole = part(0, 299, DataFlagEnds);
    EXPECT_EQ(gotMax, ValuesOf(MeasureMax(whole.Get(), base.Get(), false).Get()));
    const std::vector<double> expected = ValuesOf(
        TCustomWorkerDataTrigger::Perform<TWorkerMean>(whole.Get(), base.Get()).Get());
    ASSERT_EQ(gotMean.size(), 2u);
    ASSERT_EQ(expected.size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_NEAR(gotMean[i], expected[i], 1e-12 * std::fabs(expected[i]));
    }
}

// A NaN in the part of a stream whose section has only its start so far fails the call that
// completes that section, not the call that brought the NaN.
TEST(TWorkerStreamTest, NaNInTheSectionUnderWayFailsTheCallThatEndsIt)
{
    std::vector<double> values(200);
    for (std::size_t i = 0; i < values.size(); ++i) {
        values[i] = static_cast<double>(i % 17);
    }
    values[80] = std::numeric_limits<double>::quiet_NaN();
    const auto part = [&](std::int64_t from, std::int64_t to, std::uint32_t flags) {
        return Raw(
            std::vector<double>(values.begin() + from, values.begin() + to + 1), from, flags);
    };
    TOwnedWorker<TWorkerMax> max;
    // Sections from 0 and 50; the one from 50 ends with the start at 150 of the next call.
    TComPtr<IJXData> first =
        ProcessWithBase(max.W.Get(), part(0, 99, 0).Get(), IndexBase({0, 50}, 0, 0).Get());
    // The section 0 to 49 is complete and its largest value is 16. The NaN at 80 already lies in
    // this block, but its section has no end yet, so the call still succeeds.
    EXPECT_EQ(ValuesOf(first.Get()), std::vector<double>{16});
    // The new start has number 2, following the starts 0 and 50 with the numbers 0 and 1. It
    // closes the section 50 to 149, which contains the NaN.
    EXPECT_THROW(ProcessWithBase(max.W.Get(),
                                 part(100, 199, DataFlagContinues).Get(),
                                 IndexBase({150}, 2, DataFlagContinues).Get()),
                 EInvalidOp);
}

TEST(NormalizeToPeakTest, ScalesThePeakAllowingForTheDac)
{
    struct TCase
    {
        std::int32_t Bits;
        std::vector<double> Expected;
    };
    // With 8 bits the peak becomes 127/128, the largest positive code relative to 2^7, and the
    // other sample shrinks by the same factor. By that rule 1 bit would give 0/1 and erase the
    // signal, so 1 is expected to act like 0 and negative counts: the peak becomes exactly 1.
    const TCase cases[] = {
        {0, {-1, 0.5}},
        {1, {-1, 0.5}},
        {-3, {-1, 0.5}},
        {8, {-127.0 / 128, 127.0 / 256}},
    };
    TComPtr<IJXData> data = Raw<double>({-2, 1});
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Bits);
        const std::vector<double> got = ValuesOf(NormalizeToPeak(data.Get(), c.Bits).Get());
        ASSERT_EQ(got.size(), 2u);
        EXPECT_NEAR(got[0], c.Expected[0], 1e-15);
        EXPECT_NEAR(got[1], c.Expected[1], 1e-15);
    }
    // The largest magnitude becomes 1, whichever side it is on.
    const std::vector<double> magnitudes[][2] = {
        {{1, -4, 2}, {0.25, -1, 0.5}},
        {{0.5, 0.25}, {1, 0.5}},
    };
    for (const auto &m : magnitudes) {
        // Each entry pairs an input with its expected output. The sign survives, so -4 becomes -1,
        // and dividing by the peaks 4 and 0.5 is exact, which permits an exact comparison.
        EXPECT_EQ(ValuesOf(NormalizeToPeak(Raw<double>(m[0]).Get(), 0).Get()), m[1]);
    }
    // A scaled view is normalised in its own values; integer data too.
    EXPECT_EQ(ValuesOf(NormalizeToPeak(Scaled<std::int16_t>({1, 2}, 10, 0).Get(), 0).Get()),
              (std::vector<double>{0.5, 1}));
    TComPtr<IJXData> zeros = Raw<double>({0, 0});
    // All-zero data has no peak to divide by, so the same object comes back unchanged. Null and
    // empty input give a null result instead.
    EXPECT_EQ(NormalizeToPeak(zeros.Get(), 0), TComPtr<IJXData>(zeros));
    EXPECT_FALSE(NormalizeToPeak(nullptr, 0));
    EXPECT_FALSE(NormalizeToPeak(Raw<double>({}).Get(), 0));
}

// Data without range: the extremes are those the measuring workers give over the block.
TEST(GetDataValueRangeTest, WithoutRangeAgreesWithTheWorkers)
{
    const std::vector<TComPtr<IJXData>> cases{
        Raw<std::int8_t>({3, -100, 7}),
        Scaled<std::int16_t>({3, -100, 7}, -0.25, 4),
        Raw<std::uint32_t>({4000000000u, 1, 9}),
        Scaled<std::uint8_t>({0, 255, 9}, 0.1, -5),
        Raw<float>({1.5f, -2.25f, 1e30f}),
        Scaled<double>({1.5, -2.25, 8}, 3, 1),
        Raw<std::int64_t>({-5, 1000000, 2}),
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(i);
        double lo = 0;
        double hi = 0;
        // For the second case, gain -0.25 and offset 4, the lower end comes from the largest raw
        // value, 4 - 0.25 * 7 = 2.25, and the upper end from the smallest, 4 + 25 = 29. None of
        // the expected extremes is 0, so the relative tolerances below stay above zero.
        ASSERT_TRUE(GetDataValueRange(cases[i].Get(), lo, hi, false));
        const std::vector<double> min = ValuesOf(MeasureMin(cases[i].Get(), nullptr, false).Get());
        const std::vector<double> max = ValuesOf(MeasureMax(cases[i].Get(), nullptr, false).Get());
        ASSERT_EQ(min.size(), 1u);
        ASSERT_EQ(max.size(), 1u);
        // The same extremes; a view of integers shows its values in single precision, which
        // the routine's double product need not match to the last bit.
        EXPECT_NEAR(lo, min[0], 1e-6 * std::fabs(min[0]));
        EXPECT_NEAR(hi, max[0], 1e-6 * std::fabs(max[0]));
    }
}

} // namespace
} // namespace kelvara
