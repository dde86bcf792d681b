#pragma once

#include "data/arrays/TCustomArrayNewOf.h"

namespace kelvara {

// An index-shifted view: index i shows the source's element i + offset. The root of a tree of
// its own; its range is the source's moved by -offset, fixed at creation. Element reads,
// raw access and slicing go to the source (a slice of a view is a view of the source's
// slice), so nothing is copied. Keeps the source alive.
template <class T>
class TArrayShift final : public TCustomArrayNewOf<T>
{
public:
    static TComPtr<IArrayNewOf<T>> Create(TComPtr<IArrayNewOf<T>> source,
                                          std::int32_t nIndexOffset);

    T GetItem(std::int64_t nIndex) override;
    TComPtr<IArrayNewAccessor> GetAccessor() override { return FSource->GetAccessor(); }
    TComPtr<IArrayNewOf<T>> SliceTyped(std::int64_t nLow, std::int32_t nCount) override;
    TComPtr<IArrayNewOf<T>> SliceFromToTyped(std::int64_t nLow, std::int64_t nHigh) override;

protected:
    TArrayShift(TJxSliceTreeItem *relative,
                TComPtr<IArrayNewOf<T>> source,
                std::int32_t nIndexOffset);

    TJxSliceTreeItem *CreateRelative() override
    {
        return new TArrayShift(this, FSource, FIndexOffset);
    }
    const char *BaseClassName() const override { return "TArrayShift"; }

private:
    TComPtr<IArrayNewOf<T>> FSource;
    std::int32_t FIndexOffset;
};

} // namespace kelvara
