#pragma once

#include <cstdint>
#include <functional>
#include <vector>

namespace kelvara {

// The width rule of toolbar items that must not jump: a width smaller than the widest
// reported so far gives that one; a wider one becomes the new widest. Heights are not
// touched. Starts again from 0 with a new object.
class TNoShrinkWidth
{
public:
    std::int32_t Apply(std::int32_t width) noexcept;
    std::int32_t MaxWidth() const noexcept { return FMaxWidth; }

private:
    std::int32_t FMaxWidth = 0;
};

// The layout of a panel item: labels stacked without gap from the top, the panel sized to
// them plus a border of one on each side. Size updates can be held (BeginUpdate/EndUpdate,
// nested), so that several text changes resize the panel once. Qt-free.
class TPanelItemLayout
{
public:
    struct TBox
    {
        std::int32_t Left = 2;
        std::int32_t Top = 0;
        std::int32_t Width = 0;
        std::int32_t Height = 0;
    };
    struct TPoint
    {
        std::int32_t X = 0;
        std::int32_t Y = 0;
        bool operator==(const TPoint &) const = default;
    };

    std::vector<TBox> Labels;
    // Carries out a size update: the owner reads the label sizes and applies PanelSize.
    std::function<void()> OnUpdateBounds;

    // Tops from 0, each label under the previous one; then RequestBoundsUpdate.
    void ArrangeLabels();
    // Updates at once, or marks the update while updates are held.
    void RequestBoundsUpdate();
    void BeginUpdate() noexcept { ++FUpdateCount; }
    // The outermost EndUpdate carries out a marked update. One without its BeginUpdate is
    // ignored (a soft check): the count never goes below 0, which would stop all updates.
    void EndUpdate();
    bool Updating() const noexcept { return FUpdateCount != 0; }

    // Width: the largest Left + Width; height: Top + Height of the last label; each + 2.
    TPoint PanelSize() const noexcept;
    // A position inside label `index` in panel coordinates.
    TPoint ToPanel(std::int32_t index, TPoint labelPosition) const noexcept;

private:
    std::int32_t FUpdateCount = 0;
    bool FBoundUpdateNeeded = false;
};

// Where a toolbar text (a label item, a panel of labels) meets another text. Texts draw no
// frame of their own, so two of them side by side would run together: each keeps a margin
// on the side where it meets another text. Buttons, lists and separators part texts by
// themselves; items that are not shown do not count.
enum class TToolbarItemSide : std::uint8_t {
    tisHidden,
    tisText,
    tisOther,
};
struct TToolbarTextNeighbours
{
    bool Before = false;
    bool After = false;
    friend constexpr bool operator==(const TToolbarTextNeighbours &,
                                     const TToolbarTextNeighbours &) noexcept = default;
};
// For each item of a toolbar in order: whether it is a text meeting another text before and
// after it (both false for an item that is no text).
std::vector<TToolbarTextNeighbours>
ToolbarTextNeighbours(const std::vector<TToolbarItemSide> &items);

struct TToolbarTextMargins
{
    std::int32_t Left = 0;
    std::int32_t Right = 0;
    friend constexpr bool operator==(const TToolbarTextMargins &,
                                     const TToolbarTextMargins &) noexcept = default;
};
// The side margins of a text: half of `gap` on each side where it meets another text (the
// larger half on its right), so that two texts side by side stand `gap` pixels apart.
TToolbarTextMargins ToolbarTextMargins(TToolbarTextNeighbours neighbours,
                                       std::int32_t gap) noexcept;

} // namespace kelvara
