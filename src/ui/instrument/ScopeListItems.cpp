/*
 * Implements the drop-down lists and spin buttons that set a channel's bandwidth, range and
 * coupling. The two base classes hold the control flow, and constant rule tables supply the
 * setting, the change masks and the functions that differ between settings. Data comes in through
 * NextSettingsChanged, which refills a list, moves its selection or updates the enabled state. It
 * goes out through Activated or Step, which ask the rule for a value and Put it to the bound
 * group. Lists stay empty until their combo box asks to be filled, and FWindowCreated records that
 * this has happened.
 */
#include "ui/instrument/ScopeListItems.h"

#include "common/TextTable.h"
#include "ui/base/QtTexts.h"
#include "ui/base/TJxImageList.h"
#include "ui/instrument/ScopeItemClasses.h"
#include "ui/instrument/core/InstrumentResourceIDs.h"
#include "ui/instrument/core/ScopeActionRules.h"

#include <QIcon>
#include <QPainter>
#include <QStylePainter>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace kelvara {

namespace {

constexpr int ListDropDownCount = 15;
// Width before the first fill; FitWidth also scales it by the font size when there are no texts to
// measure.
constexpr int ListStartWidth = 60;
constexpr int ListTextMargin = 25;
constexpr int CouplingMargin = 22;
constexpr int SpinWidth = 16;

constexpr TSettingIndex Coupling = TSettingIndex::si7;
constexpr TSettingIndex Range = TSettingIndex::si8;
constexpr TSettingIndex Bandwidth = TSettingIndex::si28;

// The coupling picture of a line's object, in the disabled look when asked.
QPixmap CouplingPicture(std::int32_t coupling, bool disabled)
{
    TPNGImageList &images = CouplingImages();
    const std::int32_t index = CouplingImageIndex(coupling);
    // An index outside the image list gives a null pixmap, which the painters below draw as
    // nothing.
    if (index < 0 || index >= images.Count()) {
        return {};
    }
    // QIcon derives the disabled look from the normal picture, so no second set of images is
    // needed.
    const QIcon icon(QPixmap::fromImage(images.Image(index)));
    return icon.pixmap(QSize(images.Width(), images.Height()),
                       disabled ? QIcon::Disabled : QIcon::Normal);
}

// Draws each line of the coupling list as its picture, the selected one outlined.
class TCouplingLineDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *painter,
               const QStyleOptionViewItem &option,
               const QModelIndex &index) const override
    {
        painter->fillRect(option.rect, option.palette.color(QPalette::Base));
        if (option.state.testFlag(QStyle::State_Selected)) {
            painter->setPen(option.palette.color(QPalette::Highlight));
            // A one-pixel outline covers one pixel more than its rectangle each way: for a 40 by
            // 20 line, 39 by 19 is drawn, which keeps the right and bottom edges inside.
            painter->drawRect(option.rect.adjusted(0, 0, -1, -1));
        }
        const bool disabled = !option.state.testFlag(QStyle::State_Enabled);
        // The user role holds the object that Fill gave to addItem, not the row number.
        painter->drawPixmap(option.rect.topLeft(),
                            CouplingPicture(index.data(Qt::UserRole).toInt(), disabled));
    }
    QSize sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const override
    {
        const TPNGImageList &images = CouplingImages();
        return {images.Width() + 4, images.Height() + 2};
    }
};

// A combo box that shows its present line as the coupling's picture.
class TCouplingComboBox : public TJxSpTBXOwnerDrawComboBox
{
public:
    explicit TCouplingComboBox(QWidget *parent = nullptr)
        : TJxSpTBXOwnerDrawComboBox(parent)
    {
        // The combo box does not take ownership of a delegate set this way; the parent passed here
        // deletes it.
        setItemDelegate(new TCouplingLineDelegate(this));
    }

protected:
    void DrawCurrent(QPainter &painter, const QRect &field) override
    {
        const QPixmap picture = CouplingPicture(currentData().toInt(), !isEnabled());
        // Centred vertically: a picture 16 high in a field 22 high starts 3 pixels below the top.
        painter.drawPixmap(
            field.left() + 2, field.top() + (field.height() - picture.height()) / 2, picture);
    }
};

TJxSpTBXComboBox *NewListCombo()
{
    auto *combo = new TJxSpTBXComboBox;
    combo->setMaxVisibleItems(ListDropDownCount);
    combo->setFixedWidth(ListStartWidth);
    return combo;
}

std::optional<std::int64_t> CouplingOfLine(ISettings &, std::int32_t object)
{
    // Couplings are written as a single bit: object 3 gives 8. The one is widened first so that
    // the shift is done in 64 bits.
    return std::int64_t{1} << object;
}

// With no refill bits, a settings change only moves the selection; the lines are read again on
// rebinding or when the combo box asks for them.
const TScopeListRule BandwidthListRule{Bandwidth,
                                       0,
                                       SettingBit(28),
                                       &BandwidthListVisible,
                                       &BandwidthListEnabled,
                                       &BandwidthList,
                                       &BandwidthSelection,
                                       &BandwidthOfLine};
// A change of setting 7, 9 or 10 lists the ranges anew, while a change of setting 8 alone just
// selects another line.
const TScopeListRule RangeListRule{Range,
                                   SettingBit(7) | SettingBit(9) | SettingBit(10),
                                   SettingBit(8),
                                   &RangeListVisible,
                                   &RangeListEnabled,
                                   &RangeList,
                                   &RangeSelection,
                                   &RangeOfLine};
const TScopeListRule CouplingListRule{Coupling,
                                      SettingBit(21),
                                      SettingBit(7),
                                      &CouplingListVisible,
                                      &CouplingListEnabled,
                                      &CouplingList,
                                      &CouplingSelection,
                                      &CouplingOfLine};
// The spin buttons share the enabled functions of the lists, so list and buttons for one setting
// follow the same condition.
const TScopeSpinRule BandwidthSpinRule{
    Bandwidth, SettingBit(28), &BandwidthSpinVisible, &BandwidthListEnabled, &BandwidthStep};
const TScopeSpinRule RangeSpinRule{
    Range, SettingBit(8), &RangeSpinVisible, &RangeListEnabled, &RangeStep};

} // namespace

// The rule is kept by reference and must outlive the item; the rules above are constants at
// namespace scope for that reason.
TCustomItemScopeList::TCustomItemScopeList(QObject *owner,
                                           std::uint32_t captionID,
                                           TJxSpTBXComboBox *combo,
                                           const TScopeListRule &rule)
    : TCustomControlItemScopeNext(owner)
    , FCombo(combo)
    , FRule(rule)
{
    const QString caption = ToQString(UITexts.GetItem(captionID));
    setText(caption);
    setToolTip(caption);
    FCombo->setToolTip(caption);
    // Keeps a click on the list from taking the keyboard focus away from the widget that has it.
    FCombo->setFocusPolicy(Qt::NoFocus);
    SetControl(FCombo);
    // Reading the allowed values is put off until here. From then on the flag lets rebinding and
    // change notifications touch the lines.
    FCombo->OnReadyToBeFilled = [this](TJxSpTBXComboBox &) {
        FWindowCreated = true;
        Fill();
    };
    FCombo->OnCreateWnd = [this](TJxSpTBXComboBox &) { FitWidth(); };
    // `activated` comes only from a choice by the user, not from setCurrentIndex. Fill and Select
    // can therefore move the selection without writing back to the instrument.
    QObject::connect(FCombo, &QComboBox::activated, this, [this](int index) { Activated(index); });
}

void TCustomItemScopeList::SetScopeHWNext(IScopeHWSettings *settings)
{
    // Compared before the base class call, which replaces the bound group.
    const bool rebound = settings != FScopeHWNext.Get();
    TCustomControlItemScopeNext::SetScopeHWNext(settings);
    setVisible(FRule.Visible(settings));
    // A list shown already lists the values of its new group (none when unbound).
    if (rebound && FWindowCreated) {
        Fill();
    }
}

void TCustomItemScopeList::NextSettingsChanged(IInterface *, TSettingMask changes)
{
    if (!FScopeHWNext) {
        return;
    }
    // Done before the check for a created window, so the enabled state is already right when the
    // list is first shown.
    if (ChangesHit(changes, AccessMaskBits)) {
        setEnabled(FRule.Enabled(*FScopeHWNext));
    }
    if (!FWindowCreated) {
        return;
    }
    // Refilling wins when both masks are hit, since Fill sets the selection as well. For ranges, a
    // change of settings 7 and 8 together leads to one Fill and no Select.
    if (ChangesHit(changes, FRule.RefillBits)) {
        Fill();
    } else if (ChangesHit(changes, FRule.SelectBits)) {
        // When the rule gives no selection, the present line stays selected.
        if (const std::optional<std::int32_t> object = FRule.Selection(*FScopeHWNext)) {
            Select(*object);
        }
    }
}

void TCustomItemScopeList::FitWidth()
{
    int widest = 0;
    for (int i = 0; i < FCombo->count(); ++i) {
        widest = std::max(widest, FCombo->fontMetrics().horizontalAdvance(FCombo->itemText(i)));
    }
    // A widest text of 70 pixels gives 95. Without texts a 9 point font gives 9 * 60 / 8 = 67. A
    // font sized in pixels reports -1 points, which gives -7, and the check below then keeps the
    // old width.
    const int width =
        widest > 0 ? widest + ListTextMargin : FCombo->font().pointSize() * ListStartWidth / 8;
    if (width > 0) {
        FCombo->setFixedWidth(width);
    }
}

void TCustomItemScopeList::Fill()
{
    // Cleared before the test for a bound group, so unbinding empties the list.
    FCombo->clear();
    if (!FScopeHWNext) {
        return;
    }
    const TItemList list = FRule.Lines(*FScopeHWNext);
    for (const TItemListLine &line : list.Lines) {
        FCombo->addItem(ToQString(line.Text), line.Object);
    }
    // Qt makes the first line added to an empty combo box the current one, so the selection has to
    // be set after the loop. `Selected` is a row, whereas Select takes an object.
    FCombo->setCurrentIndex(list.Selected);
    if (!list.Lines.empty()) {
        FitWidth();
    }
}

void TCustomItemScopeList::Select(std::int32_t object)
{
    const int index = FCombo->findData(object);
    // An object that is not listed leaves the selection alone.
    if (index >= 0) {
        FCombo->setCurrentIndex(index);
    }
}

void TCustomItemScopeList::Activated(int index)
{
    if (!FScopeHWNext || index < 0) {
        return;
    }
    const std::int32_t object = FCombo->itemData(index).toInt();
    // A rule without a value for the line writes nothing. For couplings, the line with object 1
    // writes 2.
    if (const std::optional<std::int64_t> value = FRule.ValueOfLine(*FScopeHWNext, object)) {
        (void)FScopeHWNext->Put(FRule.Setting, *value);
    }
}

TItemScopeBandwidths::TItemScopeBandwidths(QObject *owner)
    : TCustomItemScopeList(owner, JXID_Bandwidth, NewListCombo(), BandwidthListRule)
{
    ImageIndex = ImageItemList;
}

TItemScopeRanges::TItemScopeRanges(QObject *owner)
    : TCustomItemScopeList(owner, JXID_Range, NewListCombo(), RangeListRule)
{
    ImageIndex = ImageItemList;
}

TItemScopeCouplings::TItemScopeCouplings(QObject *owner)
    : TCustomItemScopeList(owner, JXID_Coupling, new TCouplingComboBox, CouplingListRule)
{
    // Called here because a virtual call in the base constructor would not reach this override,
    // and this combo box does not come from NewListCombo with its start width.
    FitWidth();
}

void TItemScopeCouplings::FitWidth()
{
    // Depends on the pictures, not on the line texts: a height of 16 gives a width of 38.
    Combo().setFixedWidth(CouplingImages().Height() + CouplingMargin);
}

TScopeSpinButton::TScopeSpinButton(QWidget *parent)
    : QWidget(parent)
    , FUp(new QToolButton(this))
    , FDown(new QToolButton(this))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    FUp->setArrowType(Qt::UpArrow);
    FDown->setArrowType(Qt::DownArrow);
    for (QToolButton *button : {FUp, FDown}) {
        button->setAutoRaise(true);
        button->setFocusPolicy(Qt::NoFocus);
        button->setFixedWidth(SpinWidth);
        // Expanding vertically lets the two buttons share the height of the bar.
        button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
        layout->addWidget(button);
    }
    setFixedWidth(SpinWidth);
    QObject::connect(FUp, &QToolButton::clicked, this, [this] {
        // The handler is looked up at each click because it is assigned after construction;
        // calling an empty std::function would throw.
        if (OnClick) {
            OnClick(true);
        }
    });
    QObject::connect(FDown, &QToolButton::clicked, this, [this] {
        if (OnClick) {
            OnClick(false);
        }
    });
}

TCustomItemScopeSpin::TCustomItemScopeSpin(QObject *owner,
                                           std::uint32_t captionID,
                                           const TScopeSpinRule &rule)
    : TCustomControlItemScopeNext(owner)
    , FSpin(new TScopeSpinButton)
    , FRule(rule)
{
    ImageIndex = ImageItemSpin;
    const QString caption = ToQString(UITexts.GetItem(captionID));
    setText(caption);
    setToolTip(caption);
    FSpin->setToolTip(caption);
    FSpin->OnClick = [this](bool up) { Step(up); };
    SetControl(FSpin);
}

void TCustomItemScopeSpin::SetScopeHWNext(IScopeHWSettings *settings)
{
    TCustomControlItemScopeNext::SetScopeHWNext(settings);
    setVisible(FRule.Visible(settings));
}

void TCustomItemScopeSpin::NextSettingsChanged(IInterface *, TSettingMask changes)
{
    // The setting's own changes count besides the access masks, as the rule computes the enabled
    // state from the whole group.
    if (FScopeHWNext && ChangesHit(changes, AccessMaskBits | FRule.WatchBits)) {
        setEnabled(FRule.Enabled(*FScopeHWNext));
    }
}

void TCustomItemScopeSpin::Step(bool up)
{
    if (!FScopeHWNext) {
        return;
    }
    // No position is kept here; each click lets the rule start from the group itself.
    if (const std::optional<std::int64_t> value = FRule.StepValue(*FScopeHWNext, up)) {
        (void)FScopeHWNext->Put(FRule.Setting, *value);
    }
}

TItemScopeBandwidthUpDown::TItemScopeBandwidthUpDown(QObject *owner)
    : TCustomItemScopeSpin(owner, JXID_Bandwidth, BandwidthSpinRule)
{}

TItemScopeRangeUpDown::TItemScopeRangeUpDown(QObject *owner)
    : TCustomItemScopeSpin(owner, JXID_Range, RangeSpinRule)
{}

} // namespace kelvara
