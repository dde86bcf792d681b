#pragma once

#include "data/arrays/JXVarType.h"
#include "platform/com/IRecordInfo.h"
#include "protocols/elements/TCustomElementFilter.h"

#include <cstdint>
#include <span>
#include <vector>

namespace kelvara {

// Base of the filters that look at the raw elements of one block with one kernel call:
// Filter checks the input and its base, hands the kernel the raw element memory (under a
// gain/offset view the raw array) and cuts each selection to the positions the kernel
// added. Main thread; the working state lives in fields for the duration of one call.
class TCustomElementFilterSimple : public TCustomElementFilter
{
public:
    // The kind of the input's base. Only decides whether Filter goes on: btUnknown (a base
    // of another element type) gives empty selections.
    enum TBaseType : std::uint8_t {
        btUnknown,
        btLinear,
        btIndex32,
        btIndex64,
        btSection32,
        btSection64,
        btSectionFloat32,
        btSectionFloat64
    };

    // No selections or a base without array: False, every selection emptied (the first
    // case has none). A base of another type: every selection emptied, True. An output
    // count out of range: False, the selections as they were. Exceptions of CheckInput
    // leave the selections as they were; those of the kernel pass after every data
    // pointer is released and FilterDone has run.
    bool Filter(IJXData *aInput, std::span<const PIJXArray> aSelections) override;

    // Writes 0, 1, ... over the whole length of each vtUInt8/16/32 selection; other types
    // stay as they are.
    static void SelectAll(std::span<const PIJXArray> aSelections);
    // Each selection becomes its empty slice from its first index.
    static void SelectNone(std::span<const PIJXArray> aSelections);

protected:
    // Raises when the filter cannot handle FElementType and FRecordInfo.
    virtual void CheckInput() {}
    // The kernel: nCount raw elements from pData; pBase is the base element that belongs to
    // the first one, or nil. Calls AddSelection for each accepted position, ascending.
    virtual void FilterElements(const void *pData, const void *pBase, std::int32_t nCount) = 0;
    // After the kernel, also when it raised.
    virtual void FilterDone() {}

    // Appends nPosition to selection nOutput (0). The selections have room for every
    // element of the block; a full selection and selections of other types than
    // vtUInt8/16/32 store nothing.
    void AddSelection(std::int32_t nPosition) noexcept { AddSelection(nPosition, 0); }
    void AddSelection(std::int32_t nPosition, std::int32_t nOutput) noexcept;

    TJXVarType FSelectionType = vtUndefined;
    std::vector<void *> FSelections;
    std::vector<std::int32_t> FSelectionLengths;
    TJXVarType FElementType = vtUndefined;
    TComPtr<IRecordInfo> FRecordInfo;
    TBaseType FBaseType = btUnknown;

private:
    std::vector<std::int32_t> FSelectionCapacities;
};

} // namespace kelvara
