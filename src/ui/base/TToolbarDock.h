#pragma once

#include "ui/base/DockLayout.h"

#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <vector>

class QMenu;

namespace kelvara {

// The lines a dock draws along its edges; each takes one pixel inside the dock.
enum TDockBoundLine : std::uint8_t {
    dblTop = 1,
    dblLeft = 2,
    dblRight = 4,
    dblBottom = 8,
};
using TDockBoundLines = std::uint8_t;

// A strip that holds toolbars in rows (the main window's dock, its logo's dock, the hook dock
// and the instrument docks). Each toolbar has a row and a position; DockLayout places them
// inside the bound lines, and the dock's height follows its rows: at least MinimumDockHeight,
// then whatever OnCanResize makes of the height asked for. A toolbar the user hid, and a
// toolbar or menu bar without a shown item, take no room.
//
// The user moves a toolbar by the handle at its left to another position or row of the same
// dock; a drop below the last row makes a new row. Toolbars never float and never leave their
// dock. A right click on the dock opens its popup; OnPopup runs first, so that one popup can
// serve several docks.
//
// Changes between BeginUpdate and EndUpdate (nested) place the toolbars once, at the end.
// Owned by its Qt parent; the toolbars become its children. Main thread.
class TToolbarDock : public QWidget
{
public:
    explicit TToolbarDock(QWidget *parent = nullptr);
    ~TToolbarDock() override;

    // Docks `bar` at row and position; `handle` false gives it no drag handle (it stays where
    // it is put).
    void AddToolbar(QWidget &bar, std::int32_t row, std::int32_t position, bool handle = true);
    // The docked toolbars in the order they were added.
    std::vector<QWidget *> Toolbars() const;
    bool Contains(const QWidget &bar) const noexcept;
    // Row and position of a docked toolbar; 0 for any other widget.
    std::int32_t ToolbarRow(const QWidget &bar) const noexcept;
    std::int32_t ToolbarPosition(const QWidget &bar) const noexcept;
    void SetToolbarPlace(QWidget &bar, std::int32_t row, std::int32_t position);
    // The user's choice, kept while the toolbar has nothing to show.
    bool ToolbarVisible(const QWidget &bar) const noexcept;
    void SetToolbarVisible(QWidget &bar, bool visible);

    TDockBoundLines BoundLines() const noexcept { return FBoundLines; }
    void SetBoundLines(TDockBoundLines lines);
    QMenu *Popup() const noexcept { return FPopup; }
    void SetPopup(QMenu *popup) noexcept { FPopup = popup; }
    std::int32_t MinimumDockHeight() const noexcept { return FMinimumHeight; }
    void SetMinimumDockHeight(std::int32_t height);

    void BeginUpdate() noexcept { ++FUpdateCount; }
    // The outermost one places the toolbars; one without its BeginUpdate is ignored.
    void EndUpdate();
    // Places the toolbars now (also after a toolbar's contents changed).
    void ArrangeToolbars();
    // The narrowest width in which every shown toolbar stands whole, bound lines included.
    std::int32_t ToolbarsWidth() const;

    // The height the rows ask for, with the minimum applied; the hook may change it.
    std::function<void(TToolbarDock &, std::int32_t &height)> OnCanResize;
    std::function<void(TToolbarDock &)> OnResize;
    std::function<void(TToolbarDock &)> OnPopup;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    class THandle;
    struct TEntry
    {
        QPointer<QWidget> Bar;
        THandle *Handle = nullptr;
        std::int32_t Row = 0;
        std::int32_t Position = 0;
        bool Visible = true;
    };
    TEntry *Find(const QWidget &bar) noexcept;
    const TEntry *Find(const QWidget &bar) const noexcept;
    std::vector<TDockBarSlot> Slots() const;
    // The dock's inside, within its bound lines.
    QRect Inside() const;
    // A handle let go at `dockPoint` (the toolbar's new top-left with its handle).
    void DropToolbar(const THandle &handle, QPoint dockPoint);

    std::vector<TEntry> FEntries;
    TDockBoundLines FBoundLines = 0;
    QPointer<QMenu> FPopup;
    std::int32_t FMinimumHeight = 0;
    std::int32_t FUpdateCount = 0;
    bool FArranging = false;
};

// The dock along the top of the main window where other windows dock a toolbar; nil before
// the main window set it and after it is gone.
TToolbarDock *HookDock() noexcept;
void SetHookDock(TToolbarDock *dock) noexcept;

} // namespace kelvara
