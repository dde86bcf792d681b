/*
 * Runs a real main form against a local JSON-RPC test server and checks which update offers become
 * notification bars, what the ignore link writes to the ini file and what a request carries.
 * Set-up points the home, data and config folders into a temporary folder and the RPC endpoint at
 * the server. A test then writes its ini and builds the form. Results come back through a manually
 * driven message loop, so nothing appears until WaitForBars pumps it.
 */
#include "app/mainwindow/MainFormTestFolders.h"
#include "app/mainwindow/TKLVMainForm.h"
#include "app/services/JsonRpc.h"
#include "app/services/ui/TNotification.h"
#include "app/startup/TParamStrings.h"
#include "common/AppIni.h"
#include "common/RangeVariant.h"
#include "common/TAppFolders.h"
#include "common/tasks/TaskPool.h"
#include "display/graph/TGraphSettings.h"
#include "instruments/InstrumentsRegistration.h"
#include "instruments/demo/TDemoHW.h"
#include "instruments/devicelist/TDeviceList.h"
#include "platform/messages/CurrentMessageLoop.h"
#include "platform/messages/TManualMessageLoop.h"
#include "support/CatalogueTexts.h"
#include "support/JsonRpcTestServer.h"
#include "support/NoKeepAwake.h"
#include "support/ScopedEnvironment.h"
#include "support/ScriptedDialogs.h"
#include "support/TemporaryFolder.h"
#include "ui/base/AppUIItems.h"
#include "ui/base/MessageDialogs.h"
#include "ui/base/TJxImageList.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>

#include <chrono>
#include <gtest/gtest.h>
#include <optional>
#include <thread>

namespace kelvara {
namespace {

using json = nlohmann::json;
using testing::TTemporaryFolder;

// The main window's automatic update check against the test server.
class TKLVMainFormUpdateCheckTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure here skips the test body, while TearDown still runs.
        ASSERT_TRUE(FServer.Running());
        test::FillTextTablesFromCatalogue();
        RegisterRangeVariantType();
        ClearRememberedAnswers();
        SetCurrentMessageLoop(&FLoop);
        RegisterInstruments(std::make_unique<testing::TNoKeepAwake>());
        RegisterInstrumentsDemo();
        InitializeGlobalImages();
        InitializeDisplayGraph();
        std::filesystem::create_directories(FFolder / "home");
        FHome.emplace("HOME", (FFolder / "home").string());
        FDataHome.emplace("XDG_DATA_HOME", (FFolder / "data").string());
        FConfigDirs.emplace("XDG_CONFIG_DIRS", (FFolder / "config").string());
        // The order matters: the three variables are set first, then the folders and parameter
        // strings held so far are freed, so that what is built next sees the temporary paths and
        // an argument list of just the program name.
        FreeAppFolders();
        FreeAppParamStrings();
        SetProcessArguments({u"kelvara"});
        StartTaskPool(FLoop, 2);
        SetJSONRPCEndpoint(FServer.Endpoint());
        // The server is one instance shared by the tests, so an empty script replaces the answers
        // a previous test left behind.
        FServer.Script(json::array());
    }
    void TearDown() override
    {
        // The pool stops first, before the endpoint and the services that its tasks may use go
        // away.
        StopTaskPool();
        SetJSONRPCEndpoint(std::nullopt);
        FreeAppParamStrings();
        FreeDeviceList();
        testing::EndProgramServices(FHome, FDataHome);
        // EndProgramServices is given the home and data variables; the config variable has to be
        // reset separately.
        FConfigDirs.reset();
        UITexts = TJXIDWideStrings();
        EnglishTexts = TJXIDWideStrings();
    }
    // Call this before building the form. The ini in use is closed before the file is rewritten
    // and named, so old settings cannot mix with the new text.
    void UseIni(const std::string &text)
    {
        FinalizeAppIni();
        TTemporaryFolder::WriteFile(FFolder / "Kelvara.ini", text);
        SetAppIniFileName(Utf8ToWide((FFolder / "Kelvara.ini").string()));
    }
    // Runs the loop until `count` bars are shown or 20 seconds have passed.
    std::vector<TNotification *> WaitForBars(const TKLVMainForm &form, std::size_t count)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        for (;;) {
            // Both queues need pumping: the task pool was started on FLoop, while the widgets live
            // on Qt's events.
            FLoop.ProcessMessages();
            QApplication::processEvents();
            std::vector<TNotification *> bars;
            for (QWidget *bar : form.findChildren<QWidget *>(QStringLiteral("Notification"))) {
                if (auto *notification = dynamic_cast<TNotification *>(bar)) {
                    bars.push_back(notification);
                }
            }
            // With a count of 0 the condition holds at once, so the call pumps one single pass and
            // returns the bars found. After a timeout it returns fewer bars than asked for without
            // failing, so callers check the size themselves.
            if (bars.size() >= count || std::chrono::steady_clock::now() > deadline) {
                return bars;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }

    TTemporaryFolder FFolder;
    TManualMessageLoop FLoop;
    testing::TJsonRpcTestServer &FServer = testing::TJsonRpcTestServer::Instance();
    // Optional because the values depend on FFolder and are set in SetUp; resetting them in
    // TearDown ends the override while the folder still exists.
    std::optional<testing::TScopedEnvironment> FHome;
    std::optional<testing::TScopedEnvironment> FDataHome;
    std::optional<testing::TScopedEnvironment> FConfigDirs;
};

TEST_F(TKLVMainFormUpdateCheckTest, TheStartUpCheckShowsABarPerOfferAndTheIgnoreLinkRecordsIt)
{
    // The checksum "old" is already ignored, so of the three offers below the 8.0 one is dropped
    // and two bars remain.
    UseIni("[CheckForUpdates]\r\nEnabled=1\r\n[AutomaticCheckForUpdatesIgnored]\r\nold=\r\n");
    const json offers = json::parse(R"([
        {"name.en": "Kelvara", "version": "9.0", "checksumMD5": "new",
         "url": "https://x.test/get"},
        {"name.en": "Kelvara", "version": "8.0", "checksumMD5": "old"},
        {"name.en": "Firmware", "version": "2.1", "changelogurl": "https://x.test/log"}
    ])");
    // The brace depth matters: the inner pair becomes an object with the key "json", and the outer
    // braces make it the one element of the array, which is one scripted answer. It must be in
    // place before the form starts its own check.
    FServer.Script(json::array({{{"json", {{"jsonrpc", "2.0"}, {"result", offers}}}}}));
    TKLVMainForm form(FLoop);
    form.show();
    std::vector<TNotification *> bars = WaitForBars(form, 2);
    ASSERT_EQ(bars.size(), 2u);

    const auto barWithText = [&](const char *text) -> TNotification * {
        for (TNotification *bar : bars) {
            if (bar->Text().find(Utf8ToWide(text)) != WideString::npos) {
                return bar;
            }
        }
        return nullptr;
    };
    TNotification *offer = barWithText("Kelvara 9.0");
    TNotification *firmware = barWithText("Firmware 2.1");
    ASSERT_NE(offer, nullptr);
    ASSERT_NE(firmware, nullptr);
    // Ignore and download for the first; only the change log for the one without checksum.
    ASSERT_EQ(offer->LinkLabels().size(), 2u);
    EXPECT_TRUE(offer->LinkLabels()[1]->text().contains(QStringLiteral("https://x.test/get")));
    ASSERT_EQ(firmware->LinkLabels().size(), 1u);
    EXPECT_TRUE(firmware->LinkLabels()[0]->text().contains(QStringLiteral("https://x.test/log?v=")));

    // The bar is deleted later, not inside the click. Sending its deferred delete event by hand
    // carries that out now; afterwards offer dangles and just the QPointer may be asked.
    QPointer<TNotification> closed = offer;
    emit offer->LinkLabels()[0]->linkActivated(QStringLiteral("#"));
    QCoreApplication::sendPostedEvents(offer, QEvent::DeferredDelete);
    EXPECT_TRUE(closed.isNull());
    // Read from the disk, so the new key must have been written through already. It joins the
    // section after "old", with an empty value and the same CRLF line ends.
    const std::string ini = TTemporaryFolder::ReadFile(FFolder / "Kelvara.ini");
    EXPECT_NE(ini.find("[AutomaticCheckForUpdatesIgnored]\r\nold=\r\nnew=\r\n"), std::string::npos) << ini;
}

TEST_F(TKLVMainFormUpdateCheckTest, AManualCheckNamesTheOpenScopeAndShowsIgnoredOffers)
{
    UseIni("[AutomaticCheckForUpdatesIgnored]\r\nold=\r\n");
    TKLVMainForm form(FLoop);
    form.show();
    WaitForBars(form, 0);
    // No check at start without the setting.
    EXPECT_TRUE(FServer.Requests().empty());
    const TJSONValue offers =
        TJSONValue::parse(R"([{"name.en": "Kelvara", "version": "8.0", "checksumMD5": "old"}])");
    // Fed in directly, without the server: the sole offer has the ignored checksum, so the
    // automatic path must add no bar, which the empty wait further down confirms.
    form.UpdateCheckResultAutomatic(true, offers);
    {
        // A failed check on request says why; it shows no bar.
        testing::TScriptedDialogs dialogs;
        form.UpdateCheckResultManual(false, CreateJSONRPCError(0, "no"));
        ASSERT_EQ(dialogs.Messages.size(), 1u);
        EXPECT_EQ(dialogs.Messages[0].Text, u"no");
    }
    EXPECT_TRUE(WaitForBars(form, 0).empty());

    FServer.Script(json::array({{{"json", {{"jsonrpc", "2.0"}, {"result", offers}}}}}));
    form.CheckForUpdatesNow(false);
    const std::vector<TNotification *> bars = WaitForBars(form, 1);
    ASSERT_EQ(bars.size(), 1u);
    // The offer has a checksum, yet after a manual check its bar has no ignore link; without url
    // and changelogurl no other link is left either.
    EXPECT_TRUE(bars[0]->LinkLabels().empty());

    // The demonstration oscilloscope that the start opened is described.
    const std::vector<json> requests = FServer.Requests();
    ASSERT_EQ(requests.size(), 1u);
    const TJSONValue params = testing::TJsonRpcTestServer::Body(requests[0])["params"];
    EXPECT_TRUE(params["id"].is_null());
    ASSERT_TRUE(params.contains("devices"));
    ASSERT_EQ(params["devices"].size(), 1u);
    // The order of the keys is compared too. A plain nlohmann::json would sort "name" before
    // "pid", so the body is read into a TJSONValue.
    std::vector<std::string> keys;
    for (const auto &member : params["devices"][0].items()) {
        keys.push_back(member.key());
    }
    EXPECT_EQ(keys, (std::vector<std::string>{"pid", "name", "serialNumber"}));
}

} // namespace
} // namespace kelvara
