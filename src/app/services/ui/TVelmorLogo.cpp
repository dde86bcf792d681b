/*
 * Draws the maker's logo at a height chosen from the control's own and opens a web page on a
 * click. A resize picks the logo height, loads the picture if that height is new, sets the minimum
 * width and then tells OnLogoChanged. Painting uses the stored picture and size, so it loads
 * nothing.
 */
#include "app/services/ui/TVelmorLogo.h"

#include "app/services/ui/LogoSizes.h"
#include "app/services/ui/ServicePictures.h"
#include "common/StringRoutines.h"
#include "common/TextTable.h"
#include "common/tasks/IShellService.h"
#include "platform/rtl/TextFormat.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <string>
#include <utility>

namespace kelvara {

namespace {

constexpr std::uint32_t LogoHintText = 0x10041D;
constexpr std::int32_t LargestRequest = 56;

} // namespace

TVelmorLogo::TVelmorLogo(QWidget *parent, WideString webSite, TPictureLoader loader)
    : QWidget(parent)
    , FWebSite(std::move(webSite))
    , FLoader(loader ? std::move(loader) : TPictureLoader(&TVelmorLogo::LoadLogoPicture))
{
    setObjectName(QStringLiteral("FMainLogo"));
    setCursor(Qt::PointingHandCursor);
    // The parent's background shows through.
    setAutoFillBackground(false);
    SetHintAddress(FWebSite);
}

void TVelmorLogo::SetHintAddress(const WideString &address)
{
    const WideString hint =
        WideString(Trim(WideFormat(UITexts.GetItem(LogoHintText), {Variant(address)})));
    setToolTip(QString::fromStdU16String(hint));
}

QImage TVelmorLogo::LoadLogoPicture(std::int32_t height)
{
    return ServicePicture("QOR_VELMORLOGO" + std::to_string(height), height);
}

void TVelmorLogo::RequestLogoHeight(std::int32_t requested)
{
    const std::int32_t height = LogoHeightFor(requested);
    // The height is stored even when the loader gives a null image, so a failed load is not tried
    // again until another height is chosen. The width is then 0.
    if (height != FLogoHeight) {
        FLogo = height == 0 ? QImage() : FLoader(height);
        FLogoHeight = height;
        FLogoWidth = FLogo.isNull() ? 0 : LogoWidthFor(height, FLogo.width(), FLogo.height());
        update();
    }
}

void TVelmorLogo::paintEvent(QPaintEvent *)
{
    if (FLogo.isNull()) {
        return;
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRect(2, 3, FLogoWidth, FLogoHeight), FLogo);
}

void TVelmorLogo::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const std::int32_t before = FLogoHeight;
    // A control 40 high asks for 36, and one 100 high for 56, the cap.
    RequestLogoHeight(std::min(height() - 4, LargestRequest));
    setMinimumWidth(FLogoWidth + 4);
    if (FLogoHeight != before && OnLogoChanged) {
        OnLogoChanged(*this);
    }
}

void TVelmorLogo::mouseReleaseEvent(QMouseEvent *event)
{
    QWidget::mouseReleaseEvent(event);
    // A button released outside the control does not count as a click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())
        && !FWebSite.empty()) {
        ShellOpenURL(FWebSite);
    }
}

} // namespace kelvara
