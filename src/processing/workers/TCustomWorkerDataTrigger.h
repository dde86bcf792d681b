#pragma once

#include "data/objects/JXDataCreation.h"
#include "data/objects/TJXDataNumeric.h"
#include "processing/workers/TBaseSections.h"
#include "processing/workers/TDataInSectionIterator.h"
#include "signals/TJXDataDeque.h"
#include "signals/TJXDataWorkerMISO.h"

#include <cstdint>
#include <memory>

namespace kelvara {

// Base of the workers that compute one value per section of their input data. Input 0 is
// the data; input 1, when given, the base that defines the sections (a list of section starts
// or sections, or a linear axis whose every sample is one section); with one input all data
// of a block, or of a stream so far, is one section.
//
// Blocks are queued; each call finds the sections the data received so far completes, hands
// them to CalculateSections and drops the data and base entries no later section needs. The
// section still under way can be pre-aggregated by the subclass (TakePendingRange) so its
// data need not be kept. Results follow the data's block types (stream start, stream,
// stream end); with one input every result is a complete block. Index arithmetic is 64-bit;
// doubles become indices only through the saturating rounding routines. One thread at a
// time.
class TCustomWorkerDataTrigger : public TJXDataWorkerMISO
{
public:
    TCustomWorkerDataTrigger();
    ~TCustomWorkerDataTrigger() override;

    // A worker of class Worker run once over input (and base, when given); the result.
    template <class Worker>
    static TComPtr<IJXData>
    Perform(IJXData *input, IJXData *base, bool bIncludeIncompleteSections = false);

    void InvalidateCache() override;
    bool HasEmptyResult() override { return true; }
    // Empty Float32 numeric data in the unit "?".
    TComPtr<IJXData> GetEmptyResult() override;

    bool GetIncludeIncompleteSections() const noexcept { return FIncludeIncompleteSections; }
    void SetIncludeIncompleteSections(bool value) noexcept { FIncludeIncompleteSections = value; }

    // The largest integer strictly below x.
    static std::int64_t Below(double x) noexcept;

protected:
    TJXDataDeque FDataInputs;
    TDataInSectionIterator FDataIterator{&FDataInputs};
    std::unique_ptr<TBaseSections> FBaseSections;
    // At a block or stream end the last, incomplete section is evaluated too; and a section
    // that began before the first data of continuous data is included.
    bool FIncludeIncompleteSections = false;
    // The subclass carries the section under way in its cache, so its data is released.
    bool FSinglePass = false;
    TComPtr<IJXData> FDataSubBase;
    bool FSubBasesDiffer = false;
    double FToDataSubBaseGain = 1;
    double FToDataSubBaseOffset = 0;
    double FToBaseSectionsSubBaseGain = 1;
    double FToBaseSectionsSubBaseOffset = 0;
    std::int64_t FLastProcessedSample = UnsetIndex;
    std::int64_t FDataAggregatedBegin = UnsetIndex;
    // The front block's data before this sub-base index is processed; UnsetIndex when all of
    // it is still needed. Kept as an index so the block is not cut after every call.
    std::int64_t FFrontFrom = UnsetIndex;
    bool FDataStreamEnd = false;
    bool FDataContinues = false;
    bool FDataSampleMultSections = false;
    TDataBlockType FNextOutputBlock = dbtStreamStart;
    std::int64_t FNextOutputLow = 0;
    bool FEmptySections = false;
    // The queue's own first and last index and its last in the data's sub-base, read once
    // per call while the queue stands still.
    std::int64_t FQueueFirst = 0;
    std::int64_t FQueueLast = -1;
    std::int64_t FQueueLastInSubBase = -1;
    // The section start and the last data index of the open pending aggregate; UnsetIndex
    // when there is none.
    std::int64_t FOpenPendingBegin = UnsetIndex;
    std::int64_t FOpenPendingEnd = UnsetIndex;

    void DoWork() override;
    // The result for the prepared sections. The section source and the iterator are accessed
    // while it runs.
    virtual void CalculateSections(TComPtr<IJXData> &result) = 0;

    std::int32_t SectionCount();
    std::int64_t SectionsLow();
    TComPtr<IJXData> SectionsBase();
    // Section i in the sections' sub-base, and mapped into the data's sub-base.
    TSection64 SectionAt(std::int32_t index);
    TSection64 DataSectionAt(std::int32_t index);
    // The result object: ranged data unless aMin or aMax is NaN, one element per prepared
    // section.
    TComPtr<TJXDataNumeric> NewResultData(TJXVarType elementType, double aMin, double aMax);
    // The same without its values array, which the caller makes and sets; the first index
    // that array takes is ResultLow().
    TComPtr<TJXDataNumeric> NewResultObject(double aMin, double aMax);
    std::int64_t ResultLow() { return FEmptySections ? FNextOutputLow : SectionsLow(); }
    // The section list of a result whose sections may hold no sample.
    TComPtr<IJXData> NewSectionsData();
    // The data range of the section under way for pre-aggregation, after the complete
    // sections; False (and the empty section) when there is none.
    bool TakePendingRange(TSection64 &range);
    // When TakePendingRange found none because the section under way has only its start so
    // far: its queued data, which the worker may pre-aggregate while the data stays queued.
    // Once the next start shows that the section holds all of that data, the next call drops
    // it and continues the aggregate, as if TakePendingRange had taken it; else it reads the
    // data again from the section's start. False (and the empty section) otherwise.
    bool TakeOpenPendingRange(TSection64 &range);
    // The aggregate of TakeOpenPendingRange is not to be used.
    void DropOpenPending() noexcept { FOpenPendingBegin = UnsetIndex; }
    // The front block as ranged data; nil when it has no range.
    TComPtr<IJXDataRanged> FrontRanged();
    WideString FrontUnit();

    double ToSections(double x) const noexcept
    {
        return FToBaseSectionsSubBaseGain * x + FToBaseSectionsSubBaseOffset;
    }
    double ToData(double x) const noexcept { return FToDataSubBaseGain * x + FToDataSubBaseOffset; }
    void MapSectionToData(TSection64 &section) const noexcept;

private:
    void AcceptInputs();
    // Matches the front block's sub-base with the sections'; the latter goes to
    // sectionsSubBase when one is given and it was read.
    bool MatchSubBases(TComPtr<IJXData> *sectionsSubBase = nullptr);
    void DropProcessedData();
    // Drops the data the open pending aggregate holds when the section turned out to hold
    // all of it.
    void ResolveOpenPending();
    void ClearQueue();
    void FreeBaseSections();
};

template <class Worker>
TComPtr<IJXData>
TCustomWorkerDataTrigger::Perform(IJXData *input, IJXData *base, bool bIncludeIncompleteSections)
{
    TComPtr<Worker> worker = NewWorker<Worker>();
    worker->SetIncludeIncompleteSections(bIncludeIncompleteSections);
    const TFreeWorkerOnExit freeWorker(worker.Get());
    TComPtr<IJXData> result;
    if (base) {
        const TComPtr<IJXData> inputs[] = {TComPtr<IJXData>(input), TComPtr<IJXData>(base)};
        worker->Process(result, inputs);
    } else {
        const TComPtr<IJXData> inputs[] = {TComPtr<IJXData>(input)};
        worker->Process(result, inputs);
    }
    return result;
}

} // namespace kelvara
