/*
 * Builds the trigger editor's widgets by hand and keeps them in step with FProps. User actions go
 * into FProps through its setters, and its OnDisplay callback runs Refresh, which rewrites the
 * controls, shows or hides the rows and ends in PlaceRows. PlaceRows fills FSizes and positions
 * the rows over the symbol box. SymbolRect and PaintSymbol then read FSizes and the row geometry,
 * so they depend on a finished placement.
 */
#include "ui/instrument/TTriggerPropertiesFrame.h"

#include "common/TextTable.h"
#include "common/ui/CanvasDrawing.h"
#include "platform/gui/TCanvas.h"
#include "platform/rtl/Exception.h"
#include "ui/base/QtTexts.h"
#include "ui/base/QtUITexts.h"
#include "ui/base/TJxImageList.h"
#include "ui/base/VectorPictures.h"
#include "ui/instrument/TShadowLines.h"
#include "ui/instrument/TTriggerPainter.h"
#include "ui/instrument/TriggerKindImages.h"
#include "ui/instrument/core/ShadowLineRules.h"
#include "ui/instrument/core/TriggerDiagram.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QToolButton>

#include <algorithm>

namespace kelvara {

namespace {

// Edit boxes and step buttons share this height, so a row lines up without vertical offsets.
constexpr std::int32_t RowHeight = 21;
constexpr std::int32_t EditWidth = 66;
constexpr std::int32_t ValueButtonSize = 21;
constexpr std::int32_t InverseWidth = 90;
constexpr std::int32_t HelpLevel = 700;
constexpr std::int32_t HelpHysteresis = 701;
constexpr std::int32_t HelpCondition = 1201;
// Items carry their kind as data, so they are matched by kind and not by list position or caption.
constexpr std::int32_t KindRole = Qt::UserRole;

void SetHelp(QWidget *widget, std::int32_t context)
{
    widget->setProperty("helpContext", context);
}

// Level rows get a red leader line in PaintSymbol that stops a little further from the symbol than
// the others.
bool IsLevelRow(TTriggerValue which) noexcept
{
    return which == TTriggerValue::Level || which == TTriggerValue::Level2;
}

bool IsHysteresisLevelRow(TTriggerValue which) noexcept
{
    return which == TTriggerValue::HysteresisLevel || which == TTriggerValue::HysteresisLevel2;
}

} // namespace

// The diagram: painted by the frame, a double click inside the symbol selects the opposite
// kind.
class TTriggerSymbolBox : public QWidget
{
public:
    explicit TTriggerSymbolBox(TTriggerPropertiesFrame &frame, QWidget *parent)
        : QWidget(parent), FFrame(frame)
    {
    }

protected:
    void paintEvent(QPaintEvent * /*event*/) override { FFrame.PaintSymbol(*this); }
    void mouseDoubleClickEvent(QMouseEvent *event) override
    {
        // The position is relative to this box, the same coordinates SymbolRect answers in.
        const QPoint at = event->position().toPoint();
        FFrame.SymbolDoubleClicked({at.x(), at.y()});
    }

private:
    TTriggerPropertiesFrame &FFrame;
};

// Every control must exist before the closing Refresh, because Refresh and PlaceRows use the
// pointers without null checks.
TTriggerPropertiesFrame::TTriggerPropertiesFrame(QWidget *parent) : QFrame(parent)
{
    SetHelp(this, 0);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    FKindList = new QListWidget(this);
    FKindList->setSelectionMode(QAbstractItemView::SingleSelection);
    FKindList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    FKindList->setIconSize(QSize(24, 24));
    FKindList->setSizeAdjustPolicy(QAbstractScrollArea::AdjustToContents);
    FKindList->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    layout->addWidget(FKindList);

    FMain = new QWidget(this);
    FMain->setMinimumWidth(349);
    // Nothing inside FMain is under a layout, so its resize events have to trigger PlaceRows
    // through eventFilter.
    FMain->installEventFilter(this);
    layout->addWidget(FMain, 1);
    FDescription = new QLabel(FMain);
    FDescription->setWordWrap(true);
    FDescription->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    FSymbol = new TTriggerSymbolBox(*this, FMain);

    CreateRow(TTriggerValue::Level, 0x1003D5, HelpLevel);
    CreateRow(TTriggerValue::Level2, 0x1003D6, HelpLevel);
    CreateRow(TTriggerValue::Hysteresis, 0x10025C, HelpHysteresis);
    CreateRow(TTriggerValue::Hysteresis2, 0x1003D7, HelpHysteresis);
    CreateRow(TTriggerValue::HysteresisLevel, 0x180151, HelpHysteresis);
    CreateRow(TTriggerValue::HysteresisLevel2, 0x180152, HelpHysteresis);
    CreateRow(TTriggerValue::ConditionTime, 0x1000AE, HelpCondition);
    CreateRow(TTriggerValue::ConditionTime2, 0x10042B, HelpCondition);

    FConditionPanel = new QWidget(FMain);
    FConditionLabel = new QLabel(UIText(0x1003D8), FConditionPanel);
    FConditionList = new QComboBox(FConditionPanel);
    FConditionList->setFixedWidth(110);
    SetHelp(FConditionList, HelpCondition);
    // QComboBox emits activated only for a choice by the user, so setCurrentIndex in
    // RefreshConditions does not come back here.
    connect(FConditionList, &QComboBox::activated, this, [this](int index) {
        FProps.SetCondition(
            static_cast<TTriggerCondition>(FConditionList->itemData(index).toInt()));
    });

    FAutoLevel = new QCheckBox(UIText(0x100274), FMain);
    SetHelp(FAutoLevel, HelpLevel);
    // The clicked signal is not emitted by setChecked, so Refresh can update the box without
    // setting the property again.
    connect(FAutoLevel, &QCheckBox::clicked, this, [this](bool checked) {
        FProps.SetAutoLevel(checked);
        FProps.AnnounceChange();
    });
    FAutoHysteresis = new QCheckBox(UIText(0x100274), FMain);
    SetHelp(FAutoHysteresis, HelpHysteresis);
    connect(FAutoHysteresis, &QCheckBox::clicked, this, [this](bool checked) {
        FProps.SetAutoHysteresis(checked);
        FProps.AnnounceChange();
    });
    FLock = new QToolButton(FMain);
    FLock->setCheckable(true);
    FLock->setFixedSize(ValueButtonSize, ValueButtonSize);
    FLock->setText(QStringLiteral("="));
    SetHelp(FLock, HelpHysteresis);
    connect(FLock, &QToolButton::clicked, this, [this](bool checked) {
        FProps.SetHysteresesSymmetrical(checked);
    });

    FRight = new QWidget(this);
    // A plain child widget does not paint its palette background by itself; without this the white
    // set below would not show.
    FRight->setAutoFillBackground(true);
    QPalette white = FRight->palette();
    white.setColor(QPalette::Window, Qt::white);
    FRight->setPalette(white);
    auto *rightLayout = new QHBoxLayout(FRight);
    FPicture = new QLabel(FRight);
    FPicture->setAlignment(Qt::AlignCenter);
    FPicture->setMinimumWidth(210);
    rightLayout->addWidget(FPicture);
    layout->addWidget(FRight);

    // Unlike clicked or activated, this signal also follows changes made in code. FFilling masks
    // those made by RefreshKinds, and the item is null when the list loses its current item.
    connect(FKindList, &QListWidget::currentItemChanged, this, [this](QListWidgetItem *item) {
        if (!FFilling && item != nullptr) {
            FProps.SetKind(static_cast<TTriggerKind>(item->data(KindRole).toInt()));
        }
    });

    // Hooked up only now, when all controls exist. The direct call gives the first fill and
    // placement without waiting for FProps to report anything.
    FProps.OnDisplay = [this] { Refresh(); };
    Refresh();
}

TTriggerPropertiesFrame::~TTriggerPropertiesFrame()
{
    // OnDisplay captures this frame and OnChanged may capture its subscriber, so both are dropped
    // before the members are destroyed.
    FProps.OnDisplay = nullptr;
    FProps.OnChanged = nullptr;
}

// Fills the FRows slot of one value. FMain must exist already as the parent, and positions are
// left to PlaceRows.
void TTriggerPropertiesFrame::CreateRow(TTriggerValue which,
                                        std::uint32_t caption,
                                        std::int32_t helpContext)
{
    TValueRow &row = Row(which);
    row.Panel = new QWidget(FMain);
    row.Label = new QLabel(UIText(caption), row.Panel);
    row.Edit = new QLineEdit(row.Panel);
    row.Edit->setFixedSize(EditWidth, RowHeight);
    row.Edit->installEventFilter(this);
    row.Down = new QToolButton(row.Panel);
    row.Down->setArrowType(Qt::DownArrow);
    row.Up = new QToolButton(row.Panel);
    row.Up->setArrowType(Qt::UpArrow);
    for (QWidget *widget : {static_cast<QWidget *>(row.Edit),
                            static_cast<QWidget *>(row.Down),
                            static_cast<QWidget *>(row.Up)}) {
        SetHelp(widget, helpContext);
    }
    row.Down->setFixedSize(ValueButtonSize, ValueButtonSize);
    row.Up->setFixedSize(ValueButtonSize, ValueButtonSize);
    // Only the two time rows have an Inverse label. It stays null in the others, which PlaceRows
    // tests before using it.
    if (which == TTriggerValue::ConditionTime || which == TTriggerValue::ConditionTime2) {
        row.Inverse = new QLabel(row.Panel);
        row.Inverse->setFixedWidth(InverseWidth);
    }
    // Covers leaving the box by losing focus; Return and Enter are caught earlier by eventFilter.
    connect(row.Edit, &QLineEdit::editingFinished, this, [this, which] { LeaveEdit(which); });
    connect(row.Down, &QToolButton::clicked, this, [this, which] { FProps.Step(which, false); });
    connect(row.Up, &QToolButton::clicked, this, [this, which] { FProps.Step(which, true); });
}

// The enum value is used directly as an index into the eight rows, without a range check.
QWidget *TTriggerPropertiesFrame::ValuePanel(TTriggerValue which) const noexcept
{
    return FRows[static_cast<std::size_t>(which)].Panel;
}

QLabel *TTriggerPropertiesFrame::ValueLabel(TTriggerValue which) const noexcept
{
    return FRows[static_cast<std::size_t>(which)].Label;
}

QLineEdit *TTriggerPropertiesFrame::ValueEdit(TTriggerValue which) const noexcept
{
    return FRows[static_cast<std::size_t>(which)].Edit;
}

QToolButton *TTriggerPropertiesFrame::StepButton(TTriggerValue which, bool up) const noexcept
{
    const TValueRow &row = FRows[static_cast<std::size_t>(which)];
    return up ? row.Up : row.Down;
}

// Returns the label right of a time row, which Refresh fills with the frequency text.
QLabel *TTriggerPropertiesFrame::FrequencyLabel(bool second) const noexcept
{
    return FRows[static_cast<std::size_t>(second ? TTriggerValue::ConditionTime2
                                                 : TTriggerValue::ConditionTime)]
        .Inverse;
}

QWidget *TTriggerPropertiesFrame::SymbolBox() const noexcept
{
    return FSymbol;
}

bool TTriggerPropertiesFrame::eventFilter(QObject *watched, QEvent *event)
{
    // The resize is only observed: it still goes on to the base class and to FMain.
    if (watched == FMain && event->type() == QEvent::Resize) {
        PlaceRows();
    }
    if (event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            // The position of the matching edit box in FRows is also its TTriggerValue.
            for (std::size_t i = 0; i < FRows.size(); ++i) {
                if (watched == FRows[i].Edit) {
                    LeaveEdit(static_cast<TTriggerValue>(i));
                    // Consuming the key keeps the line edit from handling it too, which would emit
                    // editingFinished and run LeaveEdit a second time.
                    return true;
                }
            }
        }
    }
    return QFrame::eventFilter(watched, event);
}

// Whether ReadText accepts the input or not, the box ends up showing the text FProps gives for the
// value, so rejected input does not stay visible.
void TTriggerPropertiesFrame::LeaveEdit(TTriggerValue which)
{
    QLineEdit *edit = Row(which).Edit;
    if (!FProps.ReadText(which, FromQString(edit->text()))) {
        edit->setText(ToQString(FProps.Text(which)));
        return;
    }
    // The value may not have changed while the text did.
    edit->setText(ToQString(FProps.Text(which)));
}

// The order matters: captions are set before PlaceRows because their widths decide the columns,
// and the repaint comes last because the leader lines start at the placed rows.
void TTriggerPropertiesFrame::Refresh()
{
    RefreshKinds();
    RefreshConditions();
    RefreshExplanation();
    // This overwrites whatever stands in the boxes, including text still being typed. Since
    // setText does not emit editingFinished, LeaveEdit is not triggered.
    for (std::size_t i = 0; i < FRows.size(); ++i) {
        const auto which = static_cast<TTriggerValue>(i);
        FRows[i].Edit->setText(ToQString(FProps.Text(which)));
    }
    for (const bool second : {false, true}) {
        FrequencyLabel(second)->setText(ToQString(FProps.FrequencyText(second)));
        QLabel *caption = Row(second ? TTriggerValue::ConditionTime2 : TTriggerValue::ConditionTime)
                              .Label;
        // Built from the base caption each time, so suffixes do not pile up over repeated
        // refreshes.
        caption->setText(UIText(second ? 0x10042B : 0x1000AE)
                         + ToQString(FProps.ConditionTimeCaptionSuffix(second)));
    }
    FLock->setChecked(FProps.HysteresesSymmetrical());
    FAutoLevel->setChecked(FProps.AutoLevel());
    FAutoHysteresis->setChecked(FProps.AutoHysteresis());

    const TTriggerPanels p = FProps.Panels();
    Row(TTriggerValue::Level).Panel->setVisible(p.Level1);
    Row(TTriggerValue::Level2).Panel->setVisible(p.Level2);
    Row(TTriggerValue::Hysteresis).Panel->setVisible(p.Hysteresis1);
    Row(TTriggerValue::Hysteresis2).Panel->setVisible(p.Hysteresis2);
    Row(TTriggerValue::HysteresisLevel).Panel->setVisible(p.HysteresisLevel1);
    Row(TTriggerValue::HysteresisLevel2).Panel->setVisible(p.HysteresisLevel2);
    Row(TTriggerValue::ConditionTime).Panel->setVisible(p.ConditionTime1);
    Row(TTriggerValue::ConditionTime2).Panel->setVisible(p.ConditionTime2);
    FConditionPanel->setVisible(p.Condition);
    FLock->setVisible(p.Lock);
    FAutoLevel->setVisible(p.AutoLevel);
    FAutoHysteresis->setVisible(p.AutoHysteresis);
    PlaceRows();
    FSymbol->update();
}

// Rebuilds the list only when the offered kinds differ from those shown, but selects the current
// kind on each call. FFilling covers both parts, because clear and setCurrentItem emit
// currentItemChanged and would otherwise feed a kind back into SetKind.
void TTriggerPropertiesFrame::RefreshKinds()
{
    FFilling = true;
    // The flag forces the first build even if the initial FShownKinds happens to equal the offered
    // set.
    if (FFirstKinds || !(FShownKinds == FProps.Kinds())) {
        FFirstKinds = false;
        FShownKinds = FProps.Kinds();
        FKindList->clear();
        TPNGImageList &images = GetTriggerKindImages();
        for (const TTriggerKind kind : KindsInListOrder(FShownKinds)) {
            auto *item = new QListWidgetItem(UIText(TriggerKindInfo(kind).Caption), FKindList);
            item->setData(KindRole, static_cast<int>(kind));
            const std::int32_t picture = TriggerKindImageIndex(kind);
            // A kind whose image index is outside the list is shown with its caption alone.
            if (picture >= 0 && picture < images.Count()) {
                item->setIcon(QIcon(QPixmap::fromImage(images.Image(picture))));
            }
        }
    }
    // If the current kind is not among the items, the selection is left as it is.
    for (int i = 0; i < FKindList->count(); ++i) {
        QListWidgetItem *item = FKindList->item(i);
        if (static_cast<TTriggerKind>(item->data(KindRole).toInt()) == FProps.Kind()) {
            FKindList->setCurrentItem(item);
            FKindList->scrollToItem(item);
        }
    }
    FFilling = false;
}

void TTriggerPropertiesFrame::RefreshConditions()
{
    if (FFirstConditions || !(FShownConditions == FProps.Conditions())) {
        FFirstConditions = false;
        FShownConditions = FProps.Conditions();
        FConditionList->clear();
        // Tries the condition numbers 0 to 4, so the entries stand in enum order. The number is
        // stored as item data because the row differs from it when conditions are left out: with
        // only 0 and 3 offered, 3 is in row 1.
        for (std::uint8_t c = 0; c < 5; ++c) {
            const auto condition = static_cast<TTriggerCondition>(c);
            if (FShownConditions.Contains(condition)) {
                FConditionList->addItem(UIText(TriggerConditionCaption(condition)), int{c});
            }
        }
    }
    // For a condition that is not in the list findData returns -1, which leaves the combo box
    // without a selection.
    FConditionList->setCurrentIndex(
        FConditionList->findData(static_cast<int>(FProps.Condition())));
}

void TTriggerPropertiesFrame::RefreshExplanation()
{
    const TTriggerExplanation explanation = FProps.Explanation();
    FDescription->setText(UIText(explanation.Text));
    SetHelp(FMain, explanation.HelpContext);
    // Spares loading the same picture at each refresh. After a failed load the pixmap is null, so
    // the next refresh tries again.
    if (explanation.Suffix == FShownSuffix && !FPicture->pixmap().isNull()) {
        return;
    }
    FShownSuffix = explanation.Suffix;
    QImage picture;
    if (!explanation.Suffix.empty()) {
        // A picture that cannot be loaded must not stop the refresh; the pane then stays empty and
        // the description is still shown.
        try {
            picture = LoadVectorPicture("QOR_TRIGGEREXPLANATION_" + explanation.Suffix);
        } catch (const Exception &) {
            picture = QImage();
        }
    }
    if (picture.isNull()) {
        FPicture->clear();
        FPicture->setMinimumSize(210, 0);
    } else {
        FPicture->setPixmap(QPixmap::fromImage(picture));
        // The pane never asks for less than 210 pixels in width: a 150 by 90 picture gives a
        // minimum of 210 by 90, a 300 by 90 one 300 by 90.
        FPicture->setMinimumSize(std::max(picture.width(), 210), picture.height());
    }
}

// Lays out FMain in dependent steps: column widths, description, symbol box, then the rows at
// heights computed from the symbol box. It runs after each refresh and each resize of FMain.
void TTriggerPropertiesFrame::PlaceRows()
{
    std::int32_t w = 0;
    // Hidden rows count too, so the edit column does not jump when another kind shows other rows.
    for (const TValueRow &row : FRows) {
        w = std::max(w, row.Label->sizeHint().width());
    }
    w = std::max(w, FConditionLabel->sizeHint().width());
    // The extra space holds the lock button with 5 pixels on either side. With w = 80 the edits
    // start at 111, the lock covers 85 to 105, and panelWidth is 111 + 66 + 42 = 219.
    const std::int32_t editLeft = w + ValueButtonSize + 10;
    const std::int32_t panelWidth = editLeft + EditWidth + 2 * ValueButtonSize;
    for (const TValueRow &row : FRows) {
        row.Label->setGeometry(0, 0, w, RowHeight);
        row.Edit->move(editLeft, 0);
        row.Down->move(editLeft + EditWidth, 0);
        row.Up->move(editLeft + EditWidth + ValueButtonSize, 0);
        if (row.Inverse != nullptr) {
            row.Inverse->setGeometry(panelWidth + 4, 0, InverseWidth, RowHeight);
        }
        // Time rows are wider by the gap and the Inverse label, 313 instead of 219 pixels for w =
        // 80. A child is clipped to its panel, so the label would be cut off otherwise.
        row.Panel->resize(panelWidth + (row.Inverse != nullptr ? 4 + InverseWidth : 0),
                          RowHeight);
    }
    FConditionLabel->setGeometry(0, 0, w, RowHeight);
    FConditionList->move(editLeft, 0);
    FConditionPanel->resize(editLeft + FConditionList->width(), FConditionList->sizeHint().height());

    // The description wraps, so its height depends on the current width of FMain. The 4 pixels are
    // the gap below it.
    const std::int32_t top = FDescription->heightForWidth(FMain->width()) + 4;
    FDescription->setGeometry(0, 0, FMain->width(), top - 4);
    // These heights must be stored before the calls below, which take them as sizes.
    FSizes.AutoLevelHeight = FAutoLevel->sizeHint().height();
    FSizes.ConditionComboHeight = FConditionList->sizeHint().height();
    const TTriggerControlSizes &sizes = FSizes;
    FSymbol->setMinimumSize(panelWidth + 99, TriggerMinimumSymbolHeight(FProps, sizes));
    FMain->setMinimumHeight(top + FSymbol->minimumHeight());
    // Takes the height left under the description, but not less than the minimum. With top = 40
    // and a minimum of 300, an FMain of 400 gives 360, and one of 320 gives 300 instead of 280.
    FSymbol->setGeometry(0, top, FMain->width(), std::max(FMain->height() - top,
                                                          FSymbol->minimumHeight()));
    const std::int32_t b = TriggerSpaceBelow(FProps, sizes);
    // The symbol's top and bottom are passed in FMain coordinates, so the places can be used for
    // moving the panels directly.
    const TTriggerRowPlaces places =
        TriggerRowPlaces(FProps.Kind(), top, top + FSymbol->height(), b, sizes);
    const auto at = [](QWidget *panel, const std::optional<std::int32_t> &y) {
        if (y) {
            // The place is the centre line of a row: y = 100 puts the 21 pixel high panel at 90 to
            // 110. A row without a place keeps its old position.
            panel->move(0, *y - RowHeight / 2);
        }
    };
    at(Row(TTriggerValue::Level).Panel, places.Level1);
    at(Row(TTriggerValue::Level2).Panel, places.Level2);
    at(Row(TTriggerValue::Hysteresis).Panel, places.Hysteresis1);
    at(Row(TTriggerValue::Hysteresis2).Panel, places.Hysteresis2);
    at(Row(TTriggerValue::HysteresisLevel).Panel, places.HysteresisLevel1);
    at(Row(TTriggerValue::HysteresisLevel2).Panel, places.HysteresisLevel2);
    FConditionPanel->move(0, places.ConditionTop);
    QWidget *time1 = Row(TTriggerValue::ConditionTime).Panel;
    // QRect::bottom is the last row of pixels inside, so the first 1 steps past it and the second
    // leaves a one pixel gap. A panel ending at 223 puts the time row at 225.
    time1->move(0, FConditionPanel->geometry().bottom() + 1 + 1);
    Row(TTriggerValue::ConditionTime2).Panel->move(0, time1->geometry().bottom() + 1 + 1);
    if (places.LockTop) {
        FLock->move(editLeft - ValueButtonSize - 5, *places.LockTop);
    }
    // Read after the level row has been moved, since the automatic boxes hang directly below their
    // rows.
    const QWidget *level = Row(TTriggerValue::Level).Panel;
    FAutoLevel->move(w + 10, level->geometry().bottom() + 1);
    FAutoHysteresis->move(w + 10, Row(TTriggerValue::Hysteresis).Panel->geometry().bottom() + 1);
    // The symbol box spans the full width below the description, so the controls lying over it are
    // raised to stay visible and clickable.
    for (TValueRow &row : FRows) {
        row.Panel->raise();
    }
    FConditionPanel->raise();
    FAutoLevel->raise();
    FAutoHysteresis->raise();
    FLock->raise();
}

TRect TTriggerPropertiesFrame::SymbolRect() const
{
    // Must match the left edge used in PaintSymbol, or the double click area drifts away from the
    // drawn symbol. PlaceRows sizes the level panel even when it is hidden, so its width can be
    // used for any kind.
    const std::int32_t left = ValuePanel(TTriggerValue::Level)->width() + 60;
    const TTriggerDiagram d =
        TriggerDiagram(FProps.Kind(), left, FSymbol->height(), TriggerSpaceBelow(FProps, FSizes),
                       3, FProps.Digital());
    return d.R;
}

void TTriggerPropertiesFrame::SymbolDoubleClicked(TPoint at)
{
    if (FProps.Kinds().Empty()) {
        return;
    }
    const TRect r = SymbolRect();
    // Accepts the same 4 pixel border that PaintSymbol fills with black. The right and bottom are
    // exclusive: Left = 100 and Right = 200 accept X from 96 to 203.
    if (at.X >= r.Left - 4 && at.X < r.Right + 4 && at.Y >= r.Top - 4 && at.Y < r.Bottom + 4) {
        FProps.SetKind(TriggerKindInfo(FProps.Kind()).Opposite);
    }
}

// Draws everything into an image and copies it to the box in one go. Without any kinds only the
// background is drawn.
void TTriggerPropertiesFrame::PaintSymbol(QWidget &box)
{
    QImage image(box.size(), QImage::Format_RGB32);
    image.fill(box.palette().color(QPalette::Window));
    if (!FProps.Kinds().Empty()) {
        // The canvas lives only in this block, so it has finished with the image before the image
        // is copied to the box.
        TCanvas canvas(image);
        const std::int32_t b = TriggerSpaceBelow(FProps, FSizes);
        TShadowLines lines(&canvas);
        TTriggerPainterScreen painter;
        painter.SetCanvas(&canvas);
        painter.SetShadowLines(&lines);
        const TTriggerDiagram d = TriggerDiagram(FProps.Kind(),
                                                 Row(TTriggerValue::Level).Panel->width() + 60,
                                                 box.height(),
                                                 b,
                                                 painter.PenWidth(),
                                                 FProps.Digital());
        painter.SetAbsoluteLeft(d.AbsoluteLeft);
        painter.SetWidth(d.Width);
        canvas.Brush = {clBlack, TBrushStyle::bsSolid};
        canvas.FillRect({d.R.Left - 4, d.R.Top - 4, d.R.Right + 4, d.R.Bottom + 4});
        // Drawn before the triangles and strokes so that they lie on top. The pen goes back to
        // solid afterwards, or the dotted style would remain set on the canvas.
        if (d.WindowMark) {
            canvas.Brush.Style = TBrushStyle::bsClear;
            canvas.Pen = {lines.Color(TShadowColor::scNormal), 1, TPenStyle::psDot};
            painter.MoveToEx(d.X[1], d.WindowMark->From);
            painter.LineToEx(d.X[1], d.WindowMark->To);
            canvas.Pen.Style = TPenStyle::psSolid;
        }
        for (const TTriggerTriangle &t : d.Triangles) {
            painter.Triangle(t.Base, t.Tip);
        }
        for (const TTriggerStroke &stroke : d.Strokes) {
            // The first point only positions the pen. RoundedEnd applies to the last segment
            // alone: with three points it is passed for i = 2 and not for i = 1.
            for (std::size_t i = 0; i < stroke.Points.size(); ++i) {
                const TPoint p = stroke.Points[i];
                if (i == 0) {
                    painter.MoveTo3d(p.X, p.Y, stroke.RoundedStart);
                } else {
                    painter.LineTo3d(p.X, p.Y, stroke.RoundedEnd && i + 1 == stroke.Points.size());
                }
            }
        }
        // Leader lines from the value rows to the diagram.
        canvas.Brush.Style = TBrushStyle::bsClear;
        // Only the rows with index 0 to 5 are joined to the diagram; the last two get no line.
        for (std::size_t i = 0; i < 6; ++i) {
            const auto which = static_cast<TTriggerValue>(i);
            const QWidget *panel = FRows[i].Panel;
            // Asks whether the row is shown within this frame, which also holds while the frame
            // itself is not on screen.
            if (!panel->isVisibleTo(this)) {
                continue;
            }
            const TColor color = IsLevelRow(which)              ? ColorFromRGB(255, 0, 0)
                                 : IsHysteresisLevelRow(which) ? ColorFromRGB(0, 128, 255)
                                                               : clBlack;
            const std::int32_t end = d.R.Left - (IsLevelRow(which) ? 22 : 17);
            // Panels are placed in FMain, the image starts at the top of the box. With the box at
            // 40, a row centred at 150 is drawn at 110. X needs no shift because the box starts at
            // 0.
            const std::int32_t y = panel->geometry().center().y() - box.y();
            canvas.Pen = {color, 1, TPenStyle::psDot};
            canvas.MoveTo(panel->geometry().right() + 1, y);
            canvas.LineTo(end, y);
        }
        // The lock button joins the two hysteresis edits.
        if (FLock->isVisibleTo(this)) {
            const QRect lock = FLock->geometry().translated(0, -box.y());
            canvas.Pen = {clBlack, 1, TPenStyle::psDot};
            for (const bool second : {false, true}) {
                const TValueRow &row = FRows[static_cast<std::size_t>(
                    second ? TTriggerValue::Hysteresis2 : TTriggerValue::Hysteresis)];
                // The edit's geometry is relative to its panel, so the panel's position is added
                // before the shift into the box.
                const QRect edit = row.Edit->geometry().translated(row.Panel->pos()).translated(
                    0, -box.y());
                const std::int32_t x = lock.center().x();
                canvas.MoveTo(edit.left(), edit.center().y());
                canvas.LineTo(x, edit.center().y());
                // The line runs left from the edit to the middle of the button, then vertically to
                // its near side: the first row meets the top edge, the second the bottom.
                canvas.LineTo(x, second ? lock.bottom() + 1 : lock.top());
            }
        }
        // The steps above leave a dotted pen and a clear brush, while the arrows and ticks need
        // solid ones.
        canvas.Pen = {clBlack, 1, TPenStyle::psSolid};
        canvas.Brush = {clBlack, TBrushStyle::bsSolid};
        const std::int32_t x = d.R.Left - 14;
        for (const TTriggerArrow &arrow : d.Arrows) {
            DrawArrowLine(canvas, {x, arrow.From}, {x, arrow.To}, 6, false);
        }
        for (const std::int32_t y : d.Ticks) {
            // Ticks reach 5 pixels to either side of the arrow line at Left - 14.
            canvas.MoveTo(d.R.Left - 19, y);
            canvas.LineTo(d.R.Left - 9, y);
        }
    }
    QPainter out(&box);
    out.drawImage(0, 0, image);
}

} // namespace kelvara
