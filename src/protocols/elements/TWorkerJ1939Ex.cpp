/*
 * Chains workers that turn a block of CAN frames into checked parameter values. The frames first
 * pass the filter for error-free extended frames; what remains feeds both the count of parameter
 * group numbers and the J1939 worker, whose outputs are then range-filtered in place.
 * FWrkFilterInRangeList must match the J1939 worker's outputs index by index, so parameters are to
 * be added and removed through the methods here, not directly on the inner worker.
 */
#include "protocols/elements/TWorkerJ1939Ex.h"

#include "common/UnitRoutines.h"
#include "data/objects/JXDataQueries.h"
#include "protocols/elements/TElementFilterCANIDE.h"
#include "protocols/elements/TElementFilterInRange.h"
#include "protocols/elements/TWorkerDataFilter.h"
#include "protocols/elements/TWorkerHistogram.h"
#include "protocols/elements/TWorkerJ1939.h"

namespace kelvara {
namespace {

// Bits 8 to 25 of a TCANMessage record: the parameter group number of its identifier.
TFieldInfo PGNFieldInfo()
{
    TFieldInfo info;
    info.wOffset = 8;
    info.wSize = 18;
    info.DataType = vtUInt32;
    info.dGain = 1;
    info.dOffset = 0;
    info.dMin = 0;
    // 2^18 - 1, the largest value that 18 bits hold; gain 1 and offset 0 leave the number as read.
    info.dMax = 262143;
    info.Unit_ = WideString(NoUnitText);
    return info;
}

} // namespace

TWorkerJ1939Ex::TWorkerJ1939Ex()
    : FWrkFilterValidExtendedCAN(NewWorker<TWorkerDataFilter>())
{
    // The filter selects the frames that are not error-free extended ones; the inverted
    // output delivers the rest.
    const TComPtr<TElementFilterCANIDE> validFrames(new TElementFilterCANIDE);
    validFrames->SetIDE(true);
    validFrames->SetInvert(true);
    validFrames->SetFullCheck(true);
    FWrkFilterValidExtendedCAN->SetElementFilter(TComPtr<IElementFilter>(validFrames.Get()));
    FWrkFilterValidExtendedCAN->SetInvertOutputs(0, true);
    FWrkJ1939 = NewWorker<TWorkerJ1939>();
    // The frames reaching this worker have already passed the filter above, so its own check would
    // repeat that work.
    FWrkJ1939->SetFilterFullCheck(false);
    FWrkValueExtractorPGN = NewWorker<TWorkerValueExtractor>();
    FWrkValueExtractorPGN->SetFieldInfo(PGNFieldInfo());
    FWrkHistogram = NewWorker<TWorkerHistogram>();
    FWrkHistogram->SetAutoDataSize(true);
    // A fixed bin width of 1 gives neighbouring group numbers separate bins.
    FWrkHistogram->SetAutoBinWidth(false);
    FWrkHistogram->SetBinWidth(1);
}

TWorkerJ1939Ex::~TWorkerJ1939Ex()
{
    FWrkFilterValidExtendedCAN->Free();
    FWrkJ1939->Free();
    for (const TComPtr<TWorkerDataFilter> &filter : FWrkFilterInRangeList) {
        filter->Free();
    }
    FWrkValueExtractorPGN->Free();
    FWrkHistogram->Free();
}

std::int32_t
TWorkerJ1939Ex::AddOutputValue(std::uint32_t dwPGN, std::uint32_t dwSPN, const TFieldInfo &info)
{
    const std::int32_t before = FWrkJ1939->GetOutputValueCount();
    const std::int32_t result = FWrkJ1939->AddOutputValue(dwPGN, dwSPN, info);
    // A grown count tells a new parameter from a repeated one, which already has its filter. The
    // new filter is inserted at the returned index rather than appended: with groups of 2 and 1
    // parameters, an addition to the first group returns 2, and the filter formerly at 2 must move
    // to 3 along with its output.
    if (FWrkJ1939->GetOutputValueCount() > before) {
        // Selects the values outside the declared range; the inverted output keeps the rest.
        const TComPtr<TElementFilterInRange> outOfRange(new TElementFilterInRange);
        outOfRange->SetInvert(true);
        TComPtr<TWorkerDataFilter> filter = NewWorker<TWorkerDataFilter>();
        filter->SetElementFilter(TComPtr<IElementFilter>(outOfRange.Get()));
        filter->SetInvertOutputs(0, true);
        FWrkFilterInRangeList.insert(FWrkFilterInRangeList.begin() + result, std::move(filter));
    }
    return result;
}

std::int32_t TWorkerJ1939Ex::RemoveOutputValue(std::uint32_t dwPGN, std::uint32_t dwSPN)
{
    const std::int32_t result = FWrkJ1939->RemoveOutputValue(dwPGN, dwSPN);
    // On -1 no output was removed, so the filter list must stay as it is.
    if (result >= 0) {
        FWrkFilterInRangeList[static_cast<std::size_t>(result)]->Free();
        FWrkFilterInRangeList.erase(FWrkFilterInRangeList.begin() + result);
    }
    return result;
}

void TWorkerJ1939Ex::Clear()
{
    FWrkJ1939->Clear();
    for (const TComPtr<TWorkerDataFilter> &filter : FWrkFilterInRangeList) {
        filter->Free();
    }
    FWrkFilterInRangeList.clear();
}

std::uint32_t TWorkerJ1939Ex::GetPGN(std::int32_t nIndex) const
{
    return FWrkJ1939->GetPGN(nIndex);
}

std::int32_t TWorkerJ1939Ex::GetParameterGroupCount() const noexcept
{
    return FWrkJ1939->GetParameterGroupCount();
}

std::int32_t TWorkerJ1939Ex::GetOutputValueCount() const noexcept
{
    return FWrkJ1939->GetOutputValueCount();
}

TComPtr<IJXData> TWorkerJ1939Ex::GetEmptyResult(std::int32_t nOutputIndex)
{
    return FWrkJ1939->GetEmptyResult(nOutputIndex);
}

void TWorkerJ1939Ex::DoWork()
{
    TComPtr<IJXData> validFrames;
    const PIJXData validSlot = &validFrames;
    FWrkFilterValidExtendedCAN->Process(GetInput(0).Get(), {&validSlot, 1});
    TComPtr<IJXData> groupNumbers;
    FWrkValueExtractorPGN->Process(groupNumbers, validFrames.Get());
    // The counting does not depend on the added parameters, so groups are collected even while
    // there are none.
    FWrkHistogram->Process(FCollectedPGNs, groupNumbers.Get());
    FWrkJ1939->Process(validFrames.Get(), FOutput);
    // There may be more output slots than parameters; the surplus slots have no range filter and
    // are left alone.
    const std::size_t outputs = std::min(FOutput.size(), FWrkFilterInRangeList.size());
    for (std::size_t i = 0; i < outputs; ++i) {
        const PIJXData slot = FOutput[i];
        if (!slot || !*slot) {
            continue;
        }
        // The filter writes its result into the slot its input came from. This second reference
        // keeps the input alive while the slot is overwritten.
        const TComPtr<IJXData> values = *slot;
        FWrkFilterInRangeList[i]->Process(values.Get(), {&slot, 1});
    }
}

} // namespace kelvara
