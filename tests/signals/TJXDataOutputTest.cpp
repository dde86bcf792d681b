/*
 * Exercises the outputs that hold a data object: how they announce it, which interfaces they
 * answer, and how their unit and range settings act on the data. Each test adds an output to one
 * processing object, gives it blocks from VoltBlock with chosen stream flags, and reads back the
 * data or a log of announced change bits. The dual output also describes its data by size and type
 * and makes an array of floats on request, and that array influences the next block of a stream.
 * The last test loads saved samples from a chunk file built in memory.
 */
#include "ProcessingTestSupport.h"
#include "SourceDataTestSupport.h"
#include "VoltBlocks.h"
#include "chunkfiles/ChunkTestSupport.h"
#include "data/arrays/JXRecords.h"
#include "data/objects/JXDataCreation.h"
#include "data/objects/JXDataQueries.h"
#include "data/objects/JXSubData.h"
#include "data/objects/NestedDataTestSupport.h"
#include "data/objects/TJXDataRanged.h"
#include "signals/SignalFlags.h"
#include "signals/TJXDataOutputDual.h"

#include <cstring>
#include <gtest/gtest.h>

namespace kelvara::signal_test {
namespace {

using data_test::Axis;
using data_test::Make;
using signal_test::Make;
using data_test::Numeric;
using data_test::On;

// A processing object whose outputs hold data objects.
class TOutputDataMIMO : public TTestMIMO
{
public:
    TOutputDataMIMO()
        : TTestMIMO(0)
    {}

    // The cast is valid because NewBaseOutput<T> is the class handed over for creation. The
    // processing object owns the output, so the pointer is good for as long as MIMORef holds that
    // object.
    template <class T>
    T *AddData()
    {
        return static_cast<T *>(AddOutputOfClass(&NewBaseOutput<T>, -1));
    }
};


class TJXDataOutputTest : public ::testing::Test
{
protected:
    TJXDataOutputTest()
        : MIMORef(Make<TOutputDataMIMO, IMIMO>(MIMO))
    {}
    // Releases the object by hand, since members are destroyed after this body and the count would
    // still include it.
    ~TJXDataOutputTest() override
    {
        MIMORef = nullptr;
        EXPECT_EQ(gAlive, 0);
    }

    TUnitTextsScope Units;
    // Must be declared before MIMORef. Make writes this pointer while MIMORef is initialized; in
    // the other order the nullptr here would overwrite it.
    TOutputDataMIMO *MIMO = nullptr;
    TComPtr<IMIMO> MIMORef;
    TLog Log;
};

// Data is announced once per object, with bits taken from its stream flags. Handing over null as
// new data changes nothing, whereas ClearData removes the data and announces it.
TEST_F(TJXDataOutputTest, NewDataIsAnnouncedWithItsStreamBits)
{
    auto *output = MIMO->AddData<TJXDataOutputBase>();
    TChangeLog listener(static_cast<ISource *>(output), Log);
    // 80000000 stands for new data, flag 2 adds 40000000 and flag 4 adds 20000000, so 6 gives
    // E0000000.
    const struct
    {
        std::uint32_t Flags;
        const char *Announced;
    } cases[] = {{0, "80000000"}, {2, "C0000000"}, {4, "A0000000"}, {6, "E0000000"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Flags);
        Log.clear();
        auto data = VoltBlock({1}, c.Flags);
        output->SetData(data.Get());
        // The same object again: the log below must still hold a single entry.
        output->SetData(data.Get());
        EXPECT_EQ(Log, (TLog{"listener changed " + std::string(c.Announced)}));
        EXPECT_EQ(output->GetData(), TComPtr<IJXData>(data));
    }
    Log.clear();
    output->SetNewData(nullptr);
    EXPECT_TRUE(Log.empty());
    EXPECT_TRUE(output->GetData());
    output->ClearData();
    EXPECT_EQ(Log, (TLog{"listener changed 80000000"}));
    EXPECT_FALSE(output->GetData());
}

TEST_F(TJXDataOutputTest, OutputsAnswerTheDataInterfaces)
{
    auto *output = MIMO->AddData<TJXDataOutputDual>();
    TComPtr<ISource> source(static_cast<ISource *>(output));
    TComPtr<ISource2Internal> internal = Query<ISource2Internal>(source);
    ASSERT_TRUE(internal);
    auto data = VoltBlock({1, 2}, 4);
    internal->SetData(data.Get());
    EXPECT_EQ(Query<ISource2>(source)->GetData(), TComPtr<IJXData>(data));
    EXPECT_EQ(output->GetClassGUID(), TJXDataOutputDual::ClassGUID());
    // TJXDataOutput reports the identifier of its base class, while the dual output has its own.
    EXPECT_EQ(MIMO->AddData<TJXDataOutput>()->GetClassGUID(), TJXDataOutputBase::ClassGUID());
}

TEST_F(TJXDataOutputTest, ADualOutputMakesNoSamplesForASizeItsDataDidNotDescribe)
{
    // A size read from a damaged file must not allocate: 2^62 samples, also over data of two.
    auto *output = MIMO->AddData<TJXDataOutputDual>();
    // As doubles, 2^62 samples would take 2^65 bytes, which does not even fit a 64-bit size.
    output->SetDataSize(std::int64_t{1} << 62);
    EXPECT_EQ(output->GetDataPointer(), nullptr);
    output->SetData(VoltBlock({1, 2}, 4).Get());
    ASSERT_NE(output->GetDataPointer(), nullptr);
    // Brings a block whose samples have not been requested yet, so the request below cannot be met
    // from the array made for the block before.
    output->SetData(VoltBlock({3, 4}, 4).Get());
    output->SetDataSize(std::int64_t{1} << 62);
    EXPECT_EQ(output->GetDataPointer(), nullptr);
}

// Without a lock the output adopts the unit of the data. With a lock the direction turns round and
// the volt block is given out in A.
TEST_F(TJXDataOutputTest, NewDataTakesTheLockedUnitOrGivesItsOwn)
{
    auto *output = MIMO->AddData<TJXDataOutputBase>();
    output->SetNewData(VoltBlock({1}, 4).Get());
    EXPECT_EQ(output->GetUnit(), u"V");

    output->SetUnitEx(u"A", /*bForce=*/true);
    output->SetUnitLocked(true);
    output->SetNewData(VoltBlock({1}, 4).Get());
    EXPECT_EQ(output->GetUnit(), u"A");
    EXPECT_EQ(Query<IJXDataNumeric>(output->GetData())->GetUnit(), u"A");
}

TEST_F(TJXDataOutputTest, AFixedRangeIsDeclaredOnNewData)
{
    auto *output = MIMO->AddData<TJXDataOutputBase>();
    output->SetMinMaxVal(-4, 4, /*bForce=*/true);
    output->SetOutputRangeFixed(true);
    output->SetNewData(VoltBlock({1, 2}, 4).Get());
    TComPtr<IJXDataRanged> ranged = Query<IJXDataRanged>(output->GetData());
    ASSERT_TRUE(ranged);
    // The expected ends are read back from the output and not written as -4 and 4: the test
    // demands that data and output agree, whatever the output made of the request.
    EXPECT_EQ(ranged->GetMin(), output->GetMinVal());
    EXPECT_EQ(ranged->GetMax(), output->GetMaxVal());
}

// A forced unit change announces itself as 10 in both cases. A complete block is then given out
// again in the new unit and announced as new data; a stream block stays the same object, with no
// second announcement.
TEST_F(TJXDataOutputTest, AForcedChangeRedoesACompleteBlockOnly)
{
    auto *output = MIMO->AddData<TJXDataOutput>();
    output->SetUnitLocked(true);
    TChangeLog listener(static_cast<ISource *>(output), Log);

    // Flag 2 marks a block from within a stream.
    auto streamBlock = VoltBlock({1}, 2);
    output->SetData(streamBlock.Get());
    Log.clear();
    output->SetUnitEx(u"A", /*bForce=*/true);
    EXPECT_EQ(output->GetData(), TComPtr<IJXData>(streamBlock));
    EXPECT_EQ(Log, (TLog{"listener changed 10"}));

    output->SetData(VoltBlock({1}, 4).Get());
    Log.clear();
    output->SetUnitEx(u"W", /*bForce=*/true);
    EXPECT_EQ(Query<IJXDataNumeric>(output->GetData())->GetUnit(), u"W");
    EXPECT_EQ(Log, (TLog{"listener changed 10", "listener changed A0000000"}));

    output->SetOutputRangeFixed(true);
    // The last block was complete, so a forced range change redoes it too and its data now
    // declares a range.
    output->SetMinMaxVal(-2, 2, /*bForce=*/true);
    TComPtr<IJXDataRanged> ranged = Query<IJXDataRanged>(output->GetData());
    ASSERT_TRUE(ranged);
    EXPECT_EQ(ranged->GetMin(), output->GetMinVal());
}

// Size and type come from the data as soon as it is set, while the float array is made at the
// first request and kept until the next data arrives.
TEST_F(TJXDataOutputTest, TheDualOutputDescribesItsDataAndMakesTheFloatsOnce)
{
    auto *output = MIMO->AddData<TJXDataOutputDual>();
    TChangeLog listener(static_cast<ISource *>(output), Log);
    output->SetNewData(VoltBlock({1, 2, 3}, 4).Get());
    EXPECT_EQ(Log.size(), 1u);
    EXPECT_EQ(output->GetDataSize(), 3);
    EXPECT_EQ(output->GetDataTypeSI(), dtFloat64);
    EXPECT_EQ(output->GetSampleFrequency(), 1000);

    auto *samples = static_cast<double *>(output->GetDataPointer());
    ASSERT_NE(samples, nullptr);
    EXPECT_EQ(std::vector<double>(samples, samples + 3), (std::vector<double>{1, 2, 3}));
    samples[0] = 99; // a second request hands out the same array, not a new one
    EXPECT_EQ(output->GetDataPointer(), samples);
    EXPECT_EQ(samples[0], 99);

    // New data must replace the array, including the 99 written into it above.
    output->SetNewData(VoltBlock({4, 5}, 4).Get());
    auto *next = static_cast<double *>(output->GetDataPointer());
    EXPECT_EQ(std::vector<double>(next, next + 2), (std::vector<double>{4, 5}));

    // This data has sections but no values, so the output reports type 0, size 0 and no array.
    auto noValues = NewData<TJXCustomData>();
    noValues->SetArray(Make<TSection32>({{1, 2}}));
    output->SetNewData(noValues.Get());
    EXPECT_EQ(output->GetDataTypeSI(), 0u);
    EXPECT_EQ(output->GetDataSize(), 0);
    EXPECT_EQ(output->GetDataPointer(), nullptr);
    output->ClearData();
    EXPECT_EQ(output->GetDataSize(), 0);
}

// Cells 1 and 3 of the four have no value. In a continuing block they take the last sample of the
// previous block's float array, at the start of a stream they are 0.
TEST_F(TJXDataOutputTest, AStreamBlockHoldsTheLastSampleOfTheBlockBefore)
{
    auto *output = MIMO->AddData<TJXDataOutputDual>();
    // Values at positions 0 and 2 of an axis: the cell between holds the value before.
    auto placed = [](std::uint32_t flags) {
        auto sections = NewData<TJXCustomData>();
        sections->SetArray(Make<TSection32>({{0, 0}, {2, 2}}));
        sections->SetBase(SubData(Axis(0, 1e-3, u"s").Get(), 0, 4, sbmKeep));
        auto data = On(Numeric(Make<double>({1, 7})), TComPtr<IJXData>(sections));
        data->SetFlags(flags);
        return data;
    };
    // Asking for the samples also creates the float array, and the next stream block needs that
    // array to have something to hold.
    auto floats = [&] {
        auto *samples = static_cast<double *>(output->GetDataPointer());
        return std::vector<double>(samples, samples + output->GetDataSize());
    };
    output->SetNewData(VoltBlock({1, 2, 3}, 0).Get());
    (void)floats();
    output->SetNewData(placed(2).Get());
    // Both gaps hold 3, the last sample of {1, 2, 3}, and not the 1 or 7 just before them in this
    // block.
    EXPECT_EQ(floats(), (std::vector<double>{1, 3, 7, 3}));
    // Flag 0 starts a new stream, so nothing is carried over although the previous array exists.
    output->SetNewData(placed(0).Get());
    EXPECT_EQ(floats(), (std::vector<double>{1, 0, 7, 0}));
    // Without a float array of the block before, nothing is held.
    output->SetNewData(VoltBlock({5}, 0).Get());
    // The floats of {5} were never requested, so the gaps are 0 and not 5.
    output->SetNewData(placed(2).Get());
    EXPECT_EQ(floats(), (std::vector<double>{1, 0, 7, 0}));
}

// Builds the saved form by hand and loads it twice into one output, first without and then with
// the samples.
TEST_F(TJXDataOutputTest, SavedSamplesLoadAsData)
{
    using chunk_test::Chunk;
    // Copies the value's memory as it is. Arrays arrive by reference, so sizeof covers the whole
    // array: 16 bytes for two doubles, not the size of a pointer.
    auto bytes = [](const auto &value) {
        return std::string(reinterpret_cast<const char *>(&value), sizeof value);
    };
    const std::uint32_t version = 0;
    const std::uint16_t varType = VT_R8;
    const double bounds[2] = {-1, 1};
    const double values[2] = {0.25, -0.5};
    chunk_test::TOpenIFF open(
        Chunk("RIFF",
              "SRC " + Chunk("FMT ", bytes(version) + bytes(varType) + std::string(6, '\0'))
                  + Chunk("BNDS", bytes(bounds)) + Chunk("DATA", bytes(values))
                  + Chunk("DASI", bytes(std::int64_t{2}))));
    PChunkItem chunk = open.IFF->Root()->pDeeper;

    auto *output = MIMO->AddData<TJXDataOutputDual>();
    // Leaving the samples out is reported in the result bits, and the output stays without data.
    const std::uint32_t withoutSamples =
        output->LoadFromIFFStream(open.IFF, chunk, LoadSaveWithoutData);
    EXPECT_NE(withoutSamples & LoadSaveResultNoData, 0u);
    EXPECT_FALSE(output->GetData());

    // Uses the same chunk again, so the first load must not have used it up.
    const std::uint32_t loaded = output->LoadFromIFFStream(open.IFF, chunk, 0);
    EXPECT_EQ(loaded & LoadSaveResultNoData, 0u);
    ASSERT_TRUE(output->GetData());
    EXPECT_EQ(data_test::ValuesOf(output->GetData().Get()), (std::vector<double>{0.25, -0.5}));
    EXPECT_EQ(output->GetDataSize(), 2);
}

} // namespace
} // namespace kelvara::signal_test
