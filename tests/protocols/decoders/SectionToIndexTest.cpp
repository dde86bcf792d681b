/*
 * Checks that a worker replaces the sections under a block of values with one position picked
 * inside each section, and that the graph block around this worker stores its two settings and
 * reacts to them. The worker tests build their input with OverSections, run it through ToIndex and
 * read the result back with ChosenPositionsOf. The fixture tests drive the block instead: they
 * save it to an in-memory chunk file and load it into a fresh copy, or connect it behind a CAN
 * decoder. Worker and block alike must pass the value array on as the same object and exchange
 * just its base.
 */
#include "protocols/decoders/CanReferenceSignal.h"
#include "protocols/decoders/TIOBaseSectionToIndex.h"

#include "support/SignalGraphTestSupport.h"

#include "chunkfiles/TIFFHelper.h"
#include "chunkfiles/TIFFStream.h"
#include "data/arrays/JXRecords.h"
#include "data/arrays/TJXArray.h"
#include "data/objects/JXDataCreation.h"
#include "data/objects/JXDataRoutines.h"
#include "data/objects/TJXCustomData.h"
#include "data/objects/TJXDataNumeric.h"
#include "foundation/TJxAttributeList.h"
#include "foundation/TJxInterfaceItemListObjectForward.h"
#include "foundation/TJxPropertyObject.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/TMemoryStream.h"
#include "protocols/decoders/TIOCANDecoder.h"
#include "protocols/decoders/TWorkerBaseSectionToIndex.h"
#include "signals/SignalFlags.h"
#include "signals/SourceDataTestSupport.h"
#include "signals/TJXDataOutputBase.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace kelvara::test {
namespace {

using graph_test::TSampleSource;
using signal_test::Make;
using signal_test::TUnitTextsScope;

// Values 10, 11, … over sections of `type` given as begin/end pairs, over a linear axis.
TComPtr<IJXData> OverSections(TJXVarType type, const std::vector<long double> &bounds, std::uint32_t flags)
{
    // Two bounds make one section, so {100, 200, 3, 9} gives n = 2. The list must have an even
    // length, or its last entry is dropped.
    const auto n = static_cast<std::int32_t>(bounds.size() / 2);
    std::vector<std::uint8_t> raw(static_cast<std::size_t>(n) * static_cast<std::size_t>(JXVarTypeSize(type)));
    for (std::int32_t i = 0; i < n; ++i) {
        const long double b = bounds[2 * static_cast<std::size_t>(i)];
        const long double e = bounds[2 * static_cast<std::size_t>(i) + 1];
        std::uint8_t *at = raw.data() + static_cast<std::size_t>(i) * static_cast<std::size_t>(JXVarTypeSize(type));
        switch (type) {
        case vtSection32: {
            const TSection32 s{static_cast<std::int32_t>(b), static_cast<std::int32_t>(e)};
            std::memcpy(at, &s, sizeof s);
            break;
        }
        case vtSection64: {
            const TSection64 s{static_cast<std::int64_t>(b), static_cast<std::int64_t>(e)};
            std::memcpy(at, &s, sizeof s);
            break;
        }
        case vtSectionFloat32: {
            const TSectionFloat32 s{static_cast<float>(b), static_cast<float>(e)};
            std::memcpy(at, &s, sizeof s);
            break;
        }
        // Every type without its own case is written as a float64 section. The element size must
        // therefore be that of TSectionFloat64, or the copy runs past the slot.
        default: {
            const TSectionFloat64 s{static_cast<double>(b), static_cast<double>(e)};
            std::memcpy(at, &s, sizeof s);
            break;
        }
        }
    }
    TComPtr<TJXCustomData> sections = CreateCustomData(vtUndefined, 0);
    // The last argument becomes the low index of the array. A value other than 0 shows whether the
    // worker carries the index range over to the positions, which are expected to start at 5 as
    // well.
    sections->SetArray(TJXArray::CreateOfRaw(type, raw.data(), n, 5));
    sections->SetBase(DefaultLinearBase());
    sections->SetFlags(flags);
    std::vector<double> values;
    for (std::int32_t i = 0; i < n; ++i) {
        values.push_back(10 + i);
    }
    TComPtr<TJXDataNumeric> data = CreateNumericData(u"V");
    data->SetArray(TJXArray::CreateOfRaw(vtFloat64, values.data(), n, 5));
    // This completes a chain of three: the values lie over the sections, and the sections lie over
    // the linear axis. The worker exchanges the middle link and must keep the two outer ones.
    data->SetBase(TComPtr<IJXData>(sections));
    data->SetFlags(flags);
    return data;
}

// The chosen positions, read as numbers of their element type.
std::vector<long double> ChosenPositionsOf(IArrayNew *positions)
{
    std::vector<long double> result;
    // Both ends are included, and counting starts at GetLow() because the arrays built here begin
    // at 5, not 0.
    for (std::int64_t i = positions->GetLow(); i <= positions->GetHigh(); ++i) {
        switch (positions->GetElementType()) {
        case vtIndex32: {
            TIndex32 p{};
            positions->GetItemRaw(i, &p);
            result.push_back(p.nIndex);
            break;
        }
        case vtIndex64: {
            TIndex64 p{};
            positions->GetItemRaw(i, &p);
            // The result is long double because a 64-bit position can exceed what a double holds:
            // 2^60 + 5, used in one case below, has no exact double.
            result.push_back(static_cast<long double>(p.nIndex));
            break;
        }
        case vtIndexFloat32: {
            TIndexFloat32 p{};
            positions->GetItemRaw(i, &p);
            result.push_back(p.rIndex);
            break;
        }
        default: {
            TIndexFloat64 p{};
            positions->GetItemRaw(i, &p);
            result.push_back(p.rIndex);
            break;
        }
        }
    }
    return result;
}

// Process hands its result back through the first argument. Returning it lets a test check one
// block in a single expression.
TComPtr<IJXData> ToIndex(TWorkerBaseSectionToIndex &worker, IJXData *input)
{
    TComPtr<IJXData> out;
    worker.Process(out, input);
    return out;
}

// Each case expects begin + position * (end - begin) in the index type that matches the section
// type. The remaining checks make sure that nothing but the base was exchanged.
TEST(TWorkerBaseSectionToIndex, PicksOnePositionInEverySectionAndKeepsTheValues)
{
    struct TCase
    {
        const char *name;
        TJXVarType sectionType;
        std::vector<long double> bounds;
        // A fraction of the section, from 0 at its begin to 1 at its end. Integer sections round
        // half to even: with 0.125, section 0 to 4 gives 0.5 and so 0, and section 2 to 6 gives
        // 2.5 and so 2.
        double position;
        TJXVarType indexType;
        std::vector<long double> expected;
    } const cases[] = {
        {"the middle", vtSection32, {100, 200}, 0.5, vtIndex32, {150}},
        {"a quarter", vtSection32, {100, 200}, 0.25, vtIndex32, {125}},
        {"the end", vtSection32, {100, 200, 3, 9}, 1, vtIndex32, {200, 9}},
        {"the begin", vtSection32, {100, 200, 3, 9}, 0, vtIndex32, {100, 3}},
        {"0.5 rounds to 0, 1.5 to 2 (half to even)", vtSection32, {0, 4, 2, 6}, 0.125, vtIndex32, {0, 2}},
        {"1.5 rounds to 2", vtSection32, {0, 4}, 0.375, vtIndex32, {2}},
        {"64-bit sections beyond 32 bits", vtSection64, {1099511627776.0L, 1099511627786.0L}, 0.5,
         vtIndex64, {1099511627781.0L}},
        {"64-bit sections beyond the integers of a double", vtSection64,
         {1152921504606846976.0L, 1152921504606846986.0L}, 0.5, vtIndex64, {1152921504606846981.0L}},
        {"float64 middle", vtSectionFloat64, {0.5, 1.5}, 0.5, vtIndexFloat64, {1.0}},
        {"float64 end copied exactly", vtSectionFloat64, {0.1, 0.3}, 1, vtIndexFloat64, {0.3}},
        {"float32 stored as single", vtSectionFloat32, {0.5, 1.5}, 0.3, vtIndexFloat32,
         {static_cast<long double>(static_cast<float>(0.5 + 0.3 * 1.0))}},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.name);
        TComPtr<TWorkerBaseSectionToIndex> worker = NewWorker<TWorkerBaseSectionToIndex>();
        // Declared after the worker's reference, so its destructor runs first, also when an ASSERT
        // leaves the test early.
        const TFreeWorkerOnExit free(worker.Get());
        worker->SetPosition(c.position);
        const TComPtr<IJXData> input = OverSections(c.sectionType, c.bounds, 4);
        const TComPtr<IJXData> out = ToIndex(*worker, input.Get());
        ASSERT_TRUE(out);
        // Compares the pointers, not the contents: the values must be passed on as the same array,
        // not as an equal copy.
        EXPECT_EQ(out->GetArray().Get(), input->GetArray().Get());
        EXPECT_EQ(GetDataUnit(out.Get()), u"V");
        const TComPtr<IJXData> positions = out->GetBase();
        ASSERT_TRUE(positions);
        EXPECT_EQ(positions->GetArray()->GetElementType(), c.indexType);
        EXPECT_EQ(positions->GetArray()->GetLow(), 5);
        EXPECT_EQ(ChosenPositionsOf(positions->GetArray().Get()), c.expected);
        // The positions must lie over the very axis object that the sections lay over, or their
        // numbers would lose their scale.
        EXPECT_EQ(positions->GetBase().Get(), input->GetBase()->GetBase().Get());
    }
}

// With Continuous on, bit 0 is set on every output, and the first block loses bit 1 even if the
// input had it: 2 becomes 1, the next 2 becomes 3, and 6 becomes 7. With Continuous off, the flags
// pass through unchanged.
TEST(TWorkerBaseSectionToIndex, MarksStreamStartsAndContinuity)
{
    struct TCase
    {
        const char *name;
        bool bContinuous;
        std::vector<std::uint32_t> inputFlags;
        std::vector<std::uint32_t> outputFlags;
    } const cases[] = {
        {"a stream: its first block comes out as a start even when it says it continues", true,
         {2, 2, 6}, {1, 3, 7}},
        {"Continuous off keeps the input's bit 0", false, {1, 3, 4}, {1, 3, 4}},
        {"a complete block", true, {4}, {5}},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.name);
        // One worker serves all blocks of a case, because the flags of a block depend on whether
        // an earlier block came before it. A new worker per block would turn each block into a
        // first one.
        TComPtr<TWorkerBaseSectionToIndex> worker = NewWorker<TWorkerBaseSectionToIndex>();
        const TFreeWorkerOnExit free(worker.Get());
        worker->SetContinuous(c.bContinuous);
        for (std::size_t k = 0; k < c.inputFlags.size(); ++k) {
            const TComPtr<IJXData> out =
                ToIndex(*worker, OverSections(vtSection32, {0, 4}, c.inputFlags[k]).Get());
            ASSERT_TRUE(out);
            EXPECT_EQ(out->GetFlags(), c.outputFlags[k]) << k;
            // Bit 1 must agree between the data and its new base, so that a reader of either sees
            // the same continuation.
            EXPECT_EQ(out->GetBase()->GetFlags() & 2u, c.outputFlags[k] & 2u) << k;
        }
    }
}

TEST(TWorkerBaseSectionToIndex, RefusesInputNotOverSectionsAndPositionsOutsideTheSection)
{
    TComPtr<TWorkerBaseSectionToIndex> worker = NewWorker<TWorkerBaseSectionToIndex>();
    const TFreeWorkerOnExit free(worker.Get());
    EXPECT_TRUE(worker->GetContinuous());
    EXPECT_EQ(worker->GetPosition(), 0);
    // NaN is in the list because every ordered comparison with it is false, so a test for "below 0
    // or above 1" alone would accept it. Setting 0.75 first gives each refused value a known
    // setting to leave in place.
    for (const double ignored : {-0.01, 1.5, std::numeric_limits<double>::quiet_NaN()}) {
        worker->SetPosition(0.75);
        worker->SetPosition(ignored);
        EXPECT_EQ(worker->GetPosition(), 0.75) << ignored;
    }
    TComPtr<TJXDataNumeric> samples = CreateNumericData(vtFloat64, u"V", 0);
    // The samples lie directly over the linear axis with no sections in between, which is the
    // input the worker has to refuse.
    samples->SetBase(DefaultLinearBase());
    TComPtr<IJXData> out;
    try {
        worker->Process(out, samples.Get());
        ADD_FAILURE() << "accepted";
    } catch (const Exception &e) {
        EXPECT_STREQ(e.what(), "Unsupported input base.");
    }
    // A refused input must leave the output reference empty, so that a caller cannot mistake it
    // for a result.
    EXPECT_FALSE(out);

    // The empty result has no value array, but it does have a base with an index array of length
    // 0, so its element type can be read before data arrives.
    const TComPtr<IJXData> empty = worker->GetEmptyResult();
    EXPECT_FALSE(empty->GetArray());
    EXPECT_EQ(empty->GetFlags(), 4u);
    EXPECT_EQ(empty->GetBase()->GetArray()->GetElementType(), vtIndex32);
    EXPECT_EQ(empty->GetBase()->GetArray()->GetLength(), 0);
}

// ---------------------------------------------------------------------------------------------
// Block

constexpr TFourChars INI = TFourChars::FromText("INI ");

// Holds one block and a chunk file in memory. Members are built in the order of their declaration,
// so Stream must stay above IFF, which is created on its address.
class TIOBaseSectionToIndexTest : public ::testing::Test
{
protected:
    TIOBaseSectionToIndexTest()
        : IFF(CreateObject<TIFFStream>(&Stream, false, false))
    {
        // Make returns the reference that owns the block and sets Block to the same object, so the
        // tests can reach members that IMIMO does not offer.
        BlockRef = Make<TIOBaseSectionToIndex, IMIMO>(Block);
    }
    // The block is released before the chunk file is freed. IFF is a plain pointer, so it needs
    // the explicit Free, and this runs while Stream still exists.
    ~TIOBaseSectionToIndexTest() override
    {
        BlockRef = nullptr;
        IFF->Free();
    }

    TWorkerBaseSectionToIndex &Worker() const { return *Block->WorkerBaseSectionToIndex(); }
    // Saves below the root and returns the chunk for a later load. The result of the save is
    // dropped, so a failure shows only in what the tests read back.
    PChunkItem Save()
    {
        PChunkItem chunk = IFF->Root();
        bool parent = true;
        (void)Block->SaveToIFFStream(IFF, chunk, parent, 0);
        return chunk;
    }

    // Declared first, so it is in place before the block is made and goes away after it.
    TUnitTextsScope Units;
    TMemoryStream Stream;
    TIFFStream *IFF;
    // Does not own the block: it is valid only as long as BlockRef holds it.
    TIOBaseSectionToIndex *Block = nullptr;
    TComPtr<IMIMO> BlockRef;
};

TEST_F(TIOBaseSectionToIndexTest, SettingsAreKeptAsIniTextAndLoadBack)
{
    EXPECT_EQ(Block->GetImageIndex(), 25);
    TJxAttributeList &attributes =
        dynamic_cast<TJxPropertyObject *>(Block->InterfaceItems().InterfaceItemObjectOf("Position"))->Attributes();
    EXPECT_NE(attributes.IndexOf("s"), -1);
    EXPECT_NE(attributes.IndexOf("AliasStringOrIDArray"), -1);
    EXPECT_TRUE(Block->InterfaceItems().InterfaceItemObjectOf("Continuous"));

    Worker().SetContinuous(false);
    Worker().SetPosition(0.25);
    // The text is compared as a whole, so the order of the keys, the CR LF line ends and the
    // shortest form of 0.25 are all part of the stored format.
    const PChunkItem chunk = Save();
    TIFFHelper fields(IFF, chunk);
    EXPECT_EQ(fields.ReadAnsiString(INI, {}), "[Properties]\r\nContinuous=0\r\nPosition=0.25\r\n");
    EXPECT_EQ(IFF->FindChunkIn(chunk, TFourChars::FromText("DATA"), 8), nullptr);

    struct TCase
    {
        const char *name;
        const char *stored; // nullptr: no chunk
        bool bContinuous;
        double position;
    } const cases[] = {
        {"as saved", nullptr, false, 0.25},
        {"an empty chunk leaves the settings", "", false, 0.5},
        {"missing keys give the defaults", "[Properties]\r\n", true, 0},
        {"a position outside 0 … 1 leaves the current one", "[Properties]\nContinuous=1\nPosition=2\n",
         true, 0.5},
        {"another section is not read", "[Other]\nContinuous=0\nPosition=0.75\n", true, 0},
    };
    // Taken before the loop, because each case overwrites this chunk and the first one has to
    // write the saved text back.
    const AnsiString saved = fields.ReadAnsiString(INI, {});
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.name);
        (void)fields.WriteAnsiString(INI, c.stored ? AnsiString(c.stored) : saved, true);
        TIOBaseSectionToIndex *copy = nullptr;
        const TComPtr<IMIMO> copyRef = Make<TIOBaseSectionToIndex, IMIMO>(copy);
        // Both settings start away from their defaults, which are true and 0. This tells apart a
        // load that changes nothing (false and 0.5 remain) from one that applies the defaults for
        // missing keys.
        copy->WorkerBaseSectionToIndex()->SetContinuous(false);
        copy->WorkerBaseSectionToIndex()->SetPosition(0.5);
        (void)copy->LoadFromIFFStream(IFF, chunk, 0);
        EXPECT_EQ(copy->WorkerBaseSectionToIndex()->GetContinuous(), c.bContinuous);
        EXPECT_EQ(copy->WorkerBaseSectionToIndex()->GetPosition(), c.position);
    }

    // A position that fifteen digits do not hold is written with as many as it needs.
    Worker().SetPosition(0.1 + 0.2);
    // 0.1 + 0.2 is 0.30000000000000004 as a double. Cut to fifteen digits it would load back as
    // 0.3, a different number, and the exact comparison below would fail.
    const PChunkItem precise = Save();
    TIOBaseSectionToIndex *copy = nullptr;
    const TComPtr<IMIMO> copyRef = Make<TIOBaseSectionToIndex, IMIMO>(copy);
    (void)copy->LoadFromIFFStream(IFF, precise, 0);
    EXPECT_EQ(copy->WorkerBaseSectionToIndex()->GetPosition(), 0.1 + 0.2);
}

TEST_F(TIOBaseSectionToIndexTest, PutsTheCanDecodersFramesAtTheirBegins)
{
    TSampleSource *source = nullptr;
    const TComPtr<ISource> sourceRef = Make<TSampleSource, ISource>(source);
    source->SetSampleFrequency(SampleRate);
    source->SetBlock(ReferenceVolts());
    TIOCANDecoder *decoder = nullptr;
    const TComPtr<IMIMO> decoderRef = Make<TIOCANDecoder, IMIMO>(decoder);
    ASSERT_EQ(decoderRef->ConnectSource(sourceRef.Get()), 0);
    ASSERT_EQ(BlockRef->ConnectSource(decoder->GetOutput(0).Get()), 0);
    // The samples are announced after both connections exist, so one announcement runs through the
    // decoder and on to the block.
    source->Announce(ChangeNewData | ChangeStreamEnds);

    const TComPtr<IJXData> frames = static_cast<TJXDataOutputBase *>(decoder->GetOutputObj(0))->GetData();
    const TComPtr<IJXData> out = static_cast<TJXDataOutputBase *>(Block->GetOutputObj(0))->GetData();
    ASSERT_TRUE(frames && out);
    ASSERT_EQ(out->GetArray()->GetLength(), 6);
    EXPECT_EQ(out->GetArray().Get(), frames->GetArray().Get());
    // The expected begins come from the decoder's own output, so the test does not repeat frame
    // positions. GetItemRaw copies the raw element, so the base must hold 32-bit sections.
    const TComPtr<IArrayNew> sections = frames->GetBase()->GetArray();
    std::vector<long double> begins;
    for (std::int64_t i = sections->GetLow(); i <= sections->GetHigh(); ++i) {
        TSection32 s{};
        sections->GetItemRaw(i, &s);
        begins.push_back(s.nBegin);
    }
    // The block still has its default position 0, which picks the begin of each section.
    EXPECT_EQ(ChosenPositionsOf(out->GetBase()->GetArray().Get()), begins);

    // A new position processes the frames again.
    Worker().SetPosition(1);
    // Nothing is announced between the change and this line, so the new output can only come from
    // the block processing its present input again.
    const TComPtr<IJXData> ends = static_cast<TJXDataOutputBase *>(Block->GetOutputObj(0))->GetData();
    ASSERT_TRUE(ends);
    EXPECT_NE(ChosenPositionsOf(ends->GetBase()->GetArray().Get()), begins);
    (void)BlockRef->DisconnectSources();
    (void)decoderRef->DisconnectSources();
}

} // namespace
} // namespace kelvara::test
