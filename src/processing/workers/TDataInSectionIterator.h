#pragma once

#include "data/arrays/ArrayNewInterfaces.h"
#include "data/arrays/JXRecords.h"
#include "data/objects/JXDataIndexRoutines.h"
#include "data/objects/JXDataInterfaces.h"
#include "processing/workers/TBaseSections.h"

#include <cstdint>
#include <vector>

namespace kelvara {

class TJXDataDeque;

// The sub-base positions of data's first and last sample: its own first and last index carried
// down its base chain into subBase's index space (its own indices for nil subBase). Where data
// stands on a list of indices or sections, these are the positions the list names, not the
// list's own index range. Data without samples gives the range its base covers.
TIndexRange SampleRangeIn(IJXData *data, IJXData *subBase);

// The sample of data that a section bound at sub-base position index selects: the first sample
// a section from index may hold (bLow False), or the last one a section up to index may hold
// (bLow True), clamped to data's index range. A sample of discrete data over an index list sits
// at its own position only, so a position between two of them begins with the later one.
std::int64_t
ClampSectionBoundToData(IJXData *data, std::int64_t index, IJXData *subBase, bool bLow);

// What the iterator knows of one queued block between Access and UnAccess. The element
// value k is raw[k]·Gain + Offset. Holding the info holds the raw access to the block's
// element array and base array; dropping it releases both.
struct TJXArrayInfo
{
    // The block with one scaled view removed.
    TComPtr<IJXData> JXData;
    // The raw elements from index Low; nil for data without element array.
    const void *Data = nullptr;
    TJXVarType ElementType = vtUndefined;
    double Gain = 1;
    double Offset = 0;
    std::int64_t Low = 0;
    std::int64_t High = -1;
    // The block's first and last index in the sections' sub-base.
    std::int64_t LowSubBase = 0;
    std::int64_t HighSubBase = -1;
    // The raw elements of the block's base array from BaseLow; nil without one or when the
    // base is computed (a linear axis).
    const void *Base = nullptr;
    TJXVarType BaseElementType = vtUndefined;
    std::int64_t BaseLow = 0;
    std::int64_t BaseHigh = -1;

    TComPtr<IArrayNewAccessor> DataAccess;
    TComPtr<IArrayNewAccessor> BaseAccess;

    // The queued block's range (IJXDataRanged), when it has one.
    bool bRanged = false;
    double RangeMin = 0;
    double RangeMax = 0;

    // Read when a section first needs them: whether sub-base indices are the block's own
    // (no sub-base, or the block sits directly on it), and then the block's own index range.
    bool bOwnRangeKnown = false;
    bool bOwnIndices = false;
    std::int64_t OwnFirst = 0;
    std::int64_t OwnLast = -1;
};

// Walks the queued data blocks of a per-section worker: for one selected section it visits,
// block after block, the part of each block inside the section with its raw elements. The
// worker sets the sub-base, calls Access, then per section SelectSection and Next (Rewind
// walks again), and UnAccess at the end, also when an exception passes. Consecutive sections
// find their blocks in constant time; the block information keeps its capacity from call to
// call. Owned by its worker; one thread at a time.
class TDataInSectionIterator
{
public:
    explicit TDataInSectionIterator(TJXDataDeque *dataInputs) noexcept;
    ~TDataInSectionIterator();

    // The index space of sections; set before Access.
    void SetSubBase(TComPtr<IJXData> subBase) { FSubBase = std::move(subBase); }
    // The front block's data before this sub-base index is processed: no section visits it,
    // as if the block had been cut there. UnsetIndex for the whole block; set before Access.
    void SetFrontFrom(std::int64_t first) noexcept { FFrontFrom = first; }
    // Takes the information and raw access of every queued block. Raises EJXDUnsupportedData
    // for a block with neither element array nor numeric values (releasing what it took).
    void Access();
    // Releases every raw access Access took.
    void UnAccess() noexcept;
    // The section comes by value: it mostly arrives in registers, and reading back a record
    // just stored field by field stalls the load.
    void SelectSection(TSection64 section)
    {
        // Consecutive sections mostly lie in the block where the previous one ended.
        const std::int32_t k = FDataInputsSection.nEnd;
        const auto n = static_cast<std::int32_t>(FInfos.size());
        if (k >= 0 && k < n) {
            const TJXArrayInfo *at = FInfos.data() + k;
            if (at->HighSubBase >= section.nBegin && section.nEnd >= at->LowSubBase
                && (k == 0 || at[-1].HighSubBase < section.nBegin)
                && (k == n - 1 || section.nEnd < at[1].LowSubBase)) {
                TJXArrayInfo &info = FInfos[static_cast<std::size_t>(k)];
                // Field by field: a record copy reloads the section as one wide word from
                // the two stores that just put it on the stack, and waits for them.
                FSection.nBegin = section.nBegin;
                FSection.nEnd = section.nEnd;
                FDataInputsSection = {k, k};
                FDataSection.nBegin = ClampToBlock(info, section.nBegin, /*bLow=*/false);
                FDataSection.nEnd = ClampToBlock(info, section.nEnd, /*bLow=*/true);
                if (k == 0 && FFrontLow != UnsetIndex) {
                    FDataSection.nBegin = MaxIndex(FDataSection.nBegin, FFrontLow);
                }
                Rewind();
                return;
            }
        }
        SelectAnySection(section);
    }
    void Rewind() noexcept { FCurrentIndex = FDataInputsSection.nBegin - 1; }
    // The selected section, in the sub-base.
    const TSection64 &Section() const noexcept { return FSection; }
    // The next block with elements inside the section; False at the section's end.
    bool Next() noexcept
    {
        if (IsEmpty()) {
            return false;
        }
        const TJXArrayInfo *info = nullptr;
        do {
            ++FCurrentIndex;
            if (FCurrentIndex > FDataInputsSection.nEnd) {
                return false;
            }
            info = &FInfos[static_cast<std::size_t>(FCurrentIndex)];
        } while (info->Low > info->High);
        FCurrentInfo = info;
        if (FCurrentIndex == FDataInputsSection.nBegin) {
            FCurrentDataSection.nBegin = MaxIndex(info->Low, FDataSection.nBegin);
            FFirstData = FInfos.front().LowSubBase <= FSection.nBegin;
        } else {
            FCurrentDataSection.nBegin = info->Low;
            FFirstData = false;
        }
        FCurrentDataSection.nEnd = FCurrentIndex == FDataInputsSection.nEnd
                                       ? MinIndex(info->High, FDataSection.nEnd)
                                       : info->High;
        if (info->Data) {
            FDataStart = static_cast<std::int32_t>(FCurrentDataSection.nBegin - info->Low);
            const std::int64_t length = FCurrentDataSection.nEnd - FCurrentDataSection.nBegin + 1;
            FDataLength = static_cast<std::int32_t>(length > 0 ? length : 0);
        } else {
            FDataStart = 0;
            FDataLength = 0;
        }
        return true;
    }
    bool IsEmpty() const noexcept
    {
        return FDataInputsSection.nEnd < FDataInputsSection.nBegin
               || FDataSection.nEnd < FDataSection.nBegin;
    }

    // The visited block: its information, the queue item, its part inside the section in its
    // own indices, and that part as a position from Low and a count (both 0 without raw
    // elements).
    const TJXArrayInfo &CurrentInfo() const noexcept { return *FCurrentInfo; }
    TComPtr<IJXData> CurrentData() const;
    const TSection64 &CurrentDataSection() const noexcept { return FCurrentDataSection; }
    std::int32_t DataStart() const noexcept { return FDataStart; }
    std::int32_t DataLength() const noexcept { return FDataLength; }
    // The visited block is the section's first and the queue holds the section's start:
    // a kernel starts a fresh value, else it continues its cached one.
    bool FirstData() const noexcept { return FFirstData; }
    std::int32_t CurrentIndex() const noexcept { return FCurrentIndex; }
    // The first and last block index the selected section touches.
    const TSection32 &DataInputsSection() const noexcept { return FDataInputsSection; }
    const std::vector<TJXArrayInfo> &Infos() const noexcept { return FInfos; }

private:
    TJXDataDeque *FDataInputs;
    std::vector<TJXArrayInfo> FInfos;
    TComPtr<IJXData> FSubBase;
    std::int64_t FFrontFrom = UnsetIndex;
    // FFrontFrom in the front block's own indices.
    std::int64_t FFrontLow = UnsetIndex;
    TSection64 FSection{0, -1};
    TSection32 FDataInputsSection{0, -1};
    TSection64 FDataSection{0, -1};
    std::int32_t FCurrentIndex = -1;
    const TJXArrayInfo *FCurrentInfo = nullptr;
    TSection64 FCurrentDataSection{0, -1};
    std::int32_t FDataStart = 0;
    std::int32_t FDataLength = 0;
    bool FFirstData = false;

    // item is the queued block, held by the queue.
    void FillInfo(TJXArrayInfo &info, IJXData *item);
    void SelectAnySection(const TSection64 &section);
    // ClampIndexToData of the block for a sub-base index; the block's own range once read.
    std::int64_t ClampToBlock(TJXArrayInfo &info, std::int64_t index, bool bLow)
    {
        if (info.bOwnRangeKnown && info.bOwnIndices && info.OwnFirst <= info.OwnLast) {
            return index < info.OwnFirst ? info.OwnFirst
                                         : (info.OwnLast < index ? info.OwnLast : index);
        }
        return ClampToBlockSlow(info, index, bLow);
    }
    std::int64_t ClampToBlockSlow(TJXArrayInfo &info, std::int64_t index, bool bLow);
};

} // namespace kelvara
