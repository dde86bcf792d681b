#pragma once

#include "ui/base/TJxMenuItemEx.h"

#include <QPointer>

#include <cstdint>
#include <string>

namespace kelvara {

class TCustomScale;

// An entry of the coupled scales' popup menu with the component name, tag, radio group and
// picture (an index of the global 16 × 16 image list, -1 for none) that the scale uses
// when it fills and answers the menu.
class TScalePopupItem : public TJxMenuItemEx
{
public:
    explicit TScalePopupItem(std::string name = {}, std::int32_t tag = 0);

    const std::string &Name() const noexcept { return FName; }
    std::int32_t Tag = 0;
    std::int32_t GroupIndex = 0;
    std::int32_t ImageIndex = -1;

private:
    std::string FName;
};

// The popup menu that all coupled scales of one graph share, without its window (the
// graph shows it through a TScalePopupMenuView). It holds the fixed entries; the scale
// under the mouse fills the line entries, sets the states and assigns the click handlers
// before the menu opens, and is remembered as the last popup component. Owned by the
// graph; main thread.
class TScalePopupMenu : public TJxMenuItemEx
{
public:
    // The texts of the fixed entries.
    static constexpr std::uint32_t JXID_LineVisible = 0x100317;
    static constexpr std::uint32_t JXID_Arrangement = 0x100408;
    static constexpr std::uint32_t JXID_ArrangeFirst = 0x100113;
    static constexpr std::uint32_t JXID_ArrangeSecond = 0x100114;
    static constexpr std::uint32_t JXID_ExtractLine = 0x1000E0;
    static constexpr std::uint32_t JXID_DeleteLine = 0x1000E1;
    static constexpr std::uint32_t JXID_ReferenceLine = 0x1002FD;
    static constexpr std::uint32_t JXID_DeleteAxis = 0x1000E2;
    static constexpr std::uint32_t JXID_AxisType = 0x1000AF;
    static constexpr std::uint32_t JXID_AxisLinear = 0x1000B0;
    static constexpr std::uint32_t JXID_AxisLog = 0x1000B1;

    // Builds the seven top-level entries and the fixed sub-entries; no entry has a handler.
    TScalePopupMenu();

    TScalePopupItem &LineVisible() const noexcept { return *FLineVisible; }
    TScalePopupItem &Arrangement() const noexcept { return *FArrangement; }
    TScalePopupItem &ExtractLine() const noexcept { return *FExtractLine; }
    TScalePopupItem &DeleteLine() const noexcept { return *FDeleteLine; }
    TScalePopupItem &RefLine() const noexcept { return *FRefLine; }
    TScalePopupItem &Delete() const noexcept { return *FDelete; }
    TScalePopupItem &AxisType() const noexcept { return *FAxisType; }

    // The scale the menu was last prepared for; null at first and once that scale is gone.
    TCustomScale *LastPopupComponent() const noexcept;
    void SetLastPopupComponent(TCustomScale *value);

private:
    TScalePopupItem *FLineVisible;
    TScalePopupItem *FArrangement;
    TScalePopupItem *FExtractLine;
    TScalePopupItem *FDeleteLine;
    TScalePopupItem *FRefLine;
    TScalePopupItem *FDelete;
    TScalePopupItem *FAxisType;
    QPointer<TCustomScale> FLastPopupComponent;
};

} // namespace kelvara
