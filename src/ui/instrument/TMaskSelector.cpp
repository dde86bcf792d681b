/*
 * Shows a 64-bit mask as a column of check boxes with optional labels, beside a painted frame and
 * caption. FChecks and FTags run in parallel: a box's tag is the number of its mask bit. SetMask
 * carries a value from the program to the boxes, MaskCheckClick carries a click back into FMask,
 * and both report through DoMaskChanged. FHoldChangeEvent keeps the first path from setting off
 * the second.
 */
#include "ui/instrument/TMaskSelector.h"

#include "common/FieldReplace.h"
#include "instruments/trigger/TriggerTexts.h"
#include "platform/gui/SystemColors.h"
#include "ui/base/QtColors.h"
#include "ui/base/QtTexts.h"
#include "ui/instrument/core/SettingMenuRules.h"

#include <QCheckBox>
#include <QEvent>
#include <QLabel>
#include <QPainter>

#include <algorithm>

namespace kelvara {

namespace {

// Used for measuring in CaptionWidth and for drawing in paintEvent, so the reserved width fits the
// painted text.
QFont CaptionFont(const QFont &base)
{
    QFont font(base);
    font.setPointSize(mask_selector::CaptionPointSize);
    return font;
}

} // namespace

TMaskSelector::TMaskSelector(QWidget *owner,
                             std::int64_t nSources,
                             std::int64_t nMask,
                             bool showLabels)
    : QWidget(owner)
    , FSources(nSources)
    , FColor(clBtnFace)
    , FShowLabels(showLabels)
{
    using namespace mask_selector;
    const std::vector<int> bits = SourceBits(static_cast<std::uint64_t>(nSources));
    const int count = static_cast<int>(bits.size());
    for (int i = 0; i < count; ++i) {
        auto *box = new QCheckBox(this);
        box->setGeometry(0, MaskSelectorCheckTop(i), CheckSize, CheckSize);
        // With mask 8 a box tagged 3 is checked, as (8 >> 3) & 1 is 1, and a box tagged 2 is not.
        box->setChecked(
            ((static_cast<std::uint64_t>(nMask) >> bits[static_cast<std::size_t>(i)]) & 1U) != 0);
        box->setAttribute(Qt::WA_TranslucentBackground);
        // Connected after the initial setChecked, which therefore reports no mask change.
        connect(box, &QCheckBox::toggled, this, [this, box](bool checked) {
            MaskCheckClick(box, checked);
        });
        FChecks.push_back(box);
        FTags.push_back(bits[static_cast<std::size_t>(i)]);
        if (showLabels) {
            auto *label = new QLabel(this);
            WideString text;
            // A source without a text still gets its empty label, so that label indices keep
            // matching box indices.
            if (TriggerSourceText(bits[static_cast<std::size_t>(i)], text)) {
                label->setText(ToQString(text));
            }
            label->adjustSize();
            label->move(CheckSize + LabelGap, MaskSelectorCheckTop(i));
            label->setAttribute(Qt::WA_TranslucentBackground);
            FCheckLabels.push_back(label);
        }
    }
    // Without a height the widget keeps its size. The caption counts as 0 wide here; SetText works
    // the width out again.
    if (const std::optional<int> height = MaskSelectorHeight(count)) {
        resize(MaskSelectorWidth(WidestLabel(), 0, *height), *height);
    }
    SetMask(nMask);
}

void TMaskSelector::SetMask(std::int64_t value)
{
    // Setting the mask already held changes no box and raises no event.
    if (!Replace(FMask, value)) {
        return;
    }
    // setChecked emits toggled at once for each box that changes. Going from mask 3 to 5 flips the
    // boxes tagged 1 and 2, yet listeners hear of it once, after FMask and the boxes agree.
    FHoldChangeEvent = true;
    for (std::size_t i = 0; i < FChecks.size(); ++i) {
        FChecks[i]->setChecked(((static_cast<std::uint64_t>(FMask) >> FTags[i]) & 1U) != 0);
    }
    FHoldChangeEvent = false;
    DoMaskChanged();
}

void TMaskSelector::SetColor(TColor value)
{
    if (Replace(FColor, value)) {
        update();
    }
}

void TMaskSelector::SetText(const WideString &value)
{
    if (!Replace(FText, value)) {
        return;
    }
    // Only the width follows the caption; the height depends on the number of boxes.
    if (!FChecks.empty()) {
        resize(MaskSelectorWidth(WidestLabel(), CaptionWidth(), height()), height());
    }
    update();
}

std::int32_t TMaskSelector::CheckTag(std::int32_t index) const
{
    // Throws std::out_of_range for a bad index, a negative one included, whereas CheckLabel
    // answers null.
    return FTags.at(static_cast<std::size_t>(index));
}

QLabel *TMaskSelector::CheckLabel(std::int32_t index) const
{
    return index >= 0 && static_cast<std::size_t>(index) < FCheckLabels.size()
               ? FCheckLabels[static_cast<std::size_t>(index)]
               : nullptr;
}

std::int32_t TMaskSelector::GetInputHeights(std::int32_t i) const noexcept
{
    return MaskSelectorInputHeight(i, CheckCount());
}

std::int32_t TMaskSelector::CornerDiameter() const noexcept
{
    return MaskSelectorCornerDiameter(height());
}

void TMaskSelector::DoMaskChanged()
{
    if (OnMaskChange) {
        OnMaskChange(*this);
    }
}

// Relies on `box` being in FChecks, which holds for the boxes the constructor connects.
void TMaskSelector::MaskCheckClick(QCheckBox *box, bool checked)
{
    if (FHoldChangeEvent) {
        return;
    }
    const auto it = std::find(FChecks.begin(), FChecks.end(), box);
    // The one is 64 bits wide because a plain int could not be shifted to the upper bits.
    const auto bit = static_cast<std::uint64_t>(1)
                     << FTags[static_cast<std::size_t>(it - FChecks.begin())];
    auto mask = static_cast<std::uint64_t>(FMask);
    // Bits that have no box keep their value. Checking tag 1 in mask 5 gives 5 | 2 = 7, and
    // unchecking tag 0 then gives 7 & ~1 = 6.
    mask = checked ? mask | bit : mask & ~bit;
    FMask = static_cast<std::int64_t>(mask);
    DoMaskChanged();
}

// Gives 0 when the selector was made without labels.
int TMaskSelector::WidestLabel() const
{
    int widest = 0;
    for (const QLabel *label : FCheckLabels) {
        widest = std::max(widest, label->width());
    }
    return widest;
}

int TMaskSelector::CaptionWidth() const
{
    return QFontMetrics(CaptionFont(font())).horizontalAdvance(ToQString(FText));
}

void TMaskSelector::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    QRect frame = rect();
    if (!FChecks.empty()) {
        frame.setLeft(FChecks.front()->x() + mask_selector::FrameIndent);
    }
    const int d = CornerDiameter();
    painter.setBrush(ToQColor(FColor));
    painter.setPen(Qt::black);
    // Rounded on the right; the left corners are squared by a plain rectangle over them,
    // and the seam between the two is filled.
    painter.drawRoundedRect(frame.adjusted(0, 0, -1, -1), d / 2.0, d / 2.0);
    // A one-pixel pen draws an outline one pixel wider and higher than its rectangle, hence the -1
    // adjustments. With a diameter of 20 this rectangle's right edge lands on x = 20.
    painter.drawRect(
        QRect(QPoint(frame.left(), frame.top()), QPoint(d, frame.bottom())).adjusted(0, 0, -1, -1));
    // Covers x = 19 and 20 in that example, wiping out the edge inside the shape, while starting a
    // pixel below the top keeps the upper outline.
    painter.fillRect(QRect(QPoint(d - 1, frame.top() + 1), QPoint(d + 1, frame.bottom() - 1))
                         .adjusted(0, 0, -1, -1),
                     ToQColor(FColor));
    painter.setFont(CaptionFont(font()));
    painter.setPen(ToQColor(isEnabled() ? clWindowText : clGrayText));
    const QFontMetrics metrics(painter.font());
    const QString caption = ToQString(FText);
    const int textWidth = metrics.horizontalAdvance(caption);
    const int x = frame.width() - textWidth - mask_selector::CaptionMargin;
    const int y = (frame.height() - metrics.height()) / 2;
    painter.drawText(
        QRect(x, y, textWidth, metrics.height()), Qt::AlignLeft | Qt::AlignTop, caption);
}

void TMaskSelector::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // Qt sends this event after the state has changed, so isEnabled() below is already the new
    // one.
    if (event->type() != QEvent::EnabledChange) {
        return;
    }
    // The same colour pair as the caption's in paintEvent; the two have to change together.
    const QColor text = ToQColor(isEnabled() ? clWindowText : clGrayText);
    for (QLabel *label : FCheckLabels) {
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, text);
        label->setPalette(palette);
    }
    for (QCheckBox *box : FChecks) {
        box->setEnabled(isEnabled());
    }
    // The caption is painted by hand, so it takes its new colour only through a repaint.
    update();
}

} // namespace kelvara
