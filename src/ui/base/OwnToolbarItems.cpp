/*
 * Builds the toolbar's labels, label panels, separators and combo boxes as Qt widgets and actions.
 * The arithmetic of margins and label positions lies in the layout helpers: the code here measures
 * fonts and labels, hands the numbers over and applies the results. Changes arrive as Qt events,
 * which the widgets turn into new margins or into callbacks to their owner. In a panel item, the
 * sizes of the labels have to be read into the layout before it arranges them, and its label
 * entries match the labels index for index.
 */
#include "ui/base/OwnToolbarItems.h"

#include "common/FieldReplace.h"

#include <QContextMenuEvent>
#include <QEvent>
#include <QIcon>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOption>
#include <QStyleOptionComboBox>
#include <QStylePainter>
#include <QToolBar>

namespace kelvara {

TJxSpTBXLabelItem::TJxSpTBXLabelItem(QWidget *parent)
    : TNoShrinkWidget(parent)
{
    setAlignment(Qt::AlignCenter);
}

void TJxSpTBXLabelItem::SetTextNeighbours(TToolbarTextNeighbours value)
{
    FTextNeighbours = value;
    UpdateMargins();
}

void TJxSpTBXLabelItem::changeEvent(QEvent *event)
{
    TNoShrinkWidget::changeEvent(event);
    // The gap is measured in spaces of the label's font, so a new font makes the old margins
    // wrong.
    if (event->type() == QEvent::FontChange) {
        UpdateMargins();
    }
}

void TJxSpTBXLabelItem::UpdateMargins()
{
    const TToolbarTextMargins margins =
        ToolbarTextMargins(FTextNeighbours, 2 * fontMetrics().horizontalAdvance(QLatin1Char(' ')));
    setContentsMargins(margins.Left, 0, margins.Right, 0);
}

void JoinToolbarTexts(QWidget &items)
{
    const QList<QAction *> actions = items.actions();
    std::vector<TToolbarItemSide> sides;
    sides.reserve(static_cast<std::size_t>(actions.size()));
    for (const QAction *item : actions) {
        const auto *control = qobject_cast<const QWidgetAction *>(item);
        const QWidget *widget = control != nullptr ? control->defaultWidget() : nullptr;
        // Asked first, so that a hidden label counts as hidden and not as text. Hidden items still
        // get an entry, which keeps `sides` in step with `actions`.
        if (!item->isVisible()) {
            sides.push_back(TToolbarItemSide::tisHidden);
        } else if (qobject_cast<const QLabel *>(widget) != nullptr
                   || dynamic_cast<const TJxSpTBXPanel *>(widget) != nullptr) {
            // The panel class has no Q_OBJECT macro, so qobject_cast cannot tell it from a plain
            // QFrame; dynamic_cast can.
            sides.push_back(TToolbarItemSide::tisText);
        } else {
            sides.push_back(TToolbarItemSide::tisOther);
        }
    }
    const std::vector<TToolbarTextNeighbours> neighbours = ToolbarTextNeighbours(sides);
    for (qsizetype i = 0; i < actions.size(); ++i) {
        const auto *control = qobject_cast<const QWidgetAction *>(actions[i]);
        if (auto *label = control != nullptr
                              ? dynamic_cast<TJxSpTBXLabelItem *>(control->defaultWidget())
                              : nullptr) {
            // A panel or a plain QLabel counts as a text for its neighbours but gets no margin
            // itself.
            label->SetTextNeighbours(neighbours[static_cast<std::size_t>(i)]);
        }
    }
}

TJxSpTBXPanel::TJxSpTBXPanel(QWidget *parent)
    : QFrame(parent)
{
    setFrameShape(QFrame::NoFrame);
}

TJxSpTBXPanel::~TJxSpTBXPanel()
{
    // Set while the members still exist; a change event sent from here on no longer reaches the
    // owner's callbacks.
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
    // The action owns the panel from here on and deletes it, so FPanel needs no delete of its own.
    setDefaultWidget(FPanel);
    FPanel->OnParentChanged = [this](TJxSpTBXPanel &) { PanelChanged(); };
    FPanel->OnFontChanged = [this](TJxSpTBXPanel &) { PanelChanged(); };
    FPanel->installEventFilter(this);
    FLayout.OnUpdateBounds = [this] { UpdateBounds(); };
}

void TCustomPanelItem::SetLabelCount(std::int32_t count)
{
    // Deleting a label also takes it off the panel, its parent. References got from Label() end
    // here.
    for (QLabel *label : FLabels) {
        delete label;
    }
    FLabels.clear();
    for (std::int32_t i = 0; i < count; ++i) {
        auto *label = new QLabel(FPanel);
        label->setContentsMargins(0, 0, 0, 0);
        // eventFilter reads this number back to tell which label an event belongs to.
        label->setProperty("tag", i);
        label->move(2, 0);
        label->installEventFilter(this);
        FLabels.push_back(label);
    }
    // One layout entry for each label: ReadLabelSizes and UpdateBounds use the same index for both
    // lists.
    FLayout.Labels.assign(FLabels.size(), {});
}

void TCustomPanelItem::SetLabelText(std::int32_t index, const QString &text)
{
    Label(index).setText(text);
    // Asked of the layout instead of calling UpdateBounds directly, so that several texts set
    // between BeginUpdate and EndUpdate cost one resize.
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
    // A panel without a parent stands on no toolbar yet; being given one raises ParentChange,
    // which leads here again.
    if (!FPanel->parentWidget()) {
        return;
    }
    // A new font changes the label sizes, and the layout knows only the numbers it was last given.
    ReadLabelSizes();
    FLayout.ArrangeLabels();
}

void TCustomPanelItem::UpdateBounds()
{
    ReadLabelSizes();
    for (std::size_t i = 0; i < FLabels.size(); ++i) {
        FLabels[i]->move(FLayout.Labels[i].Left, FLayout.Labels[i].Top);
    }
    // Asked after ReadLabelSizes, so that the size fits the present texts. Being fixed, it also
    // keeps the toolbar from stretching or squeezing the panel.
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
        // The position is relative to the widget that got the event, so one from a label has to be
        // shifted into the panel's coordinates.
        const QPoint pos = static_cast<QContextMenuEvent *>(event)->pos();
        QPoint panelPos = pos;
        if (!isPanel) {
            const TPanelItemLayout::TPoint p = FLayout.ToPanel(index, {pos.x(), pos.y()});
            panelPos = QPoint(p.X, p.Y);
        }
        bool handled = false;
        OnLabelContextPopup(*this, index, panelPos, handled);
        // True ends the event here; false lets the widget treat it as usual.
        return handled;
    }
    return QWidgetAction::eventFilter(watched, event);
}

namespace {

// The widget of a separator item on a toolbar: the style's separator line across the
// toolbar, or nothing for a blank one; as wide as the style's separator.
class TSeparatorWidget : public QWidget
{
public:
    TSeparatorWidget(QToolBar *toolbar, const TSpTBXSeparatorItem &item)
        : QWidget(toolbar)
        , FToolbar(toolbar)
        , FItem(item)
    {
        setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Minimum);
        // The style may give another width for the new direction, so the layout has to ask
        // sizeHint again.
        connect(toolbar, &QToolBar::orientationChanged, this, [this] { updateGeometry(); });
    }

    QSize sizeHint() const override
    {
        QStyleOption option;
        option.initFrom(this);
        const int extent = style()->pixelMetric(QStyle::PM_ToolBarSeparatorExtent, &option, this);
        // The same extent both ways, so the hint serves horizontal and vertical toolbars alike.
        return {extent, extent};
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        if (FItem.Blank()) {
            return;
        }
        QPainter painter(this);
        QStyleOption option;
        option.initFrom(this);
        if (FToolbar->orientation() == Qt::Horizontal) {
            // The flag gives the direction of the toolbar, not of the line: on a horizontal
            // toolbar the style draws an upright line.
            option.state |= QStyle::State_Horizontal;
        }
        style()->drawPrimitive(QStyle::PE_IndicatorToolBarSeparator, &option, &painter, this);
    }

private:
    QToolBar *FToolbar;
    const TSpTBXSeparatorItem &FItem;
};

} // namespace

TSpTBXSeparatorItem::TSpTBXSeparatorItem(QObject *parent)
    : QWidgetAction(parent)
{
    setSeparator(true);
}

void TSpTBXSeparatorItem::SetBlank(bool value)
{
    if (!Replace(FBlank, value)) {
        return;
    }
    // A repaint is enough: the widgets read Blank() as they paint, and their width is the same
    // with or without the line.
    for (QWidget *widget : createdWidgets()) {
        widget->update();
    }
}

QWidget *TSpTBXSeparatorItem::createWidget(QWidget *parent)
{
    auto *toolbar = qobject_cast<QToolBar *>(parent);
    // Without a widget of its own the action is shown as an ordinary separator, which is how a
    // menu gets its line.
    return toolbar ? new TSeparatorWidget(toolbar, *this) : nullptr;
}

bool TJxSpTBXComboBox::event(QEvent *event)
{
    if (event->type() == QEvent::ParentChange) {
        FCreateWndDue = true;
    }
    const bool result = QComboBox::event(event);
    if (event->type() == QEvent::Show && FCreateWndDue) {
        // Cleared before the callbacks, so that a Show event they cause does not start them again.
        // The first show calls both, hiding and showing again calls neither, and a show after a
        // change of parent calls OnCreateWnd alone.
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

void TJxSpTBXOwnerDrawComboBox::paintEvent(QPaintEvent *)
{
    QStylePainter painter(this);
    QStyleOptionComboBox option;
    initStyleOption(&option);
    // Text and icon are emptied so that the style has no entry to draw under the one DrawCurrent
    // paints.
    option.currentText.clear();
    option.currentIcon = QIcon();
    painter.drawComplexControl(QStyle::CC_ComboBox, option);
    // Index -1 means that no entry is selected; the edit field then stays empty.
    if (currentIndex() < 0) {
        return;
    }
    // The field comes from the same style and option as the frame, so the entry stays clear of the
    // border and the arrow button.
    DrawCurrent(painter,
                style()->subControlRect(
                    QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this));
}

} // namespace kelvara
