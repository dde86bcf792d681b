/*
 * Exercises element filters on small hand-made blocks and compares the positions they select. A
 * test wraps an array as plain or ranged data, sets up a filter and mostly goes through RunFilter,
 * which supplies the selection array, calls Filter and reads the positions back. A recording
 * subclass stands in for a real kernel where the behaviour of the common base class is at issue:
 * which base it accepts, what pointer it passes and how it recovers from an exception. Positions
 * count from zero inside the block, whatever number the block's array starts at. Several tests run
 * one filter twice, so nothing from a first run may leak into the second.
 */
#include "protocols/elements/TElementFilterCANIDE.h"
#include "protocols/elements/TElementFilterInRange.h"

#include "ElementTestData.h"
#include "data/arrays/ArrayNewGainOffset.h"
#include "data/arrays/JXDataExceptions.h"
#include "data/objects/JXDataCreation.h"
#include "data/objects/TJXCustomData.h"
#include "data/objects/TJXDataNumeric.h"
#include "data/objects/TJXDataRanged.h"

#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <limits>

namespace kelvara {
namespace {

using testing::ArrayOf;
using testing::CanArray;
using testing::CanFrame;
using testing::RunFilter;
using testing::TPositions;

// Both arguments may be empty: the default base leaves the elements without one, and a null array
// gives data that has no elements to look at, which a test below uses as a broken base.
TComPtr<IJXData> ElementsOver(TComPtr<IArrayNew> array, TComPtr<IJXData> base = {})
{
    const TComPtr<TJXCustomData> data = CreateCustomData(vtUndefined, 0);
    data->SetArray(std::move(array));
    data->SetBase(std::move(base));
    return data;
}

// The limits are in the units of the scaled values, not of the raw elements. With a gain and
// offset on the array, the filter has to convert them back before it compares.
TComPtr<IJXData> RangedOver(TComPtr<IArrayNew> array, double min, double max)
{
    const TComPtr<TJXDataRanged> data = CreateRangedData(vtFloat64, min, max, u"V", 0);
    data->SetArray(std::move(array));
    return data;
}

TEST(ElementFilterCANIDE, SelectsByIdentifierTypeAndErrorFlags)
{
    // An error-free extended frame, the same with a CRC error, an error-free standard frame
    // and a standard frame without acknowledge.
    const TComPtr<IJXData> frames = ElementsOver(CanArray({CanFrame(true, 0),
                                                           CanFrame(true, CAN_ERR_CRC),
                                                           CanFrame(false, 0),
                                                           CanFrame(false, CAN_ERR_ACK)}));
    // One row is a filter setting together with the positions it should select from the four
    // frames above.
    struct TCase
    {
        bool IDE, Invert, FullCheck;
        TPositions Expected;
    };
    // With FullCheck a frame has to match the type and be free of error flags, and Invert turns
    // round that combined result. So IDE with FullCheck selects {0}, and its inverse {1, 2, 3}
    // includes frame 1, which is extended but has a CRC error. Without FullCheck the flags play no
    // part: IDE gives {0, 1}, and inverting the standard-frame setting gives the same two.
    const TCase cases[] = {
        {true, false, true, {0}},
        {true, true, true, {1, 2, 3}},
        {false, false, true, {2}},
        {false, true, true, {0, 1, 3}},
        {true, false, false, {0, 1}},
        {false, false, false, {2, 3}},
        {false, true, false, {0, 1}},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(::testing::Message() << "IDE " << c.IDE << " Invert " << c.Invert
                                          << " FullCheck " << c.FullCheck);
        // A new filter for the row keeps settings of the previous row out of it.
        const TComPtr<TElementFilterCANIDE> filter(new TElementFilterCANIDE);
        filter->SetIDE(c.IDE);
        filter->SetInvert(c.Invert);
        filter->SetFullCheck(c.FullCheck);
        const auto run = RunFilter(*filter, frames.Get());
        EXPECT_TRUE(run.Result);
        EXPECT_EQ(run.Selected, c.Expected);
    }
}

TEST(ElementFilterCANIDE, RefusesOtherElementTypes)
{
    const TComPtr<TElementFilterCANIDE> filter(new TElementFilterCANIDE);
    const TComPtr<IJXData> numbers = ElementsOver(ArrayOf<std::int16_t>({1, 2}));
    // Caught by hand and not with EXPECT_THROW, because the exception's type field and message are
    // examined too.
    try {
        RunFilter(*filter, numbers.Get());
        // Reached when RunFilter returns normally; FAIL also leaves the test function.
        FAIL() << "no exception";
    } catch (const EJXDUnsupportedInputDataType &e) {
        EXPECT_EQ(e.FDataType, vtInt16);
        EXPECT_EQ(e.Message(), EJXDUnsupportedInputDataType(vtInt16, nullptr).Message());
        // Position 0 means that the message begins with this text; what follows it is left open
        // here.
        EXPECT_EQ(e.Message().find(u"Unsupported input data type: "), 0u);
    }
}

// Selects every element and records what the kernel was given.
class TRecordingFilter : public TCustomElementFilterSimple
{
public:
    // Points into the base's array and holds no reference, so a test that reads it after the run
    // must keep that array alive.
    const void *FBase = nullptr;
    // No block has a negative length, so -1 means that the kernel has not run yet.
    std::int32_t FCount = -1;
    // Makes the kernel raise after it has already selected one element.
    bool FThrow = false;
    // Set when the filter finishes and not cleared by this class, so it tells that a run has
    // finished, not which one.
    bool FDone = false;

protected:
    void FilterElements(const void *, const void *pBase, std::int32_t nCount) override
    {
        FBase = pBase;
        FCount = nCount;
        if (FThrow) {
            // Leaves a partial selection behind before the exception. If it survived into the next
            // run, position 0 would turn up there twice.
            AddSelection(0);
            throw EJXDInvalidData();
        }
        for (std::int32_t i = 0; i < nCount; ++i) {
            AddSelection(i);
        }
    }
    void FilterDone() override { FDone = true; }
};

// Tells apart three outcomes: the kernel runs, the call succeeds with nothing selected, and the
// call is refused. The recording kernel selects all it is given, so an empty selection is the sign
// that it did not run.
TEST(ElementFilterSimple, BaseDecidesWhetherTheKernelRuns)
{
    const auto values = [] { return ArrayOf<std::int32_t>({5, 6, 7}); };
    const auto sections = [] {
        return ElementsOver(ArrayOf<TSection64>({{0, 1}, {2, 3}, {4, 5}}));
    };
    struct TCase
    {
        const char *Name;
        // A function, so that the base is built when its row runs and rows share no data objects.
        std::function<TComPtr<IJXData>()> Base;
        bool Result;
        TPositions Expected;
    };
    // No base and a base of sections let the kernel run. A base of plain numbers still returns
    // true but selects nothing, while a base without an array makes Filter return false.
    const TCase cases[] = {
        {"no base", [] { return TComPtr<IJXData>(); }, true, {0, 1, 2}},
        {"sections", sections, true, {0, 1, 2}},
        {"numbers", [&] { return ElementsOver(values()); }, true, {}},
        {"no array", [] { return ElementsOver(nullptr); }, false, {}},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        const TComPtr<TRecordingFilter> filter(new TRecordingFilter);
        const TComPtr<IJXData> input = ElementsOver(values(), c.Base());
        const auto run = RunFilter(*filter, input.Get());
        EXPECT_EQ(run.Result, c.Result);
        EXPECT_EQ(run.Selected, c.Expected);
    }
}

// The kernel gets one pointer for its elements and one for the base, and uses the same index from
// zero in both. The filter therefore has to move the base pointer on by the difference of the two
// lower bounds.
TEST(ElementFilterSimple, BasePointerStartsAtTheBlocksFirstElement)
{
    // Held in a variable of its own because the recorded pointer into this array is read after the
    // run.
    const TComPtr<IArrayNew> index = ArrayOf<TIndex32>({{10}, {11}, {12}, {13}});
    const TComPtr<TRecordingFilter> filter(new TRecordingFilter);
    // A block numbered from 2 on an index base numbered from 0.
    const TComPtr<IJXData> input =
        ElementsOver(ArrayOf<std::int32_t>({1, 2}, 2), ElementsOver(index));
    const auto run = RunFilter(*filter, input.Get());
    EXPECT_EQ(run.Selected, (TPositions{0, 1}));
    // ASSERT and not EXPECT, since the next line reads through the pointer.
    ASSERT_NE(filter->FBase, nullptr);
    // The block starts at 2 and the base at 0, so the first element belongs to base entry 2 - 0 =
    // 2, whose index is 12.
    EXPECT_EQ(static_cast<const TIndex32 *>(filter->FBase)->nIndex, 12);
    EXPECT_EQ(filter->FCount, 2);
}

// Filter takes one output array: with two or with none it returns false.
TEST(ElementFilterSimple, OutputCountAndSelectionTypeLimits)
{
    const TComPtr<IJXData> input = ElementsOver(ArrayOf<std::int32_t>({1, 2, 3}));
    const TComPtr<TRecordingFilter> filter(new TRecordingFilter);
    TComPtr<IArrayNew> a = TJXArray::Create(vtUInt8, 3, 0);
    TComPtr<IArrayNew> b = TJXArray::Create(vtUInt8, 3, 0);
    const PIJXArray two[] = {&a, &b};
    EXPECT_FALSE(filter->Filter(input.Get(), two));
    // The refused call must leave the caller's array at its three elements.
    EXPECT_EQ(a->GetLength(), 3);
    EXPECT_FALSE(filter->Filter(input.Get(), {}));

    // A signed selection type is no error but yields nothing. Positions would report -1 for an
    // element of that type, so the empty list shows that the array itself came back with no
    // elements.
    const auto run = RunFilter(*filter, input.Get(), vtInt32);
    EXPECT_TRUE(run.Result);
    EXPECT_TRUE(run.Selected.empty());
}

// The exception has to reach the caller, yet FilterDone must still be called on the way out so
// that the filter can be used again.
TEST(ElementFilterSimple, RaisingKernelStillFinishes)
{
    const TComPtr<TRecordingFilter> filter(new TRecordingFilter);
    filter->FThrow = true;
    const TComPtr<IJXData> input = ElementsOver(ArrayOf<std::int32_t>({1, 2, 3}));
    EXPECT_THROW(RunFilter(*filter, input.Get()), EJXDInvalidData);
    EXPECT_TRUE(filter->FDone);
    // The filter serves the next block as before.
    filter->FThrow = false;
    EXPECT_EQ(RunFilter(*filter, input.Get()).Selected, (TPositions{0, 1, 2}));
}

// The raw values 9, 10, 20, 21 of every numeric type, range 10 … 20.
TEST(ElementFilterInRange, EveryNumericTypeTakesBothBoundsInclusive)
{
    const std::vector<std::pair<const char *, TComPtr<IArrayNew>>> arrays = {
        {"Int8", ArrayOf<std::int8_t>({9, 10, 20, 21})},
        {"Int16", ArrayOf<std::int16_t>({9, 10, 20, 21})},
        {"Int32", ArrayOf<std::int32_t>({9, 10, 20, 21})},
        {"Int64", ArrayOf<std::int64_t>({9, 10, 20, 21})},
        {"UInt8", ArrayOf<std::uint8_t>({9, 10, 20, 21})},
        {"UInt16", ArrayOf<std::uint16_t>({9, 10, 20, 21})},
        {"UInt32", ArrayOf<std::uint32_t>({9, 10, 20, 21})},
        {"UInt64", ArrayOf<std::uint64_t>({9, 10, 20, 21})},
        {"Float32", ArrayOf<float>({9, 10, 20, 21})},
        {"Float64", ArrayOf<double>({9, 10, 20, 21})},
    };
    for (const auto &[name, array] : arrays) {
        SCOPED_TRACE(name);
        const TComPtr<IJXData> input = RangedOver(array, 10, 20);
        const TComPtr<TElementFilterInRange> filter(new TElementFilterInRange);
        EXPECT_EQ(RunFilter(*filter, input.Get()).Selected, (TPositions{1, 2}));
        // Set on the filter that has just run, so the change must take effect in the next run.
        filter->SetInvert(true);
        EXPECT_EQ(RunFilter(*filter, input.Get()).Selected, (TPositions{0, 3}));
    }
}

TEST(ElementFilterInRange, BoundsRoundingClampingAndNaN)
{
    struct TCase
    {
        const char *Name;
        TComPtr<IJXData> Input;
        // Inside is expected without Invert and Outside with it. They are listed separately
        // because an element can be in neither, as NaN is.
        TPositions Inside, Outside;
    };
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    // Neither this maximum nor the next fits a double exactly: converted, they become 2^64 and
    // 2^63, one more than the type can hold. Such a limit cannot be cast back to the type, hence
    // the rows that do without an upper test.
    constexpr auto u64max = std::numeric_limits<std::uint64_t>::max();
    constexpr auto i64max = std::numeric_limits<std::int64_t>::max();
    // Limits are brought to the raw type before comparing. 10.5 and 12.5 round to the even 10 and
    // 12, so 10, 11 and 12 are inside; rounding halves up would give 11 to 13. The float 0.1f is
    // slightly above the double 0.1 and is inside only because the limit becomes a float too. For
    // UInt16 a minimum of -5 becomes 0. A range of 300 to 400 lies beyond a byte, so it must
    // select nothing rather than be clamped onto 255.
    const TCase cases[] = {
        {"halves to even",
         RangedOver(ArrayOf<std::int32_t>({9, 10, 11, 12, 13}), 10.5, 12.5),
         {1, 2, 3},
         {0, 4}},
        {"single-precision bounds", RangedOver(ArrayOf<float>({0.1f, 0.2f}), 0.0, 0.1), {0}, {1}},
        {"minimum raised to the type's lowest",
         RangedOver(ArrayOf<std::uint16_t>({0, 50, 100, 101}), -5, 100),
         {0, 1, 2},
         {3}},
        {"no upper test at 2^64",
         RangedOver(ArrayOf<std::uint64_t>({4, 5, u64max}), 5, 1e30),
         {1, 2},
         {0}},
        {"no upper test at 2^63",
         RangedOver(ArrayOf<std::int64_t>({-1, 0, i64max}), 0, 1e30),
         {1, 2},
         {0}},
        {"range above the type", RangedOver(ArrayOf<std::uint8_t>({0, 255}), 300, 400), {}, {0, 1}},
        {"NaN in neither", RangedOver(ArrayOf<double>({1, nan, 11}), 0, 10), {0}, {2}},
        {"negative gain turns the range round",
         RangedOver(
             CreateArrayGainOffset(ArrayOf<std::int32_t>({5, 7, 10}).Get(), -1, 0, false), -10, -5),
         {},
         {0, 1, 2}},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        const TComPtr<TElementFilterInRange> filter(new TElementFilterInRange);
        EXPECT_EQ(RunFilter(*filter, c.Input.Get()).Selected, c.Inside);
        filter->SetInvert(true);
        EXPECT_EQ(RunFilter(*filter, c.Input.Get()).Selected, c.Outside);
    }
}

TEST(ElementFilterInRange, WholeRangeOfTheRawTypeSkipsTheKernel)
{
    // Raw bytes under gain 0.5 and offset -40 declared -40 … 87.5: raw bounds 0 … 255.
    const TComPtr<IArrayNew> raw = ArrayOf<std::uint8_t>({0, 128, 255});
    // The raw limits come from (-40 + 40) / 0.5 = 0 and (87.5 + 40) / 0.5 = 255, which is all that
    // a byte can hold.
    const TComPtr<IJXData> input =
        RangedOver(CreateArrayGainOffset(raw.Get(), 0.5, -40, false), -40, 87.5);
    const TComPtr<TElementFilterInRange> filter(new TElementFilterInRange);
    EXPECT_EQ(RunFilter(*filter, input.Get()).Selected, (TPositions{0, 1, 2}));
    EXPECT_EQ(filter->GetRangeMin(), 0);
    EXPECT_EQ(filter->GetRangeMax(), 255);
    // No byte can fail such a range, so the result is known without looking at the elements: all
    // of them, or none with Invert.
    EXPECT_FALSE(filter->GetKernelRan());
    filter->SetInvert(true);
    EXPECT_EQ(RunFilter(*filter, input.Get()).Selected, TPositions{});
    EXPECT_FALSE(filter->GetKernelRan());
}

TEST(ElementFilterInRange, UnrangedInputPassesWholeAndOtherTypesAreRefused)
{
    const TComPtr<TElementFilterInRange> filter(new TElementFilterInRange);
    // Not ranged: whatever the element type, everything (nothing with Invert).
    const TComPtr<IJXData> frames = ElementsOver(CanArray({CanFrame(true, 0), CanFrame(false, 0)}));
    EXPECT_EQ(RunFilter(*filter, frames.Get()).Selected, (TPositions{0, 1}));
    filter->SetInvert(true);
    EXPECT_EQ(RunFilter(*filter, frames.Get()).Selected, TPositions{});

    // The same filter refuses this input because it is ranged: now the elements would have to be
    // compared, and 16-bit Booleans are not among the numeric types it handles.
    const TComPtr<IJXData> bits = RangedOver(ArrayOf<WordBool>({WordBoolTrue}), 0, 1);
    EXPECT_THROW(RunFilter(*filter, bits.Get()), EJXDUnsupportedInputDataType);
}

} // namespace
} // namespace kelvara
