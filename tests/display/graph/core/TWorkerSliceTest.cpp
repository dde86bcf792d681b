/*
 * Checks the cutting of a range of samples out of a record, first through the worker alone and
 * then through the signal block built on it. Helpers build a ramp record on a time axis and a
 * section range, and Cut runs one worker on them. A range without a base counts in sample indexes;
 * one with a base holds positions that are converted to the record's own time axis. The worker
 * reports bad input by an exception, while the block turns a failure into empty output data.
 */
#include "display/graph/core/TWorkerSlice.h"

#include "common/RangeVariant.h"
#include "common/UnitTexts.h"
#include "data/objects/JXDataQueries.h"
#include "data/objects/JXDataRoutines.h"
#include "data/objects/JXSectionData.h"
#include "data/objects/NestedDataTestSupport.h"
#include "display/graph/core/TIOSlice.h"
#include "signals/TJXDataOutputBase.h"
#include "support/CatalogueTexts.h"
#include "support/SignalGraphTestSupport.h"

#include <gtest/gtest.h>
#include <numeric>
#include <vector>

namespace kelvara {
namespace {

using data_test::Axis;

// Each value equals its index, so the result of a cut shows directly which samples were kept.
std::vector<double> Ramp(std::size_t n)
{
    std::vector<double> values(n);
    std::iota(values.begin(), values.end(), 0.0);
    return values;
}

// n samples 0, 1, 2, ... in V on a time axis.
TComPtr<IJXData> Record(std::size_t n, double start, double step)
{
    return data_test::On(data_test::Numeric(data_test::Make<double>(Ramp(n))),
                         Axis(start, step, u"s"));
}

// Both ends are included, so 10 to 19 means ten samples. With a null base they are sample indexes,
// otherwise positions on that base.
TComPtr<IJXData> SectionRange(std::int64_t first, std::int64_t last, TComPtr<IJXData> base)
{
    return CreateSectionData(first, last, std::move(base), 4, 0, 0);
}

TComPtr<IJXData> Cut(IJXData *range, IJXData *input)
{
    TComPtr<TWorkerSlice> worker = NewWorker<TWorkerSlice>();
    worker->SetRange(TComPtr<IJXData>(range));
    TComPtr<IJXData> result;
    worker->Process(result, input);
    return result;
}

TEST(WorkerSlice, CutsTheRecordAndItsBase)
{
    TComPtr<IJXData> input = Record(100, 0, 0.001);
    // Without a range the worker hands back the input object itself; pointers are compared here,
    // not values.
    EXPECT_EQ(Cut(nullptr, input.Get()), input);

    // Indexes of the input's samples: the kept samples keep their times.
    TComPtr<IJXData> cut = Cut(SectionRange(10, 19, nullptr).Get(), input.Get());
    ASSERT_TRUE(cut);
    EXPECT_EQ(data_test::ValuesOf(cut.Get()),
              std::vector<double>({10, 11, 12, 13, 14, 15, 16, 17, 18, 19}));
    // The array keeps 10 as its lower index instead of starting at 0, so index 10 still reads 0 +
    // 10 x 0.001 = 0.010 s on the time base.
    EXPECT_EQ(cut->GetArray()->GetLow(), 10);
    EXPECT_DOUBLE_EQ(GetLinearBase(cut.Get())->GetValue(10), 0.010);
    EXPECT_EQ(GetDataUnit(cut.Get()), u"V");

    // Positions on a time base of its own: 10 ms .. 19 ms are samples 5 .. 14 of a record
    // that starts at 5 ms.
    TComPtr<IJXData> later = Record(100, 0.005, 0.001);
    cut = Cut(SectionRange(10, 19, Axis(0, 0.001, u"s")).Get(), later.Get());
    ASSERT_TRUE(cut);
    EXPECT_EQ(data_test::ValuesOf(cut.Get()),
              std::vector<double>({5, 6, 7, 8, 9, 10, 11, 12, 13, 14}));
}

TEST(WorkerSlice, Errors)
{
    TComPtr<IJXData> input = Record(100, 0, 0.001);
    struct Case
    {
        const char *message;
        TComPtr<IJXData> range;
        TComPtr<IJXData> input;
    };
    // In turn: a range that is plain numbers and no section, a record whose step of 0 gives no way
    // to turn a position into an index, a range base that is not a linear axis, and a record
    // without a time axis for a range that has one.
    const std::vector<Case> cases = {
        {"Missing input range section.",
         data_test::Numeric(data_test::Make<double>({1, 2})),
         input},
        {"Invalid data.", SectionRange(10, 19, Axis(0, 0.001, u"s")), Record(100, 0, 0)},
        {"Unsupported input base.",
         SectionRange(0, 1, data_test::Numeric(data_test::Make<double>({1, 2, 3}))),
         input},
        {"Unsupported input base.",
         SectionRange(0, 1, Axis(0, 1, u"s")),
         data_test::Numeric(data_test::Make<double>({1, 2, 3}))},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.message);
        EXPECT_EQ(data_test::MessageOf([&] { (void)Cut(c.range.Get(), c.input.Get()); }),
                  c.message);
    }
    TComPtr<TWorkerSlice> worker = NewWorker<TWorkerSlice>();
    // The empty result is an object without an array, the same form that the block puts out after
    // a failure.
    EXPECT_TRUE(worker->HasEmptyResult());
    EXPECT_FALSE(worker->GetEmptyResult()->GetArray());
}

TEST(IOSlice, BlockOutputsTheCutAndEmptyDataOnFailure)
{
    test::FillTextTablesFromCatalogue();
    InitUnitTexts();
    RegisterRangeVariantType();
    TComPtr<TIOSlice> slice(CreateObject<TIOSlice>());
    EXPECT_EQ(slice->GetClassGUID(), TGUID::FromText("{C176EFFB-E5B0-4A9B-9BEA-90A467B3C4B1}"));
    EXPECT_EQ(slice->GetName(), UITexts.GetItem(0x100311));
    EXPECT_FALSE(slice->GetName().empty());
    EXPECT_EQ(slice->GetDescription(), UITexts.GetItem(0x1003F3));
    EXPECT_EQ(slice->GetImageIndex(), 77);
    EXPECT_EQ(slice->GetHelpContext(), 0);

    TComPtr<graph_test::TSampleSource> source(CreateObject<graph_test::TSampleSource>());
    source->SetBlock(Ramp(10));
    TComPtr<IJXData> range = SectionRange(2, 4, nullptr);
    slice->SetRange(range);
    EXPECT_EQ(slice->GetRange(), range);
    ASSERT_EQ(slice->ConnectSource(source.Get()), 0);
    auto *output = static_cast<TJXDataOutputBase *>(slice->GetOutputObj(0));
    source->Announce(0x80000000);
    ASSERT_TRUE(output->GetData());
    EXPECT_EQ(data_test::ValuesOf(output->GetData().Get()), std::vector<double>({2, 3, 4}));

    // Setting the range does not cut again; the next block fails and leaves no data.
    slice->SetRange(data_test::Numeric(data_test::Make<double>({1})));
    EXPECT_EQ(data_test::ValuesOf(output->GetData().Get()), std::vector<double>({2, 3, 4}));
    // The failure does not come out of Announce. The output gets a data object whose array is
    // null, so the old cut cannot be mistaken for that of the new block.
    source->Announce(0x80000000);
    ASSERT_TRUE(output->GetData());
    EXPECT_FALSE(output->GetData()->GetArray());
    (void)slice->DisconnectSources();
    DoneUnitTexts();
}

} // namespace
} // namespace kelvara
