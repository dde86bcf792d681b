#pragma once

#include <QMenu>
#include <QPointer>

#include <cstdint>

class QAction;

namespace kelvara {

// The context menu of a graph's coupled scales, shared by all of them: seven fixed items
// (line visibility, arrangement with four placements, extract line, delete line, reference
// line, delete axis, axis type with linear and logarithmic) that the scale under the mouse
// fills and connects before the menu opens (TCoupledScale::PreparePopup). An item stands
// alone or carries its sub-items in the menu of its own (SubMenu). Items tell lines apart
// by their tag: the line index, -1 for all lines, -2 for all references. Owned by the
// graph; main thread.
class TScalePopupMenu : public QMenu
{
public:
    explicit TScalePopupMenu(QWidget *parent = nullptr);

    // The scale the menu was last prepared for; nil at first.
    QPointer<QObject> FLastPopupComponent;
    QAction *FLineVisible;
    QAction *FArrangement;
    QAction *FExtractLine;
    QAction *FDeleteLine;
    QAction *FRefLine;
    QAction *FDelete;
    QAction *FAxisType;

    // The menu holding the sub-items of one of the fixed items; shown as its submenu only
    // while ShowSubMenu says so.
    QMenu *SubMenu(QAction *item) const;
    void ShowSubMenu(QAction *item, bool show);
    static std::int32_t Tag(const QAction *item);
    static void SetTag(QAction *item, std::int32_t tag);
};

} // namespace kelvara
