// libFuzzer target for the update check's reading of offers: the input is the JSON text of a
// reply's result, read as the client reads replies and planned for an automatic and a manual
// check. Any crash or sanitizer report is a finding, and so is
//  - a planner that raises (a malformed offer is skipped, never an error);
//  - a link to a url of another scheme than http or https;
//  - an ignore link in a manual check, or for an ignored checksum in an automatic one;
//  - more notices than offers.
// Built and run by KELVARA_FUZZER=UpdateOffersFuzzer scripts/fuzz-chunks, not part of the
// test run.
#include "app/services/UpdateCheck.h"
#include "support/CatalogueTexts.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

namespace {

[[noreturn]] void Finding(const char *what)
{
    std::fprintf(stderr, "finding: %s\n", what);
    std::abort();
}

bool WebUrl(const kelvara::WideString &url)
{
    kelvara::WideString head = url.substr(0, 8);
    for (char16_t &c : head) {
        if (c >= u'A' && c <= u'Z') {
            c = static_cast<char16_t>(c - u'A' + u'a');
        }
    }
    return head.rfind(u"http://", 0) == 0 || head.rfind(u"https://", 0) == 0;
}

int Setup()
{
    kelvara::test::FillTextTablesFromCatalogue();
    return 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    using namespace kelvara;
    static const int ready = Setup();
    static_cast<void>(ready);
    const std::string result(reinterpret_cast<const char *>(data), size);
    const std::string body = R"({"jsonrpc":"2.0","id":1,"result":)" + result + "}";
    try {
        const TJSONRPCOutcome outcome = ParseJSONRPCReply(1, 200, "OK", "", body);
        for (const bool automatic : {true, false}) {
            TUpdateOfferContext context;
            context.Automatic = automatic;
            context.IsIgnored = [](const WideString &checksum) { return checksum.size() % 2 == 1; };
            context.SystemID = u"S";
            context.FileVersion = u"1.0.0.0";
            context.LanguageCodes = {"nl", "de", "en"};
            const std::vector<TUpdateOfferNotice> notices =
                PlanUpdateOffers(outcome.Success, outcome.Response, context);
            if (notices.size() > (outcome.Response.is_array() ? outcome.Response.size() : 0)) {
                Finding("more notices than offers");
            }
            for (const TUpdateOfferNotice &notice : notices) {
                if ((!notice.ChangeLogUrl.empty() && !WebUrl(notice.ChangeLogUrl))
                    || (!notice.DownloadUrl.empty() && !WebUrl(notice.DownloadUrl))) {
                    Finding("a link that is not a web address");
                }
                if (!notice.IgnoreChecksum.empty()
                    && (!automatic || notice.IgnoreChecksum.size() % 2 == 1)) {
                    Finding("an ignore link where none belongs");
                }
            }
        }
    } catch (const std::exception &e) {
        std::fprintf(stderr, "finding: the planner raised %s\n", e.what());
        std::abort();
    }
    return 0;
}
