/*
 * Gathers the parameters of an update request and turns the server's reply into notices ready to
 * show. CheckForUpdates builds the parameters before it hands them to the JSON-RPC layer; the
 * reply is interpreted separately by PlanUpdateOffers, which takes its settings from the context
 * and not from global state. Errors inside one offer travel as exceptions from the helpers up to
 * PlanUpdateOffers, which drops that offer alone. The language codes are worked out once and then
 * kept for the life of the program.
 */
#include "app/services/UpdateCheck.h"

#include "app/services/SystemDescription.h"
#include "common/TextTable.h"
#include "instruments/devicelist/TDeviceList.h"
#include "instruments/hw/HWObjectInterfaces.h"
#include "platform/rtl/TextFormat.h"
#include "platform/rtl/Variant.h"

#include <algorithm>
#include <cctype>
#include <utility>

namespace kelvara {

namespace {

constexpr std::pair<std::uint16_t, const char *> LanguageCodes[] = {
    {1031, "de"}, {1033, "en"}, {1036, "fr"}, {1040, "it"},
    {1043, "nl"}, {1122, "fy"}, {2070, "pt"}, {3082, "es"},
};

bool IsWebUrl(std::string_view url)
{
    std::string head(url.substr(0, 8));
    std::transform(head.begin(), head.end(), head.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return head.rfind("http://", 0) == 0 || head.rfind("https://", 0) == 0;
}

// A string member, or "" when it is missing or null; EJSONException for another type.
std::string OptionalString(const TJSONValue &offer, const char *name)
{
    const auto member = offer.find(name);
    if (member == offer.end() || member->is_null()) {
        return {};
    }
    if (!member->is_string()) {
        throw EJSONException("Value '" + std::string(name) + "' is not a string");
    }
    return member->get<std::string>();
}

TUpdateOfferNotice PlanOffer(const TJSONValue &offer, const TUpdateOfferContext &context,
                             const WideString &checksum)
{
    // The exceptions thrown here and in the helpers end in the loop of PlanUpdateOffers and cost
    // only this offer.
    if (!offer.is_object()) {
        throw EJSONException("An offer is not an object");
    }
    const WideString name = LocalizedJSONString(offer, "name", context.LanguageCodes);
    const auto versionMember = offer.find("version");
    if (versionMember == offer.end() || !versionMember->is_string()) {
        throw EJSONException("Value 'version' not found");
    }
    const std::string version = versionMember->get<std::string>();
    TUpdateOfferNotice notice;
    notice.Text = WideFormat(UITexts.GetItem(0x10038B), {Variant(name), Variant(Utf8ToWide(version))});
    // Left empty in a manual check, which is how the notice says that it has no ignore link.
    if (context.Automatic) {
        notice.IgnoreChecksum = checksum;
    }
    // An address with another scheme only loses its link and the notice stays, whereas a member
    // that is not a string throws and loses the whole offer.
    if (const std::string url = OptionalString(offer, "changelogurl"); !url.empty() && IsWebUrl(url)) {
        notice.ChangeLogUrl = Utf8ToWide(url) + u"?v=" + context.FileVersion;
    }
    if (const std::string url = OptionalString(offer, "url"); !url.empty() && IsWebUrl(url)) {
        notice.DownloadUrl = Utf8ToWide(url);
        if (!context.SystemID.empty()) {
            notice.DownloadUrl += u"?id=" + context.SystemID;
        }
    }
    return notice;
}

} // namespace

std::vector<std::string> ServerLanguageCodesOf(const std::vector<std::uint16_t> &languages)
{
    std::vector<std::string> codes;
    for (const std::uint16_t language : languages) {
        // Identifiers are compared whole, so 1031, 9999, 1033 gives "de", "en".
        for (const auto &[identifier, code] : LanguageCodes) {
            if (identifier == language) {
                codes.emplace_back(code);
            }
        }
    }
    return codes;
}

const std::vector<std::string> &GetServerLanguageCodes()
{
    static std::vector<std::string> codes;
    static const std::vector<std::string> english{"en"};
    // Before the texts are loaded nothing is stored, so a later call can still fill the list. Once
    // filled it is not made again, and later changes of UILanguages have no effect. If none of the
    // languages has a code, the list stays empty and English is returned.
    if (codes.empty()) {
        if (UILanguages.empty()) {
            return english;
        }
        codes = ServerLanguageCodesOf(UILanguages);
    }
    return codes.empty() ? english : codes;
}

WideString LocalizedJSONString(const TJSONValue &value, std::string_view key,
                               const std::vector<std::string> &codes)
{
    if (value.is_object()) {
        for (const std::string &code : codes) {
            // For the key "name" and the codes "de", "en" this looks up "name.de", then "name.en".
            // A member that is there but is not a string counts as missing, and the next code is
            // tried.
            const std::string name = key.empty() ? code : std::string(key) + "." + code;
            const auto member = value.find(name);
            if (member != value.end() && member->is_string()) {
                return Utf8ToWide(member->get<std::string>());
            }
        }
    }
    const std::string missing = key.empty() ? "<language>" : std::string(key) + ".<language>";
    throw EJSONException("Value '" + missing + "' not found");
}

WideString GetLocalizedJSONString(const TJSONValue &value, std::string_view key)
{
    return LocalizedJSONString(value, key, GetServerLanguageCodes());
}

TJSONValue UpdateCheckParams()
{
    TJSONValue params = TJSONValue::object();
    AddSystemIDPair(params);
    AddAppVersionPair(params);
    AddWindowsInfo(params);
    AddSystemInfo(params);
    TJSONValue devices = TJSONValue::array();
    for (const TComPtr<IInterface> &device : GetDeviceList().GetOpenDevices({TDeviceKind::dkScope})) {
        TComPtr<IInstrument> instrument;
        // A device that does not offer IInstrument is passed over; if none is left, "devices" is
        // not written at all.
        if (Supports(device.Get(), instrument)) {
            devices.push_back(AddDeviceInfoJSON(*instrument));
        }
    }
    if (!devices.empty()) {
        params["devices"] = std::move(devices);
    }
    return params;
}

void CheckForUpdates(TNotifyJSONRPCResponse onResponse)
{
    StartJSONRPCRequest("Kelvara.CheckForUpdates", UpdateCheckParams(), std::move(onResponse));
}

std::vector<TUpdateOfferNotice> PlanUpdateOffers(bool success, const TJSONValue &response,
                                                 const TUpdateOfferContext &context)
{
    std::vector<TUpdateOfferNotice> notices;
    if (!success || !response.is_array()) {
        return notices;
    }
    for (const TJSONValue &offer : response) {
        // The try block stands inside the loop so that one bad offer cannot end the walk over the
        // rest.
        try {
            // An offer that is no object gets an empty checksum here, because `find` needs an
            // object; PlanOffer then rejects it.
            const WideString checksum =
                offer.is_object() ? Utf8ToWide(OptionalString(offer, "checksumMD5")) : WideString();
            // IsIgnored may be an empty function, and calling that would throw, so it is tested
            // first. An offer without a checksum cannot be recognised again and is therefore shown
            // each time.
            if (context.Automatic && !checksum.empty() && context.IsIgnored && context.IsIgnored(checksum)) {
                continue;
            }
            notices.push_back(PlanOffer(offer, context, checksum));
        } catch (const std::exception &) {
            // A malformed offer is left out; the others are still shown.
        }
    }
    return notices;
}

} // namespace kelvara
