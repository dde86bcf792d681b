#include "ui/base/OwnToolbarItems.h"

#include <QContextMenuEvent>
#include <QEvent>
#include <QMouseEvent>

namespace kelvara {

QSize TSpTBXItemViewerNoShrink::sizeHint() const
{
    QSize size = QToolButton::sizeHint();
    size.setWidth(FWidth.Apply(size.width()));
    return size;
}

TJxSpTBXLabelItem::TJxSpTBXLabelItem(QWidget *parent)
    : QLabel(parent)
{
    setAlignment(Qt::AlignCenter);
}

QSize TJxSpTBXLabelItem::sizeHint() const
{
    QSize size = QLabel::sizeHint();
    size.setWidth(FWidth.Apply(size.width()));
    return size;
}

TJxSpTBXPanel::TJxSpTBXPanel(QWidget *parent)
    : QFrame(parent)
{
    setFrameShape(QFrame::NoFrame);
}

TJxSpTBXPanel::~TJxSpTBXPanel()
{
    FDestroying = true;
}

void TJxSpTBXPanel::changeEvent(QEvent *event)
{
    QFrame::changeEvent(event);
    if (FDestroying) {
        return;
    }
    if (event->type() == QEvent::ParentChange && OnParentChanged) {
        OnParentChanged(*this);
    } else if (event->type() == QEvent::FontChange && OnFontChanged) {
        OnFontChanged(*this);
    }
}

TCustomPanelItem::TCustomPanelItem(QObject *parent)
    : QWidgetAction(parent)
    , FPanel(new TJxSpTBXPanel)
{
    setDefaultWidget(FPanel);
    FPanel->OnParentChanged = [this](TJxSpTBXPanel &) { PanelChanged(); };
    FPanel->OnFontChanged = [this](TJxSpTBXPanel &) { PanelChanged(); };
    FPanel->installEventFilter(this);
    FLayout.OnUpdateBounds = [this] { UpdateBounds(); };
}

void TCustomPanelItem::SetLabelCount(std::int32_t count)
{
    for (QLabel *label : FLabels) {
        delete label;
    }
    FLabels.clear();
    for (std::int32_t i = 0; i < count; ++i) {
        auto *label = new QLabel(FPanel);
        label->setContentsMargins(0, 0, 0, 0);
        label->setProperty("tag", i);
        label->move(2, 0);
        label->installEventFilter(this);
        FLabels.push_back(label);
    }
    FLayout.Labels.assign(FLabels.size(), {});
}

void TCustomPanelItem::SetLabelText(std::int32_t index, const QString &text)
{
    Label(index).setText(text);
    FLayout.RequestBoundsUpdate();
}

void TCustomPanelItem::ReadLabelSizes()
{
    for (std::size_t i = 0; i < FLabels.size(); ++i) {
        FLabels[i]->adjustSize(); // the labels size themselves to their texts
        FLayout.Labels[i].Left = FLabels[i]->x();
        FLayout.Labels[i].Width = FLabels[i]->width();
        FLayout.Labels[i].Height = FLabels[i]->height();
    }
}

void TCustomPanelItem::PanelChanged()
{
    if (!FPanel->parentWidget()) {
        return;
    }
    ReadLabelSizes();
    FLayout.ArrangeLabels();
}

void TCustomPanelItem::UpdateBounds()
{
    ReadLabelSizes();
    for (std::size_t i = 0; i < FLabels.size(); ++i) {
        FLabels[i]->move(FLayout.Labels[i].Left, FLayout.Labels[i].Top);
    }
    const TPanelItemLayout::TPoint size = FLayout.PanelSize();
    FPanel->setFixedSize(size.X, size.Y);
}

bool TCustomPanelItem::eventFilter(QObject *watched, QEvent *event)
{
    const bool isPanel = watched == FPanel;
    const std::int32_t index = isPanel ? -1 : watched->property("tag").toInt();
    if (event->type() == QEvent::MouseButtonRelease
        && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
        if (OnLabelClick) {
            OnLabelClick(*this, index);
        }
        return false;
    }
    if (event->type() == QEvent::ContextMenu && OnLabelContextPopup) {
        const QPoint pos = static_cast<QContextMenuEvent *>(event)->pos();
        QPoint panelPos = pos;
        if (!isPanel) {
            const TPanelItemLayout::TPoint p = FLayout.ToPanel(index, {pos.x(), pos.y()});
            panelPos = QPoint(p.X, p.Y);
        }
        bool handled = false;
        OnLabelContextPopup(*this, index, panelPos, handled);
        return handled;
    }
    return QWidgetAction::eventFilter(watched, event);
}

bool TJxSpTBXComboBox::event(QEvent *event)
{
    if (event->type() == QEvent::ParentChange) {
        FCreateWndDue = true;
    }
    const bool result = QComboBox::event(event);
    if (event->type() == QEvent::Show && FCreateWndDue) {
        FCreateWndDue = false;
        if (!FWindowCreated) {
            FWindowCreated = true;
            if (OnReadyToBeFilled) {
                OnReadyToBeFilled(*this);
            }
        }
        if (OnCreateWnd) {
            OnCreateWnd(*this);
        }
    }
    return result;
}

} // namespace kelvara
