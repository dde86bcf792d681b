/*
 * Builds saved sources as byte strings in memory and loads them with TWorkerLoadIFFData. Small
 * helpers make the single fields, SavedSource wraps them in a container chunk, and TLoad opens the
 * result and runs the worker on it. The tests check element types and scaling, index ranges, axes,
 * units and time stamps, and which damaged inputs must give no data. Base settings stay on a
 * worker between runs, so the tests of shared axes run one TLoad several times, while LoadFields
 * uses a fresh one for each load.
 */
#include "signals/TWorkerLoadIFFData.h"

#include "SourceDataTestSupport.h"
#include "chunkfiles/ChunkTestSupport.h"
#include "common/TimeStringRoutines.h"
#include "data/objects/JXDataQueries.h"
#include "data/objects/NestedDataTestSupport.h"
#include "platform/rtl/Variant.h"

#include <cstring>
#include <gtest/gtest.h>
#include <limits>

namespace kelvara {
namespace {

using chunk_test::Chunk;
using chunk_test::TOpenIFF;
using signal_test::TUnitTextsScope;
using namespace std::string_literals;

// Appends the memory image of each value, so numbers appear in the byte order of the machine that
// runs the test.
template <class T>
std::string Bytes(std::initializer_list<T> values)
{
    std::string bytes;
    for (T value : values) {
        char raw[sizeof(T)];
        std::memcpy(raw, &value, sizeof(T));
        bytes.append(raw, sizeof(T));
    }
    return bytes;
}

// The field is 12 bytes long: four for the version, two for the element type and six zeros. The
// "short format" case below stops at 10.
std::string Format(std::uint32_t version, std::uint16_t varType)
{
    return Chunk("FMT ",
                 Bytes<std::uint32_t>({version}) + Bytes<std::uint16_t>({varType})
                     + std::string(6, '\0'));
}

std::string Bounds(double low, double high)
{
    return Chunk("BNDS", Bytes<double>({low, high}));
}

// A saved source: its container chunk holding the given fields.
std::string SavedSource(const std::string &fields)
{
    return Chunk("RIFF", "SRC " + fields);
}

// Runs a loader over the first chunk of bytes.
class TLoad
{
public:
    explicit TLoad(const std::string &fields)
        : Open(SavedSource(fields))
        , Worker(NewWorker<TWorkerLoadIFFData, IWorkerLoadIFFData>())
    {}

    // Can be called repeatedly: the chunk is set again each time, while the worker keeps its base
    // and its settings from earlier runs.
    TComPtr<IJXData> Run()
    {
        // Inside this class Chunk() is the member below, which hides the chunk-building function
        // used elsewhere.
        Worker->SetChunk(Open.IFF, Chunk());
        TComPtr<IJXData> result;
        Worker->Process(result);
        return result;
    }
    PChunkItem Chunk() const { return Open.IFF->Root()->pDeeper; }

    TOpenIFF Open;
    TComPtr<IWorkerLoadIFFData> Worker;
};

TComPtr<IJXData> LoadFields(const std::string &fields)
{
    // The loader and the opened bytes end with this statement, so the returned data has to stand
    // on its own.
    return TLoad(fields).Run();
}

TEST(WorkerLoadIFFDataTest, EveryElementGroupLoadsWithItsScaling)
{
    const TUnitTextsScope units;
    const struct
    {
        const char *Name;
        // One case adds the bit 0x2000 to the type, which must not change how the elements are
        // read.
        std::uint16_t VarType;
        // Codes with fewer bits than their word sit in its upper bits. With 12 bits, 0xFFF0
        // shifted right by 4 is 4095, and 0x8000 is 2048, which reads as 2048 * 20 / 4096 - 10 =
        // 0.
        std::string Samples;
        std::string Extra;
        TJXVarType Type;
        double CodeMin;
        // For 64 bits the table has 2^63, because a double cannot hold 2^63 - 1. For the
        // floating-point types this is the upper bound itself and not a code.
        double CodeMax;
        double Gain; // 0: no scaled view
        // Unsigned codes start at 0 and need the lower bound -10 added. Signed ones are already
        // centred: -32768 * 20 / 65536 is -10 without any offset.
        double Offset;
        // Left empty where the values are not compared, as for the Booleans.
        std::vector<double> Values;
    } cases[] = {
        {"12 bits in words",
         VT_UI2,
         Bytes<std::uint16_t>({0, 0xFFF0, 0x8000}),
         Chunk("RESO", Bytes<std::int32_t>({12})),
         vtUInt16,
         0,
         4095,
         20.0 / 4096,
         -10,
         {-10, 4095 * 20.0 / 4096 - 10, 0}},
        {"signed words",
         VT_I2 | 0x2000,
         Bytes<std::int16_t>({-32768, 0, 32767}),
         "",
         vtInt16,
         -32768,
         32767,
         20.0 / 65536,
         0,
         {-10, 0, 32767 * 20.0 / 65536}},
        {"bytes without resolution",
         VT_UI1,
         Bytes<std::uint8_t>({0, 255}),
         "",
         vtUInt8,
         0,
         255,
         20.0 / 256,
         -10,
         {-10, 255 * 20.0 / 256 - 10}},
        {"signed bytes",
         VT_I1,
         Bytes<std::int8_t>({-128, 127}),
         "",
         vtInt8,
         -128,
         127,
         20.0 / 256,
         0,
         {-10, 127 * 20.0 / 256}},
        {"24 bits in double words",
         VT_UI4,
         Bytes<std::uint32_t>({0xFFFFFF00u}),
         Chunk("RESO", Bytes<std::int32_t>({24})),
         vtUInt32,
         0,
         0xFFFFFF,
         20.0 / 0x1000000,
         -10,
         {0xFFFFFF * (20.0 / 0x1000000) - 10}},
        {"signed double words",
         VT_I4,
         Bytes<std::int32_t>({0}),
         "",
         vtInt32,
         -2147483648.0,
         2147483647.0,
         20.0 / 4294967296.0,
         0,
         {0}},
        {"signed 64 bits",
         VT_I8,
         Bytes<std::int64_t>({0}),
         "",
         vtInt64,
         -0x1p63,
         0x1p63,
         20.0 / 0x1p64,
         0,
         {0}},
        {"Booleans",
         VT_BOOL,
         Bytes<std::uint16_t>({0, 0xFFFF}),
         "",
         vtBool16,
         0,
         65535,
         20.0 / 65536,
         -10,
         {}},
        {"doubles", VT_R8, Bytes<double>({-2.5, 7}), "", vtFloat64, -10, 10, 0, 0, {-2.5, 7}},
        {"singles", VT_R4, Bytes<float>({0.25f}), "", vtFloat32, -10, 10, 0, 0, {0.25}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        // The s suffix keeps the zero byte, so the unit field holds two bytes for its one 16-bit
        // character. The bounds span 20, the numerator of each gain in the table.
        TComPtr<IJXData> data = LoadFields(Format(0, c.VarType) + Chunk("UNIT", "A\0"s)
                                           + Bounds(-10, 10) + c.Extra + Chunk("DATA", c.Samples));
        ASSERT_TRUE(data);
        EXPECT_EQ(data->GetFlags(), 5u);
        EXPECT_EQ(Query<IJXDataNumeric>(data)->GetUnit(), u"A");
        TComPtr<IJXDataScaled> scaled;
        TComPtr<IJXData> plain = GetUnscaledData(data.Get(), scaled);
        ASSERT_EQ(static_cast<bool>(scaled), c.Gain != 0);
        // Without a scaled view the unscaled data must be the loaded object itself, not a copy.
        EXPECT_EQ(plain == data, c.Gain == 0);
        EXPECT_EQ(plain->GetArray()->GetElementType(), c.Type);
        TComPtr<IJXDataRanged> ranged = Query<IJXDataRanged>(plain);
        ASSERT_TRUE(ranged);
        EXPECT_EQ(ranged->GetMin(), c.CodeMin);
        EXPECT_EQ(ranged->GetMax(), c.CodeMax);
        if (scaled) {
            EXPECT_DOUBLE_EQ(scaled->GetGain(), c.Gain);
            EXPECT_DOUBLE_EQ(scaled->GetOffset(), c.Offset);
        }
        if (!c.Values.empty()) {
            std::vector<double> values = data_test::ValuesOf(data.Get());
            ASSERT_EQ(values.size(), c.Values.size());
            for (std::size_t i = 0; i < values.size(); ++i) {
                EXPECT_DOUBLE_EQ(values[i], c.Values[i]) << i;
            }
        }
    }
}

TEST(WorkerLoadIFFDataTest, UnloadableChunksGiveNoData)
{
    const std::string samples = Chunk("DATA", Bytes<std::int16_t>({1, 2}));
    const std::string bounds = Bounds(-1, 1);
    // 2^40 is more than an array can index and is refused, whereas 0x7FFFFFFF is accepted and cut
    // to the samples in a later test.
    const std::int64_t huge = std::int64_t(1) << 40;
    // Format, bounds and two 16-bit samples would load. Each case drops, shortens or alters some
    // of these, or adds a number that cannot be used. The two pre-sample cases fail differently:
    // the smallest 64-bit value cannot be negated, while the next one gives a start at the largest
    // index with no room for the second sample.
    const struct
    {
        const char *Name;
        std::string Fields;
    } cases[] = {
        {"format version 1", Format(1, VT_I2) + bounds + samples},
        {"no format", bounds + samples},
        {"short format", Chunk("FMT ", std::string(10, '\0')) + bounds + samples},
        {"no samples", Format(0, VT_I2) + bounds},
        {"protected samples",
         Format(0, VT_I2) + bounds + Chunk("CDAT", "xxxx") + Chunk("KEY ", "k")},
        {"no bounds", Format(0, VT_I2) + samples},
        {"short bounds", Format(0, VT_I2) + Chunk("BNDS", std::string(12, '\0')) + samples},
        {"interface elements",
         Format(0, VT_UNKNOWN) + bounds + Chunk("DATA", std::string(16, 'x'))},
        {"text elements", Format(0, VT_BSTR) + bounds + samples},
        {"element without size", Format(0, VT_EMPTY) + bounds + samples},
        {"pre-samples out of range",
         Format(0, VT_I2) + bounds + samples
             + Chunk("PRSA", Bytes<std::int64_t>({std::numeric_limits<std::int64_t>::min()}))},
        {"end beyond the index range",
         Format(0, VT_I2) + bounds + samples
             + Chunk("PRSA", Bytes<std::int64_t>({-std::numeric_limits<std::int64_t>::max()}))},
        {"axis longer than an array",
         Format(0, VT_I2) + bounds + samples + Chunk("DASI", Bytes<std::int64_t>({huge}))},
        {"negative axis length",
         Format(0, VT_I2) + bounds + samples + Chunk("DASI", Bytes<std::int64_t>({-1}))},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_FALSE(LoadFields(c.Fields));
    }
}

TEST(WorkerLoadIFFDataTest, PreSamplesComeBeforeIndexZeroOnTheSavedAxis)
{
    const TUnitTextsScope units;
    // Exactly representable in binary, so writing and reading it back loses nothing before the
    // conversion to nanoseconds.
    const double time = 45000.25;
    std::string samples;
    for (std::int16_t i = 0; i < 1000; ++i) {
        samples += Bytes<std::int16_t>({i});
    }
    TComPtr<IJXData> data = LoadFields(
        Format(0, VT_I2) + Bounds(-1, 1) + Chunk("DATA", samples)
        + Chunk("PRSA", Bytes<std::int64_t>({100})) + Chunk("DASI", Bytes<std::int64_t>({1000}))
        + Chunk("SVAL", Bytes<double>({0.5})) + Chunk("SAFR", Bytes<double>({1000}))
        + Chunk("TIME", Bytes<double>({time})));
    ASSERT_TRUE(data);
    EXPECT_EQ(data->GetArray()->GetLow(), -100);
    EXPECT_EQ(data->GetArray()->GetHigh(), 899);
    EXPECT_EQ(data->GetTimeStamp(), DateTimeToUnixNanoseconds(time));
    TComPtr<IJXDataLinear> base = Query<IJXDataLinear>(data->GetBase());
    ASSERT_TRUE(base);
    EXPECT_EQ(base->GetArray()->GetLow(), -100);
    EXPECT_EQ(base->GetArray()->GetHigh(), 899);
    // The saved start value belongs to index 0, not to the first sample: with a step of 1 / 1000
    // the sample at -100 lies at 0.4 s.
    EXPECT_EQ(base->GetStart(), 0.5);
    EXPECT_EQ(base->GetDelta(), 1e-3);
    EXPECT_EQ(base->GetUnit(), u"s");
    EXPECT_EQ(base->GetTimeStamp(), DateTimeToUnixNanoseconds(time));
    // The unit defaults to the volt.
    EXPECT_EQ(Query<IJXDataNumeric>(data)->GetUnit(), u"V");
}

TEST(WorkerLoadIFFDataTest, AnAxisLongerThanTheSamplesIsCutToThem)
{
    const TUnitTextsScope units;
    TComPtr<IJXData> data =
        LoadFields(Format(0, VT_I2) + Bounds(-1, 1) + Chunk("DATA", Bytes<std::int16_t>({5, 6}))
                   + Chunk("PRSA", Bytes<std::int64_t>({1}))
                   + Chunk("DASI", Bytes<std::int64_t>({0x7FFFFFFF})));
    ASSERT_TRUE(data);
    TComPtr<IArrayNew> axis = data->GetBase()->GetArray();
    // Two samples with one pre-sample leave indices -1 and 0, whatever length the axis field
    // claims.
    EXPECT_EQ(axis->GetLow(), -1);
    EXPECT_EQ(axis->GetHigh(), 0);
}

TEST(WorkerLoadIFFDataTest, ASampleCutShortAtTheEndIsLeftOut)
{
    TComPtr<IJXData> data = LoadFields(Format(0, VT_I2) + Bounds(-1, 1)
                                       + Chunk("DATA", Bytes<std::int16_t>({5, 6}) + "x"));
    ASSERT_TRUE(data);
    // Five bytes hold two whole 16-bit samples; the odd byte is ignored and does not make the load
    // fail.
    EXPECT_EQ(data->GetArray()->GetLength(), 2);
}

TEST(WorkerLoadIFFDataTest, AnInvalidUnitBecomesTheVolt)
{
    const TUnitTextsScope units;
    // The unit reads as two opening brackets, which is no valid unit. The samples are still
    // usable, so only the unit is replaced.
    TComPtr<IJXData> data = LoadFields(Format(0, VT_R8) + Bounds(-1, 1) + Chunk("UNIT", "(\0(\0"s)
                                       + Chunk("DATA", Bytes<double>({1})));
    ASSERT_TRUE(data);
    EXPECT_EQ(Query<IJXDataNumeric>(data)->GetUnit(), u"V");
}

TEST(WorkerLoadIFFDataTest, BasesCanBeGivenOrSharedAmongLoads)
{
    const TUnitTextsScope units;
    TLoad load(Format(0, VT_R8) + Bounds(-1, 1) + Chunk("DATA", Bytes<double>({1, 2}))
               + Chunk("DOMN", Bytes<std::int32_t>({1})) + Chunk("DASI", Bytes<std::int64_t>({2})));
    EXPECT_TRUE(load.Worker->GetAutoCreateBase());
    EXPECT_FALSE(load.Worker->GetRememberCreatedBase());
    TComPtr<IJXData> first = load.Run();
    // The variable first keeps its axis alive, so a different address really means a second
    // object.
    EXPECT_NE(load.Run()->GetBase(), first->GetBase());
    EXPECT_EQ(Query<IJXDataNumeric>(first->GetBase())->GetUnit(), u"Hz");

    // The next run still creates an axis but then keeps it as the worker's base and turns
    // automatic creation off, so later runs reuse it.
    load.Worker->SetRememberCreatedBase(true);
    TComPtr<IJXData> remembered = load.Run()->GetBase();
    EXPECT_EQ(load.Run()->GetBase(), remembered);
    EXPECT_EQ(load.Worker->GetBase(), remembered);
    EXPECT_FALSE(load.Worker->GetAutoCreateBase());

    // A base set by the caller replaces the remembered one, and is taken although its unit is the
    // second while this source would get hertz.
    TComPtr<IJXData> given = data_test::Axis(0, 1, u"s");
    load.Worker->SetBase(given.Get());
    EXPECT_EQ(load.Run()->GetBase(), given);
}

TEST(WorkerLoadIFFDataTest, LoadableDataAndTheBaseAlone)
{
    const TUnitTextsScope units;
    const std::string axis =
        Chunk("SAFR", Bytes<double>({4})) + Chunk("DASI", Bytes<std::int64_t>({3}));
    // There are no bounds and the sample field is empty, yet this counts as loadable: a full load
    // needs more than this check looks at.
    TLoad loadable(Format(0, VT_I2) + Chunk("DATA", "") + axis);
    EXPECT_TRUE(HasLoadableData(loadable.Open.IFF, loadable.Chunk()));
    TComPtr<IJXDataLinear> base =
        Query<IJXDataLinear>(LoadIFFDataBase(loadable.Open.IFF, loadable.Chunk(), false));
    ASSERT_TRUE(base);
    EXPECT_EQ(base->GetDelta(), 0.25);
    EXPECT_EQ(base->GetArray()->GetLow(), 0);
    // The length comes from the axis field, 3 points from 0 to 2, and is not cut to the empty
    // sample field.
    EXPECT_EQ(base->GetArray()->GetHigh(), 2);

    TLoad notLoadable(Format(1, VT_I2) + Chunk("DATA", "") + axis);
    EXPECT_FALSE(HasLoadableData(notLoadable.Open.IFF, notLoadable.Chunk()));
    EXPECT_FALSE(LoadIFFDataBase(notLoadable.Open.IFF, notLoadable.Chunk(), false));
    // The last argument lifts the condition that the samples be loadable, so the axis can be had
    // even from a format version that the loader refuses.
    EXPECT_TRUE(LoadIFFDataBase(notLoadable.Open.IFF, notLoadable.Chunk(), true));
    EXPECT_FALSE(HasLoadableData(nullptr, nullptr));
}

} // namespace
} // namespace kelvara
