#pragma once

#include "foundation/UIEnumerations.h"
#include "platform/gui/Alignment.h"
#include "platform/rtl/TRect.h"

#include <array>
#include <cstdint>

namespace kelvara {

enum class TArrowDirection : std::uint8_t { adLeft, adRight, adUp, adDown };
enum class TBarPosition : std::uint8_t { bpLeftOrTop, bpRightOrBottom };

// The geometry of a side panel that collapses to a narrow bar (THidePanel) and of the bar
// with its arrow button (TButtonPanel), without widgets. Sizes in pixels.

// Where the bar sits in the panel.
TAlign HidePanelBarAlign(TObjectOrientation orientation, TBarPosition barPosition) noexcept;
// The way the arrow points: the way the panel moves when the button is pressed.
TArrowDirection HidePanelArrowDirection(TObjectOrientation orientation,
                                        TBarPosition barPosition,
                                        bool minimized) noexcept;
// The width (vertical) or height (horizontal) of the collapsed panel.
constexpr std::int32_t HidePanelCollapsedSize(std::int32_t bevelWidth,
                                              std::int32_t minimizedSize) noexcept
{
    return 2 * bevelWidth + minimizedSize;
}

// The panel's size across its orientation and the limits on it; 0 limits mean none.
struct TPanelExtent
{
    std::int32_t Size = 0;
    std::int32_t MinSize = 0;
    std::int32_t MaxSize = 0;

    friend constexpr bool operator==(const TPanelExtent &, const TPanelExtent &) noexcept = default;
};

// The collapsed state of a hide panel and what changing it does to the panel's extent.
// Each setter answers whether the value changed; the extent changes only then. Owned by
// the panel; main thread.
class THidePanelState
{
public:
    bool Minimized() const noexcept { return FMinimized; }
    std::int32_t MinimizedSize() const noexcept { return FMinSize; }
    std::int32_t OldSize() const noexcept { return FOldSize; }
    TObjectOrientation Orientation() const noexcept { return FOrientation; }
    TBarPosition BarPosition() const noexcept { return FBarPosition; }
    TAlign BarAlign() const noexcept { return HidePanelBarAlign(FOrientation, FBarPosition); }
    TArrowDirection ArrowDirection() const noexcept
    {
        return HidePanelArrowDirection(FOrientation, FBarPosition, FMinimized);
    }

    // Collapsing keeps the size for later and fixes the extent at the collapsed size;
    // expanding lifts the limits and gives the kept size back.
    bool SetMinimized(bool value, TPanelExtent &extent, std::int32_t bevelWidth) noexcept;
    // While collapsed the extent follows the new size.
    bool
    SetMinimizedSize(std::int32_t value, TPanelExtent &extent, std::int32_t bevelWidth) noexcept;
    bool SetOrientation(TObjectOrientation value) noexcept;
    bool SetBarPosition(TBarPosition value) noexcept;

private:
    bool FMinimized = false;
    std::int32_t FOldSize = 0;
    std::int32_t FMinSize = 10;
    TObjectOrientation FOrientation = TObjectOrientation::ooVertical;
    TBarPosition FBarPosition = TBarPosition::bpLeftOrTop;
};

// The three corners of the arrow in `area`, in drawing order.
std::array<TPoint, 3> ArrowPoints(TArrowDirection direction, const TRect &area) noexcept;

// The arrow's square and the inner bar (already shrunk by its 3-pixel margin) of a bar of
// that alignment with that client rectangle.
struct TButtonPanelRects
{
    TRect Arrow;
    TRect Bar;
};
TButtonPanelRects ButtonPanelRects(TAlign align, const TRect &client) noexcept;

// Whether a press at (x, y) on a bar of that alignment and size presses the arrow button.
bool ButtonPanelPressHits(
    TAlign align, std::int32_t width, std::int32_t height, std::int32_t x, std::int32_t y) noexcept;

} // namespace kelvara
