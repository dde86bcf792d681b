/*
 * Builds a notice bar that a presenter callback places in its window. The callback is one object
 * shared by the program and Show reads it at each call, so it must be installed first or the bar
 * closes itself. A release of the left button on the close picture reaches eventFilter, which
 * closes the bar too. Width changes come in through resizeEvent and end in LayOut, which
 * descendants override.
 */
#include "app/services/ui/TCustomNotification.h"

#include "app/services/ui/ServicePictures.h"

#include <QEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPalette>

#include <utility>

namespace kelvara {

namespace {

TNotificationPresenter &Presenter()
{
    static TNotificationPresenter presenter;
    return presenter;
}

constexpr std::int32_t ClosePictureHeight = 12;

} // namespace

void SetNotificationPresenter(TNotificationPresenter presenter)
{
    Presenter() = std::move(presenter);
}

TCustomNotification::TCustomNotification(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("Notification"));
    QPalette colours = palette();
    // The constant holds red in its lowest byte, so 0x00E0FFFF gives red 255, green 255 and blue
    // 224.
    colours.setColor(QPalette::Window,
                     QColor(static_cast<int>(BackgroundColor & 0xFF),
                            static_cast<int>((BackgroundColor >> 8) & 0xFF),
                            static_cast<int>((BackgroundColor >> 16) & 0xFF)));
    setPalette(colours);
    setAutoFillBackground(true);

    FCloseImage = new QLabel(this);
    FCloseImage->setObjectName(QStringLiteral("CloseImage"));
    FCloseImage->setAttribute(Qt::WA_TranslucentBackground);
    FCloseImage->setCursor(Qt::PointingHandCursor);
    const QImage picture = ServicePicture("NOTIFICATION_CLOSE", ClosePictureHeight);
    FCloseImage->setPixmap(QPixmap::fromImage(picture));
    FCloseImage->resize(picture.isNull() ? QSize(ClosePictureHeight, ClosePictureHeight)
                                         : picture.size());
    FCloseImage->move(0, 2);
    FCloseImage->installEventFilter(this);
}

void TCustomNotification::Show()
{
    if (Presenter()) {
        // The presenter comes first because Qt hides a widget that is given a new parent, so show
        // has to follow it.
        Presenter()(*this);
        show();
        LayOut();
    } else {
        Close();
    }
}

void TCustomNotification::Close()
{
    // Hidden at once, since the deletion waits for the event loop.
    hide();
    deleteLater();
}

void TCustomNotification::LayOut()
{
    FCloseImage->move(width() - FCloseImage->width() - 2, 2);
}

void TCustomNotification::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Laying out sets the bar's height, which resizes it again.
    if (!FLayingOut) {
        FLayingOut = true;
        LayOut();
        FLayingOut = false;
    }
}

bool TCustomNotification::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == FCloseImage && event->type() == QEvent::MouseButtonRelease
        && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
        Close();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace kelvara
