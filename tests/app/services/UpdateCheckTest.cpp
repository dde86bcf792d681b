/*
 * Follows an update check from the params it sends to the notices made of its reply. One test
 * sends a real request to the local scripted server and inspects the recorded body; the others
 * call the parts directly: system identifier, memory figures, instrument description, language
 * choice and the planning of offers. The fixture points the configuration search path at a
 * temporary folder, where tests write the identifier file. Screen, endpoint and task pool are
 * shared settings that a test must put back.
 */
#include "app/services/SystemDescription.h"
#include "app/services/UpdateCheck.h"

#include "common/RangeVariant.h"
#include "common/SystemRoutines.h"
#include "common/TextTable.h"
#include "common/tasks/TaskPool.h"
#include "instruments/InstrumentsRegistration.h"
#include "instruments/demo/TDemoHW.h"
#include "instruments/hw/HWObjectInterfaces.h"
#include "platform/messages/TManualMessageLoop.h"
#include "support/CatalogueTexts.h"
#include "support/JsonRpcTestServer.h"
#include "support/NoKeepAwake.h"
#include "support/ScopedEnvironment.h"
#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <thread>

namespace kelvara {
namespace {

// Lists the member names in iteration order, so one comparison checks the order as well as that no
// other member is present.
std::vector<std::string> Keys(const TJSONValue &object)
{
    std::vector<std::string> keys;
    for (const auto &member : object.items()) {
        keys.push_back(member.key());
    }
    return keys;
}

class UpdateCheckTest : public ::testing::Test
{
protected:
    // The temporary folder comes first in the search path and therefore takes precedence over the
    // system's own configuration.
    UpdateCheckTest()
        : FConfigDirs("XDG_CONFIG_DIRS", FFolder.Path().string() + ":/etc/xdg")
    {
        test::FillTextTablesFromCatalogue();
    }
    void WriteSystemID(const std::string &text)
    {
        // Existing folders are no error here, so a test can call this repeatedly to replace the
        // file.
        std::filesystem::create_directories(FFolder / "Velmor");
        testing::TTemporaryFolder::WriteFile(FFolder / "Velmor/SystemID", text);
    }

    // Must stay declared before FConfigDirs: members are initialised in declaration order, and the
    // variable's value is built from this folder's path.
    testing::TTemporaryFolder FFolder;
    testing::TScopedEnvironment FConfigDirs;
};

TEST_F(UpdateCheckTest, TheCheckSendsItsParamsInOrderWithoutWindows)
{
    testing::TJsonRpcTestServer &server = testing::TJsonRpcTestServer::Instance();
    ASSERT_TRUE(server.Running());
    TManualMessageLoop loop;
    StartTaskPool(loop, 2);
    SetJSONRPCEndpoint(server.Endpoint());
    // The screen is described by plain numbers handed over beforehand, so the check needs no
    // window system: desktop width and height, then width, height and dpi for each monitor.
    SetScreenDescription({3840, 1080, {{1920, 1080, 96}, {1920, 1080, 144}}});
    server.Script(nlohmann::json::array(
        {{{"json", {{"jsonrpc", "2.0"}, {"result", nlohmann::json::array()}}}}}));
    std::optional<bool> success;
    CheckForUpdates([&](bool ok, TJSONValue response) {
        success = ok;
        EXPECT_EQ(response, TJSONValue::array());
    });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!success && std::chrono::steady_clock::now() < deadline) {
        loop.ProcessMessages();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // The clean-up comes before the next fatal assertion, which would return early and leave the
    // pool tied to a local loop that is gone, and the endpoint and screen set for later tests.
    StopTaskPool();
    SetJSONRPCEndpoint(std::nullopt);
    SetScreenDescription({});
    // An empty optional is not equal to true, so this also fails when no answer came before the
    // deadline.
    ASSERT_EQ(success, true);

    const std::vector<nlohmann::json> requests = server.Requests();
    ASSERT_EQ(requests.size(), 1u);
    const TJSONValue body = testing::TJsonRpcTestServer::Body(requests[0]);
    EXPECT_EQ(body["method"], "Kelvara.CheckForUpdates");
    const TJSONValue &params = body["params"];
    // No instrument is open: no "devices"; no system identifier: "id" is null.
    EXPECT_EQ(Keys(params), (std::vector<std::string>{"id", "appVersion", "system"}));
    EXPECT_TRUE(params["id"].is_null());
    EXPECT_EQ(params["appVersion"], WideToUtf8(GetFileVersionText()));
    const TJSONValue &system = params["system"];
    EXPECT_EQ(Keys(system["cpu"]),
              (std::vector<std::string>{"architecture", "count", "type", "level", "revision", "features"}));
#if defined(__x86_64__)
    // These values hold for x86-64 only; the member names above are checked on all processors.
    EXPECT_EQ(system["cpu"]["architecture"], 9);
    EXPECT_EQ(system["cpu"]["type"], 8664);
    EXPECT_EQ(system["cpu"]["features"][0], "sse");
#endif
    // The amount depends on the machine, so only a positive number can be expected.
    EXPECT_GT(system["memory"]["physical"].get<std::uint64_t>(), 0u);
    // Comparing the text pins the order of the nested members too.
    EXPECT_EQ(system["screen"].dump(),
              R"({"desktop":{"width":3840,"height":1080},"monitors":[{"width":1920,"height":1080,"dpi":96},)"
              R"({"width":1920,"height":1080,"dpi":144}]})");
}

TEST_F(UpdateCheckTest, TheSystemIdentifierIsTheFilesFirstLineReadEachTime)
{
    TJSONValue params = TJSONValue::object();
    AddSystemIDPair(params);
    EXPECT_TRUE(params["id"].is_null());
    // The first line is "  ABC-123 \r"; trimming the spaces and the carriage return leaves
    // "ABC-123", and the second line is ignored.
    WriteSystemID("  ABC-123 \r\nsecond line");
    EXPECT_EQ(GetSystemID(), u"ABC-123");
    // The object already holds a null id from the first call, and this one replaces it.
    AddSystemIDPair(params);
    EXPECT_EQ(params["id"], "ABC-123");
    // An empty first line gives an empty identifier, even though the file exists.
    WriteSystemID("\n");
    EXPECT_EQ(GetSystemID(), u"");
}

TEST(SystemDescriptionTest, MemInfoGivesBytesOrNothing)
{
    struct TCase
    {
        const char *Text;
        // Physical memory first, then swap, both in bytes; nullopt where the text must be refused
        // as a whole.
        std::optional<std::pair<std::uint64_t, std::uint64_t>> Expected;
    };
    // Both entries are needed, in either order, with the unit kB: 16000 kB becomes 16000 * 1024 =
    // 16384000 bytes. The number of twenty nines does not fit 64 bits at all. 18014398509481984 is
    // 2^54 and does fit, but times 1024 it reaches 2^64 and overflows, so it is refused rather
    // than wrapped round.
    const TCase cases[] = {
        {"MemTotal:       16000 kB\nMemFree: 5 kB\nCommitLimit:    8000 kB\n", std::pair{16384000ull, 8192000ull}},
        {"CommitLimit: 1 kB\nMemTotal: 2 kB", std::pair{2048ull, 1024ull}},
        {"MemTotal: 2 kB\n", std::nullopt},
        {"MemTotal: x kB\nCommitLimit: 1 kB\n", std::nullopt},
        {"MemTotal: 99999999999999999999 kB\nCommitLimit: 1 kB\n", std::nullopt},
        {"MemTotal: 18014398509481984 kB\nCommitLimit: 1 kB\n", std::nullopt},
        {"MemTotal: 2 MB\nCommitLimit: 1 kB\n", std::nullopt},
        {"", std::nullopt},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Text);
        const std::optional<TMemoryStatus> status = ParseMemInfo(c.Text);
        // Stops at a mismatch, so that below a parsed status implies an expected value to compare
        // with.
        ASSERT_EQ(status.has_value(), c.Expected.has_value());
        if (status) {
            EXPECT_EQ(status->Physical, c.Expected->first);
            EXPECT_EQ(status->Swap, c.Expected->second);
        }
    }
}

TEST(SystemDescriptionTest, ADemonstrationScopeIsDescribedWithoutZeroVersions)
{
    RegisterRangeVariantType();
    RegisterInstruments(std::make_unique<testing::TNoKeepAwake>());
    RegisterInstrumentsDemo();
    {
        // The inner block lets go of the scope before the instruments are unregistered.
        TDemoHW *scope = CreateObject<TDemoHW>(WideString(u"CS31"));
        // Holds an interface reference for the whole block, since the plain pointer above holds
        // none.
        TComPtr<IInterface> hold = scope->Self();
        const TJSONValue device = AddDeviceInfoJSON(*Query<IInstrument>(hold.Get()));
        // The exact list shows that version members are left out instead of being sent as zero.
        EXPECT_EQ(Keys(device), (std::vector<std::string>{"pid", "name", "serialNumber"}));
        EXPECT_EQ(device["pid"], Query<IInstrument>(hold.Get())->GetProductID());
        EXPECT_FALSE(device["name"].get<std::string>().empty());
    }
    UnregisterInstruments();
}

TEST(ServerLanguagesTest, CodesFollowTheLanguageListAndNamesFallBack)
{
    // Nine identifiers give eight codes: 1049 yields none and is skipped, while the others keep
    // their order.
    EXPECT_EQ(ServerLanguageCodesOf({1043, 1031, 1033, 1049, 3082, 2070, 1122, 1040, 1036}),
              (std::vector<std::string>{"nl", "de", "en", "es", "pt", "fy", "it", "fr"}));
    const std::vector<std::string> codes = ServerLanguageCodesOf({1043, 1031, 1033});
    const TJSONValue offer = {{"name.en", "Kelvara"}, {"name.de", "Kelvara DE"}, {"nl", 5}, {"de", "Hallo"}};
    // The codes are tried in the order nl, de, en. There is no "name.nl", so "name.de" wins over
    // "name.en".
    EXPECT_EQ(LocalizedJSONString(offer, "name", codes), u"Kelvara DE");
    // With an empty name the bare language code is the key. "nl" holds a number, not text, so the
    // search moves on to "de".
    EXPECT_EQ(LocalizedJSONString(offer, "", codes), u"Hallo");
    try {
        LocalizedJSONString(TJSONValue{{"name.fr", "x"}}, "name", codes);
        ADD_FAILURE();
    } catch (const EJSONException &e) {
        EXPECT_STREQ(e.what(), "Value 'name.<language>' not found");
    }
    EXPECT_THROW(LocalizedJSONString(TJSONValue::array(), "", codes), EJSONException);
}

TEST_F(UpdateCheckTest, OffersBecomeNotices)
{
    // The three contexts differ in one respect each. The automatic check leaves out ignored
    // checksums and offers to ignore the rest, the manual one shows them all without that choice,
    // and the one with an identifier adds it to download addresses.
    TUpdateOfferContext automatic;
    automatic.Automatic = true;
    automatic.IsIgnored = [](const WideString &checksum) { return checksum == u"ignored"; };
    automatic.FileVersion = u"1.2.3.4";
    automatic.LanguageCodes = ServerLanguageCodesOf({1043, 1031, 1033});
    TUpdateOfferContext manual = automatic;
    manual.Automatic = false;
    TUpdateOfferContext withId = automatic;
    withId.SystemID = u"S1";

    // An offer without a name in a known language, without a version, with a number as its url, or
    // that is no object is dropped, and the others still count. A null checksum only leaves the
    // notice without an ignore choice. Addresses other than http or https, in either letter case,
    // are left out while their notice stays.
    const TJSONValue offers = TJSONValue::parse(R"J([
        {"name.de": "Kelvara DE", "name.en": "Kelvara", "version": "9.0", "checksumMD5": "abc",
         "changelogurl": "https://x.test/log", "url": "https://x.test/get"},
        {"name.fr": "Seulement", "version": "1.0"},
        {"name.en": "Old", "version": "8.0", "checksumMD5": "ignored"},
        {"name.en": "Plain", "version": "7.0", "checksumMD5": null, "url": "ftp://x.test/get",
         "changelogurl": "javascript:alert(1)"},
        {"name.en": "No version"},
        {"name.en": "Wrong type", "version": "1", "url": 5},
        "not an offer",
        {"name.en": "Download only", "version": "6.0", "url": "HTTP://x.test/d"}
    ])J");
    // An empty text means that the notice does not offer that action.
    struct TExpected
    {
        const char16_t *Text;
        const char16_t *Ignore;
        const char16_t *ChangeLog;
        const char16_t *Download;
    };
    struct TCase
    {
        const char *Name;
        const TUpdateOfferContext &Context;
        std::vector<TExpected> Notices;
    };
    const TCase cases[] = {
        {"automatic",
         automatic,
         {{u"Kelvara DE 9.0 is available.", u"abc", u"https://x.test/log?v=1.2.3.4", u"https://x.test/get"},
          {u"Plain 7.0 is available.", u"", u"", u""},
          {u"Download only 6.0 is available.", u"", u"", u"HTTP://x.test/d"}}},
        {"manual",
         manual,
         {{u"Kelvara DE 9.0 is available.", u"", u"https://x.test/log?v=1.2.3.4", u"https://x.test/get"},
          {u"Old 8.0 is available.", u"", u"", u""},
          {u"Plain 7.0 is available.", u"", u"", u""},
          {u"Download only 6.0 is available.", u"", u"", u"HTTP://x.test/d"}}},
        {"with a system identifier",
         withId,
         {{u"Kelvara DE 9.0 is available.", u"abc", u"https://x.test/log?v=1.2.3.4",
           u"https://x.test/get?id=S1"},
          {u"Plain 7.0 is available.", u"", u"", u""},
          {u"Download only 6.0 is available.", u"", u"", u"HTTP://x.test/d?id=S1"}}},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        const std::vector<TUpdateOfferNotice> notices = PlanUpdateOffers(true, offers, c.Context);
        // Fatal, because the loop indexes both lists by the same position.
        ASSERT_EQ(notices.size(), c.Notices.size());
        for (std::size_t i = 0; i < notices.size(); ++i) {
            EXPECT_EQ(notices[i].Text, c.Notices[i].Text);
            EXPECT_EQ(notices[i].IgnoreChecksum, c.Notices[i].Ignore);
            EXPECT_EQ(notices[i].ChangeLogUrl, c.Notices[i].ChangeLog);
            EXPECT_EQ(notices[i].DownloadUrl, c.Notices[i].Download);
        }
    }
    // A failed request gives no notices, even with usable offers, and neither does a reply that
    // wraps the list in an object.
    EXPECT_TRUE(PlanUpdateOffers(false, offers, manual).empty());
    EXPECT_TRUE(PlanUpdateOffers(true, TJSONValue{{"offers", offers}}, manual).empty());
}

} // namespace
} // namespace kelvara
