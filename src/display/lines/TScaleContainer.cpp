/*
 * Stacks axis scales across a strip and keeps the strip as thick as the scales it shows. FScales
 * holds them in child order, and an index into it also serves as the tab number. Inserting a
 * scale, switching tabs or resizing a scale leads to SetThickness and then AlignScales, which fits
 * the shown scales inside the frame and tab strips. Scales leave through Qt's ChildRemoved event,
 * so deleting or re-parenting one is enough to drop it from the list. FDestroying is set first in
 * teardown and turns layout and notifications off.
 */
#include "display/lines/TScaleContainer.h"

#include "chunkfiles/IFFOwnGroup.h"
#include "chunkfiles/IFFRoutines.h"
#include "chunkfiles/TIFFStream.h"
#include "common/FieldReplace.h"
#include "common/TextTable.h"
#include "display/lines/TCustomScale.h"
#include "display/lines/TSourceScale.h"
#include "platform/rtl/TShortCut.h"
#include "ui/base/TJXAction.h"

#include <QAction>
#include <QChildEvent>
#include <QEvent>
#include <QMenu>

#include <algorithm>

namespace kelvara {

namespace {

constexpr std::uint32_t JXID_Tabbed = 0x1000E3;
// Where a new scale is put before the alignment places it: behind all the others.
constexpr std::int32_t BehindOffset = 1000;
constexpr std::int32_t BehindLeft = 10000;
// Added to the scales' thickness wherever the container sizes itself; Paint spends it on the
// raised edges.
constexpr std::int32_t FrameSize = 3;
constexpr std::int32_t EmptyHorizontalHeight = 15;
// Far enough apart that no scale reaches the next one's place.
constexpr std::int32_t ChildPlaceStep = 1 << 16;
// A layout pass after the one that changed the scales' length, and one more to spare.
constexpr int MaxAlignPasses = 3;

// Right and Bottom are exclusive here, while QRect::right() and bottom() are inclusive. A widget
// at x 10 that is 30 wide gives Right 40, where QRect::right() would say 39.
TRect BoundsOf(const QWidget &widget)
{
    const QRect g = widget.geometry();
    return {g.left(), g.top(), g.left() + g.width(), g.top() + g.height()};
}

} // namespace

TScaleContainer::TScaleContainer(QWidget *parent)
    : TPaintedControl(parent)
{
    setMinimumSize(30, 15);
    resize(30, 15);
    // The starting size is recorded so that the first resizeEvent compares against it and does not
    // report a thickness change that did not happen.
    nOldWidth = width();
    nOldHeight = height();
    FPopupMenu = new QMenu(this);
    FPopupMenu->setObjectName(QStringLiteral("ContainerPopup"));
    miTabbed = CreateMenuItem(
        UITexts.GetItem(JXID_Tabbed),
        ShortCutOf('T', scCtrl),
        FTabbed,
        /*enabled=*/true,
        [this] { TabbedClick(); },
        /*helpContext=*/0,
        QStringLiteral("Tabbed"));
    miTabbed->setCheckable(true);
    miTabbed->setParent(FPopupMenu);
    FPopupMenu->addAction(miTabbed);
    OnPopupMenu = [this](TPoint pos) {
        // The position is moved in by the border width because mapToGlobal counts from the
        // widget's outer corner.
        FPopupMenu->popup(mapToGlobal(QPoint(pos.X + BorderWidth(), pos.Y + BorderWidth())));
        return true;
    };
}

TScaleContainer::~TScaleContainer()
{
    FDestroying = true;
    // The scales go while the container still is one, so that their removal finds it whole.
    std::vector<TScaleEntry> scales = FScales;
    // The loop walks a copy because each delete sends ChildRemoved to this container, which erases
    // the entry from FScales.
    for (TScaleEntry &entry : scales) {
        delete entry.Scale.data();
    }
}

void TScaleContainer::TabbedClick()
{
    if (miTabbed->objectName() == QStringLiteral("Tabbed")) {
        // A checkable QAction has already flipped its own check mark by now, so the new mode is
        // derived from FTabbed and not from the item.
        SetTabbed(!FTabbed);
    }
    // A refused switch must not leave the item's own toggle showing.
    miTabbed->setChecked(FTabbed);
}

TCustomScale *TScaleContainer::GetScale(std::int32_t index) const noexcept
{
    if (index < 0 || index >= ScaleCount()) {
        return nullptr;
    }
    // A scale whose destruction has begun has cleared its QPointer, so callers can get null for a
    // valid index too.
    return FScales[static_cast<std::size_t>(index)].Scale.data();
}

TAlign TScaleContainer::ScaleAlign() const noexcept
{
    // An explicit alignment wins over the position. SaveToIFFStream takes the stored side from
    // this answer as well, so both uses agree.
    if (FAlign != TAlign::alNone) {
        return FAlign;
    }
    switch (FPosition) {
    case TObjectPosition::opRight:
        return TAlign::alRight;
    case TObjectPosition::opBottom:
        return TAlign::alBottom;
    case TObjectPosition::opLeft:
        break;
    }
    return TAlign::alLeft;
}

void TScaleContainer::SetAlign(TAlign value)
{
    if (Replace(FAlign, value)) {
        AlignScales();
    }
}

// Thickness is measured across the axis: a vertical scale 40 wide and 300 high is 40 thick.
std::int32_t TScaleContainer::ThicknessOf(const TCustomScale &scale) const
{
    return Vertical() ? scale.width() : scale.height();
}

// QWidget::resize keeps to the minimum of 30 by 15 set in the constructor, so a vertical container
// asked for 3 becomes 30 wide.
void TScaleContainer::SetThickness(std::int32_t value)
{
    if (Vertical()) {
        resize(value, height());
    } else {
        resize(width(), value);
    }
}

// Hidden scales are included, so that a box has the same index as its entry in FScales. DrawTab
// and SelectTab rely on tab numbers being such indexes.
std::vector<TScaleBox> TScaleContainer::Boxes() const
{
    std::vector<TScaleBox> boxes;
    for (const TScaleEntry &entry : FScales) {
        boxes.push_back({BoundsOf(*entry.Scale), !entry.Scale->isHidden()});
    }
    return boxes;
}

TRect TScaleContainer::AdjustClientRect() const noexcept
{
    return ScaleContainerClientRect({0, 0, width(), height()}, FOrientation, FTabPos, FTabSize);
}

// Placing a scale can fire its OnSizeChanged, which comes back here through UpdateSize. The nested
// call just sets FAlignAgain, and the outer loop then lays out again, up to MaxAlignPasses times,
// so two scales that keep reacting to each other cannot loop forever.
void TScaleContainer::AlignScales()
{
    if (FDestroying || FScales.empty()) {
        return;
    }
    if (FAligning) {
        // A scale resized by this layout took another thickness (its labels changed with
        // its length): the scales behind it move once this pass is done.
        FAlignAgain = true;
        return;
    }
    FAligning = true;
    // Each pass leaves the scales as thick as they asked; the length they get does not
    // depend on that, so a further pass changes nothing more.
    for (int pass = 0; pass < MaxAlignPasses; ++pass) {
        FAlignAgain = false;
        AlignScalesOnce();
        if (!FAlignAgain) {
            break;
        }
    }
    FAligning = false;
}

void TScaleContainer::AlignScalesOnce()
{
    const TAlign align = ScaleAlign();
    std::vector<TAlignItem> items;
    for (std::size_t i = 0; i < FScales.size(); ++i) {
        const TCustomScale &scale = *FScales[i].Scale;
        // The scales stand in child order, left to right or top to bottom, whatever a
        // scale that grew did to its place: the alignment takes them in the order of
        // these places.
        TRect place = BoundsOf(scale);
        // For a vertical container, the scale at index 2 with a width of 40 gets the place 131072
        // to 131112. Its thickness survives and its old left edge no longer matters.
        const std::int32_t at = static_cast<std::int32_t>(i) * ChildPlaceStep;
        if (Vertical()) {
            place = {at, place.Top, at + place.Width(), place.Bottom};
        } else {
            place = {place.Left, at, place.Right, at + place.Height()};
        }
        items.push_back(
            {align, place, !scale.isHidden(), scale.minimumWidth(), scale.minimumHeight()});
    }
    // AlignItems writes the result back into the items, which are then matched to FScales by
    // index.
    AlignItems(AdjustClientRect(), items);
    for (std::size_t i = 0; i < items.size(); ++i) {
        const TRect &b = items[i].Bounds;
        const QRect target(b.Left, b.Top, b.Width(), b.Height());
        // A hidden scale keeps its last geometry, and with it the thickness that SelectTab reads
        // before showing it again.
        if (items[i].Visible && FScales[i].Scale->geometry() != target) {
            FScales[i].Scale->setGeometry(target);
        }
    }
}

// Handles OnSizeChanged of the scales and is also called directly. Without tabs the sender does
// not matter: shown scales 40 and 52 thick give 92 + 3 = 95. In tabbed mode the sender alone sets
// the thickness, and a null or hidden sender leaves it as it is.
void TScaleContainer::UpdateSize(TObject *sender)
{
    if (FDestroying) {
        return;
    }
    auto *scale = dynamic_cast<TCustomScale *>(sender);
    if (!FTabbed) {
        std::int32_t sum = 0;
        for (TCustomScale *visible : VisibleScales()) {
            sum += ThicknessOf(*visible);
        }
        SetThickness(sum + FrameSize);
    } else if (scale != nullptr && !scale->isHidden()) {
        SetThickness(ThicknessOf(*scale) + FrameSize);
    }
    // Needed even after SetThickness, because an unchanged size brings no resizeEvent and a
    // container not yet on screen gets its own later.
    AlignScales();
}

// The container's spaces count from its own edges, but a scale starts behind the tab strip. With a
// begin space of 20 and a strip inset of 8, the scale is told 12.
void TScaleContainer::SetScaleSpaces(TCustomScale &scale)
{
    const TScaleSpaceInsets insets = ScaleSpaceInsets(FOrientation, FTabPos, FTabSize);
    scale.SetSpaces(FBeginSpace - insets.Begin, FEndSpace - insets.End);
}

void TScaleContainer::SetSpaces(std::int32_t nBeginSpace, std::int32_t nEndSpace)
{
    if (nBeginSpace == FBeginSpace && nEndSpace == FEndSpace) {
        return;
    }
    FBeginSpace = nBeginSpace;
    FEndSpace = nEndSpace;
    Invalidate();
    for (const TScaleEntry &entry : FScales) {
        SetScaleSpaces(*entry.Scale);
    }
}

void TScaleContainer::SetBeginSpace(std::int32_t value)
{
    if (value != FBeginSpace) {
        SetSpaces(value, FEndSpace);
    }
}

void TScaleContainer::SetEndSpace(std::int32_t value)
{
    if (value != FEndSpace) {
        SetSpaces(FBeginSpace, value);
    }
}

void TScaleContainer::InvalidateScales()
{
    for (const TScaleEntry &entry : FScales) {
        entry.Scale->Invalidate();
    }
}

// The scale must be shown before the layout, which skips hidden scales and would leave this one at
// its old place.
void TScaleContainer::ShowScale(TCustomScale &scale)
{
    scale.show();
    AlignScales();
}

void TScaleContainer::InsertComponent(QObject *component)
{
    if (auto *scale = dynamic_cast<TCustomScale *>(component)) {
        InsertScale(scale);
        return;
    }
    if (qobject_cast<QMenu *>(component) == nullptr
        && qobject_cast<QAction *>(component) == nullptr) {
        // A null component matches none of the casts and ends here too.
        throw EComponentError(
            "Child of TScaleContainer should be TCustomScale , TPopupMenu or TJXMenuItem");
    }
    component->setParent(this);
}

// Takes a scale in as the last child and current tab. A null scale, one already listed, or a call
// during teardown changes nothing.
void TScaleContainer::InsertScale(TCustomScale *scale)
{
    if (scale == nullptr || FDestroying) {
        return;
    }
    const auto known = [&] {
        return std::any_of(FScales.begin(), FScales.end(), [&](const TScaleEntry &entry) {
            return entry.Child == scale;
        });
    };
    if (known()) {
        return;
    }
    if (FTabbed && !FScales.empty()) {
        // Tabbed mode shows one scale at a time, so the current one is hidden before FOnTab moves
        // to the newcomer.
        if (TCustomScale *current = GetScale(FOnTab)) {
            current->hide();
        }
    }
    if (scale->parentWidget() != this) {
        // Re-parenting hides a widget, which ShowScale undoes below. If the scale comes from
        // another container, that container's ChildRemoved runs inside this call and drops its own
        // size handler before this one is set.
        scale->setParent(this);
    }
    // Decided now and stored in the entry, because the type can no longer be asked for once the
    // scale is being deleted.
    const bool baseScale = dynamic_cast<TSourceScale *>(scale) != nullptr;
    FScales.push_back({scale, scale, baseScale});
    if (FScales.size() == 1 && baseScale) {
        FBackupTabPos = FTabPos;
        SetTabPosition(TTabPosSet{TTabPos::tpNone});
    }
    FOnTab = ScaleCount() - 1;
    if (FPosition == TObjectPosition::opBottom) {
        scale->move(scale->x(), BehindOffset);
    } else {
        scale->move(width() + BehindOffset, scale->y());
    }
    ShowScale(*scale);
    // Connected after the first show and layout, so those do not call back into UpdateSize through
    // this handler. The direct call below then sets the thickness once, with the spaces already
    // passed on.
    scale->OnSizeChanged = TNotifyEvent(this, &TScaleContainer::UpdateSize);
    SetScaleSpaces(*scale);
    UpdateSize(scale);
    // Announced last, so that handlers find the container at its new thickness.
    ScaleAdded();
    Invalidate();
}

// Runs inside the setParent or delete that removes the child. The child is compared by address
// alone, since a deleted one is no longer a whole TCustomScale.
void TScaleContainer::ChildRemoved(QObject *child)
{
    const auto it = std::find_if(FScales.begin(), FScales.end(), [&](const TScaleEntry &entry) {
        return entry.Child == child;
    });
    if (it == FScales.end()) {
        return;
    }
    // Copied because the entry is still needed after the erase.
    const TScaleEntry removed = *it;
    // The indexes behind the removed scale shift down by one, so the current and pressed tabs go
    // back to the first.
    FOnTab = 0;
    FPressed = 0;
    if (FScales.size() == 1 && removed.BaseScale) {
        SetTabPosition(FBackupTabPos);
    }
    FScales.erase(it);
    // A scale given another parent is still whole; one being deleted is not touched.
    if (removed.Scale
        && removed.Scale->OnSizeChanged == TNotifyEvent(this, &TScaleContainer::UpdateSize)) {
        removed.Scale->OnSizeChanged = TNotifyEvent();
    }
    if (FDestroying) {
        return;
    }
    if (!FScales.empty()) {
        TCustomScale &current = *FScales.front().Scale;
        ShowScale(current);
        std::int32_t size = 0;
        if (FTabbed) {
            size = ThicknessOf(current);
        } else {
            for (const TScaleEntry &entry : FScales) {
                size += ThicknessOf(*entry.Scale);
            }
        }
        SetThickness(size + FrameSize);
        AlignScales();
    } else if (!Vertical()) {
        // An empty horizontal container shrinks to this height; an empty vertical one keeps its
        // width.
        resize(width(), EmptyHorizontalHeight);
    }
    ScaleRemoved();
    Invalidate();
}

void TScaleContainer::SetTabPosition(TTabPosSet value)
{
    // Normalised before the comparison, so that two spellings of the same set do not count as a
    // change.
    value = NormalTabPosition(value);
    if (FDestroying || value == FTabPos) {
        return;
    }
    // Stored before SetTabbed, whose layout already reads the new tab sides through
    // AdjustClientRect.
    FTabPos = value;
    if (value == TTabPosSet{TTabPos::tpNone}) {
        // Giving the tab sides back later does not restore tabbed mode; that takes another
        // SetTabbed call.
        SetTabbed(false);
    }
    // The scales' spaces leave out the tab strips, which just changed.
    for (const TScaleEntry &entry : FScales) {
        SetScaleSpaces(*entry.Scale);
    }
    AlignScales();
    Invalidate();
}

void TScaleContainer::SetTabbed(bool value)
{
    if ((value && FTabPos == TTabPosSet{TTabPos::tpNone}) || value == FTabbed) {
        return;
    }
    // Set before the scales are touched, because UpdateSize chooses between the sum and the single
    // scale by this flag.
    FTabbed = value;
    if (value) {
        FOnTab = 0;
        if (!FScales.empty()) {
            for (std::size_t i = 1; i < FScales.size(); ++i) {
                FScales[i].Scale->hide();
            }
            UpdateSize(FScales.front().Scale.data());
        }
    } else if (!FScales.empty()) {
        if (TCustomScale *current = GetScale(FOnTab)) {
            current->hide();
        }
        for (const TScaleEntry &entry : FScales) {
            if (FPosition == TObjectPosition::opLeft) {
                entry.Scale->move(BehindLeft, entry.Scale->y());
            }
            ShowScale(*entry.Scale);
        }
        // With tabbed mode off this sums the shown scales whatever sender it gets, so a null from
        // GetScale does no harm.
        UpdateSize(GetScale(FOnTab));
    }
    Invalidate();
    // Keeps the menu item in step when the mode changes by loading or by a new tab position and
    // not by a click.
    miTabbed->setChecked(FTabbed);
}

void TScaleContainer::SelectTab(std::int32_t index)
{
    if (!FTabbed || FScales.empty()) {
        // Stored unchecked, so readers of FOnTab go through GetScale, which answers null for an
        // index without a scale.
        FOnTab = index;
        return;
    }
    // An index without a scale (a damaged file) keeps the tab shown.
    TCustomScale *target = GetScale(index);
    if (target == nullptr) {
        return;
    }
    if (TCustomScale *current = GetScale(FOnTab)) {
        current->hide();
    }
    FOnTab = index;
    // A hidden scale still has its own thickness, so the container can be sized before the scale
    // appears: 52 gives 55.
    SetThickness(ThicknessOf(*target) + FrameSize);
    ShowScale(*target);
    Invalidate();
}

void TScaleContainer::ScaleAdded()
{
    if (OnScaleAdded) {
        OnScaleAdded(this);
    }
}

void TScaleContainer::ScaleRemoved()
{
    if (OnScaleRemoved) {
        OnScaleRemoved(this);
    }
}

std::vector<TCustomScale *> TScaleContainer::VisibleScales() const
{
    std::vector<TCustomScale *> scales;
    for (const TScaleEntry &entry : FScales) {
        // isHidden tells whether the scale itself was hidden, while isVisible would also be false
        // as long as the window is not shown. Sizes and layout therefore work before the graph
        // appears.
        if (!entry.Scale->isHidden()) {
            scales.push_back(entry.Scale.data());
        }
    }
    return scales;
}

// The frame is not counted, unlike in UpdateSize. In tabbed mode the shown scale alone
// contributes.
std::int32_t TScaleContainer::RequiredSize(TCanvas &canvas)
{
    std::int32_t sum = 0;
    for (TCustomScale *scale : VisibleScales()) {
        sum += scale->RequiredSize(canvas);
    }
    return sum;
}

// The scales run side by side along the same axis, so the neediest decides: requirements of 8 and
// 14 give 14. Without a visible scale the answer is 0.
std::int32_t TScaleContainer::RequiredBeginSpace(TCanvas &canvas)
{
    std::int32_t largest = 0;
    for (TCustomScale *scale : VisibleScales()) {
        largest = std::max(largest, scale->RequiredBeginSpace(canvas));
    }
    return largest;
}

std::int32_t TScaleContainer::RequiredEndSpace(TCanvas &canvas)
{
    std::int32_t largest = 0;
    for (TCustomScale *scale : VisibleScales()) {
        largest = std::max(largest, scale->RequiredEndSpace(canvas));
    }
    return largest;
}

void TScaleContainer::PrintTo(TCanvas &canvas,
                              const TRect &bounding,
                              const TRect &grid,
                              const TScaleSettings *looks)
{
    std::int32_t offset = 0;
    for (TCustomScale *scale : VisibleScales()) {
        // Measured on the target canvas, since the screen width of the scale does not hold for
        // another resolution. Requirements of 40 and 52 with a bounding left of 100 give the
        // strips 100 to 140 and 140 to 192.
        const std::int32_t s = scale->RequiredSize(canvas);
        TRect r = bounding;
        if (Vertical()) {
            r.Left = bounding.Left + offset;
            r.Right = r.Left + s;
        } else {
            r.Top = bounding.Top + offset;
            r.Bottom = r.Top + s;
        }
        scale->PrintTo(canvas, r, grid, looks);
        offset += s;
    }
}

std::int32_t TScaleContainer::SaveToIFFStream(TIFFStream *iff,
                                              PChunkItem &chunk,
                                              bool &bParentChunk,
                                              std::uint32_t options)
{
    OpenOwnGroup(iff, chunk, bParentChunk, ScaleContainerGroupTypeID);
    TScaleContainerFields fields;
    // Alignments other than bottom and right are stored as left.
    switch (ScaleAlign()) {
    case TAlign::alBottom:
        fields.Side = TContainerSide::csBottom;
        break;
    case TAlign::alRight:
        fields.Side = TContainerSide::csRight;
        break;
    default:
        fields.Side = TContainerSide::csLeft;
        break;
    }
    fields.Tabbed = FTabbed;
    fields.CurrentTab = FOnTab;
    WriteScaleContainerHead(iff, chunk, fields);
    for (const TScaleEntry &entry : FScales) {
        // Each scale works on its own copy of the chunk and a fresh flag. Whatever it does to
        // them, chunk still names the container's group for the next scale and for the tail.
        PChunkItem scaleChunk = chunk;
        bool scaleParent = true;
        entry.Scale->SaveToIFFStream(iff, scaleChunk, scaleParent, options);
    }
    WriteScaleContainerTail(iff, chunk, fields);
    return 0;
}

// Scales already present stay, and the loaded ones are added behind them.
std::int32_t
TScaleContainer::LoadFromIFFStream(TIFFStream *iff, PChunkItem chunk, std::uint32_t options)
{
    const TScaleContainerFields fields = ReadScaleContainerFields(iff, chunk);
    // Set before the scales arrive, so that each insertion hides the one before it. It is refused
    // while the tab position is [tpNone].
    SetTabbed(fields.Tabbed);
    for (PChunkItem group : ScaleGroupsOf(chunk)) {
        TCustomScale *scale = nullptr;
        if (OnScaleNeeded) {
            OnScaleNeeded(this, iff, group, options, scale);
        }
        if (scale != nullptr) {
            // Inserted before it loads, so that size changes while it reads its settings already
            // reach UpdateSize.
            InsertScale(scale);
            scale->LoadFromIFFStream(iff, group, options);
        }
    }
    // Comes last because InsertScale makes the newest scale current, which would override the
    // stored tab.
    SelectTab(fields.CurrentTab);
    return 0;
}

void TScaleContainer::Paint(TCanvas &canvas, const TRect &)
{
    const TRect client = ClientRect();
    canvas.Brush.Color = Color();
    canvas.Brush.Style = TBrushStyle::bsSolid;
    canvas.FillRect(client);
    if (FScales.empty()) {
        return;
    }
    const TRect frame = ScaleContainerFrameRect(client, FOrientation, FTabPos, FTabSize);
    // The edge is one pixel thick at the left and top and two at the right and bottom, which
    // together make the 3 of FrameSize.
    DrawEdge(canvas, frame, BDR_RAISEDINNER, BF_LEFT | BF_TOP);
    DrawEdge(canvas, frame, EDGE_RAISED, BF_RIGHT | BF_BOTTOM);
    const std::vector<TScaleBox> boxes = Boxes();
    for (const TTabRect &tab :
         ScaleContainerTabs({FOrientation, FTabbed, FTabPos, boxes, width(), height()}, FTabSize)) {
        DrawTab(canvas, tab);
    }
}

// Fills the tab with one stripe per colour, line by line, and then draws the raised outline over
// it. The tab's index must be a valid index into FScales.
void TScaleContainer::DrawTab(TCanvas &canvas, const TTabRect &tab)
{
    const TCustomScale &scale = *FScales[static_cast<std::size_t>(tab.Index)].Scale;
    TColorArray colors = scale.Colors();
    // A scale that reports no colours still gets one stripe, in its own colour.
    if (colors.empty()) {
        colors.push_back(scale.Color());
    }
    const TRect &r = tab.Rect;
    const bool alongX = tab.Side == TTabSide::tsTop || tab.Side == TTabSide::tsBottom;
    // Stripes follow one another along the container's edge, so the length is the width of a top
    // or bottom tab and the height of a left or right one.
    const std::int32_t length = alongX ? r.Width() : r.Height();
    const std::vector<TTabStripe> stripes =
        TabStripes(length, static_cast<std::int32_t>(colors.size()));
    for (std::size_t i = 0; i < stripes.size(); ++i) {
        canvas.Pen.Color = colors[i];
        canvas.Brush.Color = colors[i];
        for (std::int32_t o = stripes[i].First; o < stripes[i].Last; ++o) {
            // The inset shortens the line at its outer end, which forms the cut corners. On a top
            // tab an inset of 3 starts the line at Top + 3, while its lower end stays at Bottom.
            const std::int32_t inset = TabStripeInset(o, length);
            switch (tab.Side) {
            case TTabSide::tsTop:
                canvas.MoveTo(r.Left + o, r.Top + inset);
                canvas.LineTo(r.Left + o, r.Bottom);
                break;
            case TTabSide::tsBottom:
                canvas.MoveTo(r.Left + o, r.Top);
                canvas.LineTo(r.Left + o, r.Bottom - inset);
                break;
            case TTabSide::tsLeft:
                canvas.MoveTo(r.Left + inset, r.Top + o);
                canvas.LineTo(r.Right, r.Top + o);
                break;
            case TTabSide::tsRight:
                canvas.MoveTo(r.Left, r.Top + o);
                canvas.LineTo(r.Right - inset, r.Top + o);
                break;
            }
        }
    }
    // The outline leaves out the side facing the scales, so the tab seems to grow out of the
    // frame. The straight edges stop c short of the outer corners, where diagonals of c by c close
    // the gap. Left and top edges use the thin style, right and bottom edges the thick one.
    const std::int32_t c = ScaleTabCut;
    const std::int32_t l = r.Left;
    const std::int32_t t = r.Top;
    const std::int32_t rr = r.Right;
    const std::int32_t b = r.Bottom;
    switch (tab.Side) {
    case TTabSide::tsTop:
        DrawEdge(canvas, {l, t + c, rr, b}, BDR_RAISEDINNER, BF_LEFT);
        DrawEdge(canvas, {l, t + c, rr, b}, EDGE_RAISED, BF_RIGHT);
        DrawEdge(canvas, {l, t, l + c, t + c}, BDR_RAISEDINNER, BF_DIAGONAL_ENDTOPRIGHT);
        DrawEdge(canvas, {rr - c, t, rr, t + c}, EDGE_RAISED, BF_DIAGONAL_ENDBOTTOMRIGHT);
        DrawEdge(canvas, {l + c, t, rr - c, t + c}, BDR_RAISEDINNER, BF_TOP);
        break;
    case TTabSide::tsBottom:
        DrawEdge(canvas, {l, t, rr, b - c}, BDR_RAISEDINNER, BF_LEFT);
        DrawEdge(canvas, {l, t, rr, b - c}, EDGE_RAISED, BF_RIGHT);
        DrawEdge(canvas, {l, b - c, l + c, b}, BDR_RAISEDINNER, BF_DIAGONAL_ENDTOPLEFT);
        DrawEdge(canvas, {rr - c, b - c, rr, b}, EDGE_RAISED, BF_DIAGONAL_ENDBOTTOMLEFT);
        DrawEdge(canvas, {l + c, b - c, rr - c, b}, EDGE_RAISED, BF_BOTTOM);
        break;
    case TTabSide::tsLeft:
        DrawEdge(canvas, {l + c, t, rr, b}, BDR_RAISEDINNER, BF_TOP);
        DrawEdge(canvas, {l + c, t, rr, b}, EDGE_RAISED, BF_BOTTOM);
        DrawEdge(canvas, {l, t, l + c, t + c}, BDR_RAISEDINNER, BF_DIAGONAL_ENDTOPRIGHT);
        DrawEdge(canvas, {l, b - c, l + c, b}, BDR_RAISEDINNER, BF_DIAGONAL_ENDTOPLEFT);
        DrawEdge(canvas, {l, t + c, l + c, b - c}, BDR_RAISEDINNER, BF_LEFT);
        break;
    case TTabSide::tsRight:
        DrawEdge(canvas, {l, t, rr - c, b}, BDR_RAISEDINNER, BF_TOP);
        DrawEdge(canvas, {l, t, rr - c, b}, EDGE_RAISED, BF_BOTTOM);
        DrawEdge(canvas, {rr - c, t, rr, t + c}, EDGE_RAISED, BF_DIAGONAL_ENDBOTTOMRIGHT);
        DrawEdge(canvas, {rr - c, b - c, rr, b}, EDGE_RAISED, BF_DIAGONAL_ENDBOTTOMLEFT);
        DrawEdge(canvas, {rr - c, t + c, rr, b - c}, EDGE_RAISED, BF_RIGHT);
        break;
    }
}

void TScaleContainer::MouseDown(TMouseButton button,
                                TShiftState shift,
                                std::int32_t x,
                                std::int32_t y)
{
    if (OnMouseDown) {
        OnMouseDown(button, shift, x, y);
    }
    // A right press neither drags nor changes the tab, which leaves it to the popup menu.
    if (button == TMouseButton::mbRight) {
        return;
    }
    if (!FScales.empty()) {
        // Dragging waits for 2 pixels of movement, so a plain click can still choose a tab.
        BeginDrag(/*immediate=*/false, /*threshold=*/2);
    }
    if (FScales.size() < 2) {
        return;
    }
    const std::optional<std::int32_t> hit =
        ScaleContainerTabAt({FOrientation, FTabbed, FTabPos, Boxes(), width(), height()}, x, y);
    if (hit) {
        // Recorded without tabbed mode too, since a graph that receives the dragged container asks
        // for the pressed scale. A press that hits nothing keeps the former value.
        FPressed = *hit;
    }
    if (FTabbed) {
        SelectTab(FPressed);
    }
}

void TScaleContainer::resizeEvent(QResizeEvent *event)
{
    TPaintedControl::resizeEvent(event);
    // Only a change across the axis is reported. A vertical container going from 95 by 300 to 95
    // by 400 stays silent, yet its scales are laid out again below to take the new length.
    if ((Vertical() ? width() : height()) != (Vertical() ? nOldWidth : nOldHeight)
        && OnSizeChanged) {
        OnSizeChanged(this);
    }
    nOldWidth = width();
    nOldHeight = height();
    AlignScales();
}

// Qt sends ChildRemoved for deleted and re-parented children alike, and for menus and actions too;
// ChildRemoved ignores those not listed in FScales.
bool TScaleContainer::event(QEvent *event)
{
    if (event->type() == QEvent::ChildRemoved) {
        ChildRemoved(static_cast<QChildEvent *>(event)->child());
    }
    return TPaintedControl::event(event);
}

} // namespace kelvara
