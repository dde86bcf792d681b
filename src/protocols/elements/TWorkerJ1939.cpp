/*
 * Splits a block of decoded CAN frames by parameter group and reads the field of each added
 * parameter from its group's frames. FGroups holds the parameters in output order, and the element
 * filter's FPGNs list runs parallel to it, so adding, removing and clearing change both together.
 * Output indexes are not stored but summed from the group sizes on demand. DoWork relies on the
 * same order when it walks the groups and counts up the output slots.
 */
#include "protocols/elements/TWorkerJ1939.h"

#include "data/arrays/JXVarTypeRoutines.h"
#include "data/objects/JXDataQueries.h"
#include "platform/rtl/Exception.h"
#include "protocols/elements/TElementFilterJ1939PGN.h"
#include "protocols/elements/TWorkerDataFilter.h"

#include <algorithm>
#include <string>

namespace kelvara {
namespace {

[[noreturn]] void ListIndexError(std::int32_t nIndex)
{
    throw EListError(std::string("List index out of bounds (") + std::to_string(nIndex) + ")");
}

} // namespace

TFieldInfo J1939FieldInfo(std::uint16_t startBit,
                          std::uint16_t bits,
                          double gain,
                          double offset,
                          double min,
                          double max,
                          std::u16string_view unit)
{
    TFieldInfo info;
    // A 16-bit field at data bit 24 gets offset 136 and takes up record bits 136 to 151.
    info.wOffset = static_cast<std::uint16_t>(112 + startBit);
    info.wSize = bits;
    info.DataType = UnsignedJXVarTypeForBits(static_cast<std::uint8_t>(bits % 256));
    info.dGain = gain;
    info.dOffset = offset;
    info.dMin = min;
    info.dMax = max;
    info.Unit_ = WideString(unit);
    return info;
}

TWorkerJ1939::TWorkerJ1939()
    : FDataFilterPGN(NewWorker<TWorkerDataFilter>())
    , FElementFilterPGN(new TElementFilterJ1939PGN)
{
    // The filter object is shared: the data filter applies it, while FElementFilterPGN stays at
    // hand so that the methods below can change its FPGNs list.
    FDataFilterPGN->SetElementFilter(TComPtr<IElementFilter>(FElementFilterPGN.Get()));
}

TWorkerJ1939::~TWorkerJ1939()
{
    for (TGroup &group : FGroups) {
        FreeExtractors(group);
    }
    FDataFilterPGN->Free();
}

// Each extractor gets an explicit Free before clear drops the reference. The SPNs stay in place,
// so the caller must discard the group as well, or the two lists no longer match.
void TWorkerJ1939::FreeExtractors(TGroup &group) noexcept
{
    for (const TComPtr<TWorkerValueExtractor> &extractor : group.Extractors) {
        extractor->Free();
    }
    group.Extractors.clear();
}

// Sums the parameter counts of the groups before nGroup. With groups of 2, 3 and 1 parameters,
// group 2 starts at output 5; passing the group count, 3, gives the total of 6, which
// GetOutputValueCount uses.
std::int32_t TWorkerJ1939::FirstOutputOf(std::size_t nGroup) const noexcept
{
    std::size_t first = 0;
    for (std::size_t i = 0; i < nGroup; ++i) {
        first += FGroups[i].SPNs.size();
    }
    return static_cast<std::int32_t>(first);
}

std::int32_t
TWorkerJ1939::AddOutputValue(std::uint32_t dwPGN, std::uint32_t dwSPN, const TFieldInfo &info)
{
    auto group = std::find_if(
        FGroups.begin(), FGroups.end(), [dwPGN](const TGroup &g) { return g.PGN == dwPGN; });
    if (group == FGroups.end()) {
        // The group and its filter entry are appended together so that both have the same index.
        // push_back may move the vector's storage, so the iterator is taken again from the end.
        FGroups.push_back(TGroup{dwPGN, {}, {}});
        FElementFilterPGN->FPGNs.push_back(dwPGN);
        group = FGroups.end() - 1;
    }
    auto spn = std::find(group->SPNs.begin(), group->SPNs.end(), dwSPN);
    if (spn == group->SPNs.end()) {
        TComPtr<TWorkerValueExtractor> extractor = NewWorker<TWorkerValueExtractor>();
        extractor->SetFieldInfo(info);
        extractor->SetAddOutputContinuousFlag(true);
        // Extractors and SPNs grow in step: position n in one belongs to position n in the other.
        group->Extractors.push_back(std::move(extractor));
        group->SPNs.push_back(dwSPN);
        spn = group->SPNs.end() - 1;
    }
    // With groups of 2 and 1 parameters, a new one in the first group returns 0 + 2 = 2, and the
    // second group's output moves from 2 to 3.
    return FirstOutputOf(static_cast<std::size_t>(group - FGroups.begin()))
           + static_cast<std::int32_t>(spn - group->SPNs.begin());
}

std::int32_t TWorkerJ1939::RemoveOutputValue(std::uint32_t dwPGN, std::uint32_t dwSPN)
{
    const auto group = std::find_if(
        FGroups.begin(), FGroups.end(), [dwPGN](const TGroup &g) { return g.PGN == dwPGN; });
    if (group == FGroups.end()) {
        return -1;
    }
    const auto spn = std::find(group->SPNs.begin(), group->SPNs.end(), dwSPN);
    if (spn == group->SPNs.end()) {
        return -1;
    }
    // The positions and the result are worked out before the first erase, which invalidates spn
    // and shifts the later parameters. groupIndex is still needed once the group itself is gone.
    const auto item = spn - group->SPNs.begin();
    const auto groupIndex = static_cast<std::size_t>(group - FGroups.begin());
    const std::int32_t result = FirstOutputOf(groupIndex) + static_cast<std::int32_t>(item);
    group->SPNs.erase(spn);
    group->Extractors[static_cast<std::size_t>(item)]->Free();
    group->Extractors.erase(group->Extractors.begin() + item);
    // The group leaves together with the filter entry at the same index; if one stayed, the frames
    // of later groups would reach the wrong extractors.
    if (group->SPNs.empty()) {
        FGroups.erase(group);
        FElementFilterPGN->FPGNs.erase(FElementFilterPGN->FPGNs.begin()
                                       + static_cast<std::ptrdiff_t>(groupIndex));
    }
    return result;
}

void TWorkerJ1939::Clear()
{
    for (TGroup &group : FGroups) {
        FreeExtractors(group);
    }
    FGroups.clear();
    FElementFilterPGN->FPGNs.clear();
}

void TWorkerJ1939::FindOutputPosition(std::int32_t nOutputIndex,
                                      std::int32_t &nGroup,
                                      std::int32_t &nItem) const noexcept
{
    nGroup = -1;
    nItem = -1;
    if (nOutputIndex < 0) {
        return;
    }
    // With groups of 2 and 3 parameters, index 4 leaves rest 2 in group 1, so the item is 2; index
    // 5 runs off the end and both results stay -1. Comparing before subtracting keeps the unsigned
    // rest from wrapping.
    std::size_t rest = static_cast<std::size_t>(nOutputIndex);
    for (std::size_t i = 0; i < FGroups.size(); ++i) {
        if (rest < FGroups[i].SPNs.size()) {
            nGroup = static_cast<std::int32_t>(i);
            nItem = static_cast<std::int32_t>(rest);
            return;
        }
        rest -= FGroups[i].SPNs.size();
    }
}

void TWorkerJ1939::GetOutputPGNAndSPN(std::int32_t nOutputIndex,
                                      std::uint32_t &dwPGN,
                                      std::uint32_t &dwSPN)
{
    std::int32_t group = -1;
    std::int32_t item = -1;
    FindOutputPosition(nOutputIndex, group, item);
    if (group < 0) {
        ListIndexError(nOutputIndex);
    }
    const TGroup &g = FGroups[static_cast<std::size_t>(group)];
    dwPGN = g.PGN;
    dwSPN = g.SPNs[static_cast<std::size_t>(item)];
}

std::uint32_t TWorkerJ1939::GetPGN(std::int32_t nIndex) const
{
    if (nIndex < 0 || static_cast<std::size_t>(nIndex) >= FGroups.size()) {
        ListIndexError(nIndex);
    }
    return FGroups[static_cast<std::size_t>(nIndex)].PGN;
}

std::int32_t TWorkerJ1939::GetParameterGroupCount() const noexcept
{
    return static_cast<std::int32_t>(FGroups.size());
}

std::int32_t TWorkerJ1939::GetOutputValueCount() const noexcept
{
    return FirstOutputOf(FGroups.size());
}

TWorkerValueExtractor *TWorkerJ1939::GetOutputExtractor(std::int32_t nOutputIndex) const
{
    std::int32_t group = -1;
    std::int32_t item = -1;
    FindOutputPosition(nOutputIndex, group, item);
    if (group < 0) {
        ListIndexError(nOutputIndex);
    }
    return FGroups[static_cast<std::size_t>(group)]
        .Extractors[static_cast<std::size_t>(item)]
        .Get();
}

bool TWorkerJ1939::GetFilterFullCheck() const noexcept
{
    return FElementFilterPGN->GetFullCheck();
}

void TWorkerJ1939::SetFilterFullCheck(bool value) noexcept
{
    FElementFilterPGN->SetFullCheck(value);
}

TComPtr<IJXData> TWorkerJ1939::GetEmptyResult(std::int32_t nOutputIndex)
{
    return GetOutputExtractor(nOutputIndex)->GetEmptyResult();
}

void TWorkerJ1939::DoWork()
{
    if (FOutput.size() < static_cast<std::size_t>(GetOutputValueCount())) {
        throw EJXDUnsupportedInputCount();
    }
    if (FGroups.empty()) {
        return;
    }
    TIJXDataDynArray groups;
    TIJXDataPtrDynArray pointers;
    SetDataArrayLength(groups, pointers, FGroups.size());
    FDataFilterPGN->Process(GetInput(0).Get(), pointers);
    std::int32_t output = 0;
    for (std::size_t i = 0; i < FGroups.size(); ++i) {
        const TGroup &group = FGroups[i];
        if (!groups[i]) {
            // The outputs of a group without frames are skipped but still counted: if the first
            // group has 2 parameters and no frames, the next group starts at slot 2.
            output += static_cast<std::int32_t>(group.Extractors.size());
            continue;
        }
        for (const TComPtr<TWorkerValueExtractor> &extractor : group.Extractors) {
            TComPtr<IJXData> values;
            extractor->Process(values, groups[i].Get());
            if (const PIJXData slot = GetOutput(output)) {
                *slot = std::move(values);
            }
            ++output;
        }
    }
}

} // namespace kelvara
