#pragma once

#include <QObject>

#include <functional>

class QMenu;
class QPoint;
class QWidget;

namespace kelvara {

class TCustomScale;
class TJxMenuItemEx;
class TJxMenuView;
class TScalePopupMenu;

// Shows a graph's scale popup menu in a QMenu: entries with pictures of the global 16 × 16
// image list and automatic hot keys per menu level, set each time the menu opens. The view
// is a child of its QMenu, which is a child of `parent`; the menu model must outlive it.
// Main thread.
class TScalePopupMenuView : public QObject
{
public:
    TScalePopupMenuView(TScalePopupMenu &model, QWidget *parent);

    QMenu *Menu() const noexcept { return FMenu; }
    // Lets OnPopup prepare the model for `component`, then opens the menu at `globalPos`.
    void Popup(TCustomScale *component, const QPoint &globalPos);
    std::function<void(TCustomScale *component)> OnPopup;

private:
    void Decorate(const TJxMenuItemEx &parent);

    TScalePopupMenu &FModel;
    QMenu *FMenu;
    TJxMenuView *FView;
};

} // namespace kelvara
