#pragma once

#include "platform/gui/DragAndDrop.h"
#include "ui/base/InstrumentToolbars.h"

#include <QListWidget>
#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <deque>
#include <functional>

class QAction;

namespace kelvara {

class TSpTBXSeparatorItem;
class TToolbarItemStore;

// Customising toolbars by hand: the user drags items from a list of the available commands
// (the items of a window's item store) onto a toolbar, moves them along it and drags them
// back to the list. Separators are made on demand. Everything goes through the program's
// own drag and drop (TPaintedControl::DragMachine). Main thread.

// What a customising drag carries: the toolbar item being moved.
class TItemDragObject : public TDragObject
{
public:
    explicit TItemDragObject(QAction *item)
        : Item(item)
    {}

    QPointer<QAction> Item;
};

// The item a drag carries; nil for a drag of anything else.
QAction *DraggedItemOf(const TDragObject *object) noexcept;

// A new separator owned by `owner` (blank: a gap without a line), named SeparatorToken, or
// BlankSeparatorToken, followed by a number that no separator made here had before in this
// run of the program.
TSpTBXSeparatorItem *NewCustomizerSeparator(bool blank, QObject *owner);

enum class TToolbarItemNotification : std::uint8_t { tinInserted, tinRemoved };

// A toolbar that can be customised. Every item that comes or goes is reported through
// OnItemNotify, whoever moves it (a drag, a layout being built). While Customizing, a press
// on an item starts a drag of it instead of running it; the toolbar takes dropped items at
// the drop position, and its own items move to the new position.
class TCustomizeToolbar : public TJxSpTBXToolbar, public TDragClient
{
public:
    explicit TCustomizeToolbar(QWidget *parent = nullptr);
    ~TCustomizeToolbar() override;

    bool Customizing() const noexcept { return FCustomizing; }
    void SetCustomizing(bool value) noexcept { FCustomizing = value; }

    // The narrowest a layout may make the toolbar: `width`, and never less than its items
    // need as they show now (a control's text may grow), so that a page too narrow for them
    // scrolls instead of cutting them. 0 keeps the toolbar's own minimum.
    void SetMinimumContentWidth(std::int32_t width);
    QSize minimumSizeHint() const override;

    std::function<void(TCustomizeToolbar &, TToolbarItemNotification, QAction *)> OnItemNotify;

    // The item before which a drop at `pos` (toolbar coordinates) lands: the first whose
    // middle lies beyond the position along the toolbar; nil for the end.
    QAction *ItemBefore(QPoint pos) const;
    // Begins a drag of one of the toolbar's items from the mouse at `screen`; immediate
    // drags start without waiting for the mouse to move.
    void BeginItemDrag(QAction *item, QPoint screen, bool immediate = false);

    TPoint ScreenToClient(TPoint screen) const override;
    bool DragOver(TDragClient &source, TDragObject *object, TPoint pos, TDragState state) override;
    void DragDrop(TDragClient &source, TDragObject *object, TPoint pos) override;
    void EndDrag(TDragClient *target, TPoint pos) override;

protected:
    void actionEvent(QActionEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool FCustomizing = false;
    std::int32_t FMinimumContentWidth = 0;
};

// Takes `item` off every toolbar and item store showing it; the control of a control item
// is left without parent.
void DetachToolbarItem(QAction &item);

// The list of the commands a customised toolbar can take (the embedded form of the toolbar
// settings pages). Row 0 stands for a new separator, row 1 for a new blank separator when
// those are allowed, then one row per item of the store that is no separator, each row
// holding its item. Dragging a row onto a toolbar moves its item there (a separator row
// hands out a spare separator or makes one, which the store keeps); an item dropped here
// from a toolbar goes back into the store and gets its row at the end again, a separator
// goes to the front of its spare list.
class TJxSpTBXCustomizeCommandsForm : public QWidget, public TDragClient
{
public:
    // `imageHeight` is the height of the items' pictures, 0 without pictures.
    TJxSpTBXCustomizeCommandsForm(TToolbarItemStore &store,
                                  std::int32_t imageHeight,
                                  bool allowBlankSeparators,
                                  QWidget *parent = nullptr);
    ~TJxSpTBXCustomizeCommandsForm() override;

    // Fills the list again from the store.
    void FillCommands();
    // The first row of the store's items (1 or 2).
    std::int32_t FirstItemRow() const noexcept { return FAllowBlankSeparators ? 2 : 1; }
    // The item of a row; nil for the separator rows and outside the list.
    QAction *RowItem(std::int32_t row) const;
    std::int32_t RowHeight() const noexcept { return FRowHeight; }
    bool AllowBlankSeparators() const noexcept { return FAllowBlankSeparators; }

    // Begins a drag of a row from the mouse at `screen`; false when there is no such row.
    bool BeginRowDrag(std::int32_t row, QPoint screen, bool immediate = false);

    TPoint ScreenToClient(TPoint screen) const override;
    bool DragOver(TDragClient &source, TDragObject *object, TPoint pos, TDragState state) override;
    void DragDrop(TDragClient &source, TDragObject *object, TPoint pos) override;
    void EndDrag(TDragClient *target, TPoint pos) override;

    const std::deque<QPointer<TSpTBXSeparatorItem>> &SeparatorList() const noexcept
    {
        return FSeparatorList;
    }
    const std::deque<QPointer<TSpTBXSeparatorItem>> &BlankSeparatorList() const noexcept
    {
        return FBlankSeparatorList;
    }

    QListWidget *lbCommands = nullptr;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void AddItemRow(QAction &item);
    // The first spare separator of the kind, made and stored when there is none.
    TSpTBXSeparatorItem *SpareSeparator(bool blank);

    TToolbarItemStore *FStore;
    bool FAllowBlankSeparators;
    std::int32_t FRowHeight = 16;
    std::int32_t FDragRow = -1;
    std::deque<QPointer<TSpTBXSeparatorItem>> FSeparatorList;
    std::deque<QPointer<TSpTBXSeparatorItem>> FBlankSeparatorList;
};

} // namespace kelvara
