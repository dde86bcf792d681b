/*
 * Checks the path from sampled lines to clocked bits: edge detection turns samples into
 * alternating levels over their positions, a merge puts several edge streams onto one common set
 * of positions, and a sampler reads the data level at chosen clock edges. The first tests take the
 * stages one at a time, with fixed cases and a simple reference scan; the last ones chain all
 * three and cut the lines into blocks at random. Workers keep stream state between Process calls,
 * so blocks of a line must go to the same worker in order. The merge and the sampler rely on their
 * inputs being over matching positions.
 */
#include "DecoderTestSupport.h"
#include "data/arrays/JXDataExceptions.h"
#include "data/arrays/TJXArray.h"
#include "data/objects/JXDataCreation.h"
#include "data/objects/JXDataIndexRoutines.h"
#include "data/objects/TJXDataNumeric.h"
#include "data/objects/TJXDataScaler.h"
#include "protocols/decoders/DecoderSamples.h"
#include "protocols/decoders/DecoderTestChain.h"
#include "protocols/decoders/TWorkerDetectEdges.h"
#include "protocols/decoders/TWorkerEdgesToBoolean.h"
#include "protocols/decoders/TWorkerSameIndexBase.h"
#include "support/BlockSplitter.h"
#include "support/ClockedLineEncoder.h"
#include "support/SignalRenderer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace kelvara::test {
namespace {

// An edge stream or merged output as the tests compare it: positions and levels ("1"/"0").
struct TEdges
{
    // Number of the first edge within the stream. It is part of the equality below, so an output
    // with the right edges but the wrong numbering fails.
    std::int64_t nLow = 0;
    std::vector<std::int64_t> positions;
    std::string levels;
    bool operator==(const TEdges &) const = default;
};

std::vector<std::int64_t> EdgePositionsOf(IArrayNew *array)
{
    std::vector<std::int64_t> result;
    for (std::int64_t i = array->GetLow(); i <= array->GetHigh(); ++i) {
        // Raw reads fill the variable with the element's own width, so 32-bit and 64-bit positions
        // need separate buffers. Both are widened to 64 bits to make the results comparable.
        if (array->GetElementType() == vtIndex32) {
            std::int32_t p = 0;
            array->GetItemRaw(i, &p);
            result.push_back(p);
        } else {
            std::int64_t p = 0;
            array->GetItemRaw(i, &p);
            result.push_back(p);
        }
    }
    return result;
}

TEdges EdgesOf(IJXData *data)
{
    TEdges e;
    e.nLow = data->GetArray()->GetLow();
    // An edge result keeps the levels in its own array and the sample positions in the array of
    // its base, element for element. The check below guards that pairing.
    e.positions = EdgePositionsOf(data->GetBase()->GetArray().Get());
    e.levels = BitText(data->GetArray().Get());
    EXPECT_EQ(e.positions.size(), e.levels.size());
    return e;
}

// Collects the names of announced property changes.
// ---------------------------------------------------------------------------------------------
// Edge detection

struct TEdgeCase
{
    const char *name;
    std::vector<TComPtr<IJXData>> blocks; // one stream, in order
    // May be lower than the other threshold. Then a sample at or below it gives the level True,
    // which the case with swapped thresholds covers.
    double high;
    double low;
    TEdges expected; // of the last block
};

TEST(TWorkerDetectEdges, FindsTheEdgesOfBlocksAndStreams)
{
    // In the first flags 0, 6 case the opening block has edges at 0 (False) and 1 (True). The 2.5
    // that starts the next block is still high and adds none, and the 0 at sample 4 is the third
    // edge, so the numbering starts at 2. With equal levels, samples of 1 reach both thresholds
    // and the state flips at each of them, while the final 2 finds the state already high and adds
    // no edge.
    const TEdgeCase cases[] = {
        {"flags 4: a first sample above HighLevel is an edge True",
         {Samples<double>({3, 3, 0.5, 1, 2}, 4)}, 2, 0.8, {0, {0, 2, 4}, "101"}},
        {"flags 4: a first sample below LowLevel is an edge False",
         {Samples<double>({0, 1, 2.5}, 4)}, 2, 0.8, {0, {0, 2}, "01"}},
        {"flags 4: samples between the thresholds decide nothing",
         {Samples<double>({1, 1.5, 1.9}, 4)}, 2, 0.8, {0, {}, ""}},
        {"flags 4: equal levels make every sample at the level an edge",
         {Samples<double>({0, 1, 1, 1, 2}, 4)}, 1, 1, {0, {0, 1, 2, 3}, "0101"}},
        {"flags 4: a sample equal to a threshold reaches it",
         {Samples<double>({2, 0.8, 2}, 4)}, 2, 0.8, {0, {0, 1, 2}, "101"}},
        {"flags 4: NaN reaches nothing", {Samples<double>({NaN, 3, NaN, 0}, 4)}, 2, 0.8,
         {0, {1, 3}, "10"}},
        {"flags 4: swapped thresholds turn the values round",
         {Samples<double>({3, 0, 3}, 4)}, 0.8, 2, {0, {0, 1, 2}, "010"}},
        {"flags 4: UInt8 with a raw upper threshold of 300 compares with 255",
         {Samples<std::uint8_t>({254, 255, 0, 255}, 4)}, 300, 10, {0, {1, 2, 3}, "101"}},
        {"flags 4: an integer threshold of 2.5 acts as 2 (half to even)",
         {Samples<std::int16_t>({0, 2, 1, 3}, 4)}, 2.5, 0, {0, {0, 1}, "01"}},
        {"flags 4: an integer threshold of 3.5 acts as 4",
         {Samples<std::int16_t>({0, 3, 4}, 4)}, 3.5, 0, {0, {0, 2}, "01"}},
        {"flags 4: Float32 samples meet single-precision thresholds",
         {Samples<float>({0, 0.7f, 0}, 4)}, 0.7, 0.1, {0, {0, 1, 2}, "010"}},
        {"flags 4: a scaled view compares raw codes (gain 0.5, offset 1)",
         {NewData<TJXDataScaler>(Samples<std::int16_t>({0, 2, 3, 0}, 4), 0.5, 1, WideString(u"V"))},
         2.5, 1.2, {0, {0, 2, 3}, "010"}},
        {"flags 4: a negative gain keeps True for HighLevel",
         {NewData<TJXDataScaler>(Samples<std::int16_t>({0, -5, 0}, 4), -1, 0, WideString(u"V"))},
         2, 0.8, {0, {0, 1, 2}, "010"}},
        {"flags 0, 6: a rise completing on the next block's first sample, numbered on",
         {Samples<double>({0, 3, 1.5}, 0), Samples<double>({2.5, 0, 1}, 6, 3)}, 2, 0.8,
         {2, {4}, "0"}},
        {"flags 0, 6: the level carries over a block without edges",
         {Samples<double>({3}, 0), Samples<double>({1.5, 1.5}, 2, 1), Samples<double>({0, 3}, 6, 3)},
         2, 0.8, {1, {3, 4}, "01"}},
        {"flags 4, 4: single blocks are independent",
         {Samples<double>({0, 3}, 4), Samples<double>({3, 0}, 4)}, 2, 0.8, {0, {0, 1}, "10"}},
        {"flags 0, 6: the value parity follows an odd numbering",
         {Samples<double>({0}, 0), Samples<double>({3, 0, 3}, 6, 1)}, 2, 0.8, {1, {1, 2, 3}, "101"}},
    };
    for (const TEdgeCase &c : cases) {
        SCOPED_TRACE(c.name);
        TComPtr<TWorkerDetectEdges> worker = NewWorker<TWorkerDetectEdges>();
        // Declared after the worker, so it is destroyed first and still finds the worker alive,
        // also when an ASSERT leaves the test early.
        const TFreeWorkerOnExit free(worker.Get());
        worker->SetHighLevel(c.high);
        worker->SetLowLevel(c.low);
        TComPtr<IJXData> result;
        for (const TComPtr<IJXData> &block : c.blocks) {
            // Each call replaces the result, so what remains is the output of the last block. The
            // earlier calls matter through the level and edge count they leave in the worker.
            worker->Process(result, block.Get());
        }
        ASSERT_TRUE(result);
        EXPECT_EQ(EdgesOf(result.Get()), c.expected);
    }
}

TEST(TWorkerDetectEdges, BuildsTheThreeLevelChain)
{
    const TComPtr<IJXData> record = SampleRecord<double>({0, 3, 0, 3}, 1e3, 1);
    // The cut at 2 gives the blocks 0 to 1 and 2 to 3.
    const std::vector<TComPtr<IJXData>> blocks = SplitBlocks(record.Get(), {2});
    TComPtr<TWorkerDetectEdges> worker = NewWorker<TWorkerDetectEdges>();
    const TFreeWorkerOnExit free(worker.Get());
    TComPtr<IJXData> first;
    TComPtr<IJXData> second;
    worker->Process(first, blocks[0].Get());
    worker->Process(second, blocks[1].Get());

    // Levels in an edge stream take turns by definition, and the array offers an interface that
    // says so. The merged output further down does not have it, because levels can repeat there.
    EXPECT_TRUE(Supports<IArrayNewAlternating>(second->GetArray().Get()));
    EXPECT_EQ(second->GetArray()->GetElementType(), vtBool16);
    EXPECT_EQ(second->GetFlags(), 1u | 2u | 4u);
    const TComPtr<IJXData> positions = second->GetBase();
    EXPECT_EQ(positions->GetArray()->GetElementType(), vtIndex32);
    EXPECT_EQ(positions->GetFlags(), 7u);
    const TComPtr<IJXData> section = positions->GetBase();
    TIndexRange range;
    ASSERT_TRUE(IsSectionOfBase(section.Get(), range));
    // Below the positions lies a section naming the samples that were scanned. It tells a consumer
    // how far the line is known even when a block contains no edge.
    EXPECT_EQ(range, (TIndexRange{2, 3}));
    // The section is numbered by block, not by edge: this is the second block of the stream.
    EXPECT_EQ(section->GetArray()->GetLow(), 1);
    EXPECT_EQ(section->GetFlags(), 6u);
    // The chain ends at the very object that is the base of the input block, so its axis stays
    // reachable from the edges.
    EXPECT_EQ(section->GetBase().Get(), blocks[1]->GetBase().Get());
    EXPECT_EQ(worker->Cache().LastValue, TTriState::tsUndefined); // reset after the last block

    // Indices beyond 2^31 - 1 give 64-bit positions.
    const TComPtr<IJXData> far = TWorkerDetectEdges::Perform(
        Samples<double>({0, 3}, 4, std::int64_t{1} << 32).Get(), 2, 0.8);
    // Both positions lie above the 32-bit limit, so the wider element type is needed.
    EXPECT_EQ(far->GetBase()->GetArray()->GetElementType(), vtIndex64);
    EXPECT_EQ(EdgesOf(far.Get()), (TEdges{0, {std::int64_t{1} << 32, (std::int64_t{1} << 32) + 1}, "01"}));
}

TEST(TWorkerDetectEdges, RejectsInputItCannotScan)
{
    TComPtr<TJXCustomData> bits = CreateCustomData(vtBool16, 0);
    bits->SetArray(TJXArray::Create(vtBool16, 3, 0));
    EXPECT_THROW(TWorkerDetectEdges::Perform(bits.Get(), 2, 0.8), EJXDUnsupportedInputData);
    // Here the kind of data object is accepted and its element type is not, which gives a
    // different exception from the Boolean custom data above.
    TComPtr<TJXDataNumeric> sections = NewData<TJXDataNumeric>();
    sections->SetArray(TJXArray::Create(vtSection32, 2, 0));
    EXPECT_THROW(TWorkerDetectEdges::Perform(sections.Get(), 2, 0.8), EJXDUnsupportedInputDataType);
    // Without samples there is nothing to reject.
    TComPtr<TJXDataNumeric> none = NewData<TJXDataNumeric>();
    none->SetArray(TJXArray::Create(vtSection32, 0, 0));
    EXPECT_EQ(EdgesOf(TWorkerDetectEdges::Perform(none.Get(), 2, 0.8).Get()).positions.size(), 0u);

    TComPtr<TWorkerDetectEdges> worker = NewWorker<TWorkerDetectEdges>();
    const TFreeWorkerOnExit free(worker.Get());
    const TComPtr<IJXData> empty = worker->GetEmptyResult();
    EXPECT_EQ(empty->GetArray()->GetElementType(), vtBool16);
    EXPECT_EQ(empty->GetBase()->GetArray()->GetElementType(), vtIndex32);
    // Even the empty result has all three levels, so code that walks from values to positions to
    // section works on it unchanged.
    EXPECT_EQ(empty->GetBase()->GetBase()->GetArray()->GetElementType(), vtSection32);
    EXPECT_EQ(empty->GetBase()->GetBase()->GetFlags(), 4u);
}

TEST(TWorkerDetectEdges, AnnouncesChangedThresholdsAndKeepsTheStream)
{
    TComPtr<TWorkerDetectEdges> worker = NewWorker<TWorkerDetectEdges>();
    const TFreeWorkerOnExit free(worker.Get());
    TChangeListener listener;
    worker->FOnPropertyChanged = TOnPropertyChanged(&listener, &TChangeListener::Changed);
    TComPtr<IJXData> result;
    worker->Process(result, Samples<double>({3}, 0).Get());
    // A new worker already has 2 here, so this call announces nothing and the list has one
    // HighLevel entry.
    worker->SetHighLevel(2);
    worker->SetHighLevel(2.5);
    worker->SetLowLevel(NaN);
    // NaN is unequal to itself, so setting it a second time counts as a change and is announced
    // again.
    worker->SetLowLevel(NaN);
    EXPECT_EQ(listener.names, (std::vector<std::string>{"HighLevel", "LowLevel", "LowLevel"}));
    EXPECT_EQ(worker->Cache().LastValue, TTriState::tsTrue);
    // The single sample 3 gave one edge, number 0, so the next one is 1. Changing thresholds in
    // mid-stream resets neither this count nor the last level.
    EXPECT_EQ(worker->Cache().nNextLow, 1);
}

// The per-sample rule, for comparing the kernels with.
TEdges ReferenceEdges(const std::vector<double> &x, double upper, double lower, std::int64_t nLow)
{
    TEdges e;
    // Swapped thresholds are put in order for the scan, and the levels are turned round again when
    // they are written. The scan itself then needs one form of the rule.
    const bool bInverted = lower > upper;
    if (bInverted) {
        std::swap(upper, lower);
    }
    int state = -1; // undefined, 0 low, 1 high
    for (std::size_t i = 0; i < x.size(); ++i) {
        // Comparisons with NaN are false, so a NaN sample is neither up nor down and leaves the
        // state alone.
        const bool up = x[i] >= upper;
        const bool down = x[i] <= lower;
        // With equal thresholds a sample can be up and down at once. The tests on the state then
        // decide: undefined or low goes high, high goes low. Three samples of 20 against 20 and 20
        // therefore give 1, 0, 1.
        if ((state == -1 && up) || (state == 0 && up)) {
            state = 1;
        } else if ((state == -1 && down) || (state == 1 && down)) {
            state = 0;
        } else {
            continue;
        }
        e.positions.push_back(nLow + static_cast<std::int64_t>(i));
        // In the inverted case the high state is written as 0: with 0.8 for high and 2 for low, a
        // sample of 3 is at or above the larger value and gives False.
        e.levels += ((state == 1) != bInverted) ? '1' : '0';
    }
    return e;
}

// Seeds 1 to 6: thresholds 20 and 10, 30 (turned round) or 20 (equal), samples at random
// (odd seeds) or held for stretches of up to 300 samples with a little noise (even seeds), so
// that quiet stretches of many words come between the edges.
template <class T>
void CompareWithReference(std::uint64_t seed, std::int64_t nLow)
{
    // A fixed seed makes the sequence repeatable, so the seed in the trace message is enough to
    // reproduce a failure.
    std::mt19937_64 random(seed);
    std::vector<T> samples(3000);
    std::vector<double> asDouble(samples.size());
    // Thresholds that samples meet exactly.
    const double upper = 20;
    // Seeds 3 and 6 give 20, seeds 1 and 4 give 10, and seeds 2 and 5 give 30, which lies above
    // the upper value and tests the inverted rule.
    const double lower = seed % 3 == 0 ? 20 : seed % 3 == 1 ? 10 : 30;
    std::uint64_t held = 0;
    std::size_t heldUntil = 0;
    for (std::size_t i = 0; i < samples.size(); ++i) {
        if (i >= heldUntil) {
            held = random() % 40;
            // The stretch covers the current sample and up to 299 more.
            heldUntil = i + 1 + random() % 300;
        }
        const auto r = random() % 64;
        // On even seeds about one sample in eight moves away from the held value by 0 to 7,
        // wrapping at 40: held 38 with r 24 gives (38 + 3) % 40 = 1. Levels stay within 0 to 39,
        // so they fit the smallest sample type and meet the threshold 20 exactly.
        const std::uint64_t level = seed % 2 == 1 ? r % 40 : (r % 8 == 0 ? (held + r / 8) % 40 : held);
        T v{};
        if constexpr (std::is_floating_point_v<T>) {
            // Floating-point types also get a NaN for one value of r in 64; integer types use the
            // level instead.
            v = r == 63 ? std::numeric_limits<T>::quiet_NaN() : static_cast<T>(level);
        } else {
            v = static_cast<T>(level);
        }
        samples[i] = v;
        asDouble[i] = static_cast<double>(v);
    }
    const TComPtr<IJXData> result =
        TWorkerDetectEdges::Perform(Samples<T>(samples, 4, nLow).Get(), upper, lower);
    TEdges expected = ReferenceEdges(asDouble, upper, lower, nLow);
    EXPECT_EQ(EdgesOf(result.Get()), expected);
}

TEST(TWorkerDetectEdges, KernelsEqualThePerSampleRule)
{
    // The second start index is 3 * 2^31, beyond the 32-bit limit, so the same samples are also
    // checked with 64-bit positions.
    for (const std::int64_t nLow : {std::int64_t{5}, std::int64_t{3} << 31}) {
        for (std::uint64_t seed = 1; seed <= 6; ++seed) {
            SCOPED_TRACE(::testing::Message() << "low " << nLow << " seed " << seed);
            CompareWithReference<std::int8_t>(seed, nLow);
            CompareWithReference<std::int16_t>(seed, nLow);
            CompareWithReference<std::int32_t>(seed, nLow);
            CompareWithReference<std::int64_t>(seed, nLow);
            CompareWithReference<std::uint8_t>(seed, nLow);
            CompareWithReference<std::uint16_t>(seed, nLow);
            CompareWithReference<std::uint32_t>(seed, nLow);
            CompareWithReference<std::uint64_t>(seed, nLow);
            CompareWithReference<float>(seed, nLow);
            CompareWithReference<double>(seed, nLow);
        }
    }
}

// Samples over the whole range of T, most at its ends, against thresholds at the ends of the
// range, beyond it (held to it) and just inside it, plain and under views of gain 1 and -1:
// the word kernels must treat the extreme values like the per-sample rule.
template <class T>
void CompareAtTheRangeEnds(std::uint64_t seed)
{
    using TLimits = std::numeric_limits<T>;
    const double least = static_cast<double>(TLimits::lowest());
    const double most = static_cast<double>(TLimits::max());
    std::mt19937_64 random(seed);
    // The lengths are 1001, 1002 and 1003 for the seeds used. None is a multiple of eight, so the
    // end of the data does not fall on an even group of samples.
    std::vector<T> samples(1000 + seed % 64);
    for (T &v : samples) {
        // Half of the values of r pick an end of the range or its direct neighbour, where a
        // comparison by subtraction would overflow. The rest are cut from a random 64-bit number.
        const auto r = random() % 8;
        v = r == 0 ? TLimits::lowest() : r == 1 ? TLimits::max() : r == 2 ? static_cast<T>(TLimits::lowest() + 1)
            : r == 3                        ? static_cast<T>(TLimits::max() - 1)
                                            : static_cast<T>(random());
    }
    // Each pair is upper, then lower. The second lies 1e12 outside the range, more than the widest
    // type tested here can hold, so both thresholds have to be held to the ends.
    const std::array<std::array<double, 2>, 5> bands{{{most, least},
                                                     {most + 1e12, least - 1e12},
                                                     {least + 1, least},
                                                     {most, most - 1},
                                                     {0, least}}};
    for (const auto &[upper, lower] : bands) {
        for (const double gain : {1.0, -1.0}) {
            SCOPED_TRACE(::testing::Message()
                         << "band " << upper << " / " << lower << " gain " << gain);
            std::vector<double> shown(samples.size());
            for (std::size_t i = 0; i < samples.size(); ++i) {
                // The values as a reader of the scaled view sees them; the reference scan works on
                // these and not on the raw codes.
                shown[i] = gain * static_cast<double>(samples[i]);
            }
            // Under the view of gain -1 the thresholds are turned round with the samples.
            const double high = gain * upper;
            const double low = gain * lower;
            const TComPtr<IJXData> plain = Samples<T>(samples, 4, 0);
            const TComPtr<IJXData> input =
                gain == 1 ? plain : TComPtr<IJXData>(NewData<TJXDataScaler>(plain, gain, 0.0, WideString(u"V")));
            // Held to the type's range as the kernels hold the raw thresholds.
            const auto held = [&](double t) { return std::clamp(t, gain * (gain > 0 ? least : most), gain * (gain > 0 ? most : least)); };
            // The reference does not limit thresholds itself, so they are held beforehand. The
            // bounds swap places for a negative gain because clamp needs the smaller one first:
            // int8 under gain -1 runs from -127 to 128.
            EXPECT_EQ(EdgesOf(TWorkerDetectEdges::Perform(input.Get(), high, low).Get()),
                      ReferenceEdges(shown, held(high), held(low), 0));
        }
    }
}

TEST(TWorkerDetectEdges, WordKernelsMeetTheRangeEnds)
{
    for (std::uint64_t seed = 1; seed <= 3; ++seed) {
        SCOPED_TRACE(::testing::Message() << "seed " << seed);
        CompareAtTheRangeEnds<std::int8_t>(seed);
        CompareAtTheRangeEnds<std::int16_t>(seed);
        CompareAtTheRangeEnds<std::int32_t>(seed);
    }
}

// ---------------------------------------------------------------------------------------------
// Same-index merge

// Edge streams of two lines over one base, made from samples by edge detection.
struct TTwoLines
{
    // One detector per line, since each keeps the last level and the edge count of its own stream.
    // They stay at their initial thresholds, and the merge likewise keeps state over the calls.
    TComPtr<TWorkerDetectEdges> a = NewWorker<TWorkerDetectEdges>();
    TComPtr<TWorkerDetectEdges> b = NewWorker<TWorkerDetectEdges>();
    TComPtr<TWorkerSameIndexBase> merge = NewWorker<TWorkerSameIndexBase>();
    ~TTwoLines()
    {
        a->Free();
        b->Free();
        merge->Free();
    }
    TComPtr<IJXData> EdgesA(IJXData *block)
    {
        TComPtr<IJXData> r;
        a->Process(r, block);
        return r;
    }
    TComPtr<IJXData> EdgesB(IJXData *block)
    {
        TComPtr<IJXData> r;
        b->Process(r, block);
        return r;
    }
    // A null argument means that nothing has arrived for that line in this call. Both returned
    // entries stay empty when the merge cannot give output yet.
    std::array<TComPtr<IJXData>, 2> Merge(IJXData *x, IJXData *y)
    {
        std::array<TComPtr<IJXData>, 2> out;
        const std::array<TComPtr<IJXData>, 2> in{TComPtr<IJXData>(x), TComPtr<IJXData>(y)};
        // The worker writes through these pointers, and slot i receives the merged form of input
        // i.
        const std::array<PIJXData, 2> slots{&out[0], &out[1]};
        merge->Process(in, slots);
        return out;
    }
};

TEST(TWorkerSameIndexBase, MergesTwoStreamsOntoTheirPositions)
{
    TTwoLines t;
    // Edges at {3, 10} and {5, 10}.
    const auto out = t.Merge(
        t.EdgesA(SampleRecord<double>({1, 1, 1, 3, 3, 3, 3, 3, 3, 3, 0}, 1e3, 5).Get()).Get(),
        t.EdgesB(SampleRecord<double>({1, 1, 1, 1, 1, 3, 3, 3, 3, 3, 0}, 1e3, 5).Get()).Get());
    ASSERT_TRUE(out[0] && out[1]);
    // The output has one element for each position at which either line has an edge. Line A is
    // high at 3, has no edge at 5 and so repeats its level there, and falls at 10.
    EXPECT_EQ(EdgesOf(out[0].Get()), (TEdges{0, {3, 5, 10}, "110"}));
    // Before its first edge an input takes its first value.
    EXPECT_EQ(EdgesOf(out[1].Get()), (TEdges{0, {3, 5, 10}, "110"}));
    // Both outputs share one positions object. The clock sampler insists on this and gives nothing
    // for lines over different bases.
    EXPECT_EQ(out[0]->GetBase().Get(), out[1]->GetBase().Get());
    EXPECT_EQ(out[0]->GetFlags() & 6u, 4u);
    EXPECT_EQ(out[0]->GetArray()->GetElementType(), vtBool16);
    EXPECT_FALSE(Supports<IArrayNewAlternating>(out[0]->GetArray().Get()));
}

TEST(TWorkerSameIndexBase, MergesThreeInputsAsTwo)
{
    std::vector<double> a(300);
    std::vector<double> b(300);
    for (std::size_t i = 0; i < a.size(); ++i) {
        // Line a changes every 7 samples, while b is low for 11 and high for 22, so their edges
        // sometimes coincide and mostly do not.
        a[i] = (i / 7) % 2 ? 3 : 0;
        b[i] = (i / 11) % 3 ? 3 : 0;
    }
    TTwoLines t;
    const auto two = t.Merge(t.EdgesA(SampleRecord<double>(a, 1e3, 5).Get()).Get(),
                             t.EdgesB(SampleRecord<double>(b, 1e3, 5).Get()).Get());
    ASSERT_TRUE(two[0] && two[1]);
    // The third input repeats the first line. It adds no new position, so the two-line outputs
    // also serve as the expected result for three.
    const std::array<TComPtr<IJXData>, 3> in{
        TWorkerDetectEdges::Perform(SampleRecord<double>(a, 1e3, 5).Get(), 2, 0.8),
        TWorkerDetectEdges::Perform(SampleRecord<double>(b, 1e3, 5).Get(), 2, 0.8),
        TWorkerDetectEdges::Perform(SampleRecord<double>(a, 1e3, 5).Get(), 2, 0.8)};
    std::array<TComPtr<IJXData>, 3> three;
    const std::array<PIJXData, 3> slots{&three[0], &three[1], &three[2]};
    TComPtr<TWorkerSameIndexBase> merge = NewWorker<TWorkerSameIndexBase>();
    const TFreeWorkerOnExit free(merge.Get());
    merge->Process(in, slots);
    ASSERT_TRUE(three[0] && three[1] && three[2]);
    EXPECT_EQ(EdgesOf(three[0].Get()), EdgesOf(two[0].Get()));
    EXPECT_EQ(EdgesOf(three[1].Get()), EdgesOf(two[1].Get()));
    EXPECT_EQ(EdgesOf(three[2].Get()), EdgesOf(two[0].Get()));
}

TEST(TWorkerSameIndexBase, WaitsForTheSlowerInputAndNumbersOn)
{
    TTwoLines t;
    // Line A toggles every 100 samples, line B every 150; A arrives up to 900, B up to 1000.
    std::vector<double> a(1101);
    std::vector<double> b(1101);
    for (std::size_t i = 0; i < a.size(); ++i) {
        // Edges lie at multiples of 100 on this line and of 150 on the other, with shared ones at
        // 300, 600 and 900.
        a[i] = (i / 100) % 2 ? 3 : 0;
        b[i] = (i / 150) % 2 ? 3 : 0;
    }
    const TComPtr<IJXData> ra = SampleRecord<double>(a, 1e3, 1);
    const TComPtr<IJXData> rb = SampleRecord<double>(b, 1e3, 1);
    // The blocks of A cover 0 to 900 and 901 to 1100, those of B 0 to 1000 and 1001 to 1100.
    const auto blocksA = SplitBlocks(ra.Get(), {901});
    const auto blocksB = SplitBlocks(rb.Get(), {1001});

    // A call in which one input has nothing gives no output.
    auto out = t.Merge(t.EdgesA(blocksA[0].Get()).Get(), nullptr);
    EXPECT_FALSE(out[0]);
    EXPECT_FALSE(out[1]);
    // A's edges were kept from the call before. The output can reach 900, the last sample known on
    // both lines, although B is already known up to 1000.
    out = t.Merge(nullptr, t.EdgesB(blocksB[0].Get()).Get());
    ASSERT_TRUE(out[0] && out[1]);
    const TEdges first = EdgesOf(out[0].Get());
    EXPECT_EQ(first.positions, (std::vector<std::int64_t>{0, 100, 150, 200, 300, 400, 450, 500, 600, 700, 750, 800, 900}));
    EXPECT_EQ(first.levels, "0110100101101");
    EXPECT_EQ(EdgesOf(out[1].Get()).levels, "0011001100110");
    EXPECT_EQ(out[0]->GetFlags() & 6u, 0u);

    out = t.Merge(t.EdgesA(blocksA[1].Get()).Get(), t.EdgesB(blocksB[1].Get()).Get());
    ASSERT_TRUE(out[0] && out[1]);
    const TEdges second = EdgesOf(out[0].Get());
    // The first output held 13 positions, numbers 0 to 12.
    EXPECT_EQ(second.nLow, 13);
    EXPECT_EQ(second.positions, (std::vector<std::int64_t>{1000, 1050, 1100}));
    EXPECT_EQ(second.levels, "001");
    EXPECT_EQ(EdgesOf(out[1].Get()).levels, "011");
    EXPECT_EQ(out[0]->GetFlags() & 6u, 6u);
    EXPECT_EQ(out[0]->GetBase()->GetFlags() & 6u, 6u);
}

TEST(TWorkerSameIndexBase, WaitsForTheFirstValueOfAnUndecidedLine)
{
    const TComPtr<IJXData> ra = SampleRecord<double>({0, 3, 0, 3, 0, 3}, 1e3, 1);
    // The samples of 1 lie between the thresholds, so this line has no level until the 3 at index
    // 4.
    const TComPtr<IJXData> rb = SampleRecord<double>({1, 1, 1, 1, 3, 3}, 1e3, 1);
    TTwoLines whole;
    // Serves as the expected result: each record is passed as one complete block, so the later
    // edge is at hand when the earlier positions are filled in.
    const auto once = whole.Merge(whole.EdgesA(DataChangeFlags(ra.Get(), 6, 4).Get()).Get(),
                                  whole.EdgesB(DataChangeFlags(rb.Get(), 6, 4).Get()).Get());
    ASSERT_TRUE(once[1]);
    EXPECT_EQ(EdgesOf(once[1].Get()), (TEdges{0, {0, 1, 2, 3, 4, 5}, "111111"}));

    TTwoLines t;
    const auto blocksA = SplitBlocks(ra.Get(), {3});
    const auto blocksB = SplitBlocks(rb.Get(), {3});
    auto out = t.Merge(t.EdgesA(blocksA[0].Get()).Get(), t.EdgesB(blocksB[0].Get()).Get());
    // Line B has no edge in samples 0 to 2, so the level it should show at A's positions is
    // unknown. The merge holds A's edges back and delivers them with the next call.
    EXPECT_FALSE(out[0]);
    out = t.Merge(t.EdgesA(blocksA[1].Get()).Get(), t.EdgesB(blocksB[1].Get()).Get());
    ASSERT_TRUE(out[0] && out[1]);
    EXPECT_EQ(EdgesOf(out[0].Get()), EdgesOf(once[0].Get()));
    EXPECT_EQ(EdgesOf(out[1].Get()), EdgesOf(once[1].Get()));
}

TEST(TWorkerSameIndexBase, ChecksItsInputs)
{
    TComPtr<TWorkerSameIndexBase> merge = NewWorker<TWorkerSameIndexBase>();
    const TFreeWorkerOnExit free(merge.Get());
    TComPtr<IJXData> out;
    const std::array<TComPtr<IJXData>, 2> two{};
    const std::array<PIJXData, 1> one{&out};
    // Inputs and output slots have to match in number; two inputs with one slot are refused.
    EXPECT_THROW(merge->Process(two, one), EJXDUnsupportedInputCount);

    // Index data that is not over a section and has no element has no range.
    TComPtr<TJXCustomData> positions = CreateCustomData(vtIndex32, 0);
    TComPtr<TJXCustomData> values = CreateCustomData(vtBool16, 0);
    values->SetBase(positions);
    values->SetFlags(1);
    const std::array<TComPtr<IJXData>, 1> in{TComPtr<IJXData>(values)};
    EXPECT_THROW(merge->Process(in, one), EJXDMissingInputRangeSection);

    const TComPtr<IJXData> empty = merge->GetEmptyResult(0);
    // Unlike the detector's empty result, this one has no value array of its own, just the base
    // with an empty type of positions. Check for null before using the array.
    EXPECT_FALSE(empty->GetArray());
    EXPECT_EQ(empty->GetFlags(), 4u);
    EXPECT_EQ(empty->GetBase()->GetArray()->GetElementType(), vtIndex32);
}

// ---------------------------------------------------------------------------------------------
// Clock sampling

TComPtr<IJXData> Bool16Over(const std::string &levels, IJXData *base)
{
    std::vector<std::uint16_t> v;
    for (const char c : levels) {
        // A true element has all 16 bits set.
        v.push_back(c == '1' ? 0xFFFF : 0);
    }
    TComPtr<TJXCustomData> data = CreateCustomData(vtUndefined, 0);
    data->SetArray(TJXArray::CreateOfRaw(vtBool16, v.data(), static_cast<std::int32_t>(v.size()), 0));
    // The caller's object itself becomes the base, so two lines built over the same pointer count
    // as merged lines.
    data->SetBase(TComPtr<IJXData>(base));
    data->SetFlags(1);
    return data;
}

TEST(TWorkerEdgesToBoolean, SamplesTheDataAtTheChosenClockEdges)
{
    const std::vector<std::int32_t> at{10, 11, 12, 13, 14, 15, 16};
    TComPtr<TJXCustomData> positions = CreateCustomData(vtUndefined, 0);
    positions->SetArray(TJXArray::CreateOfRaw(vtIndex32, at.data(), 7, 0));
    const TComPtr<IJXData> clock = Bool16Over("0011101", positions.Get());
    const TComPtr<IJXData> data = Bool16Over("0101010", positions.Get());
    struct TCase
    {
        TEdgesToBooleanClockEdge edge;
        TEdges expected;
    };
    // The clock 0011101 over positions 10 to 16 rises at 12 and 16 and falls at 15. The 0 at
    // position 10 is a starting level and not an edge. The data 0101010 reads 0 at 12, 1 at 15 and
    // 0 at 16.
    const TCase cases[] = {
        {TEdgesToBooleanClockEdge::ceRising, {0, {12, 16}, "00"}},
        {TEdgesToBooleanClockEdge::ceFalling, {0, {15}, "1"}},
        {TEdgesToBooleanClockEdge::ceBoth, {0, {12, 15, 16}, "010"}},
    };
    for (const TCase &c : cases) {
        TComPtr<TWorkerEdgesToBoolean> worker = NewWorker<TWorkerEdgesToBoolean>();
        const TFreeWorkerOnExit free(worker.Get());
        worker->SetClockEdge(c.edge);
        TComPtr<IJXData> out;
        const std::array<TComPtr<IJXData>, 2> in{clock, data};
        const std::array<PIJXData, 1> slots{&out};
        worker->Process(in, slots);
        ASSERT_TRUE(out);
        EXPECT_EQ(EdgesOf(out.Get()), c.expected);
        EXPECT_EQ(out->GetFlags(), 1u);
        EXPECT_EQ(out->GetBase()->GetFlags(), 1u);
    }
}

TEST(TWorkerEdgesToBoolean, GivesNothingForInputsOfAnotherShape)
{
    TComPtr<TJXCustomData> positions = CreateCustomData(vtUndefined, 0);
    const std::vector<std::int32_t> at{0, 1, 2};
    positions->SetArray(TJXArray::CreateOfRaw(vtIndex32, at.data(), 3, 0));
    // Holds the same numbers as the first positions but is another object, which shows that the
    // sampler compares the bases by identity and not by content.
    TComPtr<TJXCustomData> other = CreateCustomData(vtUndefined, 0);
    other->SetArray(TJXArray::CreateOfRaw(vtIndex32, at.data(), 3, 0));
    const TComPtr<IJXData> clock = Bool16Over("010", positions.Get());
    TComPtr<TJXCustomData> floats = CreateCustomData(vtFloat64, 0);
    floats->SetBase(positions);
    struct TCase
    {
        const char *name;
        std::vector<TComPtr<IJXData>> inputs;
        int slots;
    };
    const TCase cases[] = {
        {"the clock alone", {clock}, 1},
        {"no output slot", {clock, clock}, 0},
        {"a data line over another base", {clock, Bool16Over("111", other.Get())}, 1},
        {"a data line that is not Boolean", {clock, floats}, 1},
        {"no clock", {nullptr, clock}, 1},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.name);
        TComPtr<TWorkerEdgesToBoolean> worker = NewWorker<TWorkerEdgesToBoolean>();
        const TFreeWorkerOnExit free(worker.Get());
        TComPtr<IJXData> out;
        // With a count of 0 the list is empty. The same pointer stays in use for the other cases,
        // so the check below sees whatever was written.
        std::vector<PIJXData> slots(static_cast<std::size_t>(c.slots), &out);
        worker->Process(c.inputs, slots);
        EXPECT_FALSE(out);
    }
}

TEST(TWorkerEdgesToBoolean, AnnouncesAChangedClockEdge)
{
    TComPtr<TWorkerEdgesToBoolean> worker = NewWorker<TWorkerEdgesToBoolean>();
    const TFreeWorkerOnExit free(worker.Get());
    TChangeListener listener;
    worker->FOnPropertyChanged = TOnPropertyChanged(&listener, &TChangeListener::Changed);
    // Rising is the initial setting, so this call announces nothing.
    worker->SetClockEdge(TEdgesToBooleanClockEdge::ceRising);
    worker->SetClockEdge(TEdgesToBooleanClockEdge::ceBoth);
    EXPECT_EQ(listener.names, (std::vector<std::string>{"ClockEdge"}));
}

// ---------------------------------------------------------------------------------------------
// Streams through all three

struct TSampled
{
    // Gathered over all calls. The edge numbering is left out, because a result pieced together
    // from several outputs has just one list to compare.
    std::vector<std::int64_t> positions;
    std::string bits;
    bool operator==(const TSampled &) const = default;
};

// Clock and data blocks through edge detection, merge and clock sampling; the data blocks
// may arrive in other calls than the clock's.
struct TChain
{
    TTwoLines lines;
    TComPtr<TWorkerEdgesToBoolean> sampler = NewWorker<TWorkerEdgesToBoolean>();
    TSampled result;
    explicit TChain(TEdgesToBooleanClockEdge edge) { sampler->SetClockEdge(edge); }
    ~TChain() { sampler->Free(); }

    // Passes one block per line, or null for a line with nothing new, through the stages in their
    // order. It returns void because the ASSERT inside needs that; a failed ASSERT leaves this
    // call but not the test around it.
    void Call(IJXData *clockBlock, IJXData *dataBlock)
    {
        const TComPtr<IJXData> clockEdges = clockBlock ? lines.EdgesA(clockBlock) : nullptr;
        const TComPtr<IJXData> dataEdges = dataBlock ? lines.EdgesB(dataBlock) : nullptr;
        const auto merged = lines.Merge(clockEdges.Get(), dataEdges.Get());
        // The merge is still waiting for the other line, so there is nothing to sample. The blocks
        // are not lost, as their edges remain in the merge worker.
        if (!merged[0]) {
            return;
        }
        TComPtr<IJXData> out;
        const std::array<TComPtr<IJXData>, 2> in{merged[0], merged[1]};
        const std::array<PIJXData, 1> slots{&out};
        sampler->Process(in, slots);
        ASSERT_TRUE(out);
        const TEdges e = EdgesOf(out.Get());
        result.positions.insert(result.positions.end(), e.positions.begin(), e.positions.end());
        result.bits += e.levels;
    }
};

TEST(EdgeStreams, BlocksCutPerLineSampleLikeOneBlock)
{
    for (std::uint64_t seed = 1; seed <= 12; ++seed) {
        // Odd seeds: lines over a time axis; even seeds: plain samples without one.
        SCOPED_TRACE(::testing::Message() << "seed " << seed);
        TClockedLineSettings settings;
        settings.nSeed = seed;
        settings.nWords = 6;
        // Seeds 3, 6, 9 and 12 use a clock that rests high. The sampling edge chosen below depends
        // on this.
        settings.bClockIdlesHigh = seed % 3 == 0;
        const TClockedLines lines = EncodeClockedLines(settings);
        const bool bAxis = seed % 2 == 1;
        const TComPtr<IJXData> clock =
            bAxis ? SampleRecord<double>(lines.clock, settings.dSampleRate, 5) : Samples<double>(lines.clock, 5);
        const TComPtr<IJXData> data =
            bAxis ? SampleRecord<double>(lines.data, settings.dSampleRate, 5) : Samples<double>(lines.data, 5);
        std::string sent;
        for (const bool bit : lines.bits) {
            sent += bit ? '1' : '0';
        }

        const TEdgesToBooleanClockEdge edge =
            settings.bClockIdlesHigh ? TEdgesToBooleanClockEdge::ceFalling : TEdgesToBooleanClockEdge::ceRising;
        TChain whole(edge);
        whole.Call(clock.Get(), data.Get());
        // The uncut run is checked against the encoder's own bits and positions first. Only then
        // is it a sound reference for the runs in blocks below.
        ASSERT_EQ(whole.result.bits, sent);
        ASSERT_EQ(whole.result.positions, lines.samplePositions);

        const auto length = static_cast<std::int64_t>(lines.clock.size());
        std::vector<std::int64_t> clockCuts = RandomCuts(seed, length, 5);
        // One cut right on a sample where the clock changes.
        clockCuts.push_back(lines.samplePositions[seed % lines.samplePositions.size()]);
        // Sorting has to come first, since unique drops equal neighbours alone. The added cut may
        // repeat one of the random ones.
        std::sort(clockCuts.begin(), clockCuts.end());
        clockCuts.erase(std::unique(clockCuts.begin(), clockCuts.end()), clockCuts.end());
        const auto clockBlocks = SplitBlocks(clock.Get(), clockCuts);
        // Another seed gives the data line its own cuts, so its block limits do not line up with
        // the clock's.
        const auto dataBlocks = SplitBlocks(data.Get(), RandomCuts(seed + 100, length, 4));

        // Here the merge has to keep all edges of the clock until the first data block arrives.
        // The next chain reverses the roles, so neither input is favoured.
        TChain clockFirst(edge);
        for (const auto &block : clockBlocks) {
            clockFirst.Call(block.Get(), nullptr);
        }
        for (const auto &block : dataBlocks) {
            clockFirst.Call(nullptr, block.Get());
        }
        EXPECT_EQ(clockFirst.result, whole.result);

        TChain dataFirst(edge);
        for (const auto &block : dataBlocks) {
            dataFirst.Call(nullptr, block.Get());
        }
        for (const auto &block : clockBlocks) {
            dataFirst.Call(block.Get(), nullptr);
        }
        EXPECT_EQ(dataFirst.result, whole.result);

        TChain interleaved(edge);
        const std::size_t calls = std::max(clockBlocks.size(), dataBlocks.size());
        for (std::size_t i = 0; i < calls; ++i) {
            // Blocks are paired by their place in the list and not by time, so one line may run
            // ahead of the other. The line with fewer blocks passes null for the remaining calls.
            interleaved.Call(i < clockBlocks.size() ? clockBlocks[i].Get() : nullptr,
                             i < dataBlocks.size() ? dataBlocks[i].Get() : nullptr);
        }
        EXPECT_EQ(interleaved.result, whole.result);
    }
}

} // namespace
} // namespace kelvara::test
