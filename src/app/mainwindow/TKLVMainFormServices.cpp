#include "app/mainwindow/TKLVMainForm.h"
#include "app/services/ui/TCustomNotification.h"
#include "app/services/ui/TVelmorLogo.h"
#include "common/MakerValues.h"
#include "platform/rtl/CategoryLog.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include <algorithm>
#include <string>

namespace kelvara {

namespace {

// The logo's place is never narrower than this, with or without a logo.
constexpr std::int32_t LogoPlaceMinimumWidth = 10;

} // namespace

void TKLVMainForm::CreateMainLogo()
{
    auto *layout = new QHBoxLayout(FLogoToolWindow);
    layout->setContentsMargins(0, 0, 0, 0);
    const TMakerValues &maker = MakerValues();
    FMainLogo = new TVelmorLogo(FLogoToolWindow, maker.LogoURL);
    FMainLogo->SetHintAddress(maker.WebAddress);
    layout->addWidget(FMainLogo);
    FMainLogo->OnLogoChanged = [this](TVelmorLogo &logo) {
        if (auto *place = FMainPanel->findChild<QWidget *>(QStringLiteral("FLogoPanel"))) {
            place->setFixedWidth(std::max(LogoPlaceMinimumWidth, logo.minimumWidth() + 2));
        }
        LogLine("startup",
                "main logo height=" + std::to_string(logo.LogoHeight())
                    + " width=" + std::to_string(logo.LogoWidth()));
    };
}

QWidget *TKLVMainForm::NewWindowTop(QWidget *topArea)
{
    auto *top = new QWidget(this);
    top->setObjectName(QStringLiteral("FWindowTop"));
    auto *layout = new QVBoxLayout(top);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    FNotificationArea = new QWidget(top);
    FNotificationArea->setObjectName(QStringLiteral("FNotificationArea"));
    auto *notifications = new QVBoxLayout(FNotificationArea);
    notifications->setContentsMargins(0, 0, 0, 0);
    notifications->setSpacing(0);
    layout->addWidget(FNotificationArea);
    topArea->setParent(top);
    layout->addWidget(topArea);
    return top;
}

void TKLVMainForm::PresentNotification(TCustomNotification &notification)
{
    notification.setParent(FNotificationArea);
    static_cast<QVBoxLayout *>(FNotificationArea->layout())->insertWidget(0, &notification);
}

} // namespace kelvara
