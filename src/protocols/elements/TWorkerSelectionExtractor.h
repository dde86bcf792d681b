#pragma once

#include "data/arrays/JXVarType.h"
#include "signals/TJXDataWorkerMISO.h"

#include <cstdint>

namespace kelvara {

class IArrayNew;

// Copies out of a block of data (input 0) the elements a selection (input 1) lists, or with
// InvertSelection all the others, into data rebuilt from the block's fields: unit, range,
// gain and offset, flags and time stamp. An index or section base is cut the same way; any
// other base is passed on. The selection holds positions in the block (0 = its first
// element), ascending and distinct, below the block's element count, in a vtUInt8/16/32
// array; it may be scaled with gain 1 and a whole offset (the selector's view for a block
// numbered from another index), which is not looked at.
//
// When every element passes the result is the block itself, with its own numbering; when
// none does it is nil. Extracted arrays start at index 0 (FLastHigh + 1). Owned by its user
// (the data filter); main thread.
class TWorkerSelectionExtractor : public TJXDataWorkerMISO
{
public:
    bool GetInvertSelection() const noexcept { return FInvertSelection; }
    void SetInvertSelection(bool value) noexcept { FInvertSelection = value; }

    void InvalidateCache() override;
    bool HasEmptyResult() override { return true; }
    // Data without array, flags 4.
    TComPtr<IJXData> GetEmptyResult() override;

    // Copies the selected elements (with bInvert the runs between them) of nElementSize
    // bytes from pSrc to consecutive places of pDst, which has room for them. positions
    // holds nSel positions of selectionType (vtUInt8/16/32). Raises EJXDUnsupportedInputData
    // and copies nothing unless the positions are ascending, distinct and below nData.
    static void ExtractSelected(const void *positions,
                                TJXVarType selectionType,
                                const void *pSrc,
                                void *pDst,
                                std::int32_t nElementSize,
                                std::int32_t nSel,
                                std::int32_t nData,
                                bool bInvert);

protected:
    // Not two inputs: EJXDUnsupportedInputCount. A missing input, a selection scaled with
    // a gain other than 1 or a fractional offset, or one of another element type:
    // EJXDUnsupportedInputData.
    void DoWork() override;

private:
    // The array of nOut elements cut from source by the selection.
    TComPtr<IArrayNew> Extract(IArrayNew *source,
                               IArrayNew *selection,
                               std::int32_t nData,
                               std::int32_t nOut) const;

    std::int64_t FLastHigh = 0;
    bool FInvertSelection = false;
};

} // namespace kelvara
