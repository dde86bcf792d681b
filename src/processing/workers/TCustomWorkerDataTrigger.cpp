/*
 * Evaluates a queue of data blocks section by section, where the sections come from a second input
 * or from the data itself. DoWork drives each call: AcceptInputs files the new blocks,
 * MatchSubBases relates the index axis of the data to that of the sections, Prepare finds the
 * complete sections and CalculateSections makes the result from them. Samples no longer needed
 * then leave the queue. FLastProcessedSample and FFrontFrom mark how far the queue is used up,
 * while FDataAggregatedBegin lets a section begin at samples that are gone because their aggregate
 * was taken earlier.
 */
#include "processing/workers/TCustomWorkerDataTrigger.h"

#include "common/JxMath.h"
#include "data/arrays/JXDataExceptions.h"
#include "data/arrays/TJXArray.h"
#include "data/objects/JXDataIndexRoutines.h"
#include "data/objects/JXDataQueries.h"
#include "data/objects/JXDataRoutines.h"
#include "data/objects/JXNestedData.h"
#include "data/objects/JXSubData.h"
#include "data/objects/TJXCustomData.h"
#include "data/objects/TJXDataNumeric.h"
#include "processing/workers/WorkerResults.h"

#include <cmath>

namespace kelvara {
namespace {

bool IsWholeNumber(double x) noexcept
{
    return x == std::trunc(x);
}

bool IsUsableFactor(double x) noexcept
{
    return std::isfinite(x) && x != 0;
}

// Saturates at the top of the range, so the step to the next index cannot overflow.
constexpr std::int64_t Succ(std::int64_t x) noexcept
{
    return x == INT64_MAX ? x : x + 1;
}

bool EndsSomething(TDataBlockType bt) noexcept
{
    return bt == dbtBlock || bt == dbtStreamEnd;
}

} // namespace

TCustomWorkerDataTrigger::TCustomWorkerDataTrigger()
{
    FSinglePass = false;
    TCustomWorkerDataTrigger::InvalidateCache();
}

TCustomWorkerDataTrigger::~TCustomWorkerDataTrigger()
{
    FDataIterator.UnAccess();
}

// The largest integer strictly below x: 4.5 gives 4, but 4.0 gives 3. This turns an exclusive
// upper bound into the last index of a closed range.
std::int64_t TCustomWorkerDataTrigger::Below(double x) noexcept
{
    return IndexBefore(CeilInt64(x));
}

// Forgets the pre-aggregated sections and restarts the output numbering, but leaves the queue and
// the section source alone. ClearQueue and FreeBaseSections both end here, because an aggregate is
// valid just for the pair of data and sections it was made from.
void TCustomWorkerDataTrigger::InvalidateCache()
{
    TJXDataWorkerMISO::InvalidateCache();
    FDataAggregatedBegin = UnsetIndex;
    FOpenPendingBegin = UnsetIndex;
    FNextOutputBlock = dbtStreamStart;
    FNextOutputLow = 0;
}

TComPtr<IJXData> TCustomWorkerDataTrigger::GetEmptyResult()
{
    return CreateNumericData(vtFloat32, u"?", 0);
}

// The end is mapped as the start of the following section and then stepped below it. If ToData
// gives 1.5 for index 1 and 4.5 for index 3, section [1, 2] becomes [1, 4] for continuous data and
// [2, 4] for discrete data. The section after it starts at 4.5, so with continuous data both
// contain sample 4.
void TCustomWorkerDataTrigger::MapSectionToData(TSection64 &section) const noexcept
{
    if (FSubBasesDiffer) {
        // A continuous sample covers [k, k + 1) and so belongs to a section that begins inside
        // it; a discrete one sits at k and belongs only to a section that reaches k.
        const double begin = ToData(static_cast<double>(section.nBegin));
        section.nBegin = FDataContinues ? FloorInt64(begin) : CeilInt64(begin);
        section.nEnd = Below(ToData(static_cast<double>(section.nEnd) + 1));
    }
}

// Relates the two index axes and returns false when no mapping exists; the caller must then drop
// the data or the sections. The mapping is reset to identity first and is replaced after every
// test has passed. An empty queue or a missing section source counts as a match, to be repeated
// once both are there.
bool TCustomWorkerDataTrigger::MatchSubBases(TComPtr<IJXData> *sectionsSubBase)
{
    FSubBasesDiffer = false;
    FDataSubBase = nullptr;
    FToDataSubBaseGain = 1;
    FToDataSubBaseOffset = 0;
    FToBaseSectionsSubBaseGain = 1;
    FToBaseSectionsSubBaseOffset = 0;
    if (FDataInputs.IsEmpty() || !FBaseSections) {
        return true;
    }
    FDataSubBase = GetRootBase(FDataInputs.PeekFront(), false);
    TComPtr<IJXData> s = FBaseSections->SubBase();
    if (sectionsSubBase) {
        *sectionsSubBase = s;
    }
    // Sections without a sub-base are numbered in the data's own indices, so the data's root base
    // plays no part.
    if (!s) {
        FDataSubBase = nullptr;
    }
    if (FDataSubBase.Get() == s.Get()) {
        return true;
    }
    TComPtr<IJXDataLinear> sl = Query<IJXDataLinear>(s);
    TComPtr<IJXDataLinear> dl = Query<IJXDataLinear>(FDataSubBase);
    if (!sl || !dl) {
        return false;
    }
    // Two different axes are comparable just when scaling is all that separates them, that is,
    // when both lead back to the same unscaled linear object.
    TComPtr<IJXData> unscaled = GetUnscaledData(s.Get());
    if (!unscaled || unscaled.Get() != GetUnscaledData(FDataSubBase.Get()).Get()
        || !Supports<IJXDataLinear>(unscaled.Get())) {
        return false;
    }
    // Two axes of one root: the steps must allow the mapping both ways.
    const double sDelta = sl->GetDelta();
    const double dDelta = dl->GetDelta();
    if (!IsUsableFactor(sDelta) || !IsUsableFactor(dDelta)) {
        return false;
    }
    // With a section axis of start 1 and step 2 and a data axis of start 0 and step 0.5, the gain
    // is 4 and the offset 2. Section index 3 lies at position 7 and maps to data index 14; the
    // inverse, gain 0.25 and offset -0.5, leads back to 3.
    const double gain = sDelta / dDelta;
    const double offset = (sl->GetStart() - dl->GetStart()) / dDelta;
    const double inverseGain = 1 / gain;
    const double inverseOffset = (dl->GetStart() - sl->GetStart()) / sDelta;
    // Finite steps can still give a quotient that overflows or drops to zero, such as 1e200 /
    // 1e-200, so the results are tested as well.
    if (!IsUsableFactor(gain) || !IsUsableFactor(inverseGain) || !std::isfinite(offset)
        || !std::isfinite(inverseOffset)) {
        return false;
    }
    FToDataSubBaseGain = gain;
    FToDataSubBaseOffset = offset;
    FToBaseSectionsSubBaseGain = inverseGain;
    FToBaseSectionsSubBaseOffset = inverseOffset;
    FSubBasesDiffer = true;
    return true;
}

// Files the data before the base. Whichever side has just arrived is kept when the two do not
// match: new data discards the section source, a new base discards the queue.
void TCustomWorkerDataTrigger::AcceptInputs()
{
    // The call holds its inputs.
    IJXData *const data = FInputCount >= 1 ? GetInput(0).Get() : nullptr;
    // The section source (and its sub-base) the queue was matched with in this call; a base
    // block that leaves both as they were needs no second match.
    TBaseSections *matchedSections = nullptr;
    TComPtr<IJXData> matchedSubBase;
    if (data) {
        if (!data->GetArray()) {
            ClearQueue();
        } else {
            const TDataBlockType bt = GetDataBlockType(data);
            if ((!FDataInputs.IsEmpty()
                 && GetRootBase(FDataInputs.PeekFront(), false).Get()
                        != GetRootBase(data, false).Get())
                || bt == dbtBlock || bt == dbtStreamStart) {
                ClearQueue();
            }
            FDataInputs.PushBack(data);
            if (!MatchSubBases(&matchedSubBase)) {
                FreeBaseSections();
            } else if (FBaseSections) {
                matchedSections = FBaseSections.get();
            }
            // This has to follow the clearing above, since InvalidateCache sets the output kind
            // back to dbtStreamStart. A continuing block opens a new output stream if the previous
            // output had already ended.
            if (bt != dbtStream) {
                FNextOutputBlock = bt;
            } else if (FNextOutputBlock == dbtBlock || FNextOutputBlock == dbtStreamEnd) {
                FNextOutputBlock = dbtStreamStart;
            }
        }
    }
    if (FInputCount >= 2) {
        if (IJXData *const base = GetInput(1).Get()) {
            const TDataBlockType bt = GetDataBlockType(base);
            if (FBaseSections
                && (bt == dbtBlock || bt == dbtStreamStart || !FBaseSections->AppendBase(base))) {
                FreeBaseSections();
                // A new source may be created at the address of the freed one, and the pointer
                // comparison below would then take it for the source already matched.
                matchedSections = nullptr;
            }
            if (!FBaseSections && !TBaseSectionsLinear::TryCreate(base, FBaseSections)
                && !TBaseSectionsExplicit::TryCreate(base, FBaseSections)) {
                throw EJXDUnsupportedInputBase();
            }
            const bool same = matchedSections && matchedSections == FBaseSections.get()
                              && FBaseSections->SubBase().Get() == matchedSubBase.Get();
            if (!same && !MatchSubBases()) {
                ClearQueue();
            }
        }
    } else if (FInputCount == 1 && data) {
        FNextOutputBlock = dbtBlock;
        // Sources built from a base input inherit the AppendBaseFromData that returns false, so
        // they give way to a TBaseSectionsSingle when a call brings data alone.
        if (FBaseSections && !FBaseSections->AppendBaseFromData(data)) {
            FreeBaseSections();
        }
        if (!FBaseSections) {
            auto single = std::make_unique<TBaseSectionsSingle>();
            single->AppendBaseFromData(data);
            FBaseSections = std::move(single);
        }
        // The result needs no test: TBaseSectionsSingle has no sub-base, which MatchSubBases
        // accepts with the data's own indices.
        MatchSubBases();
    }
}

void TCustomWorkerDataTrigger::DoWork()
{
    AcceptInputs();
    if (FOpenPendingBegin != UnsetIndex) {
        ResolveOpenPending();
    }
    if (!FBaseSections || FDataInputs.IsEmpty()) {
        return;
    }
    // The queue stays as it is until the sections are evaluated.
    IJXData *const front = FDataInputs.PeekFront();
    IJXData *const back = FDataInputs.PeekBack();
    FDataContinues = (back->GetFlags() & DataFlagContinuous) != 0;
    FDataStreamEnd = EndsSomething(GetDataBlockType(back));
    // Sections narrower than the sample spacing can miss every discrete sample. With gain 0.5 and
    // offset 0, section 1 runs from 0.5 to below 1 and holds none. Results then get no section
    // base, and FNextOutputLow numbers them.
    if (!FDataContinues && FToDataSubBaseGain < 1) {
        FEmptySections = true;
    } else {
        const TBaseStructType type =
            GetBaseStructType(SkipSectionBase(front->GetBase().Get()).Get());
        FEmptySections = type == bstSection32 || type == bstSection64;
    }
    const bool excludeLast = !(FIncludeIncompleteSections && FDataStreamEnd);
    // With a fractional gain or offset, a section edge can fall inside a continuous sample, which
    // then counts for both neighbours. Such a sample must outlast the first of the two sections.
    FDataSampleMultSections =
        FSubBasesDiffer && FDataContinues
        && (!IsWholeNumber(FToDataSubBaseGain) || !IsWholeNumber(FToDataSubBaseOffset));
    FLastProcessedSample = UnsetIndex;

    if (front == back) {
        // One block: its own range in one reading.
        TIndexRange own;
        GetIndexRangeIn(front, own, nullptr, /*bSpread=*/false);
        FQueueFirst = own.First;
        FQueueLast = own.Last;
    } else {
        FQueueFirst = GetFirstIndexIn(front, nullptr);
        FQueueLast = GetLastIndexIn(back, nullptr, false);
    }
    FQueueLastInSubBase = FDataSubBase ? SampleRangeIn(back, FDataSubBase.Get()).Last : FQueueLast;
    std::int64_t first = 0;
    std::int64_t last = 0;
    // The range reaches back to the start of the pre-aggregated section, even though its samples
    // may have left the queue. Otherwise Prepare would not see that section as covered.
    if (FDataAggregatedBegin != UnsetIndex) {
        first = FDataAggregatedBegin;
        last = FQueueLastInSubBase;
    } else {
        first = FDataSubBase ? SampleRangeIn(front, FDataSubBase.Get()).First : FQueueFirst;
        // The front block may be kept whole after part of it was used, so its own first index can
        // lie too early.
        if (FFrontFrom != UnsetIndex) {
            // Where the front block's first unprocessed sample lies.
            const std::int64_t from =
                ClampSectionBoundToData(front, FFrontFrom, FDataSubBase.Get(), /*bLow=*/false);
            first = MaxIndex(first, TranslateIndexToBaseEx(front, from, true, FDataSubBase.Get()));
        }
        // The queue holds no samples, so the range is made empty and the blocks are marked as used
        // up.
        if (FQueueFirst > FQueueLast) {
            last = IndexBefore(first);
            FLastProcessedSample = FQueueLastInSubBase;
        } else {
            last = FQueueLastInSubBase;
        }
    }

    // Continuous sample k covers [k, k + 1); a discrete one sits at k.
    const auto firstD = static_cast<double>(first);
    const auto lastD = static_cast<double>(last);
    std::int64_t sectionFirst = 0;
    std::int64_t sectionLast = 0;
    if (FDataContinues) {
        sectionFirst = FIncludeIncompleteSections ? FloorInt64(ToSections(firstD))
                                                  : CeilInt64(ToSections(firstD));
        sectionLast = Below(ToSections(lastD + 1));
        // If one more sample would still end in the same index, that index is not yet fully
        // covered. With four samples per index, last sample 6 gives index 1 both now and with
        // sample 7 added, so index 0 is the last one. Last sample 7 gives 1 now and 2 with
        // another, so 1 stays.
        if (excludeLast && Below(ToSections(lastD + 2)) == sectionLast) {
            sectionLast = IndexBefore(sectionLast);
        }
    } else {
        sectionFirst = FloorInt64(ToSections(firstD));
        sectionLast = FloorInt64(ToSections(lastD));
        if (excludeLast && FloorInt64(ToSections(lastD + 1)) == sectionLast) {
            sectionLast = IndexBefore(sectionLast);
        }
    }
    if (!FBaseSections->Prepare(sectionFirst, sectionLast)) {
        return;
    }
    const bool bEnd = FDataStreamEnd && FBaseSections->BaseEnds();
    // The final result closes the output: a running stream gets its end, and a stream that has put
    // out nothing yet becomes one complete block.
    if (bEnd) {
        if (FNextOutputBlock == dbtStream) {
            FNextOutputBlock = dbtStreamEnd;
        } else if (FNextOutputBlock == dbtStreamStart) {
            FNextOutputBlock = dbtBlock;
        }
    }

    TComPtr<IJXData> result;
    {
        // Both are released on every way out.
        struct TAccessGuard
        {
            TBaseSections &Sections;
            TDataInSectionIterator &Iterator;
            ~TAccessGuard()
            {
                Iterator.UnAccess();
                Sections.UnAccess();
            }
        } guard{*FBaseSections, FDataIterator};
        FDataIterator.SetSubBase(FDataSubBase);
        FDataIterator.SetFrontFrom(FFrontFrom);
        FBaseSections->Access();
        FDataIterator.Access();
        // Set before CalculateSections, because the methods that take pending ranges read and
        // extend this mark. A section still growing keeps its samples for a later evaluation,
        // unless a single pass has to consume them now.
        if (SectionCount() > 0) {
            const TSection64 lastSection = DataSectionAt(SectionCount() - 1);
            if (FBaseSections->LastSectionIncomplete() && !FSinglePass) {
                FLastProcessedSample = IndexBefore(lastSection.nBegin);
            } else {
                FLastProcessedSample = lastSection.nEnd;
                // The last sample may also belong to the next section, so it stays queued.
                if (FDataSampleMultSections && !FBaseSections->LastSectionIncomplete()) {
                    FLastProcessedSample = IndexBefore(FLastProcessedSample);
                }
            }
        }
        CalculateSections(result);
    }
    if (PIJXData slot = GetOutput(0)) {
        *slot = result;
    }
    if (result) {
        if (GetDataBlockType(result.Get()) == dbtStreamStart) {
            FNextOutputBlock = dbtStream;
        }
        if (FEmptySections) {
            FNextOutputLow = Succ(GetLastIndexIn(result.Get(), nullptr, false));
        }
    }
    // After the end nothing carries over. Otherwise the used samples and sections go, and the rest
    // waits for the next call.
    if (bEnd) {
        ClearQueue();
        FreeBaseSections();
    } else {
        DropProcessedData();
        FBaseSections->ClearProcessedSections();
    }
}

// This and the three forwarders below use FBaseSections without a test, so they need a source, and
// the values of its last Prepare. SectionAt also needs the sections to be accessible, as they are
// during CalculateSections.
std::int32_t TCustomWorkerDataTrigger::SectionCount()
{
    return FBaseSections->SectionCount();
}

std::int64_t TCustomWorkerDataTrigger::SectionsLow()
{
    return FBaseSections->SectionsLow();
}

TComPtr<IJXData> TCustomWorkerDataTrigger::SectionsBase()
{
    return FBaseSections->SectionsBase();
}

TSection64 TCustomWorkerDataTrigger::SectionAt(std::int32_t index)
{
    return FBaseSections->GetSection(index);
}

TSection64 TCustomWorkerDataTrigger::DataSectionAt(std::int32_t index)
{
    TSection64 section = SectionAt(index);
    MapSectionToData(section);
    return section;
}

TComPtr<TJXDataNumeric>
TCustomWorkerDataTrigger::NewResultData(TJXVarType elementType, double aMin, double aMax)
{
    TComPtr<TJXDataNumeric> data = NewResultObject(aMin, aMax);
    data->SetArray(TJXArray::Create(elementType, SectionCount(), ResultLow()));
    return data;
}

// A NaN limit means the result carries no value range. The output kind and FEmptySections must
// already be settled, so this belongs after Prepare.
TComPtr<TJXDataNumeric> TCustomWorkerDataTrigger::NewResultObject(double aMin, double aMax)
{
    TComPtr<TJXDataNumeric> data;
    if (std::isnan(aMin) || std::isnan(aMax)) {
        data = NewData<TJXDataNumeric>();
    } else {
        data = NewRangedResult(aMin, aMax);
    }
    data->SetFlags(DataBlockTypeToFlags(FNextOutputBlock) | DataFlagContinuous);
    data->SetUnit(FrontUnit());
    if (!FEmptySections) {
        data->SetBase(SectionsBase());
    }
    return data;
}

TComPtr<IJXData> TCustomWorkerDataTrigger::NewSectionsData()
{
    TComPtr<TJXCustomData> data = NewData<TJXCustomData>();
    data->SetFlags(DataBlockTypeToFlags(FNextOutputBlock) | DataFlagContinuous);
    // The end of the last section picks the element width: 2147483647 still fits Section32,
    // 2147483648 takes Section64.
    const bool wide = SectionCount() > 0 && SectionAt(SectionCount() - 1).nEnd > INT32_MAX;
    data->SetArray(
        TJXArray::Create(wide ? vtSection64 : vtSection32, SectionCount(), FNextOutputLow));
    data->SetBase(FBaseSections->SubBase());
    return data;
}

// Hands out the queued part of the section after the complete ones, so that its samples can be
// aggregated now and dropped. For pending section [100, 199] and a queue ending at 149, the range
// is [100, 149] and the next call starts again from 100. The caller must keep the aggregate of
// that range. On false, FDataAggregatedBegin still records the start of a last section that is
// growing.
bool TCustomWorkerDataTrigger::TakePendingRange(TSection64 &range)
{
    bool ok = !FDataStreamEnd && !FBaseSections->LastSectionIncomplete()
              && !FDataInputs.IsEmpty() && FQueueFirst <= FQueueLast;
    if (ok) {
        range = FBaseSections->PendingSection();
        // Emptiness is tested before the mapping: the bounds of EmptySection64 round to the same
        // double and could come back as a section holding a sample.
        ok = range.nBegin <= range.nEnd;
        MapSectionToData(range);
        if (FDataSampleMultSections) {
            range.nEnd = IndexBefore(range.nEnd);
        }
        range.nEnd = MinIndex(range.nEnd, FQueueLastInSubBase);
        ok = ok && range.nBegin <= range.nEnd;
    }
    if (ok) {
        FLastProcessedSample = MaxIndex(FLastProcessedSample, range.nEnd);
        FDataAggregatedBegin = range.nBegin;
        return true;
    }
    if (FBaseSections->LastSectionIncomplete() && !FDataStreamEnd && SectionCount() > 0) {
        FDataAggregatedBegin = DataSectionAt(SectionCount() - 1).nBegin;
    } else {
        FDataAggregatedBegin = UnsetIndex;
    }
    range = EmptySection64;
    return false;
}

// Covers the case where the next section has a start but no end yet. The samples stay queued and
// FLastProcessedSample does not move, because a later start may still fall inside the range. The
// two FOpenPending fields keep the range for ResolveOpenPending in the next call.
bool TCustomWorkerDataTrigger::TakeOpenPendingRange(TSection64 &range)
{
    FOpenPendingBegin = UnsetIndex;
    range = EmptySection64;
    // Data and sections in one index space, and the data up to the section's start processed,
    // so that the queued data from there on is the section's so far.
    std::int64_t begin = 0;
    if (!FSinglePass || FDataStreamEnd || !FDataContinues || FSubBasesDiffer || FDataSubBase
        || FDataInputs.IsEmpty() || FQueueFirst > FQueueLast
        || FBaseSections->LastSectionIncomplete() || FDataAggregatedBegin != UnsetIndex
        || !FBaseSections->OpenPendingStart(begin) || FLastProcessedSample == UnsetIndex
        || Succ(FLastProcessedSample) != begin || begin > FQueueLastInSubBase) {
        return false;
    }
    range = {begin, FQueueLastInSubBase};
    FOpenPendingBegin = begin;
    FOpenPendingEnd = FQueueLastInSubBase;
    return true;
}

// Decides whether the open aggregate can be used. For range [500, 619], a next start of 700
// confirms it, and the blocks up to 619 can go. A next start of 600 cuts it short. Each early
// return leaves the samples queued, so the section is then evaluated from them in the ordinary
// way.
void TCustomWorkerDataTrigger::ResolveOpenPending()
{
    const std::int64_t begin = FOpenPendingBegin;
    const std::int64_t end = FOpenPendingEnd;
    FOpenPendingBegin = UnsetIndex;
    std::int64_t next = 0;
    // The section ends past the aggregated data only when the next start lies beyond it.
    if (!FBaseSections || FSubBasesDiffer || FDataSubBase || FDataAggregatedBegin != UnsetIndex
        || !FBaseSections->NextStart(begin, next) || next <= end) {
        return;
    }
    // The blocks that hold nothing past the aggregated data, when what follows them begins
    // after it. The block that then comes first gives the results their unit and the kind
    // of their sections, so it must agree with the ones dropped: plain blocks of one unit.
    const std::int32_t count = FDataInputs.Count();
    std::int32_t k = 0;
    WideString unit;
    while (k < count) {
        IJXData *const block = FDataInputs.PeekItem(k);
        if (block->GetBase() || (k > 0 && GetDataUnit(block) != unit)) {
            return;
        }
        TIndexRange own;
        GetIndexRangeIn(block, own, nullptr, /*bSpread=*/false);
        if (own.Last > end) {
            // A block with samples on both sides of the end cannot be dropped whole, so the
            // aggregate is given up.
            if (own.First <= end) {
                return;
            }
            break;
        }
        if (k == 0) {
            unit = GetDataUnit(block);
        }
        ++k;
    }
    // At least one block must go and one must remain, since DoWork reads its settings from the
    // front and back of the queue.
    if (k == 0 || k == count) {
        return;
    }
    for (std::int32_t i = 0; i < k; ++i) {
        FDataInputs.PopFront();
    }
    FFrontFrom = UnsetIndex;
    FDataAggregatedBegin = begin;
}

TComPtr<IJXDataRanged> TCustomWorkerDataTrigger::FrontRanged()
{
    return FDataInputs.IsEmpty() ? nullptr : Query<IJXDataRanged>(FDataInputs.PeekFront());
}

WideString TCustomWorkerDataTrigger::FrontUnit()
{
    return GetDataUnit(FDataInputs.IsEmpty() ? nullptr : FDataInputs.PeekFront());
}

// Removes blocks from the front up to n, the first sample still needed. For n = 150 and a block
// 100 to 199, the block stays and FFrontFrom becomes 150. With mapped sub-bases it is replaced by
// a cut of the 50 samples from 150 on.
void TCustomWorkerDataTrigger::DropProcessedData()
{
    if (FLastProcessedSample == UnsetIndex) {
        return;
    }
    const std::int64_t n = Succ(FLastProcessedSample);
    while (!FDataInputs.IsEmpty()) {
        // This reference keeps the block alive after PopFront, as the cut below still reads from
        // it.
        const TComPtr<IJXData> block = FDataInputs.Front();
        const TComPtr<IArrayNew> array = block->GetArray();
        if (!array) {
            return;
        }
        if (TranslateIndexToBaseEx(block.Get(), array->GetLow(), true, FDataSubBase.Get()) >= n) {
            return;
        }
        const std::int64_t blockLast =
            TranslateIndexToBaseEx(block.Get(), array->GetHigh(), false, FDataSubBase.Get());
        if (blockLast >= n && !FSubBasesDiffer) {
            // The part from n on stays; the block is kept whole and only its start moves.
            FFrontFrom = MaxIndex(FFrontFrom, n);
            return;
        }
        FDataInputs.PopFront();
        // The mark belonged to the block just removed and would hide samples of the next one.
        FFrontFrom = UnsetIndex;
        if (blockLast >= n) {
            // Mapped sub-bases: the part from n on, counted up to the block's last index.
            const std::int64_t count = blockLast - n + 1;
            TComPtr<IJXData> rest =
                SubNestedData(block.Get(), n, count, false, sbmCut, FDataSubBase.Get());
            if (rest) {
                FDataInputs.PushFront(rest.Get());
            }
            return;
        }
    }
}

void TCustomWorkerDataTrigger::ClearQueue()
{
    FDataInputs.Clear();
    FFrontFrom = UnsetIndex;
    if (FBaseSections) {
        FBaseSections->DataCleared();
    }
    InvalidateCache();
}

// The queue and FFrontFrom are kept, so a new section source continues with the samples not yet
// used.
void TCustomWorkerDataTrigger::FreeBaseSections()
{
    FBaseSections.reset();
    InvalidateCache();
}

} // namespace kelvara
