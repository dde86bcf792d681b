/*
 * Checks, stage by stage, how two quadrature tracks become an absolute count: the counter over
 * merged levels, the worker that puts edge detection for both tracks before it, and the block that
 * adds sources, logic level presets and saving. The signals come from an encoder that also tells
 * the expected steps. Results are compared as positions and counts read through the data, so the
 * form in which they are stored does not matter. Counter and worker keep state between calls, and
 * the flags of a block decide whether it continues the count or starts again at 0.
 */
#include "DecoderTestSupport.h"
#include "chunkfiles/TIFFHelper.h"
#include "chunkfiles/TIFFStream.h"
#include "common/RangeVariant.h"
#include "data/arrays/JXDataExceptions.h"
#include "data/arrays/TJXArray.h"
#include "data/objects/JXDataCreation.h"
#include "data/objects/JXDataQueries.h"
#include "data/objects/JXDataRoutines.h"
#include "data/objects/TJXCustomData.h"
#include "foundation/TJxAttributeList.h"
#include "foundation/TJxInterfaceItemListObjectForward.h"
#include "foundation/TJxPropertyObject.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/TMemoryStream.h"
#include "protocols/decoders/TIOPulseDecoder.h"
#include "protocols/decoders/TWorkerDetectEdges.h"
#include "protocols/decoders/TWorkerEdgesToCount.h"
#include "protocols/decoders/TWorkerPulseDecoder.h"
#include "signals/SignalFlags.h"
#include "signals/SourceDataTestSupport.h"
#include "signals/TJXDataOutputBase.h"
#include "support/BlockSplitter.h"
#include "support/QuadratureEncoder.h"
#include "support/SignalGraphTestSupport.h"
#include "support/SignalRenderer.h"

#include <array>
#include <bit>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace kelvara::test {
namespace {

using graph_test::TSampleSource;
using signal_test::Make;
using signal_test::TUnitTextsScope;
// Counts as the tests compare them: positions and the absolute counts read through the data.
struct TCounts
{
    std::vector<std::int64_t> positions;
    std::vector<std::int64_t> counts;
    bool operator==(const TCounts &) const = default;
};

// The data must be numeric and have a base with a position for each count. Counts are read through
// IJXDataNumeric, which gives the absolute count even where the array holds smaller, relative
// values.
TCounts CountsOf(IJXData *data)
{
    TCounts c;
    const TComPtr<IArrayNew> array = data->GetArray();
    const TComPtr<IJXDataNumeric> numeric = Query<IJXDataNumeric>(data);
    const TComPtr<IArrayNew> positions = data->GetBase()->GetArray();
    for (std::int64_t i = array->GetLow(); i <= array->GetHigh(); ++i) {
        c.counts.push_back(static_cast<std::int64_t>(numeric->GetValue(i)));
        // The two arrays may start at different indexes. With counts from 5 and positions from 0,
        // the count at 6 belongs to the position at 6 - 5 + 0 = 1.
        const std::int64_t p = i - array->GetLow() + positions->GetLow();
        // GetItemRaw is given a bare address, so the variable must have the width of the stored
        // element; a 64-bit position read into 32 bits would overrun it. Whatever is not vtIndex32
        // is taken as 64-bit.
        if (positions->GetElementType() == vtIndex32) {
            std::int32_t v = 0;
            positions->GetItemRaw(p, &v);
            c.positions.push_back(v);
        } else {
            std::int64_t v = 0;
            positions->GetItemRaw(p, &v);
            c.positions.push_back(v);
        }
    }
    return c;
}

void Append(TCounts &to, const TCounts &more)
{
    to.positions.insert(to.positions.end(), more.positions.begin(), more.positions.end());
    to.counts.insert(to.counts.end(), more.counts.begin(), more.counts.end());
}

// Merged positions 0 .. n - 1 (index data), flagged like the levels over them.
TComPtr<IJXData> IndexBase(std::int64_t n, std::uint32_t flags)
{
    std::vector<std::int32_t> p(static_cast<std::size_t>(n));
    for (std::size_t i = 0; i < p.size(); ++i) {
        p[i] = static_cast<std::int32_t>(i);
    }
    TComPtr<TJXCustomData> base = CreateCustomData(vtUndefined, 0);
    base->SetArray(TJXArray::CreateOfRaw(vtIndex32, p.data(), static_cast<std::int32_t>(n), 0));
    base->SetFlags(flags);
    return base;
}

TComPtr<IJXData> Levels(const std::vector<bool> &levels, IJXData *base, std::uint32_t flags)
{
    // A vector<bool> gives no pointer to separate elements, so the levels are unpacked into 16-bit
    // values, where true has all bits set.
    std::vector<std::uint16_t> v;
    for (const bool level : levels) {
        v.push_back(level ? 0xFFFF : 0);
    }
    TComPtr<TJXCustomData> data = CreateCustomData(vtUndefined, 0);
    data->SetArray(TJXArray::CreateOfRaw(vtBool16, v.data(), static_cast<std::int32_t>(v.size()), 0));
    data->SetBase(TComPtr<IJXData>(base));
    data->SetFlags(flags);
    return data;
}

// The merged levels of n encoder positions from `from` on, one step each in `direction`.
struct TMergedTracks
{
    TComPtr<IJXData> a;
    TComPtr<IJXData> b;
};

// Track A is high in phases 1 and 2 and track B in 2 and 3, so going forward the pair (A, B) runs
// 00, 10, 11, 01 and one track changes at each step. Both tracks get the same base object, which
// the counter insists on.
TMergedTracks Merged(std::int64_t from, std::int64_t n, int direction, std::uint32_t flags)
{
    std::vector<bool> a;
    std::vector<bool> b;
    for (std::int64_t k = 0; k < n; ++k) {
        // In C++ a remainder takes the sign of the dividend: position -1 gives -1, and adding 4
        // before the second remainder turns that into phase 3.
        const std::int64_t phase = ((from + k * direction) % 4 + 4) % 4;
        a.push_back(phase == 1 || phase == 2);
        b.push_back(phase >= 2);
    }
    const TComPtr<IJXData> base = IndexBase(n, flags);
    return {Levels(a, base.Get(), flags), Levels(b, base.Get(), flags)};
}

TComPtr<IJXData> Count(TWorkerEdgesToCount &counter, IJXData *a, IJXData *b)
{
    const std::array<TComPtr<IJXData>, 2> in{TComPtr<IJXData>(a), TComPtr<IJXData>(b)};
    TComPtr<IJXData> out;
    counter.Process(out, in);
    return out;
}

// Both ends are included and the direction follows from them: Range(0, -4) gives 0, -1, -2, -3,
// -4. The result is never empty, so an empty block has to expect {} instead.
std::vector<std::int64_t> Range(std::int64_t from, std::int64_t to)
{
    std::vector<std::int64_t> v;
    for (std::int64_t x = from; from <= to ? x <= to : x >= to; x += from <= to ? 1 : -1) {
        v.push_back(x);
    }
    return v;
}

// ---------------------------------------------------------------------------------------------
// Counting

TEST(TWorkerEdgesToCount, CountsStepsByPhaseAcrossTheBlocksOfAStream)
{
    // In the flags of these cases, 2 marks a block that continues the one before it and 4 marks
    // one that ends the stream. The value of from is the encoder position of the first element,
    // which may go on from the last block even where the count restarts.
    struct TBlock
    {
        std::int64_t from;
        std::int64_t n;
        int direction;
        std::uint32_t flags;
        std::vector<std::int64_t> counts;
    };
    // In the third case the counts 0 to 3 are followed by 4 to 7, and then position 6, one step
    // back from 7, gives 6, 5, 4. In the fourth case the second block lacks the 2 in its flags, so
    // position 4 counts as 0 again.
    struct TCase
    {
        const char *name;
        std::vector<TBlock> blocks;
    } const cases[] = {
        {"one complete block forward: the first element is not counted, the stream ends",
         {{0, 8, 1, 4, Range(0, 7)}, {0, 3, 1, 4, Range(0, 2)}}},
        {"backward counts down",
         {{0, 5, -1, 4, Range(0, -4)}}},
        {"the second block's first element is counted against track B's last level",
         {{0, 4, 1, 0, Range(0, 3)}, {4, 4, 1, 2, Range(4, 7)}, {6, 3, -1, 6, Range(6, 4)}}},
        {"a block that does not continue the stream restarts at 0",
         {{0, 4, 1, 0, Range(0, 3)}, {4, 3, 1, 0, Range(0, 2)}}},
        {"a block after the stream's end restarts at 0",
         {{0, 4, 1, 6, Range(0, 3)}, {4, 3, 1, 2, Range(0, 2)}}},
        {"an empty block leaves the stream running",
         {{0, 4, 1, 0, Range(0, 3)}, {4, 0, 1, 2, {}}, {4, 2, 1, 2, Range(4, 5)}}},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.name);
        // One counter serves all blocks of a case, because the state it carries from block to
        // block is what is being tested.
        TComPtr<TWorkerEdgesToCount> counter = NewWorker<TWorkerEdgesToCount>();
        const TFreeWorkerOnExit free(counter.Get());
        for (const TBlock &block : c.blocks) {
            const TMergedTracks t = Merged(block.from, block.n, block.direction, block.flags);
            const TComPtr<IJXData> out = Count(*counter, t.a.Get(), t.b.Get());
            ASSERT_TRUE(out);
            EXPECT_EQ(CountsOf(out.Get()).counts, block.counts);
            EXPECT_EQ(out->GetFlags(), block.flags);
            // The result has to share the position object of the inputs; an equal copy would fail
            // here.
            EXPECT_EQ(out->GetBase().Get(), t.a->GetBase().Get());
        }
    }
}

TEST(TWorkerEdgesToCount, StoresALongRunningCountRelativeToTheCountBeforeTheBlock)
{
    TComPtr<TWorkerEdgesToCount> counter = NewWorker<TWorkerEdgesToCount>();
    const TFreeWorkerOnExit free(counter.Get());
    // The first element is only the reference, so 1001 elements give the counts 0 to 1000. These
    // do not fit 8 bits and are stored as 16-bit values.
    const TMergedTracks first = Merged(0, 1001, 1, 0);
    const TComPtr<IJXData> out1 = Count(*counter, first.a.Get(), first.b.Get());
    ASSERT_TRUE(out1);
    EXPECT_EQ(out1->GetArray()->GetElementType(), vtInt16);
    EXPECT_EQ(counter->Cache().nCount, 1000);

    struct TCase
    {
        int direction;
        std::vector<std::int64_t> counts;
    } const cases[] = {{-1, Range(999, 950)}, {1, Range(1001, 1050)}};
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.direction);
        // Each direction gets a new counter fed with the same first block, so that both start from
        // a count of 1000.
        TComPtr<TWorkerEdgesToCount> copy = NewWorker<TWorkerEdgesToCount>();
        const TFreeWorkerOnExit freeCopy(copy.Get());
        (void)Count(*copy, first.a.Get(), first.b.Get());
        const TMergedTracks next = Merged(1000 + c.direction, 50, c.direction, 2);
        const TComPtr<IJXData> out = Count(*copy, next.a.Get(), next.b.Get());
        ASSERT_TRUE(out);
        EXPECT_EQ(CountsOf(out.Get()).counts, c.counts);
        TComPtr<IJXDataScaled> scaling;
        const TComPtr<IJXData> stored = GetUnscaledData(out.Get(), scaling);
        // Relative to 1000 the stored values run from -1 to -50 or from 1 to 50 and fit 8 bits,
        // which the absolute counts would not. The scaled view on top brings the 1000 back in.
        EXPECT_EQ(stored->GetArray()->GetElementType(), vtInt8);
        EXPECT_TRUE(scaling);
        EXPECT_EQ(GetDataUnit(out.Get()), u"");
    }
}

TEST(TWorkerEdgesToCount, RefusesWhatIsNoPairOfLevelsOverOnePositionObject)
{
    const TMergedTracks t = Merged(0, 4, 1, 4);
    // Holds equal positions in a separate object: tracks have to share the base object itself, and
    // equal contents are not enough.
    const TMergedTracks other = Merged(0, 4, 1, 4);
    const TComPtr<IJXData> shorter = Levels({true, false, true}, t.a->GetBase().Get(), 4);
    const TComPtr<IJXData> overSamples = SampleRecord<double>({0, 1, 0}, 1e3, 4);
    struct TCase
    {
        const char *name;
        std::vector<TComPtr<IJXData>> inputs;
        // A missing track does not give the same message in both cases: beside index data it
        // counts as a wrong number of inputs, while beside samples the data itself is refused.
        const char *message;
    } const cases[] = {
        {"one input", {t.a}, "Unsupported input count."},
        {"three inputs", {t.a, t.b, t.b}, "Unsupported input count."},
        {"track B absent, A over index data", {t.a, nullptr}, "Unsupported input count."},
        {"track A absent, B over samples", {nullptr, overSamples}, "Unsupported input data."},
        {"tracks over different position objects", {t.a, other.b}, "Unsupported input data."},
        {"tracks over samples", {overSamples, overSamples}, "Unsupported input data."},
        {"tracks of different lengths", {t.a, shorter}, "Unsupported input data."},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.name);
        TComPtr<TWorkerEdgesToCount> counter = NewWorker<TWorkerEdgesToCount>();
        const TFreeWorkerOnExit free(counter.Get());
        TComPtr<IJXData> out;
        try {
            counter->Process(out, c.inputs);
            ADD_FAILURE() << "accepted";
        } catch (const Exception &e) {
            EXPECT_STREQ(e.what(), c.message);
        }
        EXPECT_FALSE(out);
        // Perform takes exactly two tracks, so only the cases with two inputs apply to it. It
        // answers a refusal with null where Process throws.
        if (c.inputs.size() == 2) {
            EXPECT_FALSE(TWorkerEdgesToCount::Perform(c.inputs[0].Get(), c.inputs[1].Get()));
        }
    }
    EXPECT_EQ(CountsOf(TWorkerEdgesToCount::Perform(t.a.Get(), t.b.Get()).Get()).counts, Range(0, 3));

    TComPtr<TWorkerEdgesToCount> counter = NewWorker<TWorkerEdgesToCount>();
    const TFreeWorkerOnExit free(counter.Get());
    // Even with no counts in it, the empty result has a base with an index array, so its positions
    // can be asked for like those of any other result.
    const TComPtr<IJXData> empty = counter->GetEmptyResult();
    EXPECT_EQ(empty->GetArray()->GetElementType(), vtInt8);
    EXPECT_EQ(empty->GetArray()->GetLength(), 0);
    EXPECT_EQ(empty->GetFlags(), 5u);
    EXPECT_EQ(empty->GetBase()->GetArray()->GetElementType(), vtIndex32);
    // Without any input there is nothing to count and nothing to refuse.
    TComPtr<IJXData> out;
    counter->Process(out, std::vector<TComPtr<IJXData>>(2));
    EXPECT_FALSE(out);
}

// ---------------------------------------------------------------------------------------------
// Pulse decoder worker

TComPtr<IJXData> DecodePair(TWorkerPulseDecoder &decoder, IJXData *a, IJXData *b)
{
    // A null track means that this call brings nothing for it, and the result may then be null.
    const std::array<TComPtr<IJXData>, 2> in{TComPtr<IJXData>(a), TComPtr<IJXData>(b)};
    TComPtr<IJXData> out;
    decoder.Process(out, in);
    return out;
}

// Forward, standstill, backward past the start, forward again.
TQuadratureTracks BackAndForth()
{
    // The position goes from 0 to 7, then to 7 - 12 = -5, then to -5 + 6 = 1, so the count passes
    // through 0 in both directions.
    return EncodeQuadrature({{7, 5}, {0, 20}, {-12, 3}, {0, 9}, {6, 4}}, 10);
}

TCounts Expected(const TQuadratureTracks &t)
{
    // The first sample gives position 0 with count 0. After it comes one entry per step, at the
    // sample where the encoder took that step.
    TCounts c{{0}, {0}};
    c.positions.insert(c.positions.end(), t.stepSamples.begin(), t.stepSamples.end());
    c.counts.insert(c.counts.end(), t.positions.begin(), t.positions.end());
    return c;
}

TEST(TWorkerPulseDecoder, CountsTheEncodersPositionAtEveryStep)
{
    const TQuadratureTracks t = BackAndForth();
    // Both cases hold the same tracks. The second stores int16 codes with the factor 0.001, so the
    // levels have to be compared with the scaled values, not with the codes.
    struct TCase
    {
        const char *name;
        TComPtr<IJXData> a;
        TComPtr<IJXData> b;
    } const cases[] = {
        {"float64 volts", Float64Record(t.a, 1e4, 4), Float64Record(t.b, 1e4, 4)},
        {"int16 codes under a scaled view", CodeRecord<std::int16_t>(t.a, 1e4, 4, 0.001),
         CodeRecord<std::int16_t>(t.b, 1e4, 4, 0.001)},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.name);
        TComPtr<TWorkerPulseDecoder> decoder = NewWorker<TWorkerPulseDecoder>();
        const TFreeWorkerOnExit free(decoder.Get());
        const TComPtr<IJXData> out = DecodePair(*decoder, c.a.Get(), c.b.Get());
        ASSERT_TRUE(out);
        EXPECT_EQ(CountsOf(out.Get()), Expected(t));
        // Track B leading track A counts the other way.
        decoder->InvalidateCache();
        // The first record ended its stream, so the count begins at 0 again, although
        // InvalidateCache by itself keeps the old count.
        const TComPtr<IJXData> swapped = DecodePair(*decoder, c.b.Get(), c.a.Get());
        ASSERT_TRUE(swapped);
        TCounts negated = Expected(t);
        for (std::int64_t &n : negated.counts) {
            n = -n;
        }
        EXPECT_EQ(CountsOf(swapped.Get()), negated);
    }
}

TEST(TWorkerPulseDecoder, TracksArrivingInSeparateCallsCountAsOneBlock)
{
    const TQuadratureTracks t = BackAndForth();
    const TComPtr<IJXData> ra = Float64Record(t.a, 1e4, 0);
    const TComPtr<IJXData> rb = Float64Record(t.b, 1e4, 0);
    const auto length = static_cast<std::int64_t>(t.a.size());
    for (std::uint64_t seed = 1; seed <= 20; ++seed) {
        SCOPED_TRACE(seed);
        // The tracks are cut independently of each other. The last argument runs from 1 to 5 for A
        // and from 1 to 3 for B: seed 7 gives 1 + 7 % 5 = 3 and 1 + 7 % 3 = 2.
        const auto blocksA = SplitBlocks(ra.Get(), RandomCuts(seed, length, 1 + static_cast<int>(seed % 5)));
        const auto blocksB = SplitBlocks(rb.Get(), RandomCuts(seed + 100, length, 1 + static_cast<int>(seed % 3)));
        TComPtr<TWorkerPulseDecoder> decoder = NewWorker<TWorkerPulseDecoder>();
        const TFreeWorkerOnExit free(decoder.Get());
        TCounts all;
        std::uint32_t lastFlags = 0;
        for (std::size_t k = 0; k < std::max(blocksA.size(), blocksB.size()); ++k) {
            // Even seeds pass track A first and odd seeds track B, so that either track can be the
            // one that runs ahead.
            for (const bool bTrackA : {seed % 2 == 0, seed % 2 != 0}) {
                const auto &blocks = bTrackA ? blocksA : blocksB;
                if (k >= blocks.size()) {
                    continue;
                }
                const TComPtr<IJXData> out = bTrackA
                                                 ? DecodePair(*decoder, blocks[k].Get(), nullptr)
                                                 : DecodePair(*decoder, nullptr, blocks[k].Get());
                // A call may yield nothing, since a step can be counted only where both tracks are
                // known. How the output is divided among the calls is not checked.
                if (out) {
                    Append(all, CountsOf(out.Get()));
                    lastFlags = out->GetFlags();
                }
            }
        }
        // The joined pieces must equal the count of the whole record: the entry for position 0
        // appears once, and no step is lost or doubled at a cut.
        EXPECT_EQ(all, Expected(t));
        EXPECT_NE(lastFlags & DataFlagEnds, 0u);
    }
}

TEST(TWorkerPulseDecoder, LevelsGoToBothTracksAndOnlyTrackAsAnnouncementsArePassedOn)
{
    TComPtr<TWorkerPulseDecoder> decoder = NewWorker<TWorkerPulseDecoder>();
    const TFreeWorkerOnExit free(decoder.Get());
    EXPECT_EQ(decoder->GetHighLevel(), 2.0);
    EXPECT_EQ(decoder->GetLowLevel(), 0.8);
    TChangeListener listener;
    decoder->FOnPropertyChanged = TOnPropertyChanged(&listener, &TChangeListener::Changed);
    decoder->SetHighLevel(3);
    decoder->SetLowLevel(1);
    EXPECT_EQ(decoder->DetectEdgesB()->GetHighLevel(), 3);
    EXPECT_EQ(decoder->DetectEdgesB()->GetLowLevel(), 1);
    // A level set directly on track B neither changes what the worker reports nor is announced:
    // the list below holds just the two changes made through the worker.
    decoder->DetectEdgesB()->SetHighLevel(4);
    EXPECT_EQ(decoder->GetHighLevel(), 3);
    EXPECT_EQ(listener.names, (std::vector<std::string>{"HighLevel", "LowLevel"}));
    // Brings both tracks back to one high level after track B was moved to 4. It stands after the
    // check of the names because this change would be announced too.
    decoder->SetHighLevel(2);

    // A reset starts edge detection afresh but keeps the count.
    const TQuadratureTracks t = EncodeQuadrature({{5, 4}, {0, 6}}, 3);
    (void)DecodePair(*decoder, Float64Record(t.a, 1e4, 4).Get(), Float64Record(t.b, 1e4, 4).Get());
    const std::int64_t count = decoder->EdgesToCount()->Cache().nCount;
    EXPECT_EQ(count, 5);
    decoder->InvalidateCache();
    EXPECT_EQ(decoder->EdgesToCount()->Cache().nCount, count);
    EXPECT_FALSE(decoder->DetectEdgesA()->Cache().bValid);
    // The listener is declared after the decoder and so is destroyed before it. Without this line
    // the worker would be left with a handler that points to a dead object.
    decoder->FOnPropertyChanged = {};
}

// ---------------------------------------------------------------------------------------------
// Pulse decoder block

constexpr TFourChars PLSD = TFourChars::FromText("PLSD");

// The layout is a 4-byte version at 0, the high level at 4 and the low level at 12, with the last
// 4 of the 24 bytes left zero. The bytes are put lowest first, whatever the byte order of the
// machine.
TBytes LevelBytes(std::int32_t version, double high, double low, std::size_t size = 24)
{
    TBytes bytes(24);
    const auto put = [&](std::size_t at, std::uint64_t bits, int count) {
        for (int i = 0; i < count; ++i) {
            bytes[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(bits >> (8 * i));
        }
    };
    put(0, static_cast<std::uint32_t>(version), 4);
    put(4, std::bit_cast<std::uint64_t>(high), 8);
    put(12, std::bit_cast<std::uint64_t>(low), 8);
    // Cutting to 20 bytes removes just the zero tail. Both levels are still complete in such a
    // chunk, and yet loading has to ignore it.
    bytes.resize(size);
    return bytes;
}

class TIOPulseDecoderTest : public ::testing::Test
{
protected:
    TIOPulseDecoderTest()
        : IFF(CreateObject<TIFFStream>(&Stream, false, false))
    {
        BlockRef = Make<TIOPulseDecoder, IMIMO>(Block);
    }
    ~TIOPulseDecoderTest() override
    {
        (void)BlockRef->DisconnectSources();
        // BlockRef is the fixture's reference to the block, so Block must not be used after this
        // line. IFF is a plain pointer and has to be freed by hand.
        BlockRef = nullptr;
        IFF->Free();
    }

    TWorkerPulseDecoder &Worker() const { return *Block->WorkerPulseDecoder(); }
    PChunkItem Save(TIOPulseDecoder *block, std::uint32_t options)
    {
        PChunkItem chunk = IFF->Root();
        bool parent = true;
        (void)block->SaveToIFFStream(IFF, chunk, parent, options);
        return chunk;
    }
    // The item must exist and be a TJxPropertyObject. A missing attribute is reported with EXPECT
    // and gives an empty Variant, because the fatal checks of gtest work only in functions that
    // return void.
    Variant Attribute(std::string_view item, std::string_view name) const
    {
        TJxAttributeList &attributes =
            dynamic_cast<TJxPropertyObject *>(Block->InterfaceItems().InterfaceItemObjectOf(item))->Attributes();
        const std::int32_t index = attributes.IndexOf(name);
        EXPECT_NE(index, -1) << item << " " << name;
        return index < 0 ? Variant() : attributes.GetAttribute(index)->GetValue();
    }
    bool SwapEnabled() const
    {
        return Block->InterfaceItems().InterfaceItemObjectOf("SwapInputs")->GetEnabled();
    }
    TComPtr<IJXData> OutputData() const
    {
        return static_cast<TJXDataOutputBase *>(Block->GetOutputObj(0))->GetData();
    }
    // Connects a source for each track and announces their blocks, A first.
    void ConnectTracks(const TQuadratureTracks &t)
    {
        for (const auto *samples : {&t.a, &t.b}) {
            TSampleSource *source = nullptr;
            Sources.push_back(Make<TSampleSource, ISource>(source));
            source->SetSampleFrequency(1e4);
            source->SetBlock(*samples);
            ASSERT_EQ(BlockRef->ConnectSource(Sources.back().Get()), 0);
        }
        // Both sources are connected before either announces its block, so the first announcement
        // already finds both inputs in place.
        for (const auto &source : Sources) {
            static_cast<TSampleSource *>(source.Get())->Announce(ChangeNewData | ChangeStreamEnds);
        }
    }

    TUnitTextsScope Units;
    TMemoryStream Stream;
    // Stream has to stand before IFF, because members are built in the order of declaration and
    // the constructor creates IFF over Stream.
    TIFFStream *IFF;
    TIOPulseDecoder *Block = nullptr;
    TComPtr<IMIMO> BlockRef;
    std::vector<TComPtr<ISource>> Sources;
};

TEST_F(TIOPulseDecoderTest, ANewBlockOffersTheLogicPresetsAndStartsAt3V3)
{
    const Variant level = Block->GetSignalLevel();
    // These are 3.3 * 0.3 and 3.3 * 0.7 as double arithmetic gives them, written with all digits
    // because the comparison is exact.
    EXPECT_EQ(VarRangeLow(level), 0.9899999999999999);
    EXPECT_EQ(VarRangeHigh(level), 2.3099999999999996);
    EXPECT_EQ(Worker().GetLowLevel(), 3.3 * 0.3);
    EXPECT_EQ(Worker().DetectEdgesB()->GetHighLevel(), 3.3 * 0.7);
    EXPECT_EQ(Block->GetImageIndex(), 66);
    EXPECT_EQ(Block->GetMaxSourceCount(), 2);
    EXPECT_FALSE(SwapEnabled());

    const Variant allowed = Attribute("SignalLevel", "s");
    ASSERT_TRUE(VarIsArray(allowed));
    ASSERT_EQ(VarArrayHighBound(allowed, 1) - VarArrayLowBound(allowed, 1), 2);
    const double supplies[] = {3.3, 5.0, 24.0};
    for (int i = 0; i < 3; ++i) {
        const Variant preset = VarArrayGet(allowed, {VarArrayLowBound(allowed, 1) + i});
        // The low and high levels are 30 and 70 percent of the supply: 5 V gives 1.5 and 3.5, and
        // 24 V gives 7.2 and 16.8.
        EXPECT_EQ(VarRangeLow(preset), supplies[i] * 0.3) << i;
        EXPECT_EQ(VarRangeHigh(preset), supplies[i] * 0.7) << i;
    }
    EXPECT_TRUE(Attribute("SignalLevel", "Unit") == Variant(WideString(u"V")));
    const Variant aliases = Attribute("SignalLevel", "AliasStringOrIDArray");
    ASSERT_TRUE(VarIsArray(aliases));
    const WideString texts[] = {u"3.3 V", u"5 V", u"24 V"};
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(VarArrayGet(aliases, {VarArrayLowBound(aliases, 1) + i}) == Variant(texts[i])) << i;
    }

    // A level change is the block's "SignalLevel"; both levels change at once.
    Block->SetSignalLevel(VarRangeCreate(7.2, 16.8));
    EXPECT_EQ(Worker().GetLowLevel(), 7.2);
    EXPECT_EQ(Worker().DetectEdgesB()->GetHighLevel(), 16.8);
}

TEST_F(TIOPulseDecoderTest, LevelsAreSavedAsPLSDAndLoadBackOnlyFromAWholeChunk)
{
    const PChunkItem chunk = Save(Block, 0);
    TIFFHelper fields(IFF, chunk);
    ASSERT_EQ(fields.GetSize(PLSD), 24u);
    TBytes bytes(24);
    (void)fields.Read(PLSD, bytes.data(), 24);
    // The chunk holds the high level before the low one, while the range in SignalLevel has the
    // low one first.
    EXPECT_EQ(bytes, LevelBytes(3, 2.3099999999999996, 0.9899999999999999));

    struct TCase
    {
        const char *name;
        TBytes stored;
        double high;
        double low;
    } const cases[] = {
        {"a whole chunk; its first field is not read", LevelBytes(7, 3.5, 1.5), 3.5, 1.5},
        {"a chunk of 20 bytes", LevelBytes(3, 3.5, 1.5, 20), 4, 0.5},
        {"no chunk", {}, 4, 0.5},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.stored.empty()) {
            fields.Remove(PLSD);
        } else {
            (void)fields.Write(PLSD, c.stored.data(), static_cast<std::uint32_t>(c.stored.size()), true);
        }
        TIOPulseDecoder *copy = nullptr;
        const TComPtr<IMIMO> copyRef = Make<TIOPulseDecoder, IMIMO>(copy);
        // These levels differ both from the stored ones and from those of a new block, so a chunk
        // that is not taken shows as levels left at 0.5 and 4.
        copy->SetSignalLevel(VarRangeCreate(0.5, 4));
        (void)copy->LoadFromIFFStream(IFF, chunk, 0);
        EXPECT_EQ(copy->WorkerPulseDecoder()->GetHighLevel(), c.high);
        EXPECT_EQ(copy->WorkerPulseDecoder()->GetLowLevel(), c.low);
        EXPECT_EQ(copy->WorkerPulseDecoder()->DetectEdgesB()->GetLowLevel(), c.low);
    }
}

TEST_F(TIOPulseDecoderTest, TwoSourcesAreCountedAndSwappingThemReversesTheCount)
{
    const TQuadratureTracks t = EncodeQuadrature({{9, 5}, {0, 10}, {-3, 5}, {0, 10}}, 10);
    ConnectTracks(t);
    EXPECT_TRUE(SwapEnabled());
    const TComPtr<IJXData> counted = OutputData();
    ASSERT_TRUE(counted);
    EXPECT_EQ(CountsOf(counted.Get()), Expected(t));

    const TComPtr<ISource> a = Block->GetSource(0);
    Block->SwapInputs();
    EXPECT_EQ(Block->GetSource(1).Get(), a.Get());
    // No source announces anything after the swap, so SwapInputs itself has to bring about the new
    // count. The net movement is 9 - 3 = 6 steps, which now ends at -6.
    const TComPtr<IJXData> swapped = OutputData();
    ASSERT_TRUE(swapped);
    const TCounts reversed = CountsOf(swapped.Get());
    ASSERT_FALSE(reversed.counts.empty());
    EXPECT_EQ(reversed.counts.back(), -6);

    // In a desktop file the count is made again from the sources: no output data is kept.
    const auto hasData = [&](std::uint32_t options) {
        // Each save starts with an emptied stream and a new TIFFStream, so that DATA from an
        // earlier save cannot be found. The new object takes the place of IFF, which the fixture
        // frees at the end.
        Stream.SetSize(0);
        IFF->Free();
        IFF = CreateObject<TIFFStream>(&Stream, false, false);
        const PChunkItem chunk = Save(Block, options);
        return IFF->FindChunkIn(chunk, TFourChars::FromText("DATA"), 8) != nullptr;
    };
    EXPECT_TRUE(hasData(0));
    EXPECT_FALSE(hasData(LoadSaveInputsInside));
    (void)BlockRef->DisconnectSource(Sources.back().Get());
    EXPECT_FALSE(SwapEnabled());
    // With one track left it could not be made again: the desktop file keeps it.
    EXPECT_TRUE(hasData(LoadSaveInputsInside));
    // Since the first swap the source of track A has been at input 1. Swapping works with a single
    // source as well, even while the SwapInputs item is disabled, and moves it back to input 0.
    Block->SwapInputs();
    EXPECT_EQ(Block->GetSource(0).Get(), Sources.front().Get());
}

} // namespace
} // namespace kelvara::test
