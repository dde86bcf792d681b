#pragma once

#include "platform/rtl/TColor.h"
#include "ui/base/HidePanelRules.h"

#include <QFrame>

#include <functional>

namespace kelvara {

class TButtonPanel;

// A side panel that the user collapses to a narrow bar and expands again with the arrow on
// that bar. Vertical panels collapse in width, horizontal ones in height; collapsed, the
// panel is 2 x BevelWidth + MinimizedSize thick and cannot be resized, expanded it has its
// old size back and no limits. Its other child controls fill what the bar leaves and are
// hidden while it is collapsed. OnMinimize and OnMaximize fire after the change. Owned by
// its Qt parent; main thread.
class THidePanel : public QFrame
{
public:
    explicit THidePanel(QWidget *parent = nullptr);

    std::int32_t BevelWidth() const { return frameWidth(); }

    bool Minimized() const noexcept { return FState.Minimized(); }
    void SetMinimized(bool value);
    // The width (vertical) or height (horizontal) the panel has when expanded: its own, or
    // while collapsed the one it gets back.
    std::int32_t ExpandedSize() const;
    std::int32_t MinimizedSize() const noexcept { return FState.MinimizedSize(); }
    void SetMinimizedSize(std::int32_t value);
    // While false the bar takes no presses; the panel can still be collapsed in code.
    bool AllowSizing() const noexcept { return FAllowSizing; }
    void SetAllowSizing(bool value);
    TObjectOrientation Orientation() const noexcept { return FState.Orientation(); }
    void SetOrientation(TObjectOrientation value);
    TBarPosition BarPosition() const noexcept { return FState.BarPosition(); }
    void SetBarPosition(TBarPosition value);
    TColor BarColor() const;
    void SetBarColor(TColor value);
    TColor BarOnBarColor() const;
    void SetBarOnBarColor(TColor value);
    bool ShowBarOnBar() const;
    void SetShowBarOnBar(bool value);
    TButtonPanel &Bar() const noexcept { return *FTopPanel; }
    // Places the bar and makes the other child controls fill the rest; call after adding one.
    void PlaceChildren();

    std::function<void(THidePanel &)> OnMinimize;
    std::function<void(THidePanel &)> OnMaximize;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;
    virtual void DoMinimize();
    virtual void DoMaximize();

private:
    void ApplyExtent(const TPanelExtent &extent);
    TPanelExtent CurrentExtent() const;
    void UpdateBar();

    TButtonPanel *FTopPanel;
    THidePanelState FState;
    bool FAllowSizing = true;
};

} // namespace kelvara
