/*
 * Draws a row of channel tiles and keeps them laid out across the window. The window's setters
 * look a tile up through Frame(), so a bad index does nothing, and the tile itself decides whether
 * a new value needs a repaint. SetChannelCount adds or deletes tiles at the end of the row and
 * sizes the window for them; later size changes arrive in resizeEvent, which lays the same row out
 * again.
 */
#include "ui/instrument/TConnectionTestForm.h"

#include "common/FieldReplace.h"
#include "ui/base/DialogTypes.h"
#include "ui/base/QtColors.h"
#include "ui/base/QtTexts.h"
#include "ui/instrument/core/ConnectionTestRules.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QScreen>

#include <algorithm>
#include <cstddef>
#include <optional>

namespace kelvara {

namespace {

constexpr int FrameWidth = 235;
constexpr int FrameHeight = 220;
constexpr int FrameBorder = 4;
constexpr int CornerEllipse = 10;
constexpr int DesignClientWidth = 572;
constexpr int DesignClientHeight = 146;

// Centres `form` on the program's active window, else on the screen.
void CentreOnMainWindow(QWidget &form)
{
    // Subtracting the form's own centre turns a centre point into a top-left corner: a 572 x 146
    // form has its centre at (285, 72), so a main window centred at (499, 399) puts it at (214,
    // 327).
    if (const QWidget *main = QApplication::activeWindow()) {
        form.move(main->geometry().center() - form.rect().center());
    } else if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        form.move(screen->availableGeometry().center() - form.rect().center());
    }
}

} // namespace

TConnectionTestChannelFrame::TConnectionTestChannelFrame(QWidget *parent)
    : QWidget(parent)
{
    resize(FrameWidth, FrameHeight);
    // Only family and weight are chosen here; resizeEvent derives the size from the tile's width.
    QFont bold(QStringLiteral("Tahoma"));
    bold.setBold(true);
    setFont(bold);
}

void TConnectionTestChannelFrame::SetConnected(TTriState value)
{
    if (!Replace(FConnected, value)) {
        return;
    }
    // A disabled tile still stores the state. Qt repaints a widget when it is enabled, so the
    // stored state shows up then.
    if (isEnabled()) {
        update();
    }
}

void TConnectionTestChannelFrame::SetCaption(const WideString &value)
{
    if (!Replace(FCaption, value)) {
        return;
    }
    update();
}

QRect TConnectionTestChannelFrame::PaintBox() const
{
    // A 235 x 220 tile leaves a box of 227 x 212 at (4, 4).
    return rect().adjusted(FrameBorder, FrameBorder, -FrameBorder, -FrameBorder);
}

void TConnectionTestChannelFrame::paintEvent(QPaintEvent *)
{
    // Without colours for this combination the tile falls back to the button face with
    // shadow-coloured text.
    const std::optional<TTileColours> colours = TileColours(isEnabled(), FConnected);
    const QColor fill = ToQColor(colours ? colours->Fill : clBtnFace);
    const QColor text = ToQColor(colours ? colours->Text : clBtnShadow);
    QPainter painter(this);
    const QRect box = PaintBox();
    // The outline takes the fill's colour so that no border line shows. CornerEllipse is a full
    // diameter while drawRoundedRect expects radii, hence 5 for 10.
    painter.setPen(fill);
    painter.setBrush(fill);
    painter.drawRoundedRect(box, CornerEllipse / 2.0, CornerEllipse / 2.0);
    painter.setPen(text);
    painter.setFont(font());
    painter.drawText(box, Qt::AlignCenter | Qt::TextSingleLine, ToQString(FCaption));
}

void TConnectionTestChannelFrame::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    QFont captionFont = font();
    // Qt accepts only pixel sizes above 0, and a very narrow tile would give 0 or less. At a tile
    // width of 235 the box is 227 wide and the font 56 pixels high.
    captionFont.setPixelSize(std::max(1, TileFontHeight(PaintBox().width())));
    setFont(captionFont);
}

TConnectionTestForm::TConnectionTestForm(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("ConnectionTestForm"));
    setWindowFlags(Qt::Dialog | Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint
                   | Qt::WindowCloseButtonHint);
    QPalette face = palette();
    face.setColor(QPalette::Window, ToQColor(clBtnFace));
    setPalette(face);
    setAutoFillBackground(true);
    // The size must be set before centring, which reads the form's rectangle.
    resize(DesignClientWidth, DesignClientHeight);
    CentreOnMainWindow(*this);
}

void TConnectionTestForm::SetChannelCount(int count)
{
    // A negative count empties the window.
    count = std::max(count, 0);
    if (count == GetChannelCount()) {
        return;
    }
    while (GetChannelCount() > count) {
        // Tiles go from the end, so the remaining ones keep their positions. Deleting a tile also
        // takes it out of the window's children, but the vector holds a plain pointer that must be
        // dropped with it.
        delete FChannelFrames.back();
        FChannelFrames.pop_back();
    }
    while (GetChannelCount() < count) {
        const int index = GetChannelCount();
        auto *frame = new TConnectionTestChannelFrame(this);
        frame->SetCaption(TileCaption(index));
        frame->setObjectName(ToQString(TileName(index)));
        frame->setGeometry(TileLeft(index, frame->width()), 0, frame->width(), height());
        FChannelFrames.push_back(frame);
    }
    resize(SquareTilesClientWidth(count, height()), height());
    // Called directly because a hidden window gets its resize event only when shown, and an
    // unchanged size sends none.
    LayOutFrames();
}

TConnectionTestChannelFrame *TConnectionTestForm::Frame(int index) const
{
    if (index < 0 || index >= GetChannelCount()) {
        return nullptr;
    }
    return FChannelFrames[static_cast<std::size_t>(index)];
}

WideString TConnectionTestForm::GetCaptions(int index) const
{
    const TConnectionTestChannelFrame *frame = Frame(index);
    return frame ? frame->Caption() : WideString();
}

void TConnectionTestForm::SetCaptions(int index, const WideString &caption)
{
    if (TConnectionTestChannelFrame *frame = Frame(index)) {
        frame->SetCaption(caption);
    }
}

TTriState TConnectionTestForm::GetConnected(int index) const
{
    const TConnectionTestChannelFrame *frame = Frame(index);
    return frame ? frame->Connected() : TTriState::tsUndefined;
}

void TConnectionTestForm::SetConected(int index, TTriState state)
{
    if (TConnectionTestChannelFrame *frame = Frame(index)) {
        frame->SetConnected(state);
    }
}

bool TConnectionTestForm::GetChannelEnabled(int index) const
{
    const TConnectionTestChannelFrame *frame = Frame(index);
    return frame && frame->isEnabled();
}

void TConnectionTestForm::SetChannelEnabled(int index, bool enabled)
{
    if (TConnectionTestChannelFrame *frame = Frame(index)) {
        frame->setEnabled(enabled);
    }
}

void TConnectionTestForm::keyPressEvent(QKeyEvent *event)
{
    const QString text = event->text();
    // Keys that produce no text, or more than one character, become 0; Escape is mapped to its
    // control character 27 whatever text it carries.
    const char16_t key = event->key() == Qt::Key_Escape
                             ? char16_t{27}
                             : (text.size() == 1 ? char16_t(text.at(0).unicode()) : char16_t{0});
    if (ClosesConnectionTestWindow(key)) {
        // Handled before QDialog sees the key, because its own Escape handling would end the
        // dialog with Rejected instead of mrCancel.
        done(mrCancel);
        return;
    }
    QDialog::keyPressEvent(event);
}

void TConnectionTestForm::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    LayOutFrames();
}

void TConnectionTestForm::LayOutFrames()
{
    // Without a usable width the tiles stay where they are. A width of 143 places four tiles at 0,
    // 143, 286 and 429, each as high as the window.
    const std::optional<int> tileWidth = ResizedTileWidth(width(), GetChannelCount());
    if (!tileWidth) {
        return;
    }
    for (int i = 0; i < GetChannelCount(); ++i) {
        FChannelFrames[static_cast<std::size_t>(i)]->setGeometry(
            i * *tileWidth, 0, *tileWidth, height());
    }
}

} // namespace kelvara
