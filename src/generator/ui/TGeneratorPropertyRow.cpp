/*
 * Lays out one settings row by hand: the description at the left, the segment display and the unit
 * packed against the right edge. A row reports the width its own unit needs through
 * OnUnitWidthChanged, and the owner answers with a common minimum through SetUnitWidthMin, which
 * lines the displays up across rows. Placement starts only after the first show, when the posted
 * FirstLayout runs; later resizes and digit changes repeat it.
 */
#include "generator/ui/TGeneratorPropertyRow.h"

#include "common/FieldReplace.h"
#include "common/UnitTranslation.h"
#include "display/meters/ui/TUpDownSegmentDisplay.h"
#include "generator/display/GeneratorDisplayRules.h"
#include "generator/ui/TRoundLabel.h"
#include "ui/base/QtColors.h"
#include "ui/base/QtTexts.h"

#include <QEvent>
#include <QLabel>
#include <QTimer>

#include <algorithm>

namespace kelvara {

namespace {

// Given to the display and also passed to GeneratorRowMinWidth, so placement and minimum width use
// the same gap.
constexpr std::int32_t DigitSpace = 6;
constexpr std::int32_t GroupSpace = 6;

QString ColorSheet(TColor color)
{
    // QColor::name() gives the #rrggbb form, so pure green becomes "color: #00ff00;".
    return QStringLiteral("color: %1;").arg(ToQColor(color).name());
}

} // namespace

TGeneratorPropertyRow::TGeneratorPropertyRow(QWidget *parent)
    : QWidget(parent)
    , FDescriptionLabel(new TRoundLabel(this))
    , FDisplay(new TUpDownSegmentDisplay(this))
    , FUnitLabel(new QLabel(this))
{
    setAutoFillBackground(true);
    QFont labelFont = FDescriptionLabel->font();
    labelFont.setPointSize(8);
    labelFont.setBold(true);
    FDescriptionLabel->setFont(labelFont);
    FDescriptionLabel->SetOnClick([this] { DescriptionClick(); });
    FDisplay->SetSpace(DigitSpace);
    FDisplay->SetGroupSpace(GroupSpace);
    FDisplay->OnDigitCountChanged = TNotifyEvent(this, &TGeneratorPropertyRow::DisplaySizeChanged);
    QFont unitFont = FUnitLabel->font();
    unitFont.setPointSize(18);
    FUnitLabel->setFont(unitFont);
    FUnitLabel->setAttribute(Qt::WA_TranslucentBackground);
    FUnitLabel->setText(ToQString(TranslateUnit(FUnit)));
    FUnitLabel->adjustSize();
    // Gives the row colours before its owner sets any. The scheme must exist under this name,
    // because the result is dereferenced.
    SetLCDColors(*FindGeneratorDisplayScheme(u"Ocean"));
}

TGeneratorPropertyRow::~TGeneratorPropertyRow() = default;

WideString TGeneratorPropertyRow::Description() const
{
    return FDescriptionLabel->Caption();
}

void TGeneratorPropertyRow::SetDescription(const WideString &value)
{
    FDescriptionLabel->SetCaption(value);
    UpdateMinWidth();
}

void TGeneratorPropertyRow::SetUnit(const WideString &value)
{
    if (Replace(FUnit, value)) {
        UpdateUnitLabel();
    }
}

void TGeneratorPropertyRow::SetUnitPrefix(const WideString &value)
{
    if (!Replace(FUnitPrefix, value)) {
        return;
    }
    if (!FUnitPrefix.empty()) {
        // Stays on when the prefix becomes empty again, so the unit column does not jump while a
        // value moves between, say, kHz and Hz.
        FUnitPrefixPossible = true;
    }
    UpdateUnitLabel();
}

void TGeneratorPropertyRow::SetUnitPrefixPossible(bool value)
{
    // A request to switch it off is overruled while a prefix is showing.
    if (!FUnitPrefix.empty()) {
        value = true;
    }
    if (Replace(FUnitPrefixPossible, value)) {
        UpdateUnitWidth();
    }
}

void TGeneratorPropertyRow::SetUnitWidthMin(std::int32_t value)
{
    if (!Replace(FUnitWidthMin, value)) {
        return;
    }
    PlaceUnitAndDisplay();
    UpdateMinWidth();
}

void TGeneratorPropertyRow::SetLCDColors(const TLCDColors &value)
{
    if (!Replace(FLCDColors, value)) {
        return;
    }
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, ToQColor(value.BackGroundColor));
    setPalette(palette);
    // The description is drawn in reverse: its text takes the background colour, while
    // ApplyEnabledColors sets the label's own colour.
    FDescriptionLabel->SetFontColor(value.BackGroundColor);
    FDisplay->SetColor(value.BackGroundColor);
    FDisplay->SetOnColor(value.LCDOnColor);
    FDisplay->SetOffColor(value.LCDOffColor);
    FDisplay->SetHalfColor(value.LCDHalfColor);
    ApplyEnabledColors();
}

void TGeneratorPropertyRow::ApplyEnabledColors()
{
    const TColor color = isEnabled() ? FLCDColors.LCDOnColor : FLCDColors.LCDHalfColor;
    FDescriptionLabel->SetColor(color);
    FUnitLabel->setStyleSheet(ColorSheet(color));
}

void TGeneratorPropertyRow::DescriptionClick()
{
    if (isEnabled() && OnDescriptionClick) {
        OnDescriptionClick(this);
    }
}

void TGeneratorPropertyRow::UpdateUnitLabel()
{
    FUnitLabel->setText(ToQString(GeneratorUnitLabelText(FUnitPrefix, TranslateUnit(FUnit))));
    // Must come before UpdateUnitWidth, which reads the label's width.
    FUnitLabel->adjustSize();
    UpdateUnitWidth();
}

// Room is measured with "M" as a wide prefix: unit V is measured as "MV" when a prefix is
// possible. If the label itself is wider, say 42 against 40 pixels, 42 wins.
void TGeneratorPropertyRow::UpdateUnitWidth()
{
    const QFontMetrics metrics(FUnitLabel->font());
    const WideString unit = TranslateUnit(FUnit);
    const std::int32_t textWidth =
        metrics.horizontalAdvance(ToQString(FUnitPrefixPossible ? u"M" + unit : unit));
    const std::int32_t width = std::max(textWidth, FUnitLabel->width());
    if (Replace(FUnitWidth, width)) {
        // The owner may call SetUnitWidthMin from here, so the minimum width is worked out
        // afterwards.
        if (OnUnitWidthChanged) {
            OnUnitWidthChanged(this);
        }
    }
    UpdateMinWidth();
}

void TGeneratorPropertyRow::UpdateMinWidth()
{
    FMinWidth = GeneratorRowMinWidth(FDescriptionLabel->width(),
                                     FDisplay->width(),
                                     DigitSpace,
                                     FUnitWidthMin,
                                     FUnitLabel->width());
}

// The width follows from the height and the digit counts, so the display's height has to be set
// first.
std::int32_t TGeneratorPropertyRow::DisplayWidth() const
{
    return SegmentDisplayWidth(FDisplay->height(),
                               FDisplay->DigitCount(),
                               FDisplay->DecimalCount(),
                               FDisplay->Space(),
                               FDisplay->GroupSpace(),
                               FDisplay->Style() == TCharStyle::csNumbersOnly);
}

void TGeneratorPropertyRow::DisplaySizeChanged(TObject *)
{
    // Resized before placing, because the display's left edge is computed from its width.
    FDisplay->resize(DisplayWidth(), FDisplay->height());
    PlaceUnitAndDisplay();
    UpdateMinWidth();
}

// Works from right to left, so the unit must move before the display. In a row 400 wide with a
// unit column of 50, the unit starts at 400 - 50 - 8 = 342; a display 200 wide with space 6 then
// starts at 136.
void TGeneratorPropertyRow::PlaceUnitAndDisplay()
{
    const std::int32_t unitWidth = std::max(FUnitWidthMin, FUnitLabel->width());
    FUnitLabel->move(width() - unitWidth - 8, height() - FUnitLabel->height() - 3);
    FDisplay->move(FUnitLabel->x() - FDisplay->width() - FDisplay->Space(), FBorderTopSize);
    FDescriptionLabel->move(FDescriptionLabel->x(), height() - FDescriptionLabel->height() - 8);
}

void TGeneratorPropertyRow::FirstLayout()
{
    if (FCreated) {
        return;
    }
    FCreated = true;
    // Sets the height first, at least 1 pixel even in a very low row; the next line derives the
    // width from it.
    FDisplay->resize(FDisplay->width(), std::max(height() - FBorderTopSize - 8, 1));
    FDisplay->resize(DisplayWidth(), FDisplay->height());
    FDisplay->CalculateSizes();
    FDescriptionLabel->move(FDescriptionLabel->x(), height() - FDescriptionLabel->height() - 8);
    PlaceUnitAndDisplay();
    UpdateMinWidth();
}

void TGeneratorPropertyRow::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::EnabledChange) {
        ApplyEnabledColors();
    }
    QWidget::changeEvent(event);
}

void TGeneratorPropertyRow::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Before the first layout nothing is placed here; FirstLayout does it with the size the row
    // has by then.
    if (FCreated) {
        PlaceUnitAndDisplay();
    }
}

void TGeneratorPropertyRow::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The first layout waits until the row has its real size.
    if (!FLayoutPosted) {
        FLayoutPosted = true;
        // Posted once per row. With the row as context, Qt drops the call if the row is destroyed
        // before it runs.
        QTimer::singleShot(0, this, [this] { FirstLayout(); });
    }
    if (OnVisibleChanged) {
        OnVisibleChanged(this);
    }
}

// Qt also sends this event when a parent is hidden, so a handler has to ask isHidden() to learn
// whether the row itself was hidden.
void TGeneratorPropertyRow::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    if (OnVisibleChanged) {
        OnVisibleChanged(this);
    }
}

} // namespace kelvara
