#pragma once

#include "chunkfiles/TJXItems.h"

namespace kelvara {

// A plain list of DWORD values in memory (kind "DW  "), duplicates allowed. Values read
// back as VT_I4, so values of 2^31 and above read as negative numbers.
class TJXDWORDItems : public TJXItems
{
public:
    explicit TJXDWORDItems(IObjectContainer *aContainer = nullptr);

    // Appends the low 32 bits of the value as a 64-bit integer; index is the new position,
    // -1 when the value is no number.
    virtual HRESULT Add(const Variant &value, std::int32_t &index);
    // Overwrites the value at `index`; `index` becomes -1 when it lies outside the list or
    // the value is no number.
    virtual HRESULT Replace(const Variant &value, std::int32_t &index);

    Variant GetItem(std::int32_t index) override;
};

} // namespace kelvara
