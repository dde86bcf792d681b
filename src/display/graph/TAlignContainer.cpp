/*
 * Lays out child widgets by an alignment stored on each one as a dynamic property. Realign asks
 * the hold, which calls AlignControls; that turns the children into items, lets AlignItems compute
 * their bounds and writes changed bounds back. Item coordinates exclude the border, while widget
 * geometry includes it.
 */
#include "display/graph/TAlignContainer.h"

#include <QVariant>

namespace kelvara {

namespace {

constexpr const char *AlignProperty = "kelvaraAlign";

} // namespace

TAlign ControlAlign(const QWidget &control)
{
    const QVariant value = control.property(AlignProperty);
    if (!value.isValid()) {
        return TAlign::alNone;
    }
    return static_cast<TAlign>(value.toInt());
}

void SetControlAlign(QWidget &control, TAlign align)
{
    control.setProperty(AlignProperty, static_cast<int>(align));
}

TAlignItem LayoutItemOf(const QWidget &control, std::int32_t border)
{
    const QRect g = control.geometry().translated(-border, -border);
    // QRect's right and bottom are the last pixels inside, while the item's edges lie one past
    // them. A control at x 10, 20 wide, under border 2 becomes left 8, right 28.
    return {ControlAlign(control),
            {g.left(), g.top(), g.right() + 1, g.bottom() + 1},
            !control.isHidden(),
            control.minimumWidth(),
            control.minimumHeight()};
}

void MoveControl(QWidget &control, QWidget *parent)
{
    // Qt hides a widget when its parent changes, so the state is read beforehand and restored
    // afterwards.
    const bool hidden = control.isHidden();
    control.setParent(parent);
    control.setVisible(!hidden);
}

TAlignContainer::TAlignContainer(QWidget *parent)
    : TPaintedControl(parent)
    , FAlignHold([this] { AlignControls(); })
{}

void TAlignContainer::Realign()
{
    FAlignHold.Request();
}

void TAlignContainer::EnableAlign()
{
    FAlignHold.Release();
}

std::vector<QWidget *> TAlignContainer::LayoutChildren() const
{
    std::vector<QWidget *> result;
    for (QObject *child : children()) {
        auto *widget = qobject_cast<QWidget *>(child);
        if (widget != nullptr && !widget->isWindow()) {
            result.push_back(widget);
        }
    }
    return result;
}

void TAlignContainer::AlignControls()
{
    const std::vector<QWidget *> controls = LayoutChildren();
    const std::int32_t border = BorderWidth();
    std::vector<TAlignItem> items;
    items.reserve(controls.size());
    for (const QWidget *control : controls) {
        items.push_back(LayoutItemOf(*control, border));
    }
    // Bounds are changed in place, and the loop below relies on items[i] still belonging to
    // controls[i].
    AlignItems(ClientRect(), items);
    for (std::size_t i = 0; i < controls.size(); ++i) {
        if (items[i].Align == TAlign::alNone || !items[i].Visible) {
            continue;
        }
        const TRect &b = items[i].Bounds;
        const QRect target(b.Left + border, b.Top + border, b.Width(), b.Height());
        QWidget *control = controls[i];
        if (control->geometry() != target) {
            control->setGeometry(target);
            // Qt holds back resize events for widgets that are not shown, so a nested container is
            // realigned explicitly. Doing this only on a changed geometry spares untouched
            // subtrees.
            if (auto *container = dynamic_cast<TAlignContainer *>(control)) {
                container->Realign();
            }
        }
    }
}

void TAlignContainer::resizeEvent(QResizeEvent *event)
{
    TPaintedControl::resizeEvent(event);
    Realign();
}

} // namespace kelvara
