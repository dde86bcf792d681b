#pragma once

#include "platform/com/IInterface.h"
#include "platform/com/TComPtr.h"
#include "platform/rtl/Variant.h"
#include "platform/rtl/WideString.h"

#include <cstdint>

namespace kelvara {

// One node of a file index: a file or folder on disk, its children in their final order,
// and one free value (the data slot) that the index's users fill with what they read from
// the file or folder. Nodes are shared by reference; a tree is read only once built.
class IJXFileIndexItem : public IInterface
{
public:
    static constexpr TGUID IID = TGUID::FromText("{994FF98D-CFF7-4FCF-9651-2A26B000FA11}");

    // Nil for an index outside 0 .. count - 1.
    virtual TComPtr<IJXFileIndexItem> GetChild(std::int32_t nIndex) = 0;
    virtual std::int32_t GetChildCount() = 0;
    // A copy of the data slot.
    virtual Variant GetData() = 0;
    // The last component of the path.
    virtual WideString Basename() = 0;
    // The full path.
    virtual WideString Filename() = 0;

protected:
    ~IJXFileIndexItem() = default;
};

} // namespace kelvara
