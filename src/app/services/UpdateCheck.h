#pragma once

#include "app/services/JsonRpc.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/WideString.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace kelvara {

// Asking the update server for newer versions, and turning its offers into notices.

// A value of a JSON reply that is missing or of the wrong type.
class EJSONException : public Exception
{
public:
    using Exception::Exception;
    const char *ClassName() const noexcept override { return "EJSONException"; }
};

// The server's two-letter codes of `languages` in their order ("de", "en", "fr", "it",
// "nl", "fy", "pt", "es"); other languages are left out.
std::vector<std::string> ServerLanguageCodesOf(const std::vector<std::uint16_t> &languages);
// The codes of UILanguages (the interface language, its fallbacks and English), made on the
// first call after the texts were loaded; "en" alone before.
const std::vector<std::string> &GetServerLanguageCodes();

// The string member key + "." + code of the first code of `codes` that `value` has (with an
// empty key, the member named code). EJSONException "Value '<key>.<language>' not found" (or
// "Value '<language>' not found") when none is a string.
WideString LocalizedJSONString(const TJSONValue &value, std::string_view key,
                               const std::vector<std::string> &codes);
// The same with GetServerLanguageCodes.
WideString GetLocalizedJSONString(const TJSONValue &value, std::string_view key);

// The params of "Kelvara.CheckForUpdates", in this order: "id", "appVersion", "system" and,
// with an oscilloscope open, "devices" (one object per open oscilloscope of the device list).
TJSONValue UpdateCheckParams();
// Starts the check and returns at once; `onResponse` runs on the main thread with the
// outcome. Main thread.
void CheckForUpdates(TNotifyJSONRPCResponse onResponse);

// One offer as a notification shows it; an empty url or checksum means no such link.
struct TUpdateOfferNotice
{
    // Text 0x10038B with the offer's localized name and version.
    WideString Text;
    // The checksum the ignore link (0x100394) records.
    WideString IgnoreChecksum;
    // changelogurl + "?v=" + the program's version (link 0x100440).
    WideString ChangeLogUrl;
    // url + "?id=" + the system identifier when there is one (link 0x10038C).
    WideString DownloadUrl;
};

struct TUpdateOfferContext
{
    // An automatic check skips ignored offers and offers the ignore link; a manual one shows
    // every offer without it.
    bool Automatic = false;
    std::function<bool(const WideString &checksum)> IsIgnored;
    WideString SystemID;
    WideString FileVersion;
    std::vector<std::string> LanguageCodes;
};

// The notices of a reply, in the offers' order. A failed check, or a result that is not an
// array, gives none. An offer without a localized name or a "version" string, or with
// members of the wrong type, is skipped. Urls of schemes other than http and https give no
// link.
std::vector<TUpdateOfferNotice> PlanUpdateOffers(bool success, const TJSONValue &response,
                                                 const TUpdateOfferContext &context);

} // namespace kelvara
