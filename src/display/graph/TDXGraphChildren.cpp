/*
 * Builds and arranges the child controls of a graph and moves the graph between its window and a
 * form of its own. The toolbar buttons are made only on the first show; until then the right panel
 * has nothing to lay out. A size change of a scale container ends in ChildSizeChanged, which lays
 * out the children again, passes the new thickness on to the neighbouring containers and then
 * updates the minimum size and the draw rect. One event filter serves the watched children, so
 * that a press on them selects the graph. MoveTo also closes the gap that the graph leaves in its
 * splitter layout.
 */
#include "common/TextTable.h"
#include "display/graph/TAlignContainer.h"
#include "display/graph/TCursorWindowXY.h"
#include "display/graph/TDXGraph.h"
#include "display/graph/TDXView.h"
#include "display/graph/TMinMaxScrollBar.h"
#include "display/graph/TPanelWithSmartResize.h"
#include "display/graph/TSplitter.h"
#include "display/graph/TTopPanel.h"
#include "display/graph/core/GraphWindowRules.h"
#include "display/lines/TScaleContainer.h"
#include "platform/rtl/NumberFormat.h"
#include "ui/base/TJXAction.h"
#include "ui/base/TJxImageList.h"
#include "ui/base/TOwnForm.h"
#include "ui/base/TToolbarOverflow.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <initializer_list>

namespace kelvara {

namespace {

// The thickness of a side container without scales.
constexpr std::int32_t EmptySideWidth = 30;
// An empty bottom container shows its frame only.
constexpr std::int32_t EmptyBottomHeight = 3;

// Counts a hidden control as 0 wide, so that its neighbours can take its room. isHidden() asks
// about the control itself: a child of a graph that is not on screen yet still counts with its
// full width, which a test with isVisible() would turn into 0.
std::int32_t VisibleWidth(const QWidget &control)
{
    return control.isHidden() ? 0 : control.width();
}

std::int32_t VisibleHeight(const QWidget &control)
{
    return control.isHidden() ? 0 : control.height();
}

constexpr std::uint32_t JXID_NumberHint = 0x1000C8;

// A toolbar button of a graph action that shows the action's picture of the graph toolbar
// images, following the picture number and the images' size whenever it paints. The button
// is as large as the pictures (FitImageSize), not as the style's toolbar pictures.
class TGraphToolButton : public QToolButton
{
public:
    // FollowImage reads the default action, so the action must be set before it runs. Without a
    // picture list the button keeps the style's icon size and whatever icon the action has.
    TGraphToolButton(TJXAction &action, const TJxImageList *images, QWidget *parent)
        : QToolButton(parent)
        , FImages(images)
    {
        setDefaultAction(&action);
        setAutoRaise(true);
        setFocusPolicy(Qt::NoFocus);
        FitImageSize();
        FollowImage();
    }

    void FitImageSize()
    {
        if (FImages != nullptr) {
            setIconSize(QSize(FImages->Width(), FImages->Height()));
        }
    }

protected:
    void paintEvent(QPaintEvent *event) override
    {
        FollowImage();
        QToolButton::paintEvent(event);
    }

private:
    // Puts the picture on the action and not on the button, so whatever else shows the action gets
    // the same icon.
    void FollowImage()
    {
        auto *action = static_cast<TJXAction *>(defaultAction());
        if (FImages == nullptr || action == nullptr) {
            return;
        }
        const std::int32_t index = action->ImageIndex;
        // Setting an icon makes the action report a change, for which the button repaints. As
        // paintEvent calls this method, every paint would ask for another one without this return.
        if (index == FIndex && FImages->Height() == FHeight) {
            return;
        }
        FIndex = index;
        FHeight = FImages->Height();
        // With 20 pictures the numbers 0 to 19 have an icon; -1 or 20 clears it instead of reading
        // outside the list.
        action->setIcon(index >= 0 && index < FImages->Count()
                            ? QIcon(QPixmap::fromImage(FImages->Image(index)))
                            : QIcon());
    }

    // Turns null by itself when the image list is destroyed, which is why the methods test it
    // before they use it.
    QPointer<const TJxImageList> FImages;
    // No picture has this number, so the first FollowImage counts as a change even for an action
    // with number 0 or -1.
    std::int32_t FIndex = -2;
    std::int32_t FHeight = 0;
};

// Appends a button for `action` that is shown while the action is visible.
TGraphToolButton *AddButton(QToolBar &toolbar, TJXAction &action, const TJxImageList *images)
{
    auto *button = new TGraphToolButton(action, images, &toolbar);
    QAction *item = toolbar.addWidget(button);
    // A toolbar shows a widget through the item that addWidget returns. The visibility has to be
    // set there; on the button itself it would not work.
    item->setVisible(action.isVisible());
    // The item is the connection's context and the action its sender, so the connection ends when
    // either is destroyed. The lambda holds both by address and relies on this.
    QObject::connect(&action, &QAction::changed, item, [item, &action] {
        item->setVisible(action.isVisible());
    });
    return button;
}

// A toolbar of graph actions that stays where it is: it cannot float or move.
QToolBar *NewGraphToolbar(QWidget *parent, std::int32_t iconSize)
{
    auto *toolbar = new QToolBar(parent);
    toolbar->setFloatable(false);
    toolbar->setMovable(false);
    toolbar->setIconSize(QSize(iconSize, iconSize));
    toolbar->setContentsMargins(0, 0, 0, 0);
    // Its buttons are widgets: Qt's own overflow list would leave them out.
    TToolbarOverflow::Attach(*toolbar);
    return toolbar;
}

// A panel without margins whose children lie in a row.
QHBoxLayout *RowLayout(QWidget &panel)
{
    auto *layout = new QHBoxLayout(&panel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    return layout;
}

} // namespace

void TDXGraph::CreateTopPanelParts()
{
    FTopRightPanel = new QWidget(FTopPanel);
    FTopRightPanel->setToolTip(QStringLiteral(" "));
    FTopMainPanel = new QWidget(FTopPanel);
    FTopMainPanel->setToolTip(QStringLiteral(" "));
    QHBoxLayout *parts = RowLayout(*FTopPanel);
    parts->setContentsMargins(2, 2, 2, 2);
    // The main panel takes all the stretch, while the right panel keeps the fixed width that
    // LayoutRightPanel gives it once its contents exist.
    parts->addWidget(FTopMainPanel, 1);
    parts->addWidget(FTopRightPanel, 0);

    auto *dock = new QWidget(FTopMainPanel);
    RowLayout(*FTopMainPanel)->addWidget(dock);
    FToolbar = NewGraphToolbar(dock, GraphIconSize);
    QHBoxLayout *row = RowLayout(*dock);
    row->addWidget(FToolbar);
    FRefToolbar = NewGraphToolbar(dock, GraphIconSize);
    row->addWidget(FRefToolbar);
    row->addStretch(1);
    for (QWidget *child : std::initializer_list<QWidget *>{
             FTopPanel, FTopMainPanel, FTopRightPanel, FToolbar, FRefToolbar}) {
        WatchChildMouseDown(*child);
    }
}

void TDXGraph::WatchChildMouseDown(QWidget &child)
{
    // The graph itself is the filter, so eventFilter sees an event before the child does.
    // Installing it twice on one child does not double the calls.
    child.installEventFilter(this);
}

bool TDXGraph::eventFilter(QObject *watched, QEvent *event)
{
    // Only events of a live window compare it with the XY value window, which keeps its
    // state for the next opening as it closes.
    const QEvent::Type type = event->type();
    if (type == QEvent::Close || type == QEvent::MouseButtonPress) {
        // Without an XY value window this compares with null, which no watched object equals, so
        // every press then counts as one on a child.
        const bool valueWindow = watched == static_cast<QObject *>(CursorWindowXY());
        if (valueWindow && type == QEvent::Close) {
            KeepCursorWindowState();
        } else if (!valueWindow && type == QEvent::MouseButtonPress && !FDestroying) {
            ChildMouseDown();
        }
    }
    // The press is not swallowed here: once the graph is selected, the event goes on to the base
    // class and from there normally to the child.
    return TDXViewChild::eventFilter(watched, event);
}

void TDXGraph::ChildMouseDown()
{
    SetSelected(true);
}

void TDXGraph::showEvent(QShowEvent *event)
{
    TDXViewChild::showEvent(event);
    // Show events come again whenever the graph is hidden and shown, but the contents may be built
    // only once. The flag is set first, so a show event that arrives during the building does not
    // start a second one.
    if (!FWndCreated) {
        FWndCreated = true;
        CreateToolbarContents();
    }
}

void TDXGraph::CreateToolbarContents()
{
    const TJxImageList *images = FView != nullptr ? &FView->GraphToolBarImages() : nullptr;
    // A null entry stands for a separator, the others become buttons in list order. The lambda
    // does not hand out the button it made, so acAxisLayout, which needs a menu, is added
    // separately between two calls.
    const auto buttons = [images](QToolBar &toolbar, std::initializer_list<TJXAction *> actions) {
        for (TJXAction *action : actions) {
            if (action == nullptr) {
                toolbar.addSeparator();
            } else {
                AddButton(toolbar, *action, images);
            }
        }
    };
    buttons(*FToolbar, {acShowZeroH, FAcBaseAxisTypeLog, nullptr});
    TGraphToolButton *layouts = AddButton(*FToolbar, *acAxisLayout, images);
    auto *layoutMenu = new QMenu(layouts);
    for (TJXAction *action : acAxisLayouts) {
        layoutMenu->addAction(action);
    }
    layouts->setMenu(layoutMenu);
    // In this mode a press opens the menu at once and does not trigger the button's own action.
    layouts->setPopupMode(QToolButton::InstantPopup);
    buttons(*FToolbar,
            {nullptr,
             acShowValueWindow,
             acShowVCursors,
             acShowHCursors,
             FAcResetCursors,
             nullptr,
             acZoom,
             acUnZoom,
             FAcResetZoom,
             nullptr,
             acReferencesVisible});

    auto *dock = new QWidget(FTopRightPanel);
    RowLayout(*FTopRightPanel)->addWidget(dock);
    FRightToolWindow = new QWidget(dock);
    RowLayout(*dock)->addWidget(FRightToolWindow);
    FToolbarRight = NewGraphToolbar(FRightToolWindow, GraphIconSize);
    // FNumber counts from 0 and the label from 1, so graph 0 shows "1". The label is made after
    // the tool window and its toolbar; LayoutRightPanel can therefore take a label that is not
    // null as the sign that all three exist.
    FNumberLabel = new QLabel(QString::number(FNumber + 1), FRightToolWindow);
    QFont font = FNumberLabel->font();
    font.setPointSize(12);
    font.setBold(true);
    FNumberLabel->setFont(font);
    FNumberLabel->setToolTip(QString::fromStdU16String(UITexts.GetItem(JXID_NumberHint)));
    QHBoxLayout *row = RowLayout(*FRightToolWindow);
    row->addWidget(FToolbarRight);
    row->addWidget(FNumberLabel, 0, Qt::AlignRight | Qt::AlignVCenter);
    // These two did not exist yet when CreateTopPanelParts set up the watching of the panels.
    WatchChildMouseDown(*FToolbarRight);
    WatchChildMouseDown(*FNumberLabel);
    buttons(*FToolbarRight,
            {acAddComment,
             acRemoveAllComments,
             nullptr,
             acShowLegend,
             acToggleXY,
             acOwnWindow,
             acClear,
             acDelete});
    LayoutRightPanel();
}

void TDXGraph::LayoutRightPanel()
{
    if (FNumberLabel == nullptr) {
        return;
    }
    // The toolbars and their buttons take the pictures' size, and the right part the
    // buttons' height.
    const std::int32_t imageWidth =
        FView != nullptr ? FView->GraphToolBarImages().Width() : GraphIconSize;
    const std::int32_t imageHeight =
        FView != nullptr ? FView->GraphToolBarImages().Height() : GraphIconSize;
    for (QToolBar *toolbar : {FToolbar, FToolbarRight}) {
        // TGraphToolButton has no meta-object of its own, so Qt's search cannot tell it from other
        // tool buttons. The dynamic_cast picks out ours and leaves the toolbar's own extension
        // button alone.
        for (QToolButton *button : toolbar->findChildren<QToolButton *>()) {
            if (auto *graphButton = dynamic_cast<TGraphToolButton *>(button)) {
                graphButton->FitImageSize();
            }
        }
        toolbar->setIconSize(QSize(imageWidth, imageHeight));
        // Drops the cached size hint, so that sizeHint() below answers for the new picture size.
        toolbar->layout()->invalidate();
    }
    FNumberLabel->adjustSize();
    FRightToolWindow->setFixedHeight(
        std::max(FToolbarRight->sizeHint().height(), FNumberLabel->height()));
    // Counts separators and invisible actions too. With 8 actions and pictures 16 wide the
    // estimate is (16 + 7) * 8 = 184; if the toolbar asks for 190, the panel becomes 190 plus the
    // label's width.
    const auto items = static_cast<std::int32_t>(FToolbarRight->actions().size());
    // Never narrower than the toolbar asks for, whose frame the estimate leaves out.
    FTopRightPanel->setFixedWidth(
        FNumberLabel->width()
        + std::max((imageWidth + 7) * items, FToolbarRight->sizeHint().width()));
}

// Needs the top panel and the scroll bar, whose heights become the end and begin space of the side
// containers. A scale added to or removed from a side can change the width of both sides, hence
// the separate handlers; at the bottom it only updates the hint.
void TDXGraph::CreateScaleContainers()
{
    const auto make = [this](TAlign align, TObjectPosition position) {
        auto *container = new TScaleContainer(this);
        container->SetColor(clBtnFace);
        container->SetAlign(align);
        container->SetPosition(position);
        container->SetOrientation(align == TAlign::alBottom ? TObjectOrientation::ooHorizontal
                                                            : TObjectOrientation::ooVertical);
        container->OnSizeChanged = TNotifyEvent(this, &TDXGraph::ContainerSizeChanged);
        WatchChildMouseDown(*container);
        if (align == TAlign::alBottom) {
            container->resize(width(), EmptyBottomHeight);
            container->OnScaleAdded = TNotifyEvent(this, &TDXGraph::UpdateContainerHint);
            container->OnScaleRemoved = TNotifyEvent(this, &TDXGraph::UpdateContainerHint);
        } else {
            container->resize(EmptySideWidth, height());
            container->OnScaleAdded = TNotifyEvent(this, &TDXGraph::SideScaleAdded);
            container->OnScaleRemoved = TNotifyEvent(this, &TDXGraph::SideScaleRemoved);
            container->SetEndSpace(FTopPanel->height());
            container->SetBeginSpace(FScrollBar->height());
        }
        return container;
    };
    FLeftScales = make(TAlign::alLeft, TObjectPosition::opLeft);
    FRightScales = make(TAlign::alRight, TObjectPosition::opRight);
    FBottomScales = make(TAlign::alBottom, TObjectPosition::opBottom);
    // Equals the width both side containers start with. Later ChildSizeChanged keeps the two
    // spaces in step with the sides.
    FBottomScales->SetSpaces(EmptySideWidth, EmptySideWidth);
}

void TDXGraph::DestroyScaleContainers() noexcept
{
    // The loop runs over the addresses of the members to be able to null them. The left one goes
    // first: ChildSizeChanged and LayoutChildControls take a null FLeftScales to mean that there
    // are no containers.
    for (TScaleContainer **container : {&FLeftScales, &FRightScales, &FBottomScales}) {
        if (*container != nullptr) {
            (*container)->OnSizeChanged = {};
            (*container)->OnScaleAdded = {};
            (*container)->OnScaleRemoved = {};
            // The handlers are cleared by now, so a container that changes size or drops scales as
            // it dies cannot call back into the graph.
            delete *container;
            *container = nullptr;
        }
    }
}

// Describes the children as plain values. Controls that do not exist are left out, while hidden
// ones stay in the list with their size and are marked as not visible.
std::vector<TGraphChildBox> TDXGraph::ChildBoxes() const
{
    std::vector<TGraphChildBox> boxes;
    const auto add = [&boxes](const QWidget *control,
                              TGraphChildSide side,
                              bool isScrollBar = false,
                              bool isTopPanel = false) {
        if (control != nullptr) {
            boxes.push_back({side,
                             !control->isHidden(),
                             control->width(),
                             control->height(),
                             isScrollBar,
                             isTopPanel});
        }
    };
    add(FLeftScales, TGraphChildSide::gcsLeft);
    add(FRightScales, TGraphChildSide::gcsRight);
    add(FBottomScales, TGraphChildSide::gcsBottom);
    add(FScrollBar, TGraphChildSide::gcsNone, true);
    add(FTopPanel, TGraphChildSide::gcsNone, false, true);
    return boxes;
}

void TDXGraph::LayoutChildControls()
{
    const TRect client = ClientRect();
    const std::int32_t border = BorderWidth();
    std::int32_t left = 0;
    std::int32_t right = 0;
    if (FLeftScales != nullptr) {
        // items[i] belongs to containers[i], so the loop that sets the geometry relies on both
        // keeping this order.
        TScaleContainer *containers[] = {FLeftScales, FRightScales, FBottomScales};
        std::vector<TAlignItem> items;
        for (const TScaleContainer *container : containers) {
            TAlignItem item = LayoutItemOf(*container, border);
            item.Align = container->Align();
            items.push_back(item);
        }
        AlignItems(client, items);
        for (std::size_t i = 0; i < items.size(); ++i) {
            const TRect &b = items[i].Bounds;
            if (items[i].Visible) {
                // The aligned bounds are relative to the client area inside the border, while
                // setGeometry counts from the widget's edge. A hidden container keeps its old
                // geometry.
                containers[i]->setGeometry(b.Left + border, b.Top + border, b.Width(), b.Height());
            }
        }
        left = VisibleWidth(*FLeftScales);
        right = VisibleWidth(*FRightScales);
    }
    // A client width of 800 with sides of 60 and 30 leaves 710. When the sides need more than
    // there is, the width stays at 0 and does not turn negative.
    const std::int32_t width = std::max(client.Width() - left - right, 0);
    if (FScrollBar != nullptr) {
        // The container's y() already includes the border, the client height does not. With a
        // border of 2, a client height of 400 and no visible bottom container, a scroll bar 16
        // high starts at 402 - 16 = 386.
        const std::int32_t bottom = FBottomScales != nullptr && !FBottomScales->isHidden()
                                        ? FBottomScales->y()
                                        : border + client.Height();
        FScrollBar->setGeometry(
            border + left, bottom - FScrollBar->height(), width, FScrollBar->height());
    }
    FTopPanel->setGeometry(border + left, border, width, FTopPanel->height());
}

void TDXGraph::UpdateMinimumSize()
{
    // The sums cover the fixed parts only and reserve nothing for the draw area between them.
    setMinimumHeight(VisibleHeight(*FTopPanel) + VisibleHeight(*FScrollBar)
                     + VisibleHeight(*FBottomScales));
    setMinimumWidth(VisibleWidth(*FLeftScales) + VisibleWidth(*FRightScales));
}

// Expects the control whose size changed. For the bottom container, or for null, the layout is
// redone but no space is passed on.
void TDXGraph::ChildSizeChanged(QWidget *sender)
{
    if (FDestroying || FLeftScales == nullptr) {
        return;
    }
    LayoutChildControls();
    // The top panel and the scroll bar lie between the side containers, at their end and their
    // beginning, and the bottom container runs from the left side to the right one. Each thickness
    // is therefore handed on as a space in the neighbour.
    if (sender == FTopPanel) {
        FLeftScales->SetEndSpace(FTopPanel->height());
        FRightScales->SetEndSpace(FTopPanel->height());
    } else if (sender == FScrollBar) {
        FLeftScales->SetBeginSpace(FScrollBar->height());
        FRightScales->SetBeginSpace(FScrollBar->height());
    } else if (sender == FLeftScales) {
        FBottomScales->SetBeginSpace(VisibleWidth(*FLeftScales));
    } else if (sender == FRightScales) {
        FBottomScales->SetEndSpace(VisibleWidth(*FRightScales));
    }
    UpdateMinimumSize();
    UpdateDrawRect();
    Invalidate();
}

void TDXGraph::ContainerSizeChanged(TObject *sender)
{
    ChildSizeChanged(dynamic_cast<TScaleContainer *>(sender));
}

// Gives the width of a side without scales while the other side has some. With a minimum of 8 and
// tabs of size 20 at the beginning, the left side gets 28 and the right one 8.
std::int32_t TDXGraph::OverlapWidth(const TScaleContainer &side) const
{
    const TTabPosSet tabs = FBottomScales->TabPosition();
    if (tabs == TTabPosSet{TTabPos::tpNone}) {
        return FMinScaleOverlapWidth;
    }
    const bool tabsOnThatSide = (&side == FLeftScales && tabs.Contains(TTabPos::tpBegin))
                                || (&side == FRightScales && tabs.Contains(TTabPos::tpEnd));
    return FMinScaleOverlapWidth + (tabsOnThatSide ? FBottomScales->TabSize() : 0);
}

void TDXGraph::SideScaleAdded(TObject *container)
{
    auto *side = dynamic_cast<TScaleContainer *>(container);
    if (side == nullptr || FDestroying) {
        return;
    }
    TScaleContainer *other = side == FLeftScales ? FRightScales : FLeftScales;
    // The new scale is already counted here, so 1 means the first one. Only then does the empty
    // opposite side change from EmptySideWidth to its overlap width; further scales leave it as it
    // is.
    if (side->ScaleCount() == 1 && other->ScaleCount() == 0) {
        other->resize(OverlapWidth(*other), other->height());
        ChildSizeChanged(other);
    }
    UpdateContainerHint(container);
}

void TDXGraph::SideScaleRemoved(TObject *container)
{
    auto *side = dynamic_cast<TScaleContainer *>(container);
    if (side == nullptr || FDestroying) {
        return;
    }
    if (side->ScaleCount() != 0) {
        UpdateContainerHint(container);
        return;
    }
    TScaleContainer *other = side == FLeftScales ? FRightScales : FLeftScales;
    // With both sides empty, both return to EmptySideWidth. If the other side still has scales,
    // only the side that lost its last one is set to the overlap width.
    if (other->ScaleCount() == 0) {
        side->resize(EmptySideWidth, side->height());
        other->resize(EmptySideWidth, other->height());
        ChildSizeChanged(other);
    } else {
        side->resize(OverlapWidth(*side), side->height());
    }
    ChildSizeChanged(side);
    UpdateContainerHint(container);
}

void TDXGraph::MoveTo(QWidget *newParent)
{
    auto *parent = dynamic_cast<TAlignContainer *>(parentWidget());
    // Leaves without any change unless the graph sits in an align container inside its view.
    // MoveToOwnForm notices this by the parent, which is then still the old one.
    if (parent == nullptr || FView == nullptr || !FView->isAncestorOf(this)) {
        return;
    }
    std::vector<QWidget *> controls = parent->LayoutChildren();
    // The three are this graph, a splitter and one sibling. The list is taken before the graph
    // leaves, as the clean-up below still needs the other two.
    if (controls.size() != 3) {
        return;
    }
    if (newParent != nullptr) {
        MoveControl(*this, newParent);
        SetControlAlign(*this, TAlign::alClient);
    } else {
        // Detaches the graph first, since deleting the old parent further down would delete it as
        // a child.
        setParent(nullptr);
    }
    QWidget *sibling = nullptr;
    bool splitterFreed = false;
    for (QWidget *control : controls) {
        if (control == this) {
            continue;
        }
        if (!splitterFreed && dynamic_cast<TSplitter *>(control) != nullptr) {
            delete control;
            splitterFreed = true;
        } else if (sibling == nullptr) {
            sibling = control;
        }
    }
    if (sibling != nullptr) {
        if (parent == FView) {
            SetControlAlign(*sibling, TAlign::alClient);
            FView->Realign();
        } else {
            // The container now holds only the sibling, so the sibling takes over its bounds,
            // alignment and place in the outer container. It must be moved out before the delete,
            // which destroys the remaining children.
            auto *outer = static_cast<TAlignContainer *>(parent->parentWidget());
            SetControlAlign(*sibling, TAlign::alNone);
            sibling->setGeometry(parent->geometry());
            SetControlAlign(*sibling, ControlAlign(*parent));
            MoveControl(*sibling, outer);
            delete parent;
            outer->Realign();
            if (auto *container = dynamic_cast<TAlignContainer *>(sibling)) {
                container->Realign();
            }
        }
    }
    // Kept in a local because the members are gone after "delete this". A null newParent means
    // that the graph is deleted, unless its destruction is already running, so a caller must not
    // use it afterwards.
    TDXView *view = FView;
    if (newParent == nullptr && !FDestroying) {
        delete this;
    }
    view->GraphParentChanged();
}

void TDXGraph::MoveToOwnForm(const TRect *bounds)
{
    auto *form = new TOwnForm();
    form->setWindowTitle(windowTitle());
    if (bounds != nullptr) {
        form->setGeometry(bounds->Left, bounds->Top, bounds->Width(), bounds->Height());
    } else {
        // The size it had in its graph window, with room for its scales and a trace; the
        // form finds its place when it is shown.
        const TRect client = ClientRect();
        // What the graph needs beyond its client area: a width of 404 with a client width of 400
        // gives 4. The minimum size counts child controls only, so this is added to it.
        const TPoint border{width() - client.Width(), height() - client.Height()};
        const TPoint size = GraphOwnWindowSize(
            {width(), height()}, {minimumWidth() + border.X, minimumHeight() + border.Y});
        form->resize(size.X, size.Y);
    }
    if (parentWidget() != nullptr) {
        MoveTo(form);
    } else {
        SetControlAlign(*this, TAlign::alClient);
        setParent(form);
    }
    if (parentWidget() != form) {
        // The graph could not leave its window: the form stays unused.
        delete form;
        return;
    }
    auto *layout = new QVBoxLayout(form);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(this);
    // Qt hides a widget when its parent changes, so the graph has to be shown again explicitly.
    setVisible(true);
    FOwnForm = form;
    form->show();
}

bool TDXGraph::IsDrawRectInUpdateRegion() const
{
    // Without a window (a graph never shown) no paint is coming.
    if (!testAttribute(Qt::WA_WState_Created)) {
        return false;
    }
    // A pending range of 0 to 100 covers a draw rect that ends at 99, but not one that ends at
    // 100. Covering only part of the draw rect gives false.
    const TRect pending = PendingUpdateRect();
    if (pending.Right <= pending.Left || pending.Bottom <= pending.Top) {
        return false;
    }
    // The pending rectangle's right and bottom lie outside it, the draw rect's inside.
    return pending.Left <= FDrawRect.Left && pending.Top <= FDrawRect.Top
           && FDrawRect.Right < pending.Right && FDrawRect.Bottom < pending.Bottom;
}

} // namespace kelvara
