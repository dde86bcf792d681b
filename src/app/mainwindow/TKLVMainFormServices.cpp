/*
 * Builds the main window's logo and notification strip, and carries an update check from request
 * to on-screen notices. CheckForUpdatesNow describes the screens, sends the request and routes the
 * answer to the automatic or manual handler; both end in HandleUpdateCheckResult, which turns
 * planned offers into notification bars. The settings file links one check to later ones: a bar's
 * link records a checksum there, and automatic checks look it up. NewWindowTop must run before
 * PresentNotification, which inserts into the layout created there.
 */
#include "app/mainwindow/FlatLayout_p.h"
#include "app/mainwindow/TKLVMainForm.h"
#include "app/services/JsonRpc.h"
#include "app/services/SystemDescription.h"
#include "app/services/UpdateCheck.h"
#include "app/services/ui/TCustomNotification.h"
#include "app/services/ui/TNotification.h"
#include "app/services/ui/TVelmorLogo.h"
#include "common/AppIni.h"
#include "common/MakerValues.h"
#include "common/SystemRoutines.h"
#include "common/TUsageStatistics.h"
#include "common/TextTable.h"
#include "platform/rtl/CategoryLog.h"
#include "platform/rtl/TMemIniFile.h"
#include "platform/rtl/Variant.h"
#include "ui/settings/SettingsReaders.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPointer>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <string>

namespace kelvara {

namespace {

// The logo's place is never narrower than this, with or without a logo.
constexpr std::int32_t LogoPlaceMinimumWidth = 10;

// Keys here are offer checksums; the check tests only whether a key exists and doesn't read its
// value.
constexpr std::u16string_view IgnoredOffersSection = u"AutomaticCheckForUpdatesIgnored";

// The screens as the update check describes them.
TScreenDescription DescribeScreens()
{
    TScreenDescription screens;
    QRect desktop;
    for (const QScreen *screen : QGuiApplication::screens()) {
        const QRect geometry = screen->geometry();
        // united() returns the other rectangle when one is null, so the first screen replaces the
        // empty start value. Two 1920x1080 screens side by side give 3840x1080; with no screens
        // both sizes stay 0.
        desktop = desktop.united(geometry);
        screens.Monitors.push_back({geometry.width(), geometry.height(),
                                    static_cast<std::int32_t>(std::lround(screen->logicalDotsPerInch()))});
    }
    screens.DesktopWidth = desktop.width();
    screens.DesktopHeight = desktop.height();
    return screens;
}

// Records an ignored offer in the settings file.
void IgnoreUpdateOffer(const WideString &checksum)
{
    TAppIniUse use;
    use.Ini().WriteString(IgnoredOffersSection, checksum, u"");
    // TMemIniFile keeps changes in memory, so without this call the ignored offer wouldn't reach
    // the disk.
    use.Ini().UpdateFile();
}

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
        // The panel is looked up by object name at each logo change, so one that doesn't exist yet
        // is simply skipped. A minimum width of 120 gives 122, while 0 gives 2 and is raised to
        // 10.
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
    auto *layout = NewFlatLayout<QVBoxLayout>(top);
    FNotificationArea = new QWidget(top);
    FNotificationArea->setObjectName(QStringLiteral("FNotificationArea"));
    // PresentNotification stacks the notices in this layout.
    NewFlatLayout<QVBoxLayout>(FNotificationArea);
    layout->addWidget(FNotificationArea);
    topArea->setParent(top);
    layout->addWidget(topArea);
    return top;
}

// The strip becomes the notification's parent and so its owner, which means it must be heap
// allocated. Index 0 puts the newest notice on top. The cast relies on the QVBoxLayout installed
// by NewWindowTop.
void TKLVMainForm::PresentNotification(TCustomNotification &notification)
{
    notification.setParent(FNotificationArea);
    static_cast<QVBoxLayout *>(FNotificationArea->layout())->insertWidget(0, &notification);
}

void TKLVMainForm::CreateUsageStatisticsObject()
{
    if (ReadUsageStatistics()) {
        CreateUsageStatistics(GetUsageStatisticsId());
    }
}

void TKLVMainForm::StartUpdateCheck()
{
    CheckForUpdatesNow(true);
}

void TKLVMainForm::CheckForUpdatesNow(bool automatic)
{
    SetScreenDescription(DescribeScreens());
    // The answer may arrive after the window is destroyed; QPointer then reads null and the answer
    // is dropped.
    QPointer<TKLVMainForm> window(this);
    CheckForUpdates([window, automatic](bool success, TJSONValue response) {
        if (!window) {
            return;
        }
        if (automatic) {
            window->UpdateCheckResultAutomatic(success, response);
        } else {
            window->UpdateCheckResultManual(success, response);
        }
    });
}

void TKLVMainForm::UpdateCheckResultAutomatic(bool success, const nlohmann::ordered_json &response)
{
    HandleUpdateCheckResult(success, response, true);
}

void TKLVMainForm::UpdateCheckResultManual(bool success, const nlohmann::ordered_json &response)
{
    if (!success) {
        // The order of tests matters: operator[] on a const JSON value needs an object that has
        // the key. An answer without a text message is shown as its whole JSON, with invalid UTF-8
        // replaced because dump() would otherwise throw.
        const bool hasMessage = response.is_object() && response.contains("message")
                                && response["message"].is_string();
        const std::string text = hasMessage ? response["message"].get<std::string>()
                                            : response.dump(-1, ' ', false, TJSONValue::error_handler_t::replace);
        ShowErrorMessage(Utf8ToWide(text));
    }
    // Called after a failure too, so that it also gets logged.
    HandleUpdateCheckResult(success, response, false);
}

void TKLVMainForm::HandleUpdateCheckResult(bool success, const nlohmann::ordered_json &response,
                                           bool automatic)
{
    if (!success) {
        LogLine("network", "the update check failed: " + response.dump(-1, ' ', false,
                                                                    TJSONValue::error_handler_t::replace));
        return;
    }
    // Filled only for automatic checks; a manual check leaves IsIgnored unset. It is declared
    // before context because the lambda stored there refers to it, and it must last through the
    // planning call.
    std::optional<TAppIniUse> ini;
    TUpdateOfferContext context;
    context.Automatic = automatic;
    if (automatic) {
        ini.emplace();
        context.IsIgnored = [&ini](const WideString &checksum) {
            return ini->Ini().ValueExists(IgnoredOffersSection, checksum);
        };
    }
    context.SystemID = GetSystemID();
    context.FileVersion = GetFileVersionText();
    context.LanguageCodes = GetServerLanguageCodes();
    for (const TUpdateOfferNotice &notice : PlanUpdateOffers(success, response, context)) {
        auto *bar = new TNotification(notice.Text);
        if (!notice.IgnoreChecksum.empty()) {
            // The click comes after this function has returned, so the handler captures nothing
            // and receives the checksum through the link's own data.
            bar->AddLink(
                UITexts.GetItem(0x100394),
                [](TNotification &sender, const Variant &data) {
                    IgnoreUpdateOffer(data.AsString());
                    sender.Close();
                },
                Variant(notice.IgnoreChecksum));
        }
        if (!notice.ChangeLogUrl.empty()) {
            bar->AddLink(UITexts.GetItem(0x100440), notice.ChangeLogUrl);
        }
        if (!notice.DownloadUrl.empty()) {
            bar->AddLink(UITexts.GetItem(0x10038C), notice.DownloadUrl);
        }
        bar->Show();
    }
}

} // namespace kelvara
