#pragma once

#include "data/arrays/JXVarType.h"
#include "data/arrays/TJxSliceTreeItem.h"
#include "platform/com/IRecordInfo.h"

#include <cstdint>

namespace kelvara {

class IArrayNew;

// Base of every typed array: a slice-tree node with an element type. Its index range is the
// node's; Length is computed in 32 bits.
class TCustomArrayNew : public TJxSliceTreeItem
{
public:
    std::int64_t Low() const noexcept { return FLow; }
    // Moves the first index of a root; slices keep theirs.
    void SetLow(std::int64_t value) noexcept { FLow = value; }
    std::int64_t High() const noexcept { return FHigh; }
    std::int32_t Length() const noexcept
    {
        return static_cast<std::int32_t>(static_cast<std::uint32_t>(FHigh)
                                         - static_cast<std::uint32_t>(FLow) + 1u);
    }
    // High := Low + nLength - 1; a stored root also resizes its elements.
    virtual void SetLength(std::int32_t nLength);
    // A new zeroed root [nLow..nLow + nLength - 1] of this array's kind: a stored array of
    // this node's class, or of its element type for views and computed arrays (which cannot
    // be made without a source).
    virtual TComPtr<IArrayNew> NewRootOfSameClass(std::int32_t nLength, std::int64_t nLow) = 0;

    // The smallest and largest element of a stored number root, as the code that has just
    // filled it found them while writing, so that ArrayMinMax answers them without reading
    // the elements again. Recorded only on a root of number elements that shares its storage
    // with nobody (no open access, no slices, no creator holding the storage) and only for
    // values the scan answers the same way: neither extreme NaN or zero (which zero the scan
    // answers depends on the order it meets them). The writer records after its last write;
    // any later way to the elements (an access, a slice, SetItem, SetLength) forgets them.
    // False where nothing was recorded; other arrays never record.
    virtual bool RecordExtremes(double min, double max) noexcept
    {
        (void)min;
        (void)max;
        return false;
    }
    virtual bool RecordedExtremes(double &min, double &max) const noexcept
    {
        (void)min;
        (void)max;
        return false;
    }

protected:
    using TJxSliceTreeItem::TJxSliceTreeItem;

    TJXVarType FElementType = vtUndefined;
    TComPtr<IRecordInfo> FRecordInfo;
};

} // namespace kelvara
