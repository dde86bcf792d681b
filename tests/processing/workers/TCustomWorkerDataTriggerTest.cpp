/*
 * Feeds sample blocks and section bases to a counting and summing worker and compares its results
 * with directly computed sums. Within a stream the same worker is called again and again: it keeps
 * the section source and the unfinished section between calls, and a null base means that no new
 * entries arrived. The random tests cut data and base independently and expect the values of a
 * single block. The last one also checks the base attached to each result.
 */
#include "processing/workers/TCustomWorkerDataTrigger.h"

#include "RecordTestData.h"
#include "SectionTestData.h"
#include "data/arrays/JXDataExceptions.h"
#include "data/objects/JXDataCreation.h"
#include "data/objects/JXSectionData.h"
#include "data/objects/TJXDataLinear.h"
#include "data/objects/TJXDataScaler.h"

#include <gtest/gtest.h>
#include <random>

namespace kelvara {
namespace {

using test::IndexBase;
using test::Samples;
using test::SampleValue;
using test::TCountSumWorker;

// Adds in ascending index order and gives 0 for an empty range. Several tests compare with it
// exactly, so another order of summation could break them by a rounding difference.
double ReferenceSum(std::int64_t first, std::int64_t last)
{
    double sum = 0;
    for (std::int64_t k = first; k <= last; ++k) {
        sum += SampleValue(k);
    }
    return sum;
}

using test::ValuesOf;

// Each test gets one worker, and it keeps its state from one Run to the next; stream tests depend
// on that.
class TCustomWorkerDataTriggerTest : public ::testing::Test
{
protected:
    TComPtr<TCountSumWorker> Worker = NewWorker<TCountSumWorker>();

    void TearDown() override { Worker->Free(); }

    // Passes a single input, so the worker has no section base and treats the data as one section.
    TComPtr<IJXData> Run(IJXData *data)
    {
        TComPtr<IJXData> result;
        const TComPtr<IJXData> inputs[] = {TComPtr<IJXData>(data)};
        Worker->Process(result, inputs);
        return result;
    }
    // Passes two inputs even if the base is null. In the middle of a stream that keeps the
    // sections delivered earlier.
    TComPtr<IJXData> Run(IJXData *data, IJXData *base)
    {
        TComPtr<IJXData> result;
        const TComPtr<IJXData> inputs[] = {TComPtr<IJXData>(data), TComPtr<IJXData>(base)};
        Worker->Process(result, inputs);
        return result;
    }
};

TEST_F(TCustomWorkerDataTriggerTest, OneInputGivesOneValueOverTheBlockOrTheStreamSoFar)
{
    TComPtr<IJXData> result = Run(Samples(0, 99).Get());
    ASSERT_TRUE(result);
    EXPECT_EQ(result->GetFlags(), 5u);
    EXPECT_EQ(ValuesOf(result.Get()), std::vector<double>{ReferenceSum(0, 99)});

    // The blocks 0..49, 50..99 and 100..149 give counts of 50, 100 and 150. The first has no
    // continue flag, so the samples of the run above are not carried into it.
    const std::uint32_t flags[] = {0, DataFlagContinues, DataFlagContinues | DataFlagEnds};
    for (std::int64_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        result = Run(Samples(i * 50, i * 50 + 49, flags[i]).Get());
        ASSERT_TRUE(result);
        EXPECT_EQ(result->GetFlags(), 5u);
        EXPECT_EQ(Worker->Counts, std::vector<std::int64_t>{i * 50 + 50});
        EXPECT_EQ(ValuesOf(result.Get()), std::vector<double>{ReferenceSum(0, i * 50 + 49)});
    }
    // Perform: one worker for one block.
    result = TCustomWorkerDataTrigger::Perform<TCountSumWorker>(Samples(5, 9).Get(), nullptr);
    EXPECT_EQ(ValuesOf(result.Get()), std::vector<double>{ReferenceSum(5, 9)});
}

TEST_F(TCustomWorkerDataTriggerTest, PendingSectionIsPreAggregatedAndItsDataDropped)
{
    // Data up to 150 completes [0, 99] and leaves 51 samples of [100, 199] pending. They are
    // folded into an intermediate result at once, which is why no block remains queued.
    TComPtr<IJXData> first = Run(Samples(0, 150, 0).Get(), IndexBase({0, 100, 200}, 0, 0).Get());
    ASSERT_TRUE(first);
    EXPECT_EQ(Worker->Counts, std::vector<std::int64_t>{100});
    EXPECT_EQ(ValuesOf(first.Get()), std::vector<double>{ReferenceSum(0, 99)});
    EXPECT_EQ(first->GetFlags(), DataBlockTypeToFlags(dbtStreamStart) | 1u);
    EXPECT_EQ(Worker->QueuedBlocks(), 0);

    // Samples 151 to 199 supply the 49 still lacking, so the count is 51 + 49 = 100 although the
    // first block is gone.
    TComPtr<IJXData> second = Run(Samples(151, 250, DataFlagContinues).Get(), nullptr);
    ASSERT_TRUE(second);
    EXPECT_EQ(Worker->Counts, std::vector<std::int64_t>{100});
    EXPECT_EQ(ValuesOf(second.Get()), std::vector<double>{ReferenceSum(100, 199)});
    EXPECT_EQ(second->GetFlags(), DataBlockTypeToFlags(dbtStream) | 1u);
    // Results are numbered through the whole stream, so the second section has index 1 here, not
    // 0.
    EXPECT_EQ(second->GetArray()->GetLow(), 1);

    // The same as one whole record.
    TComPtr<IJXData> whole = TCustomWorkerDataTrigger::Perform<TCountSumWorker>(
        Samples(0, 250).Get(), IndexBase({0, 100, 200}).Get());
    EXPECT_EQ(ValuesOf(whole.Get()),
              (std::vector<double>{ReferenceSum(0, 99), ReferenceSum(100, 199)}));
}

TEST_F(TCustomWorkerDataTriggerTest, IncludeIncompleteSectionsEvaluatesTheLastPartialSection)
{
    Worker->SetIncludeIncompleteSections(true);
    // An index list needs a closing entry: {0, 100} makes one section, and samples 100 to 150
    // belong to none.
    TComPtr<IJXData> result = Run(Samples(0, 150).Get(), IndexBase({0, 100}).Get());
    EXPECT_EQ(Worker->Counts, std::vector<std::int64_t>{100});
    // With a section list whose last section reaches beyond the block.
    const std::vector<TSection64> entries{{0, 99}, {100, 199}};
    TComPtr<TJXCustomData> base = NewData<TJXCustomData>();
    base->SetArray(TJXArray::CreateOfRaw(vtSection64, entries.data(), 2, 0));
    base->SetFlags(DataFlagEnds);
    result = Run(Samples(0, 150).Get(), base.Get());
    ASSERT_TRUE(result);
    EXPECT_EQ(Worker->Counts, (std::vector<std::int64_t>{100}));
}

TEST_F(TCustomWorkerDataTriggerTest, AStreamStartBaseReplacesTheSectionSource)
{
    // Leaves 51 samples of [100, 199] aggregated, which the next call has to discard.
    Run(Samples(0, 150, 0).Get(), IndexBase({0, 100, 200}, 0, 0).Get());
    // A new base stream mid-stream: the old pending section [100, 199] is forgotten.
    TComPtr<IJXData> result =
        Run(Samples(151, 250, DataFlagContinues).Get(), IndexBase({160, 170}, 0, 0).Get());
    ASSERT_TRUE(result);
    // The entries 160 and 170 bound one section of ten samples. Any remainder of the old section
    // would show up in this count or in the sum.
    EXPECT_EQ(Worker->Counts, std::vector<std::int64_t>{10});
    EXPECT_EQ(ValuesOf(result.Get()), std::vector<double>{ReferenceSum(160, 169)});
}

TEST_F(TCustomWorkerDataTriggerTest, RejectsABaseNeitherKindAccepts)
{
    // A plain section of an index list is neither an explicit list nor a linear axis, so both
    // kinds of source turn it down. The error surfaces from Process.
    TComPtr<IJXData> plainSection = CreateSectionData(0, 1, IndexBase({0, 10, 20}), 0, 0, 0);
    ASSERT_TRUE(plainSection);
    try {
        Run(Samples(0, 10).Get(), plainSection.Get());
        FAIL() << "no exception";
    } catch (const EJXDUnsupportedInputBase &e) {
        EXPECT_EQ(e.Message(), u"Unsupported input base.");
    }
}

// Sections on an axis in other units than the data's, a view of the same axis: every 10 ms
// against samples every 1 ms, so section k holds samples 10k .. 10k + 9, also when the data
// comes as a stream.
TEST_F(TCustomWorkerDataTriggerTest, SectionsOnAScaledViewOfTheDataAxis)
{
    TComPtr<TJXDataLinear> axis = NewData<TJXDataLinear>(/*continuous=*/true);
    axis->SetDelta(0.001);
    TComPtr<IJXData> tenMs = NewData<TJXDataScaler>(TComPtr<IJXData>(axis), 10.0, 0.0, u"s");
    // Places each block on its own range of the shared axis. This common base is what lets the
    // worker convert between the sections' units and the data's.
    const auto onAxis = [&](std::int64_t first, std::int64_t last, std::uint32_t flags) {
        TComPtr<TJXDataNumeric> data = Samples(first, last, flags);
        data->SetBase(CreateSectionData(first, last, axis, DataFlagEnds, 0, 0));
        return data;
    };
    struct TCase
    {
        const char *Name;
        TComPtr<IJXData> Base;
        // Each seam is the first index of a new block: {37, 64} cuts the data into 0..36, 37..63
        // and 64..99. No seams means one block.
        std::vector<std::int64_t> Seams;
    };
    const TCase cases[] = {
        {"the view", tenMs, {}},
        {"a plain section of the view", CreateSectionData(0, 9, tenMs, DataFlagEnds, 0, 0), {}},
        {"the view, data as a stream", tenMs, {37, 64}},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        TComPtr<TCountSumWorker> worker = NewWorker<TCountSumWorker>();
        std::vector<std::int64_t> counts;
        std::vector<double> sums;
        std::int64_t from = 0;
        for (std::size_t i = 0; i <= c.Seams.size(); ++i) {
            const std::int64_t to = i < c.Seams.size() ? c.Seams[i] - 1 : 99;
            // A block that is first and last at once carries only the end flag, which marks a
            // complete record.
            const std::uint32_t flags =
                (from == 0 ? 0 : DataFlagContinues) | (to == 99 ? DataFlagEnds : 0);
            TComPtr<IJXData> result;
            // The base comes with the first block only; later calls pass null and rely on the
            // worker having kept it.
            const TComPtr<IJXData> inputs[] = {onAxis(from, to, flags),
                                               from == 0 ? c.Base : TComPtr<IJXData>()};
            worker->Process(result, inputs);
            // Results are gathered over all calls. Section 3 holds samples 30 to 39 and is cut at
            // 37, so its 7 and 3 samples must appear as one count of 10.
            counts.insert(counts.end(), worker->Counts.begin(), worker->Counts.end());
            sums.insert(sums.end(), worker->Sums.begin(), worker->Sums.end());
            worker->Counts.clear();
            worker->Sums.clear();
            from = to + 1;
        }
        worker->Free();
        ASSERT_EQ(counts, std::vector<std::int64_t>(10, 10));
        for (std::int64_t k = 0; k < 10; ++k) {
            // Allows a few units in the last place, unlike the exact comparisons elsewhere.
            EXPECT_DOUBLE_EQ(sums[static_cast<std::size_t>(k)], ReferenceSum(10 * k, 10 * k + 9))
                << k;
        }
    }
}

// Data and base cut at random seams give the values of one block, and the queue never keeps a
// block lying wholly before the section under way. Negative indices (pre-samples) included.
TEST_F(TCustomWorkerDataTriggerTest, RandomSeamsGiveTheValuesOfOneBlock)
{
    // A fixed seed makes each run produce the same seams, so a failure can be repeated.
    std::mt19937_64 random(96);
    for (const std::int64_t low : {std::int64_t{0}, std::int64_t{-1000000}}) {
        const std::int64_t high = low + 5000;
        std::vector<std::int64_t> starts;
        // The first entry lies at low + 3, so three samples precede all sections and must not be
        // counted. Steps of 1 to 300 keep the entries strictly rising and allow sections of a
        // single sample.
        for (std::int64_t s = low + 3; s < high;
             s += 1 + static_cast<std::int64_t>(random() % 300)) {
            starts.push_back(s);
        }
        TComPtr<IJXData> whole = TCustomWorkerDataTrigger::Perform<TCountSumWorker>(
            Samples(low, high).Get(), IndexBase(starts).Get());
        const std::vector<double> expected = ValuesOf(whole.Get());
        // The last entry closes a section but opens none that can be completed, hence one value
        // fewer than entries.
        ASSERT_EQ(expected.size(), starts.size() - 1);

        for (int round = 0; round < 5; ++round) {
            SCOPED_TRACE(round);
            TComPtr<TCountSumWorker> worker = NewWorker<TCountSumWorker>();
            std::vector<double> got;
            std::int64_t dataAt = low;
            std::size_t baseAt = 0;
            // Runs until data and base are both used up. Once the data has ended and no base part
            // is drawn, the worker is called with two null inputs and has to accept that.
            while (dataAt <= high || baseAt < starts.size()) {
                TComPtr<IJXData> data;
                if (dataAt <= high) {
                    const std::int64_t to =
                        std::min(high, dataAt + static_cast<std::int64_t>(random() % 700));
                    // Must be worked out before dataAt moves on, since the continue flag depends
                    // on where this block starts.
                    const std::uint32_t flags =
                        (dataAt == low ? 0 : DataFlagContinues) | (to == high ? DataFlagEnds : 0);
                    data = Samples(dataAt, to, flags);
                    dataAt = to + 1;
                }
                TComPtr<IJXData> base;
                // The draw lets the base lag behind the data or run ahead of it, so the worker has
                // to hold back samples in one case and sections in the other.
                if (baseAt < starts.size() && random() % 2 == 0) {
                    const std::size_t n = std::min(starts.size() - baseAt,
                                                   1 + static_cast<std::size_t>(random() % 20));
                    const std::vector<std::int64_t> part(starts.begin() + baseAt,
                                                         starts.begin() + baseAt + n);
                    const std::uint32_t flags = (baseAt == 0 ? 0 : DataFlagContinues)
                                                | (baseAt + n == starts.size() ? DataFlagEnds : 0);
                    // The part keeps its position in the whole list as its lowest index, so the
                    // entries are numbered without a gap.
                    base = IndexBase(part, static_cast<std::int64_t>(baseAt), flags);
                    baseAt += n;
                }
                TComPtr<IJXData> result;
                const TComPtr<IJXData> inputs[] = {data, base};
                worker->Process(result, inputs);
                // Checked after each call and not just at the end, because a queue that grows for
                // a while would give the right values all the same.
                EXPECT_TRUE(worker->HoldsOnlyNeededData());
                const std::vector<double> values = ValuesOf(result.Get());
                got.insert(got.end(), values.begin(), values.end());
            }
            worker->Free();
            // Exact equality: where the seams fall must not change even the last bit of a sum.
            EXPECT_EQ(got, expected);
        }
    }
}

// Index lists arriving at random seams, Int32 or Int64 (or Int32 first, then Int64, which
// the join widens): each result stands on the part of the list that starts its sections, as
// plain index data that ends where the list does and keeps the first block's time stamp.
TEST_F(TCustomWorkerDataTriggerTest, ResultBasesAreThePartsOfTheListThatStartTheirSections)
{
    enum TKind { kIndex64, kIndex32, kIndex32ThenIndex64 };
    std::mt19937_64 random(961);
    for (const TKind kind : {kIndex64, kIndex32, kIndex32ThenIndex64}) {
        SCOPED_TRACE(static_cast<int>(kind));
        const std::int64_t high = 3000;
        std::vector<std::int64_t> starts;
        for (std::int64_t s = 3; s < high; s += 1 + static_cast<std::int64_t>(random() % 300)) {
            starts.push_back(s);
        }
        // Serves as the index of the last entry and as the number of sections: 5 entries have
        // indices 0 to 4 and bound 4 sections.
        const auto last = static_cast<std::int64_t>(starts.size()) - 1;
        TComPtr<TCountSumWorker> worker = NewWorker<TCountSumWorker>();
        // Turns true with the first 64-bit part and never goes back, as the joined list cannot
        // become narrower again.
        bool wide = kind == kIndex64;
        std::int64_t dataAt = 0;
        std::size_t baseAt = 0;
        std::int64_t nextSection = 0;
        while (dataAt <= high || baseAt < starts.size()) {
            TComPtr<IJXData> data;
            if (dataAt <= high) {
                const std::int64_t to =
                    std::min(high, dataAt + static_cast<std::int64_t>(random() % 700));
                data = Samples(dataAt,
                               to,
                               (dataAt == 0 ? 0 : DataFlagContinues)
                                   | (to == high ? DataFlagEnds : 0));
                dataAt = to + 1;
            }
            TComPtr<TJXCustomData> base;
            if (baseAt < starts.size() && random() % 2 == 0) {
                const std::size_t n =
                    std::min(starts.size() - baseAt, 1 + static_cast<std::size_t>(random() % 20));
                const std::vector<std::int64_t> part(starts.begin() + baseAt,
                                                     starts.begin() + baseAt + n);
                // The narrowing loses nothing, since all entries lie below 3000.
                const std::vector<std::int32_t> narrow(part.begin(), part.end());
                // In the mixed kind only the first part is 32-bit; all later ones are 64-bit.
                const bool blockWide =
                    kind == kIndex64 || (kind == kIndex32ThenIndex64 && baseAt > 0);
                wide = wide || blockWide;
                base = NewData<TJXCustomData>();
                base->SetArray(TJXArray::CreateOfRaw(
                    blockWide ? vtIndex64 : vtIndex32,
                    blockWide ? static_cast<const void *>(part.data()) : narrow.data(),
                    static_cast<std::int32_t>(n),
                    static_cast<std::int64_t>(baseAt)));
                base->SetFlags((baseAt == 0 ? 0 : DataFlagContinues)
                               | (baseAt + n == starts.size() ? DataFlagEnds : 0));
                // Each part gets a different stamp, so finding 1000 on a result proves that it
                // came from the first part.
                base->SetTimeStamp(1000 + static_cast<std::int64_t>(baseAt));
                baseAt += n;
            }
            TComPtr<IJXData> result;
            const TComPtr<IJXData> inputs[] = {data, TComPtr<IJXData>(base)};
            worker->Process(result, inputs);
            // No section was completed in this call, so there is no base to examine. Skipping is
            // harmless because both positions have already advanced.
            if (!result || result->GetArray()->GetLength() == 0) {
                continue;
            }
            const std::int64_t low = result->GetArray()->GetLow();
            const std::int64_t count = result->GetArray()->GetLength();
            // Results must follow one another without a gap or a repeat, whatever the seams.
            ASSERT_EQ(low, nextSection);
            nextSection += count;
            TComPtr<IJXData> sections = result->GetBase();
            ASSERT_TRUE(sections);
            EXPECT_FALSE(Supports<IJXDataNumeric>(sections.Get()));
            EXPECT_FALSE(sections->GetBase());
            EXPECT_EQ(sections->GetTimeStamp(), 1000);
            // The end flag is due when the closing entry is the last of the list. With 5 entries,
            // a result of 2 values from index 2 stands on entries 2 to 4 and so ends the list.
            EXPECT_EQ(sections->GetFlags(),
                      (low > 0 ? DataFlagContinues : 0u)
                          | (low + count == last ? DataFlagEnds : 0u));
            TComPtr<IArrayNew> entries = sections->GetArray();
            EXPECT_EQ(entries->GetElementType(), wide ? vtIndex64 : vtIndex32);
            ASSERT_EQ(entries->GetLow(), low);
            // One entry more than there are values, since the last section needs its closing
            // entry. The next result's base begins with that same entry.
            ASSERT_EQ(entries->GetLength(), count + 1);
            for (std::int64_t k = low; k <= low + count; ++k) {
                std::int64_t entry = 0;
                // The raw read fills a structure of the element's own width, so its type has to
                // match the array's.
                if (wide) {
                    TIndex64 e;
                    entries->GetItemRaw(k, &e);
                    entry = e.nIndex;
                } else {
                    TIndex32 e;
                    entries->GetItemRaw(k, &e);
                    entry = e.nIndex;
                }
                EXPECT_EQ(entry, starts[static_cast<std::size_t>(k)]) << k;
            }
        }
        worker->Free();
        // Confirms that each section was delivered; without it, a worker that returned nothing
        // would pass.
        EXPECT_EQ(nextSection, last);
    }
}

} // namespace
} // namespace kelvara
