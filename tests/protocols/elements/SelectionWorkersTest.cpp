/*
 * Exercises the path from an element filter to a cut-down block. TWorkerSelector runs a filter and
 * delivers the positions of the elements it picks, TWorkerSelectionExtractor copies the elements
 * at those positions or all the others, and TWorkerDataFilter does both in one call, with an
 * invert flag for each output. Positions count from the start of a block, whatever index the block
 * itself starts at, and several tests number blocks from 100 to hold that apart. The selector also
 * carries its numbering from block to block within a stream.
 */
#include "protocols/elements/TElementFilterCANIDE.h"
#include "protocols/elements/TElementFilterInRange.h"
#include "protocols/elements/TWorkerDataFilter.h"
#include "protocols/elements/TWorkerSelectionExtractor.h"
#include "protocols/elements/TWorkerSelector.h"

#include "ElementTestData.h"
#include "data/arrays/ArrayNewGainOffset.h"
#include "data/arrays/JXDataExceptions.h"
#include "data/objects/JXDataCreation.h"
#include "data/objects/JXDataQueries.h"
#include "data/objects/TJXCustomData.h"
#include "data/objects/TJXDataNumeric.h"
#include "data/objects/TJXDataRanged.h"

#include <array>
#include <gtest/gtest.h>
#include <optional>

namespace kelvara {
namespace {

using testing::ArrayOf;
using testing::CanArray;
using testing::CanFrame;
using testing::TPositions;

// Wraps an array in a block without unit or range. The optional base is the data the elements lie
// on, such as the sections of frames.
TComPtr<IJXData> FlaggedDataOver(TComPtr<IArrayNew> array,
                                 std::uint32_t flags = DataFlagEnds,
                                 TComPtr<IJXData> base = {})
{
    const TComPtr<TJXCustomData> data = CreateCustomData(vtUndefined, 0);
    data->SetArray(std::move(array));
    data->SetFlags(flags);
    data->SetBase(std::move(base));
    return data;
}

// Copies the stored bytes without conversion, so T has to be the array's own element type. A nil
// array and an empty one both give an empty vector.
template <class T>
std::vector<T> RawValues(IArrayNew *array)
{
    std::vector<T> result(static_cast<std::size_t>(array ? array->GetLength() : 0));
    // An empty vector may have no storage to hand to memcpy, so the copy is skipped.
    if (!result.empty()) {
        const TComPtr<IArrayNewAccessor> accessor = array->GetAccessor();
        std::memcpy(result.data(), accessor->GetDataPointer(), result.size() * sizeof(T));
    }
    return result;
}

// A selection's raw positions and the offset under which it is delivered.
struct TSelection
{
    TJXVarType Type = vtUndefined;
    std::int64_t Low = 0;
    std::uint32_t Flags = 0;
    double Offset = 0;
    TPositions Values;
};

// Looks through a gain and offset view to the positions stored beneath it, and keeps the offset
// separately. Offset stays 0 when the selection is delivered without a view; Type and Low are
// those of the stored array.
TSelection ReadSelection(IJXData *data)
{
    TSelection result;
    result.Flags = data->GetFlags();
    TComPtr<IArrayNew> array = data->GetArray();
    TComPtr<IArrayNewGainOffset> view;
    if (Supports<IArrayNewGainOffset>(array.Get(), view)) {
        result.Offset = view->GetOffset();
        array = view->GetSource();
    }
    result.Type = array->GetElementType();
    result.Low = array->GetLow();
    result.Values = testing::Positions(array.Get());
    return result;
}

// Picks the error-free extended frames. Inverted, it picks every other frame, which means standard
// frames and frames with an error.
TComPtr<TElementFilterCANIDE> ExtendedFilter(bool bInvert)
{
    const TComPtr<TElementFilterCANIDE> filter(new TElementFilterCANIDE);
    filter->SetIDE(true);
    filter->SetInvert(bInvert);
    return filter;
}

class SelectorTest : public ::testing::Test
{
protected:
    void SetUp() override { FSelector->SetElementFilter(ExtendedFilter(false)); }
    void TearDown() override { FSelector->Free(); }

    TSelection Run(IJXData *input)
    {
        TComPtr<IJXData> result;
        const PIJXData slot = &result;
        FSelector->Process(input, std::span<const PIJXData>(&slot, 1));
        return ReadSelection(result.Get());
    }

    TComPtr<TWorkerSelector> FSelector = NewWorker<TWorkerSelector>();
};

TEST_F(SelectorTest, SelectionTypeFollowsTheElementCount)
{
    // The number of elements has to fit the type, not just the last position: 256 elements end at
    // position 255, which 8 bits could hold, yet 16 are used.
    const std::pair<std::size_t, TJXVarType> cases[] = {
        {0, vtUInt8}, {255, vtUInt8}, {256, vtUInt16}, {65536, vtUInt32}};
    for (const auto &[count, type] : cases) {
        SCOPED_TRACE(count);
        // Every frame passes the filter, so the selection is as long as the block and ends at
        // count - 1.
        const TSelection selection = Run(
            FlaggedDataOver(CanArray(std::vector<TCANMessage>(count, CanFrame(true, 0)))).Get());
        EXPECT_EQ(selection.Type, type);
        ASSERT_EQ(selection.Values.size(), count);
        if (count > 0) {
            EXPECT_EQ(selection.Values.back(), static_cast<std::int64_t>(count - 1));
        }
    }
}

TEST_F(SelectorTest, SelectionsOfAStreamAreNumberedOn)
{
    const TCANMessage yes = CanFrame(true, 0);
    const TCANMessage no = CanFrame(false, 0);
    const TSelection first = Run(FlaggedDataOver(CanArray({yes, no, yes, yes}), 0).Get());
    EXPECT_EQ(first.Values, (TPositions{0, 2, 3}));
    EXPECT_EQ(first.Low, 0);
    EXPECT_EQ(first.Flags, 0u);
    const TSelection second =
        Run(FlaggedDataOver(CanArray({no, yes, yes}), DataFlagContinues | DataFlagEnds).Get());
    // Positions start over with each block, but the selection's own numbering runs on: three were
    // selected before, so this one starts at index 3.
    EXPECT_EQ(second.Values, (TPositions{1, 2}));
    EXPECT_EQ(second.Low, 3);
    EXPECT_EQ(second.Flags, DataFlagContinues | DataFlagEnds);
    // The stream ended: the next block starts at 0 again, even when it claims to continue.
    const TSelection third = Run(FlaggedDataOver(CanArray({yes}), DataFlagContinues).Get());
    EXPECT_EQ(third.Low, 0);
    EXPECT_EQ(third.Flags, 0u);
}

TEST_F(SelectorTest, BlockNumberedFromElsewhereIsScaledToItsIndices)
{
    const TSelection selection =
        Run(FlaggedDataOver(CanArray({CanFrame(false, 0), CanFrame(true, 0)}, 100)).Get());
    // Stored is the position within the block, 1; with the offset of 100 it reads as 101, the
    // index the frame has in its block.
    EXPECT_EQ(selection.Values, (TPositions{1}));
    EXPECT_EQ(selection.Offset, 100);
}

TEST_F(SelectorTest, RefusesMissingFilterAndTooManyOutputs)
{
    const TComPtr<IJXData> input = FlaggedDataOver(CanArray({CanFrame(true, 0)}));
    TComPtr<IJXData> a;
    TComPtr<IJXData> b;
    const PIJXData two[] = {&a, &b};
    // This filter serves a single output, so the second slot is refused.
    EXPECT_THROW(FSelector->Process(input.Get(), two), EJXDUnsupportedInputData);
    EXPECT_FALSE(a);
    FSelector->SetElementFilter(nullptr);
    EXPECT_THROW(Run(input.Get()), EJXDUnsupportedInputData);
}

struct TListener
{
    std::vector<TObject *> Senders;
    void Changed(TObject *sender) { Senders.push_back(sender); }
};

TEST(DataFilter, FilterChangeIsReportedWithTheSelectorAsSender)
{
    const TComPtr<TWorkerDataFilter> worker = NewWorker<TWorkerDataFilter>();
    const TFreeWorkerOnExit freeWorker(worker.Get());
    TListener listener;
    worker->FOnElementFilterChanged = TNotifyEvent(&listener, &TListener::Changed);
    const TComPtr<IElementFilter> filter = ExtendedFilter(false);
    worker->SetElementFilter(filter);
    // Setting the same filter again is no change and must not be reported a second time.
    worker->SetElementFilter(filter);
    ASSERT_EQ(listener.Senders.size(), 1u);
    // The cast brings both sides to the same base class, since a pointer to a derived object need
    // not equal the pointer to its base.
    EXPECT_EQ(listener.Senders[0], static_cast<TObject *>(worker->GetWorkerSelector()));
    EXPECT_EQ(worker->GetElementFilter().Get(), filter.Get());
}

// Extraction over the five elements a … e (1 … 5).
class ExtractorTest : public ::testing::Test
{
protected:
    void TearDown() override { FExtractor->Free(); }

    // The extractor expects the data first and the selection second.
    TComPtr<IJXData> Run(IJXData *data, IJXData *selection)
    {
        const std::array<TComPtr<IJXData>, 2> inputs{TComPtr<IJXData>(data),
                                                     TComPtr<IJXData>(selection)};
        TComPtr<IJXData> result;
        FExtractor->Process(result, inputs);
        return result;
    }

    TComPtr<TWorkerSelectionExtractor> FExtractor = NewWorker<TWorkerSelectionExtractor>();
    TComPtr<IJXData> FData = FlaggedDataOver(ArrayOf<std::int32_t>({1, 2, 3, 4, 5}));
};

TEST_F(ExtractorTest, CopiesTheSelectedOrTheOtherElements)
{
    struct TCase
    {
        std::vector<std::uint8_t> Selection;
        bool Invert;
        // Empty with Itself or Nil set.
        std::vector<std::int32_t> Expected;
        // Itself means that the very input object comes back rather than an equal copy; Nil means
        // that no element is left.
        bool Itself = false;
        bool Nil = false;
    };
    // Positions count from 0, so 1 and 3 select the values 2 and 4. When everything is kept the
    // input is passed on uncopied, and when nothing is kept the result is nil instead of an empty
    // block.
    const TCase cases[] = {
        {{1, 3}, false, {2, 4}},
        {{1, 3}, true, {1, 3, 5}},
        {{0, 4}, true, {2, 3, 4}},
        {{}, false, {}, false, true},
        {{}, true, {}, true},
        {{0, 1, 2, 3, 4}, false, {}, true},
        {{0, 1, 2, 3, 4}, true, {}, false, true},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(::testing::Message() << c.Selection.size() << " positions, invert "
                                          << c.Invert);
        FExtractor->SetInvertSelection(c.Invert);
        const TComPtr<IJXData> result =
            Run(FData.Get(), FlaggedDataOver(ArrayOf<std::uint8_t>(c.Selection)).Get());
        if (c.Nil) {
            EXPECT_FALSE(result);
        } else if (c.Itself) {
            EXPECT_EQ(result.Get(), FData.Get());
        } else {
            ASSERT_TRUE(result);
            EXPECT_EQ(RawValues<std::int32_t>(result->GetArray().Get()), c.Expected);
            // The cut block is numbered from 0 without gaps and takes over the flags of the data,
            // not of the selection.
            EXPECT_EQ(result->GetArray()->GetLow(), 0);
            EXPECT_EQ(result->GetFlags(), FData->GetFlags());
        }
    }
}

TEST_F(ExtractorTest, RefusesSelectionsItCannotTrust)
{
    // Positions must be unsigned, strictly ascending and below the length of the block; with five
    // elements, 5 is the first one too many. A view over them may only shift by a whole number.
    const std::pair<const char *, TComPtr<IJXData>> cases[] = {
        {"descending", FlaggedDataOver(ArrayOf<std::uint8_t>({3, 1}))},
        {"repeated", FlaggedDataOver(ArrayOf<std::uint16_t>({2, 2}))},
        {"beyond the block", FlaggedDataOver(ArrayOf<std::uint32_t>({5}))},
        {"signed positions", FlaggedDataOver(ArrayOf<std::int32_t>({1}))},
        {"gain 2", ScaleData(FlaggedDataOver(ArrayOf<std::uint8_t>({1})).Get(), 2, 0, u"?")},
        {"fractional offset",
         ScaleData(FlaggedDataOver(ArrayOf<std::uint8_t>({1})).Get(), 1, 0.5, u"?")},
    };
    // Both directions are tried because the inverted one copies the gaps between positions, which
    // relies just as much on their order.
    for (const bool invert : {false, true}) {
        FExtractor->SetInvertSelection(invert);
        for (const auto &[name, selection] : cases) {
            SCOPED_TRACE(::testing::Message() << name << ", invert " << invert);
            EXPECT_THROW(Run(FData.Get(), selection.Get()), EJXDUnsupportedInputData);
        }
    }
    // A missing selection is a wrong number of inputs and raises a different exception from an
    // unusable one.
    const std::array<TComPtr<IJXData>, 1> one{FData};
    TComPtr<IJXData> result;
    EXPECT_THROW(FExtractor->Process(result, one), EJXDUnsupportedInputCount);
}

TEST_F(ExtractorTest, SelectionNumberedFromElsewhereUsesItsPositions)
{
    // The selector's view for a block numbered from 100.
    const TComPtr<IJXData> selection =
        FlaggedDataOver(CreateArrayGainOffset(ArrayOf<std::uint8_t>({1, 3}).Get(), 1, 100, false));
    const TComPtr<IJXData> result = Run(FData.Get(), selection.Get());
    EXPECT_EQ(RawValues<std::int32_t>(result->GetArray().Get()), (std::vector<std::int32_t>{2, 4}));
}

TEST_F(ExtractorTest, KeepsScalingUnitAndRawValues)
{
    const TComPtr<IArrayNew> raw = ArrayOf<std::uint16_t>({10, 20, 30});
    // The raw values 10, 20, 30 read as 4, 9 and 14. The extractor has to copy the raw numbers and
    // put the same gain and offset on top again.
    const TComPtr<IArrayNew> view = CreateArrayGainOffset(raw.Get(), 0.5, -1, false);
    const TComPtr<TJXDataRanged> ranged = CreateRangedData(vtFloat64, -1, 100, u"V", 0);
    ranged->SetArray(view);
    const TComPtr<TJXDataNumeric> numeric = CreateNumericData(u"A");
    numeric->SetArray(view);
    // The same view under both kinds of data, one with a declared range and one with only a unit.
    for (const TComPtr<IJXData> &data : {TComPtr<IJXData>(ranged), TComPtr<IJXData>(numeric)}) {
        const TComPtr<IJXData> result =
            Run(data.Get(), FlaggedDataOver(ArrayOf<std::uint8_t>({0, 2})).Get());
        ASSERT_TRUE(result);
        double gain = 1;
        double offset = 0;
        const TComPtr<IJXData> rawResult = GetUnscaledData(result.Get());
        EXPECT_EQ(RawValues<std::uint16_t>(rawResult->GetArray().Get()),
                  (std::vector<std::uint16_t>{10, 30}));
        TComPtr<IArrayNewGainOffset> resultView;
        ASSERT_TRUE(Supports<IArrayNewGainOffset>(result->GetArray().Get(), resultView));
        gain = resultView->GetGain();
        offset = resultView->GetOffset();
        EXPECT_EQ(gain, 0.5);
        EXPECT_EQ(offset, -1);
        EXPECT_TRUE(SameDataUnit(result.Get(), data.Get()));
    }
}

// Ranged data whose elements have no numeric value (a range declared over records) cannot be
// rebuilt by the data factory; the cut block keeps the input's own kind instead of being
// lost without an error.
TEST_F(ExtractorTest, RangedBlockOfRecordsKeepsItsKind)
{
    std::vector<TCANMessage> frames;
    // Each identifier equals its position, so the one frame that is left tells where it was taken
    // from.
    for (std::uint32_t id = 0; id < 27; ++id) {
        frames.push_back(CanFrame(true, 0, id));
    }
    const TComPtr<TJXDataRanged> data = CreateRangedData(vtFloat64, 0, 10, u"V", 0);
    data->SetArray(CanArray(frames));
    data->SetFlags(DataFlagEnds);
    const TComPtr<IJXData> result =
        Run(data.Get(), FlaggedDataOver(ArrayOf<std::uint8_t>({5})).Get());
    ASSERT_TRUE(result);
    ASSERT_EQ(result->GetArray()->GetLength(), 1);
    const TComPtr<IArrayNewAccessor> accessor = result->GetArray()->GetAccessor();
    EXPECT_EQ(static_cast<const TCANMessage *>(accessor->GetDataPointer())->dwID, 5u);
    EXPECT_TRUE(Supports<IJXDataRanged>(result.Get()));
    EXPECT_EQ(result->GetFlags(), DataFlagEnds);
}

// Frames on their sections: an error-free extended frame, one with a CRC error, an
// error-free standard frame and another error-free extended frame.
struct TFramesOnSections
{
    // Has to be declared ahead of Frames: members are initialised in order of declaration, and
    // Frames takes these sections as its base.
    TComPtr<IJXData> Sections =
        FlaggedDataOver(ArrayOf<TSection64>({{0, 9}, {10, 19}, {20, 29}, {30, 39}}));
    TComPtr<IJXData> Frames;

    // nLow numbers only the frames; the sections stay numbered from 0.
    explicit TFramesOnSections(std::int64_t nLow = 0)
        : Frames(FlaggedDataOver(CanArray({CanFrame(true, 0, 1),
                                           CanFrame(true, CAN_ERR_CRC, 2),
                                           CanFrame(false, 0, 3),
                                           CanFrame(true, 0, 4)},
                                          nLow),
                                 DataFlagEnds,
                                 Sections))
    {}
};

// Runs the worker with a single output.
TComPtr<IJXData> RunDataFilter(TWorkerDataFilter &worker, IJXData *input)
{
    TComPtr<IJXData> result;
    const PIJXData slot = &result;
    worker.Process(input, std::span<const PIJXData>(&slot, 1));
    return result;
}

TEST(DataFilter, KeepsExactlyTheErrorFreeExtendedFramesWithTheirSections)
{
    const TComPtr<TWorkerDataFilter> worker = NewWorker<TWorkerDataFilter>();
    const TFreeWorkerOnExit freeWorker(worker.Get());
    // Two inversions in a row: the filter selects the frames to drop, here the second and third,
    // and the inverted output keeps the rest.
    worker->SetElementFilter(ExtendedFilter(/*bInvert=*/true));
    worker->SetInvertOutputs(0, true);
    // Numbered from 100, the selection comes with an offset, which must change neither the frames
    // nor the sections that are kept.
    for (const std::int64_t low : {0, 100}) {
        SCOPED_TRACE(low);
        const TFramesOnSections input(low);
        const TComPtr<IJXData> result = RunDataFilter(*worker, input.Frames.Get());
        ASSERT_TRUE(result);
        const std::vector<TCANMessage> frames = RawValues<TCANMessage>(result->GetArray().Get());
        ASSERT_EQ(frames.size(), 2u);
        EXPECT_EQ(frames[0].dwID, 1u);
        EXPECT_EQ(frames[1].dwID, 4u);
        const std::vector<TSection64> sections =
            RawValues<TSection64>(result->GetBase()->GetArray().Get());
        ASSERT_EQ(sections.size(), 2u);
        // The sections are cut at the same positions as the frames, so the first and the last
        // remain.
        EXPECT_EQ(sections[0].nBegin, 0);
        EXPECT_EQ(sections[1].nBegin, 30);
    }
    const TComPtr<IJXData> allGood =
        FlaggedDataOver(CanArray({CanFrame(true, 0), CanFrame(true, 0)}));
    // Nothing is selected for dropping, so the input comes back uncopied.
    EXPECT_EQ(RunDataFilter(*worker, allGood.Get()).Get(), allGood.Get());
}

TEST(DataFilter, InRangeWithInvertedOutputKeepsTheValuesInside)
{
    const TComPtr<TWorkerDataFilter> worker = NewWorker<TWorkerDataFilter>();
    const TFreeWorkerOnExit freeWorker(worker.Get());
    const TComPtr<TElementFilterInRange> filter(new TElementFilterInRange);
    // Inverted, the filter selects the values outside the declared range, 9 and 21, and the
    // inverted output drops them. Both limits count as inside.
    filter->SetInvert(true);
    worker->SetElementFilter(filter);
    worker->SetInvertOutputs(0, true);
    const TComPtr<TJXDataRanged> input = CreateRangedData(vtUInt8, 10, 20, u"V", 0);
    input->SetArray(ArrayOf<std::uint8_t>({9, 10, 20, 21}));
    const TComPtr<IJXData> result = RunDataFilter(*worker, input.Get());
    EXPECT_EQ(RawValues<std::uint8_t>(result->GetArray().Get()),
              (std::vector<std::uint8_t>{10, 20}));
    double min = 0;
    double max = 0;
    // The cut block still declares the range of its input.
    ASSERT_TRUE(GetDataRange(result.Get(), min, max, false));
    EXPECT_EQ(min, 10);
    EXPECT_EQ(max, 20);
    // The whole raw range declared: the input itself.
    const TComPtr<TJXDataRanged> whole = CreateRangedData(vtUInt8, 0, 255, u"V", 0);
    whole->SetArray(ArrayOf<std::uint8_t>({0, 255}));
    // No 8-bit value can lie outside 0 … 255, so there is nothing to drop.
    EXPECT_EQ(RunDataFilter(*worker, whole.Get()).Get(), whole.Get());
}

TEST(DataFilter, InvertFlagsAndExtractorsFollowTheOutputs)
{
    const TComPtr<TWorkerDataFilter> worker = NewWorker<TWorkerDataFilter>();
    const TFreeWorkerOnExit freeWorker(worker.Get());
    // Setting a flag to true extends the list up to that index, giving a length of 4. A false
    // beyond the end adds nothing, since missing flags read as false anyway, and a negative index
    // is ignored.
    worker->SetInvertOutputs(3, true);
    worker->SetInvertOutputs(9, false);
    worker->SetInvertOutputs(-1, true);
    EXPECT_EQ(worker->InvertOutputsLength(), 4);
    for (std::int32_t i = 0; i < 8; ++i) {
        EXPECT_EQ(worker->GetInvertOutputs(i), i == 3) << i;
    }
    EXPECT_FALSE(worker->GetInvertOutputs(-1));
    EXPECT_EQ(worker->GetEmptyResult(0)->GetFlags(), DataFlagEnds);

    // A filter that takes any number of outputs: the in-range filter allows one, so a
    // three-output call needs a filter that allows more.
    class TAllOutputs : public TElementFilterCANIDE
    {
    public:
        // Raises the number of outputs the filter accepts, so that the four slots below are not
        // refused.
        TAllOutputs() { FOutputCountMax = 8; }
    };
    worker->SetElementFilter(TComPtr<IElementFilter>(new TAllOutputs));
    const TComPtr<IJXData> input =
        FlaggedDataOver(CanArray({CanFrame(false, 0), CanFrame(true, 0)}));
    std::array<TComPtr<IJXData>, 4> results;
    const std::array<PIJXData, 4> slots{&results[0], &results[1], &results[2], &results[3]};
    worker->Process(input.Get(), slots);
    // One extractor per slot, each taking the invert flag of its own index when it is created.
    ASSERT_EQ(worker->GetExtractorCount(), 4);
    EXPECT_FALSE(worker->GetExtractor(0)->GetInvertSelection());
    EXPECT_TRUE(worker->GetExtractor(3)->GetInvertSelection());
    // Output 0 holds the extended frame alone; output 3 is inverted and holds the standard one.
    EXPECT_EQ(RawValues<TCANMessage>(results[0]->GetArray().Get()).size(), 1u);
    EXPECT_EQ(RawValues<TCANMessage>(results[3]->GetArray().Get())[0].bIDE, WordBool(0));
    // With a single slot the surplus extractors are removed again.
    worker->Process(input.Get(), std::span<const PIJXData>(slots.data(), 1));
    EXPECT_EQ(worker->GetExtractorCount(), 1);
    worker->SetInvertOutputs(0, true);
    // A flag set while the extractor exists reaches it at once, without another block.
    EXPECT_TRUE(worker->GetExtractor(0)->GetInvertSelection());
}

} // namespace
} // namespace kelvara
