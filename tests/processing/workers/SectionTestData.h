/*
 * Supplies input blocks and a simple worker for tests of section-wise processing. Samples and
 * IndexBase make data whose content follows from the array index, so a test can work out the
 * expected sums itself. TCountSumWorker finishes the complete sections in CalculateSections and
 * then adds the pending range; its running totals stay until the next call, where they flow into
 * the section that was left open.
 */
#pragma once

#include "data/arrays/TArrayNew.h"
#include "data/arrays/TJXArray.h"
#include "data/objects/JXDataCreation.h"
#include "data/objects/TJXCustomData.h"
#include "data/objects/TJXDataNumeric.h"
#include "processing/workers/TCustomWorkerDataTrigger.h"

#include <cstdint>
#include <vector>

namespace kelvara::test {

// The value a test block holds at index k.
inline double SampleValue(std::int64_t k)
{
    // From 0 on the values run from -2.5 to 3.5 and repeat every 7 indices. Below 0 the remainder
    // is negative, so -1 gives -3.5.
    return static_cast<double>(k % 7) - 2.5;
}

// Continuous Float64 data over [first, last] with SampleValue, no base.
inline TComPtr<TJXDataNumeric>
Samples(std::int64_t first, std::int64_t last, std::uint32_t flags = DataFlagEnds)
{
    TComPtr<TJXDataNumeric> data = NewData<TJXDataNumeric>();
    // last is included: 10 to 14 makes five samples.
    const auto count = static_cast<std::int32_t>(last - first + 1);
    auto values = std::make_shared<TStorage<double>>(static_cast<std::size_t>(count), 0.0);
    for (std::int32_t i = 0; i < count; ++i) {
        (*values)[static_cast<std::size_t>(i)] = SampleValue(first + i);
    }
    // The array starts at index first, so a block that continues this one begins at last + 1.
    data->SetArray(TArrayNew<double>::Create(values, first));
    data->SetFlags(flags | DataFlagContinuous);
    data->SetUnit(u"V");
    return data;
}

// Index64 section starts at array index low.
inline TComPtr<IJXData> IndexBase(const std::vector<std::int64_t> &starts,
                                  std::int64_t low = 0,
                                  std::uint32_t flags = DataFlagEnds)
{
    TComPtr<TJXCustomData> base = NewData<TJXCustomData>();
    base->SetArray(TJXArray::CreateOfRaw(
        vtIndex64, starts.data(), static_cast<std::int32_t>(starts.size()), low));
    base->SetFlags(flags);
    return base;
}

// Per section: the number of samples and the sum of their shown values, carried through its
// own cache across calls and pre-aggregated over the section under way.
class TCountSumWorker : public TCustomWorkerDataTrigger
{
public:
    std::vector<std::int64_t> Counts;
    std::vector<double> Sums;

    std::int32_t QueuedBlocks() const noexcept { return FDataInputs.Count(); }
    // No queued block lies wholly before the data the next sections need.
    bool HoldsOnlyNeededData()
    {
        TComPtr<IJXData> front = FDataInputs.Front();
        if (!front || FLastProcessedSample == UnsetIndex) {
            return true;
        }
        // A front block that ends at or before the last processed sample should already have left
        // the queue.
        return front->GetArray()->GetHigh() > FLastProcessedSample;
    }

protected:
    void CalculateSections(TComPtr<IJXData> &result) override
    {
        // The lists show only the sections completed by this call.
        Counts.clear();
        Sums.clear();
        result = NewResultData(vtFloat64, 0, 0);
        TComPtr<IArrayNewAccessor> out = result->GetArray()->GetAccessor();
        // The values are written as doubles, which needs the vtFloat64 result made above.
        auto *values = static_cast<double *>(out->GetDataPointer());
        for (std::int32_t i = 0; i < SectionCount(); ++i) {
            FDataIterator.SelectSection(DataSectionAt(i));
            Accumulate();
            Counts.push_back(FCount);
            Sums.push_back(FSum);
            values[i] = FSum;
            // Cleared after each section, not before it, so that totals carried over from the last
            // call still reach the first one.
            FCount = 0;
            FSum = 0;
        }
        TSection64 pending;
        // Samples of the unfinished section are added now, and the totals are not cleared
        // afterwards.
        if (TakePendingRange(pending)) {
            FDataIterator.SelectSection(pending);
            Accumulate();
        }
    }

    void InvalidateCache() override
    {
        // The totals go together with the base's cache; a leftover sum would end up in a later
        // section.
        TCustomWorkerDataTrigger::InvalidateCache();
        FCount = 0;
        FSum = 0;
    }

private:
    std::int64_t FCount = 0;
    double FSum = 0;

    void Accumulate()
    {
        bool first = true;
        while (FDataIterator.Next()) {
            // Carried totals are dropped only if the first piece reports FirstData; otherwise it
            // continues a section already partly summed. Later pieces never reset them.
            if (first && FDataIterator.FirstData()) {
                FCount = 0;
                FSum = 0;
            }
            first = false;
            const TJXArrayInfo &info = FDataIterator.CurrentInfo();
            const TSection64 &part = FDataIterator.CurrentDataSection();
            // Raw data is read directly from DataStart on, otherwise value by value through the
            // interface. Both ways apply gain and offset to each value, so they give the shown
            // values.
            if (info.Data) {
                const auto *raw =
                    static_cast<const double *>(info.Data) + FDataIterator.DataStart();
                for (std::int32_t k = 0; k < FDataIterator.DataLength(); ++k) {
                    FSum += raw[k] * info.Gain + info.Offset;
                }
                FCount += FDataIterator.DataLength();
            } else {
                auto numeric = Query<IJXDataNumeric>(info.JXData);
                // nEnd is included, so a part from 4 to 6 adds three samples.
                for (std::int64_t k = part.nBegin; k <= part.nEnd; ++k) {
                    FSum += numeric->GetValue(k) * info.Gain + info.Offset;
                    ++FCount;
                }
            }
        }
    }
};

} // namespace kelvara::test
