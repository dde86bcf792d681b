/*
 * Feeds small hand-made blocks to three workers: one finds runs of samples beyond a level, one
 * gathers the resulting sections into frames at long gaps, and one reads a frame as bits. Single
 * blocks go through the static Perform calls, streams through repeated Process calls on one
 * worker, which carries open runs or groups from block to block. Results are turned into plain
 * spans, groups or bit text before they are compared. In the block flags, 2 marks a block that
 * continues a stream and 4 one that ends it, so 4 alone is a complete single block.
 */
#include "protocols/decoders/DecoderTestChain.h"
#include "protocols/decoders/DecoderSamples.h"
#include "support/SignalRenderer.h"

#include "data/arrays/JXDataExceptions.h"
#include "data/arrays/TJXArray.h"
#include "data/objects/JXDataCreation.h"
#include "data/objects/JXSectionData.h"
#include "data/objects/TJXCustomData.h"
#include "data/objects/TJXDataLinear.h"
#include "data/objects/TJXDataNumeric.h"
#include "data/objects/TJXDataScaler.h"
#include "platform/rtl/Exception.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace kelvara::test {
namespace {

using TSections = std::vector<TSpan>;

struct TDetectCase
{
    const char *name;
    TComPtr<IJXData> input;
    // A run begins at a sample that reaches this level and ends before the first sample that has
    // passed the inactive level. When the active level is the lower of the two, the comparisons
    // turn round and low samples form the runs.
    double active;
    double inactive;
    // Both ends of a span are inclusive sample indices, so a run of one sample at 4 is {4, 4}.
    TSections expected;
};

TEST(TWorkerDetectLevels, FindsTheActiveRunsOfOneBlock)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // In the hysteresis case 3 reaches 2.5 and begins a run at index 1. The values 2 and 1.5 stay
    // above 1 and keep it open, and 0.5 at index 4 ends it, giving {1, 3}. The 2 at index 5 is too
    // low to begin another run, so the next one starts at index 6. For a scaled input the level is
    // converted to raw codes first: with gain -1 the level -2 becomes raw 2, and the raw values at
    // or below it are the active ones.
    const TDetectCase cases[] = {
        {"equal levels: a sample at the level begins, only one below ends",
         Samples<double>({0, 1, 1, 0.5, 1, 0, 0, 1}, 4), 1, 1, {{1, 2}, {4, 4}, {7, 7}}},
        {"hysteresis", Samples<double>({0, 3, 2, 1.5, 0.5, 2, 3, 0}, 4), 2.5, 1, {{1, 3}, {6, 6}}},
        {"inverted: low runs", Samples<double>({5, 0, 2, 2, 4, 0}, 4), 1, 3, {{1, 3}, {5, 5}}},
        {"NaN neither begins nor ends", Samples<double>({nan, 1, nan, 0, nan}, 4), 0.5, 0.5, {{1, 2}}},
        {"float32 levels in single precision", Samples<float>({0, 0.7f, 0}, 4), 0.7, 0.7, {{1, 1}}},
        {"scaled: gain 0.5, offset 1, level 2 is the raw 2",
         NewData<TJXDataScaler>(Samples<std::int16_t>({0, 1, 2, 3, 1, 2}, 4), 0.5, 1, WideString(u"V")),
         2, 2, {{2, 3}, {5, 5}}},
        {"a negative gain turns the values round",
         NewData<TJXDataScaler>(Samples<std::int16_t>({0, 5, 5, 0}, 4), -1, 0, WideString(u"V")),
         -2, -2, {{0, 0}, {3, 3}}},
        {"a level beyond UInt8 acts as 255", Samples<std::uint8_t>({254, 255, 0, 255}, 4), 300, 300,
         {{1, 1}, {3, 3}}},
        {"levels rounded halves to even", Samples<std::int8_t>({1, 2, 3, 2}, 4), 2.5, 2.5, {{1, 3}}},
        {"a single block closes its open run at the last sample",
         Samples<std::int32_t>({0, 0, 7, 7}, 4), 5, 5, {{2, 3}}},
        {"an empty block", Samples<std::int64_t>({}, 4), 1, 1, {}},
        {"indices beyond 32 bits", Samples<std::uint32_t>({0, 9, 0}, 4, std::int64_t{1} << 31), 1, 1,
         {{(std::int64_t{1} << 31) + 1, (std::int64_t{1} << 31) + 1}}},
    };
    for (const TDetectCase &c : cases) {
        SCOPED_TRACE(c.name);
        const TComPtr<IJXData> result = TWorkerDetectLevels::Perform(c.input.Get(), c.active, c.inactive);
        ASSERT_TRUE(result);
        EXPECT_EQ(SectionsOf(result.Get()), c.expected);
        // The width of the sections follows the highest sample index of the input, not the number
        // or position of the runs found.
        EXPECT_EQ(result->GetArray()->GetElementType(),
                  c.input->GetArray()->GetHigh() > 2147483647 ? vtSection64 : vtSection32);
    }
}

TEST(TWorkerDetectLevels, CarriesAnOpenRunIntoTheBlockWhereItEnds)
{
    TComPtr<TWorkerDetectLevels> worker = NewWorker<TWorkerDetectLevels>();
    worker->SetActiveLevel(1);
    worker->SetInactiveLevel(1);
    TComPtr<IJXData> result;
    // The first block lies wholly above the level: nothing yet.
    worker->Process(result, Samples<double>({5, 5, 5}, 0).Get());
    EXPECT_FALSE(result);
    // This block covers samples 3 to 6. The 5 at index 3 continues the run open since sample 0,
    // the 0 at index 4 closes it as {0, 3}, and the 5 at index 6 opens a run that has to wait for
    // the next block.
    worker->Process(result, Samples<double>({5, 0, 0, 5}, 2, 3).Get());
    ASSERT_TRUE(result);
    EXPECT_EQ(SectionsOf(result.Get()), (TSections{{0, 3}}));
    EXPECT_EQ(result->GetFlags() & 2u, 0u) << "the first result handed on starts the stream";
    EXPECT_EQ(result->GetArray()->GetLow(), 0);
    // A run ending with the first sample of a block ends at the block before.
    worker->Process(result, Samples<double>({0, 5, 5}, 6, 7).Get());
    ASSERT_TRUE(result);
    EXPECT_EQ(SectionsOf(result.Get()), (TSections{{6, 6}, {8, 9}}));
    EXPECT_EQ(result->GetFlags() & 6u, 6u);
    // Sections are numbered through the stream. The earlier result held section 0, so this one
    // starts at 1.
    EXPECT_EQ(result->GetArray()->GetLow(), 1);
    worker->Free();
}

TEST(TWorkerDetectLevels, CutsTheBaseToTheSamplesOfItsRuns)
{
    TComPtr<TWorkerDetectLevels> worker = NewWorker<TWorkerDetectLevels>();
    worker->SetActiveLevel(1);
    worker->SetInactiveLevel(1);
    const std::vector<TComPtr<IJXData>> blocks = {
        SampleRecord<double>({0, 5, 0, 0, 5, 5}, 1e6, 1), // flags 1: first block
    };
    TComPtr<IJXData> result;
    worker->Process(result, blocks[0].Get());
    ASSERT_TRUE(result);
    // The base has to match what the result reports: sample 1 is a closed run and samples 2 and 3
    // are known to be idle. The run opened at 4 has no end yet, and the flags do not close the
    // stream, so the base stops at 3.
    const TComPtr<IArrayNew> base = result->GetBase()->GetArray();
    EXPECT_EQ(base->GetLow(), 0);
    EXPECT_EQ(base->GetHigh(), 3) << "the open run from 4 on belongs to the next block";
    worker->Free();
}

TEST(TWorkerDetectLevels, SettingsAndRefusedInput)
{
    TComPtr<TWorkerDetectLevels> worker = NewWorker<TWorkerDetectLevels>();
    std::vector<std::string> changes;
    struct TListener : TObject
    {
        std::vector<std::string> *Changes;
        void Changed(TObject *, std::string_view name) { Changes->emplace_back(name); }
    } listener;
    listener.Changes = &changes;
    worker->FOnPropertyChanged = TOnPropertyChanged(&listener, &TListener::Changed);
    worker->SetActiveLevel(2);
    // Setting the value already held announces nothing, which is why the list below has a single
    // ActiveLevel entry.
    worker->SetActiveLevel(2);
    worker->SetInactiveLevel(1);
    EXPECT_EQ(changes, (std::vector<std::string>{"ActiveLevel", "InactiveLevel"}));
    for (const double bad : {std::nan(""), std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()}) {
        try {
            worker->SetActiveLevel(bad);
            ADD_FAILURE() << "accepted " << bad;
        } catch (const Exception &e) {
            EXPECT_STREQ(e.what(), "Invalid property value!");
        }
    }
    // A refused value leaves the setting as it was, so the 2 set before the loop is still there.
    EXPECT_EQ(worker->GetActiveLevel(), 2);

    TComPtr<IJXData> result;
    EXPECT_THROW(worker->Process(result, Samples<std::uint64_t>({1, 2}, 4).Get()),
                 EJXDUnsupportedInputDataType);
    EXPECT_THROW(worker->Process(result, CreateSectionData(0, 1, nullptr, 4, 0, 0).Get()),
                 EJXDUnsupportedInputData);
    const TComPtr<IJXData> empty = worker->GetEmptyResult();
    EXPECT_EQ(empty->GetArray()->GetElementType(), vtSection32);
    EXPECT_EQ(empty->GetFlags(), 4u);
    worker->Free();
}

// Section data over nothing or over a 1 µs axis.
TComPtr<IJXData> SectionInput(const TSections &sections,
                              std::uint32_t flags,
                              std::int64_t baseHigh = -1,
                              std::int64_t nLow = 0,
                              std::int64_t baseLow = 0)
{
    // The sections are numbered from nLow, which a continuing block must set to the count of
    // sections sent before it. The optional base covers the samples baseLow to baseHigh inclusive,
    // and a negative baseHigh means there is none.
    TComPtr<TJXCustomData> data = CreateCustomData(vtUndefined, 0);
    std::vector<TSection32> narrow;
    for (const TSpan &s : sections) {
        narrow.push_back(TSection32{static_cast<std::int32_t>(s.nBegin), static_cast<std::int32_t>(s.nEnd)});
    }
    data->SetArray(TJXArray::CreateOfRaw(vtSection32, narrow.data(), static_cast<std::int32_t>(narrow.size()), nLow));
    data->SetFlags(flags);
    if (baseHigh >= 0) {
        TComPtr<TJXDataLinear> axis = NewData<TJXDataLinear>(true);
        // With a step of 1e-6 a distance given in seconds turns into whole samples: 32e-6 becomes
        // 32. Without a base, distances are plain sample counts.
        axis->SetDelta(1e-6);
        axis->SetArray(
            axis->GetArray()->Slice(baseLow, static_cast<std::int32_t>(baseHigh - baseLow + 1)));
        data->SetBase(axis);
    }
    return data;
}

std::vector<TFrameGroup> GroupsOf(IJXData *result)
{
    std::vector<TFrameGroup> groups;
    const TComPtr<IArrayNew> elements = result->GetArray();
    for (std::int64_t i = elements->GetLow(); i <= elements->GetHigh(); ++i) {
        // The nested element is fetched by its offset from the start of the array, while the group
        // keeps its stream-wide number i. The two differ as soon as a later block starts above 0.
        groups.push_back(GroupOf(NestedElementAt(elements.Get(), i - elements->GetLow()).Get(), i));
    }
    return groups;
}

TEST(TWorkerSplitSections, AGapEqualToTheMinimumDoesNotSplit)
{
    // 32 µs over a 1 µs axis: nMin 32. Gaps of 32 and 33 samples.
    const TComPtr<IJXData> result = TWorkerSplitSections::Perform(
        SectionInput({{10, 20}, {52, 60}, {94, 100}}, 5, 1000).Get(), 32e-6);
    ASSERT_TRUE(result);
    const std::vector<TFrameGroup> groups = GroupsOf(result.Get());
    ASSERT_EQ(groups.size(), 2u);
    EXPECT_EQ(groups[0].sections, (TSections{{10, 20}, {52, 60}}));
    // The last section ends at 60, and 60 + 32 = 92 lies before the next begin at 94. The second
    // group ends at 100 + 32 = 132 in the same way, well inside the base that reaches 1000.
    EXPECT_EQ(groups[0].range, (TIndexRange{10, 92})) << "extended by nMin, short of the next begin";
    EXPECT_EQ(groups[0].nGroupFlags & 6u, 4u);
    EXPECT_EQ(groups[1].sections, (TSections{{94, 100}}));
    // Counts sections over the whole result: the first group holds sections 0 and 1.
    EXPECT_EQ(groups[1].nFirstSection, 2);
    EXPECT_EQ(groups[1].range, (TIndexRange{94, 132}));
}

// The last group of a block is a frame only when the data shows more than nMin idle samples
// after it; otherwise it waits for the next block of the stream, and a block that ends the
// stream drops it.
TEST(TWorkerSplitSections, TheLastGroupIsCompleteOnlyAfterMoreThanTheMinimumGap)
{
    struct TBlock
    {
        TSections sections;
        std::uint32_t flags;
        std::int64_t baseLow;
        std::int64_t baseHigh; // -1: no base
        std::int64_t nLow;
        // Tells whether Process gives a result at all. A result without any group is a different
        // outcome: blocks with a base are handed on even when no frame is complete.
        bool handedOn;
        std::vector<TSections> groups;
    };
    struct TCase
    {
        const char *name;
        // In the three-block stream, samples 96 to 199 are 104 idle ones after the section ending
        // at 95, too few for 160, so two results carry no group. The begin at 400 then completes
        // the first group. Samples 411 to 599 are 189 idle ones, so the second group is complete
        // as well, although the stream ends there.
        std::vector<TBlock> blocks;
    };
    // nMin 160 over a 1 µs axis throughout.
    const TCase cases[] = {
        {"single block, 100 idle samples after the last section",
         {{{{10, 20}, {300, 310}}, 5, 0, 410, 0, true, {{{10, 20}}}}}},
        {"single block, exactly nMin idle samples", {{{{300, 310}}, 5, 0, 470, 0, true, {}}}},
        {"single block, nMin + 1 idle samples",
         {{{{300, 310}}, 5, 0, 471, 0, true, {{{300, 310}}}}}},
        {"single block without a base",
         {{{{10, 20}, {300, 310}}, 4, 0, -1, 0, true, {{{10, 20}}}}}},
        {"single block without a base and one group", {{{{10, 20}}, 4, 0, -1, 0, false, {}}}},
        {"stream: the remainder is completed by the next block",
         {{{{10, 20}, {90, 95}}, 1, 0, 99, 0, true, {}},
          {{}, 3, 100, 199, 2, true, {}},
          {{{400, 410}}, 7, 200, 599, 2, true, {{{10, 20}, {90, 95}}, {{400, 410}}}}}},
        {"stream: a remainder still open when the stream ends is dropped",
         {{{{10, 20}}, 1, 0, 99, 0, true, {}}, {{{150, 160}}, 7, 100, 299, 1, true, {}}}},
        {"stream: the end block's own last group is dropped too",
         {{{{10, 20}}, 1, 0, 199, 0, true, {{{10, 20}}}},
          {{{250, 260}}, 7, 200, 299, 1, true, {}}}},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.name);
        // One worker serves all blocks of a case because it holds the unfinished group between
        // calls; a new one per block would lose it.
        TComPtr<TWorkerSplitSections> worker = NewWorker<TWorkerSplitSections>();
        worker->SetMinDistance(c.blocks.front().baseHigh < 0 ? 160 : 160e-6);
        for (std::size_t b = 0; b < c.blocks.size(); ++b) {
            SCOPED_TRACE(b);
            const TBlock &block = c.blocks[b];
            TComPtr<IJXData> result;
            worker->Process(
                result,
                SectionInput(block.sections, block.flags, block.baseHigh, block.nLow, block.baseLow)
                    .Get());
            ASSERT_EQ(static_cast<bool>(result), block.handedOn);
            if (!result) {
                continue;
            }
            std::vector<TSections> groups;
            for (const TFrameGroup &g : GroupsOf(result.Get())) {
                groups.push_back(g.sections);
            }
            EXPECT_EQ(groups, block.groups);
        }
        worker->Free();
    }
}

TEST(TWorkerSplitSections, WithoutABaseTheLastGroupWaitsForTheNextBlock)
{
    TComPtr<TWorkerSplitSections> worker = NewWorker<TWorkerSplitSections>();
    worker->SetMinDistance(5);
    TComPtr<IJXData> result;
    worker->Process(result, SectionInput({{0, 2}, {5, 6}}, 0).Get());
    EXPECT_FALSE(result) << "no complete group and no base";
    // Two sections came before, hence nLow 2. The gap up to 9 is short and extends the waiting
    // group; samples 10 to 19 are more than 5 idle ones and complete it, leaving {20, 21} to wait.
    worker->Process(result, SectionInput({{9, 9}, {20, 21}}, 2, -1, 2).Get());
    ASSERT_TRUE(result);
    std::vector<TFrameGroup> groups = GroupsOf(result.Get());
    ASSERT_EQ(groups.size(), 1u);
    EXPECT_EQ(groups[0].sections, (TSections{{0, 2}, {5, 6}, {9, 9}}));
    EXPECT_EQ(groups[0].nFirstSection, 0);
    // The end of the stream: the last group is dropped, the one before it numbered on.
    worker->Process(result, SectionInput({{40, 41}}, 6, -1, 4).Get());
    ASSERT_TRUE(result);
    groups = GroupsOf(result.Get());
    ASSERT_EQ(groups.size(), 1u);
    EXPECT_EQ(groups[0].nElement, 1);
    EXPECT_EQ(groups[0].sections, (TSections{{20, 21}}));
    EXPECT_EQ(groups[0].nFirstSection, 3);
    worker->Free();
}

TEST(TWorkerSplitSections, RefusedInput)
{
    TComPtr<TWorkerSplitSections> worker = NewWorker<TWorkerSplitSections>();
    TComPtr<IJXData> result;
    try {
        worker->Process(result, Samples<double>({1}, 4).Get());
        ADD_FAILURE();
    } catch (const EJXDUnsupportedInputDataType &e) {
        EXPECT_STREQ(e.what(), "Unsupported data.");
    }
    TComPtr<TJXCustomData> overSections = CreateCustomData(vtUndefined, 0);
    overSections->SetArray(CreateSectionArray(1, 2, 0));
    overSections->SetBase(Samples<double>({1, 2, 3}, 4));
    EXPECT_THROW(worker->Process(result, overSections.Get()), EJXDUnsupportedInputBase);
    // For the same input the static call gives back nothing where Process throws.
    EXPECT_FALSE(TWorkerSplitSections::Perform(overSections.Get(), 1));
    worker->Free();
}

TEST(TWorkerSectionToBits, ResynchronisesOnEverySectionBegin)
{
    // 4 µs bits over a 1 µs axis, sample position 0.5: one section [100, 111] in [100, 140]:
    // 3 active and 7 idle bits.
    TComPtr<TJXCustomData> frame = CreateCustomData(vtUndefined, 0);
    frame->SetArray(CreateSectionArray(100, 111, 0));
    frame->SetFlags(4);
    // The helper is called without sections just for its axis. Cutting that axis to 100 to 140 is
    // what sets the extent of the frame and so the number of idle bits after the section.
    frame->SetBase(SubDataSection(SectionInput({}, 4, 1000)->GetBase().Get(), 100, 140));
    for (const bool invert : {false, true}) {
        const TComPtr<IJXData> result = TWorkerSectionToBitsReSync::Perform(frame.Get(), 4e-6, invert);
        ASSERT_TRUE(result);
        // The sampling points are 102, 106 and 110 inside the section, then 114 to 138 in steps of
        // 4 outside it. Inverting swaps the bit values and keeps their order.
        EXPECT_EQ(BitText(BitArrayOf(result.Get()).Get()), invert ? "0001111111" : "1110000000");
        TIndexRange range;
        ASSERT_TRUE(GetSectionOfData(result->GetBase().Get(), range));
        EXPECT_EQ(range, (TIndexRange{100, 140}));
    }
}

TEST(TWorkerSectionToBits, SectionsAgainstTheGrid)
{
    struct TCase
    {
        const char *name;
        TSections sections;
        std::int64_t first;
        std::int64_t last;
        // For sections {3, 14} and {27, 30} the grid restarts at 3, so 8 reads 1 and 18 reads 0.
        // The next point would be 28, but the begin at 27 restarts the grid first. Its point 32
        // lies after the section and reads 0, and 42 is outside the frame: "100".
        std::string expected;
    };
    // Bit duration 10 samples, sampling point 5 samples into a bit.
    const TCase cases[] = {
        {"a section shorter than the sample position gives no active bit", {{20, 23}}, 0, 39, "0000"},
        {"a section from p up to p + dur gives one", {{20, 28}}, 0, 39, "0010"},
        {"the grid restarts at each begin", {{3, 14}, {27, 30}}, 0, 39, "100"},
        {"sections outside the frame are held to the array", {{500, 900}}, 0, 19, ""},
        {"no sections: idle bits to the end", {}, 0, 29, "000"},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.name);
        TComPtr<IJXData> frame = SectionInput(c.sections, 4, 1000);
        frame = DataWithBase(frame.Get(), SubDataSection(frame->GetBase().Get(), c.first, c.last));
        const TComPtr<IJXData> result = TWorkerSectionToBitsReSync::Perform(frame.Get(), 10e-6, false);
        ASSERT_TRUE(result);
        const std::string bits = BitText(BitArrayOf(result.Get()).Get());
        // An upper bound on the output: one bit for each started stretch of 10 samples, plus one
        // per section, since a restart can add a bit.
        EXPECT_EQ(bits.size() <= static_cast<std::size_t>((c.last - c.first) / 10 + 1 + c.sections.size()), true);
        EXPECT_EQ(bits, c.expected);
    }
}

TEST(TWorkerSectionToBits, SettingsOutsideTheirLimitsAreIgnored)
{
    TComPtr<TWorkerSectionToBitsReSync> worker = NewWorker<TWorkerSectionToBitsReSync>();
    worker->SetSamplePosition(1.5);
    worker->SetBitDuration(0);
    worker->SetBitDuration(-1);
    // The rejected settings raise no error and leave the values of a new worker in place.
    EXPECT_EQ(worker->GetSamplePosition(), 0.5);
    EXPECT_EQ(worker->GetBitDuration(), 1.0);
    TComPtr<IJXData> result;
    worker->Process(result, Samples<double>({1}, 4).Get());
    EXPECT_FALSE(result) << "not section data: no result, no error";
    EXPECT_EQ(worker->GetEmptyResult()->GetArray()->GetElementType(), vtBool16);
    worker->Free();
}

} // namespace
} // namespace kelvara::test
