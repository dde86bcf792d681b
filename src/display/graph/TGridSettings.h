#pragma once

#include "foundation/TAssignablePersistent.h"
#include "platform/rtl/TColor.h"

#include <cstdint>

namespace kelvara {

class TGrid;

// The colour of a graph's grid (silver by default). A change asks the owning grid for a
// redraw; the positions stay valid. Owned by its grid, or free-standing in the graph
// settings (no grid); main thread.
class TGridSettings : public TAssignablePersistent
{
public:
    KELVARA_PUBLISHED_CLASS

    explicit TGridSettings(TGrid *owner = nullptr);

    TColor Color() const noexcept { return FColor; }
    void SetColor(TColor value);
    TGrid *Grid() const noexcept { return FGrid; }

private:
    TColor FColor = 0xC0C0C0;
    TGrid *FGrid;

    friend struct TGridSettingsTable;
};

} // namespace kelvara
