/*
 * Runs a panel that folds down to its button bar and unfolds again, and lays out the bar and the
 * content. FState holds the folded state, the orientation and the bar's side, and its setters
 * answer whether anything changed; if not, the widgets are left alone. A click on the bar toggles
 * SetMinimized, which resizes the panel, updates bar and children and then fires the event.
 * PlaceChildren also runs on each show and resize.
 */
#include "ui/base/THidePanel.h"

#include "common/FieldReplace.h"
#include "ui/base/TButtonPanel.h"

#include <QEvent>

namespace kelvara {

THidePanel::THidePanel(QWidget *parent)
    : QFrame(parent)
    , FTopPanel(new TButtonPanel(this))
{
    setFrameStyle(QFrame::Panel | QFrame::Raised);
    setLineWidth(1);
    FTopPanel->setObjectName(QStringLiteral("FTopPanel"));
    FTopPanel->resize(MinimizedSize(), MinimizedSize());
    FTopPanel->OnBtnClick = [this](TButtonPanel &) { SetMinimized(!Minimized()); };
    UpdateBar();
}

TPanelExtent THidePanel::CurrentExtent() const
{
    if (Orientation() == TObjectOrientation::ooVertical) {
        // Qt marks a missing maximum with QWIDGETSIZE_MAX, the extent with 0; ApplyExtent
        // translates it back.
        return {width(), minimumWidth(), maximumWidth() == QWIDGETSIZE_MAX ? 0 : maximumWidth()};
    }
    return {height(), minimumHeight(), maximumHeight() == QWIDGETSIZE_MAX ? 0 : maximumHeight()};
}

void THidePanel::ApplyExtent(const TPanelExtent &extent)
{
    const int maxSize = extent.MaxSize == 0 ? QWIDGETSIZE_MAX : extent.MaxSize;
    if (Orientation() == TObjectOrientation::ooVertical) {
        // The limits go first because Qt keeps a resize within them: with an old minimum of 100, a
        // resize to 20 would stop at 100.
        setMinimumWidth(extent.MinSize);
        setMaximumWidth(maxSize);
        resize(extent.Size, height());
    } else {
        setMinimumHeight(extent.MinSize);
        setMaximumHeight(maxSize);
        resize(width(), extent.Size);
    }
}

std::int32_t THidePanel::ExpandedSize() const
{
    // While folded the widget's own size is that of the bar, so the size to return to comes from
    // FState.
    return Minimized() ? FState.OldSize() : CurrentExtent().Size;
}

void THidePanel::SetMinimized(bool value)
{
    TPanelExtent extent = CurrentExtent();
    // The extent goes in with the present size and limits and comes back with those to apply.
    if (!FState.SetMinimized(value, extent, BevelWidth())) {
        return;
    }
    ApplyExtent(extent);
    UpdateBar();
    // The resize alone is not enough: Qt puts off the resize event of a hidden widget, and sends
    // none when the size stays the same.
    PlaceChildren();
    if (value) {
        DoMinimize();
    } else {
        DoMaximize();
    }
}

void THidePanel::SetMinimizedSize(std::int32_t value)
{
    TPanelExtent extent = CurrentExtent();
    if (!FState.SetMinimizedSize(value, extent, BevelWidth())) {
        return;
    }
    FTopPanel->resize(value, value);
    // An unfolded panel keeps its size; only the division between bar and content moves.
    if (Minimized()) {
        ApplyExtent(extent);
    }
    PlaceChildren();
}

void THidePanel::SetAllowSizing(bool value)
{
    if (Replace(FAllowSizing, value)) {
        FTopPanel->setEnabled(value);
    }
}

void THidePanel::SetOrientation(TObjectOrientation value)
{
    // The panel's own size and limits stay as they are; only the bar's side, its arrow and the
    // layout follow the new orientation.
    if (FState.SetOrientation(value)) {
        UpdateBar();
        PlaceChildren();
    }
}

void THidePanel::SetBarPosition(TBarPosition value)
{
    if (FState.SetBarPosition(value)) {
        UpdateBar();
        PlaceChildren();
    }
}

TColor THidePanel::BarColor() const
{
    return FTopPanel->Color();
}

void THidePanel::SetBarColor(TColor value)
{
    FTopPanel->SetColor(value);
}

TColor THidePanel::BarOnBarColor() const
{
    return FTopPanel->BarColor();
}

void THidePanel::SetBarOnBarColor(TColor value)
{
    FTopPanel->SetBarColor(value);
}

bool THidePanel::ShowBarOnBar() const
{
    return FTopPanel->ShowBar();
}

void THidePanel::SetShowBarOnBar(bool value)
{
    FTopPanel->SetShowBar(value);
}

void THidePanel::UpdateBar()
{
    FTopPanel->SetBarAlign(FState.BarAlign());
    FTopPanel->SetArrowDirection(FState.ArrowDirection());
}

void THidePanel::PlaceChildren()
{
    const QRect client = contentsRect();
    const std::int32_t thickness = MinimizedSize();
    QRect bar = client;
    QRect rest = client;
    switch (FState.BarAlign()) {
    case TAlign::alTop:
        bar.setHeight(thickness);
        rest.setTop(client.top() + thickness);
        break;
    case TAlign::alBottom:
        // QRect::bottom() is the last row inside, hence the 1. With rows 0 to 99 and a thickness
        // of 20, the bar takes 80 to 99 and the content ends at 79.
        bar.setTop(client.bottom() + 1 - thickness);
        rest.setBottom(client.bottom() - thickness);
        break;
    case TAlign::alLeft:
        bar.setWidth(thickness);
        rest.setLeft(client.left() + thickness);
        break;
    // Every other alignment puts the bar at the right edge.
    default:
        bar.setLeft(client.right() + 1 - thickness);
        rest.setRight(client.right() - thickness);
        break;
    }
    FTopPanel->setGeometry(bar);
    for (QObject *child : children()) {
        auto *widget = qobject_cast<QWidget *>(child);
        // Child windows such as dialogs keep their own place. The remaining children all get the
        // same rectangle, so several of them lie on top of each other.
        if (widget == nullptr || widget == FTopPanel || widget->isWindow()) {
            continue;
        }
        widget->setGeometry(rest);
        // Visibility is set anew at each layout, so a child hidden from outside shows again at the
        // next one while the panel is unfolded.
        widget->setVisible(!Minimized());
    }
}

void THidePanel::showEvent(QShowEvent *event)
{
    QFrame::showEvent(event);
    // Children added since the last layout get their place here, even when the size has not
    // changed.
    PlaceChildren();
}

void THidePanel::resizeEvent(QResizeEvent *event)
{
    QFrame::resizeEvent(event);
    PlaceChildren();
}

void THidePanel::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::EnabledChange) {
        FTopPanel->setEnabled(isEnabled());
    }
    QFrame::changeEvent(event);
}

void THidePanel::DoMinimize()
{
    if (OnMinimize) {
        OnMinimize(*this);
    }
}

void THidePanel::DoMaximize()
{
    if (OnMaximize) {
        OnMaximize(*this);
    }
}

} // namespace kelvara
