/*
 * Shows the trigger inputs as rows of widgets and paints the lines and the OR gate between them.
 * FInputs reports changes to ListUpdate: a null item rebuilds the rows and the layout, a single
 * item refreshes its row. Text from the two combo boxes passes through ApplyTimeOutBox or
 * ApplyDelayBox into SetTimeOut or SetDelay, which store it, update the box and fire the event.
 * Painting takes its lines from Diagram, which reads FLayout, FTimeOut and the check boxes, so the
 * rows must be up to date before a repaint.
 */
#include "ui/instrument/TTriggerInputFrame.h"

#include "common/FieldReplace.h"
#include "common/TextTable.h"
#include "common/ui/CanvasDrawing.h"
#include "platform/gui/TCanvas.h"
#include "ui/base/QtTexts.h"
#include "ui/base/QtUITexts.h"
#include "ui/base/TJxImageList.h"
#include "ui/instrument/TriggerKindImages.h"
#include "ui/instrument/core/InstrumentResourceIDs.h"
#include "ui/instrument/core/ShadowLineRules.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>

#include <algorithm>
#include <cmath>

namespace kelvara {

namespace {

constexpr std::int32_t CheckBoxHeight = 17;
constexpr std::int32_t GateTextHeight = 16; // 12 points at 96 dots per inch

// A boxed white panel. Without autoFillBackground a child widget would not paint the Window colour
// set in its palette.
QWidget *MakePanel(QWidget *parent)
{
    auto *panel = new QFrame(parent);
    panel->setFrameShape(QFrame::Box);
    panel->setAutoFillBackground(true);
    QPalette palette = panel->palette();
    palette.setColor(QPalette::Window, Qt::white);
    panel->setPalette(palette);
    return panel;
}

// A box for free text as well as listed entries. With a completer, typing "1 m" could turn into "1
// ms" by itself. NoInsert keeps typed text out of the list, so the first and last entries stay
// where the time-out code looks for them.
QComboBox *MakeCombo(QWidget *parent, const QStringList &items)
{
    auto *combo = new QComboBox(parent);
    combo->setEditable(true);
    combo->setCompleter(nullptr);
    combo->setInsertPolicy(QComboBox::NoInsert);
    combo->addItems(items);
    return combo;
}

void SetGeometry(QWidget *widget, const TRect &r)
{
    widget->setGeometry(r.Left, r.Top, r.Width(), r.Height());
}

// The delay panel's picture: a small clock.
QPixmap DelayPicture()
{
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(96, 96, 64), 2));
    painter.setBrush(QColor(192, 220, 192));
    painter.drawEllipse(QRectF(3, 3, 26, 26));
    painter.drawLine(QPointF(16, 16), QPointF(16, 7));
    painter.drawLine(QPointF(16, 16), QPointF(23, 19));
    return pixmap;
}

} // namespace

TTriggerInputFrame::TTriggerInputFrame(QWidget *parent)
    : QFrame(parent)
{
    setObjectName(QStringLiteral("TriggerInputFrame"));
    setProperty("helpContext", 702);

    FTimeOutPanel = MakePanel(this);
    FTimeOutLabel = new QLabel(UIText(JXID_TimeOutCaption), FTimeOutPanel);
    FTimeOutLabel->setAlignment(Qt::AlignCenter);
    // Position matters here: the first entry stands for 0 and the last for waiting without end,
    // and both SetTimeOut and ApplyTimeOutBox find them by index. An entry added for a finite time
    // belongs between them.
    FTimeOutBox = MakeCombo(FTimeOutPanel,
                            {QStringLiteral("0 s / ") + UIText(0x100356),
                             QStringLiteral("10 ms"),
                             QStringLiteral("100 ms"),
                             QStringLiteral("1 s"),
                             QStringLiteral("10 s"),
                             UIText(JXID_Infinite) + QStringLiteral(" / ") + UIText(0x100010)});
    FTimeOutBox->setCurrentIndex(2);

    FForcePanel = MakePanel(this);
    FForceLabel = new QLabel(UIText(JXID_Trigger), FForcePanel);
    FForceLabel->setAlignment(Qt::AlignCenter);
    FForceButton = new QPushButton(QStringLiteral("space"), FForcePanel);

    FDelayPanel = MakePanel(this);
    FDelayPicture = new QLabel(FDelayPanel);
    FDelayPicture->setPixmap(DelayPicture());
    FDelayLabel = new QLabel(UIText(0x1002FB), FDelayPanel);
    FDelayLabel->setAlignment(Qt::AlignCenter);
    FDelayBox = MakeCombo(FDelayPanel,
                          {QStringLiteral("0 s"),
                           QStringLiteral("10 µs"),
                           QStringLiteral("20 µs"),
                           QStringLiteral("50 µs"),
                           QStringLiteral("100 µs"),
                           QStringLiteral("200 µs"),
                           QStringLiteral("500 µs"),
                           QStringLiteral("1 ms"),
                           QStringLiteral("2 ms"),
                           QStringLiteral("5 ms"),
                           QStringLiteral("10 ms"),
                           QStringLiteral("20 ms"),
                           QStringLiteral("50 ms"),
                           QStringLiteral("100 ms"),
                           QStringLiteral("200 ms"),
                           QStringLiteral("500 ms"),
                           QStringLiteral("1 s"),
                           QStringLiteral("2 s"),
                           QStringLiteral("5 s")});
    FDelayBox->setMaxVisibleItems(20);

    // Starts with no rows, a name width of 0 and the delay panel present; Rebuild computes the
    // layout again once there are inputs.
    FLayout = TriggerInputLayout(0, 0, CheckBoxHeight, true);
    SetGeometry(FTimeOutPanel, FLayout.TimeOut);
    SetGeometry(FForcePanel, FLayout.Force);
    SetGeometry(FDelayPanel, FLayout.Delay);
    // Positions inside the panels are fixed and centre the controls on the label's width: 8 + 94 +
    // 8 = 110 for the time-out box, 18 + 74 + 18 = 110 for the force button and 6 + 85 + 6 = 97
    // for the delay box.
    FTimeOutLabel->setGeometry(0, 4, 110, 16);
    FTimeOutBox->setGeometry(8, 24, 94, 22);
    FForceLabel->setGeometry(0, 4, 110, 16);
    FForceButton->setGeometry(18, 24, 74, 22);
    FDelayPicture->setGeometry(32, 4, 32, 32);
    FDelayLabel->setGeometry(0, 38, 97, 16);
    FDelayBox->setGeometry(6, 58, 85, 22);

    // In an editable combo box the line edit receives the keys and the focus, so the filter has to
    // sit there and not on the box.
    for (QComboBox *combo : {FTimeOutBox, FDelayBox}) {
        combo->lineEdit()->installEventFilter(this);
    }
    // The activated signal comes from a user's choice and not from setCurrentIndex, so SetTimeOut
    // can move the selection without being called again.
    connect(FTimeOutBox, &QComboBox::activated, this, [this] { ApplyTimeOutBox(); });
    connect(FDelayBox, &QComboBox::activated, this, [this] { ApplyDelayBox(); });
    connect(FForceButton, &QPushButton::clicked, this, [this] {
        if (OnForceTriggerClicked) {
            OnForceTriggerClicked();
        }
    });

    // Set last, because ListUpdate can lay out the panels and therefore needs them made. OnUpdate
    // is left to the caller.
    FInputs.OnUpdateInternal = [this](TInputCollection &, TInputItem *item) { ListUpdate(item); };
}

TTriggerInputFrame::~TTriggerInputFrame()
{
    // FInputs is destroyed after this body, and after FRows, which is declared later. With the
    // handlers cleared it cannot call into a frame that is partly gone.
    FInputs.OnUpdateInternal = nullptr;
    FInputs.OnUpdate = nullptr;
}

bool TTriggerInputFrame::IsDelaySupported() const noexcept
{
    // Asks for isHidden and not isVisible: a panel in a frame that has not been shown yet is not
    // visible, but it still counts as supported unless it was hidden itself.
    return !FDelayPanel->isHidden();
}

void TTriggerInputFrame::SetIsDelaySupported(bool value)
{
    // The panel's hidden state is the stored setting, and Rebuild reads it through
    // IsDelaySupported, so it has to change first.
    FDelayPanel->setVisible(value);
    Rebuild();
}

QLabel *TTriggerInputFrame::RowLabel(std::int32_t row) const
{
    // An index outside the rows throws std::out_of_range; a negative one becomes a huge size_t and
    // throws too. The pointer is good until the next Rebuild, which replaces the row widgets.
    return FRows.at(static_cast<std::size_t>(row)).Label;
}

QCheckBox *TTriggerInputFrame::RowCheckBox(std::int32_t row) const
{
    return FRows.at(static_cast<std::size_t>(row)).CheckBox;
}

QToolButton *TTriggerInputFrame::RowKindButton(std::int32_t row) const
{
    return FRows.at(static_cast<std::size_t>(row)).KindButton;
}

void TTriggerInputFrame::SetTimeOut(double value)
{
    // Ends the circle between the box, this setter and its listeners when the value is already in
    // place.
    if (value == FTimeOut) {
        return;
    }
    // update() merely schedules a paint, so the later paintEvent sees the new FTimeOut although it
    // is assigned below.
    if (ClassOfTimeOut(value) != ClassOfTimeOut(FTimeOut)) {
        update();
    }
    FTimeOut = value;
    if (value > 0 && std::isfinite(value)) {
        const QString text = ToQString(TriggerSecondsText(value));
        const int index = FTimeOutBox->findText(text);
        if (index >= 0) {
            FTimeOutBox->setCurrentIndex(index);
        } else {
            // Selecting -1 clears the edit text, so the text must be written afterwards.
            FTimeOutBox->setCurrentIndex(-1);
            FTimeOutBox->setEditText(text);
        }
    } else if (value == 0) {
        FTimeOutBox->setCurrentIndex(0);
    } else {
        // Negative values, infinities and NaN end here and show the last entry.
        FTimeOutBox->setCurrentIndex(FTimeOutBox->count() - 1);
    }
    if (OnTimeOutChanged) {
        OnTimeOutChanged();
    }
}

void TTriggerInputFrame::SetDelay(double value)
{
    if (!Replace(FDelay, value)) {
        return;
    }
    // A value that is not finite leaves the box text as it was, but is stored and reported all the
    // same.
    if (std::isfinite(value)) {
        FDelayBox->setEditText(ToQString(TriggerSecondsText(value)));
    }
    if (OnDelayChanged) {
        OnDelayChanged();
    }
}

void TTriggerInputFrame::ApplyTimeOutBox()
{
    // The first and last entries are compared as whole texts before any parsing, since they carry
    // a caption besides the value. Other text is read as seconds, and failing that, text that
    // begins with the word for infinite gives -1. The empty check is needed because every text
    // starts with an empty string. Text that fits none of these changes nothing and stays in the
    // box.
    const QString text = FTimeOutBox->currentText();
    if (text == FTimeOutBox->itemText(0)) {
        SetTimeOut(0);
    } else if (text == FTimeOutBox->itemText(FTimeOutBox->count() - 1)) {
        SetTimeOut(-1);
    } else if (const std::optional<double> value = ReadTriggerSeconds(FromQString(text))) {
        SetTimeOut(*value);
    } else if (const QString infinite = UIText(JXID_Infinite);
               !infinite.isEmpty() && text.startsWith(infinite)) {
        SetTimeOut(-1);
    }
}

void TTriggerInputFrame::ApplyDelayBox()
{
    // Text that cannot be read as a time leaves the delay unchanged.
    if (const std::optional<double> value =
            ReadTriggerSeconds(FromQString(FDelayBox->currentText()))) {
        SetDelay(*value);
    }
}

bool TTriggerInputFrame::eventFilter(QObject *watched, QEvent *event)
{
    const bool timeOut = watched == FTimeOutBox->lineEdit();
    const bool delay = watched == FDelayBox->lineEdit();
    if (timeOut || delay) {
        const auto apply = [this, timeOut] {
            if (timeOut) {
                ApplyTimeOutBox();
            } else {
                ApplyDelayBox();
            }
        };
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent *>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                apply();
                // The key is consumed, so neither the line edit nor the combo box acts on Enter as
                // well. FocusOut below is passed on, because the line edit needs it for its own
                // state.
                return true;
            }
        } else if (event->type() == QEvent::FocusOut) {
            apply();
        }
    }
    return QFrame::eventFilter(watched, event);
}

void TTriggerInputFrame::ListUpdate(TInputItem *item)
{
    if (item == nullptr) {
        Rebuild();
        return;
    }
    UpdateRow(item->Index());
    // The row's widgets repaint themselves, but its line belongs to the frame and may have turned
    // active or inactive.
    update();
}

void TTriggerInputFrame::ClearRows()
{
    // A row may go while one of its own signals runs (a check box's click).
    for (TRow &row : FRows) {
        for (QWidget *widget : {static_cast<QWidget *>(row.Label),
                                static_cast<QWidget *>(row.CheckBox),
                                static_cast<QWidget *>(row.KindButton)}) {
            // deleteLater waits for the event loop; hiding keeps the old widgets from showing
            // among the new ones until then.
            widget->hide();
            widget->deleteLater();
        }
    }
    FRows.clear();
}

void TTriggerInputFrame::Rebuild()
{
    ClearRows();
    const QFontMetrics metrics(font());
    std::int32_t widest = 0;
    for (std::int32_t i = 0; i < FInputs.Count(); ++i) {
        // The widest name, measured in the frame's font, sets the label column for all rows.
        widest = std::max(widest, metrics.horizontalAdvance(ToQString(FInputs.GetItem(i).Name)));
    }
    const bool delay = IsDelaySupported();
    FLayout = TriggerInputLayout(widest, FInputs.Count(), CheckBoxHeight, delay);
    SetGeometry(FTimeOutPanel, FLayout.TimeOut);
    SetGeometry(FForcePanel, FLayout.Force);
    SetGeometry(FDelayPanel, FLayout.Delay);
    for (std::int32_t i = 0; i < FInputs.Count(); ++i) {
        const TTriggerInputRow &place = FLayout.Rows[static_cast<std::size_t>(i)];
        TRow row;
        row.Label = new QLabel(this);
        row.Label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        SetGeometry(row.Label, place.Label);
        row.CheckBox = new QCheckBox(this);
        SetGeometry(row.CheckBox, place.CheckBox);
        row.KindButton = new QToolButton(this);
        row.KindButton->setAutoRaise(true);
        row.KindButton->setIconSize(QSize(24, 24));
        row.KindButton->setStyleSheet(QStringLiteral("QToolButton { background: black; }"));
        SetGeometry(row.KindButton, place.KindButton);
        // The row number is captured, not the item, and checked against the present count at the
        // click, since the list may have become shorter. The clicked signal does not come from
        // setChecked, so UpdateRow does not set it off.
        connect(row.CheckBox, &QCheckBox::clicked, this, [this, i](bool checked) {
            if (i < FInputs.Count()) {
                FInputs.GetItem(i).SetUsed(checked);
            }
        });
        connect(row.KindButton, &QToolButton::clicked, this, [this, i] {
            if (i < FInputs.Count() && OnInputKindClicked) {
                OnInputKindClicked(*this, FInputs.GetItem(i));
            }
        });
        // UpdateRow looks the row up in FRows, so it must be stored first.
        FRows.push_back(row);
        UpdateRow(i);
        // Qt keeps a child hidden when it is made under a visible parent. The kind button is
        // missing here because UpdateRow has already decided whether it shows.
        row.Label->show();
        row.CheckBox->show();
    }
    setMinimumSize(FLayout.MinWidth, FLayout.MinHeight);
    update();
}

void TTriggerInputFrame::UpdateRow(std::int32_t index)
{
    if (index < 0 || index >= static_cast<std::int32_t>(FRows.size())) {
        return;
    }
    const TInputItem &item = FInputs.GetItem(index);
    const TRow &row = FRows[static_cast<std::size_t>(index)];
    row.Label->setEnabled(item.Available());
    row.Label->setText(ToQString(item.Name));
    row.CheckBox->setEnabled(item.Available());
    row.CheckBox->setChecked(item.Used());
    const std::int32_t picture = TriggerKindImageIndex(item.Kind());
    TPNGImageList &images = GetTriggerKindImages();
    // A kind without a picture in the list gets an empty icon instead of an index out of range.
    row.KindButton->setIcon(picture >= 0 && picture < images.Count()
                                ? QIcon(QPixmap::fromImage(images.Image(picture)))
                                : QIcon());
    // The kind can be opened while the input is switched on and has kinds to offer.
    row.KindButton->setVisible(item.Used() && !item.Kinds().Empty());
}

TTriggerInputDiagram TTriggerInputFrame::Diagram() const
{
    // Takes the state from the check boxes in row order, so the lines match what the user sees.
    std::vector<bool> checked;
    for (const TRow &row : FRows) {
        checked.push_back(row.CheckBox->isChecked());
    }
    return TriggerInputDiagram(FLayout, FTimeOut, checked, IsDelaySupported());
}

void TTriggerInputFrame::paintEvent(QPaintEvent *event)
{
    QFrame::paintEvent(event);
    // Without rows neither lines nor gate are drawn, just the frame and its child panels.
    if (FRows.empty()) {
        return;
    }
    const TTriggerInputDiagram diagram = Diagram();
    TCanvas canvas(static_cast<QPaintDevice &>(*this));
    canvas.Brush.Style = TBrushStyle::bsClear;
    const auto draw = [&canvas](const TTriggerInputLine &line) {
        canvas.Pen =
            line.Active ? TPen{clBlack, 3, TPenStyle::psSolid} : TPen{clBlack, 1, TPenStyle::psDot};
        if (line.Arrow) {
            DrawArrowLine(canvas, line.From, line.To, 6, false);
        } else {
            canvas.MoveTo(line.From.X, line.From.Y);
            canvas.LineTo(line.To.X, line.To.Y);
        }
    };
    draw(diagram.TimeOut);
    draw(diagram.Force);
    draw(diagram.Delay);
    for (const TTriggerInputLine &line : diagram.Rows) {
        draw(line);
    }
    // The gate comes after the lines, so its white filling covers line ends that reach into it.
    // The brush is cleared again so that the caption is drawn without a background.
    canvas.Pen = TPen{clBlack, 1, TPenStyle::psSolid};
    canvas.Brush = TBrush{clWhite, TBrushStyle::bsSolid};
    DrawOrGateSymbol(canvas, diagram.Gate);
    canvas.Brush.Style = TBrushStyle::bsClear;
    canvas.Font.Height = GateTextHeight;
    canvas.Font.Bold = true;
    TRect r = diagram.Gate;
    (void)canvas.DrawText(UITexts.GetItem(JXID_Or), r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
}

} // namespace kelvara
