/*
 * Builds the JSON description of this computer and its instruments that goes into requests to the
 * server. Functions such as AddSystemInfo write members into an object the caller owns, while
 * AddDeviceInfoJSON returns a fresh one. Screen sizes are not measured here: AddSystemInfo reports
 * what SetScreenDescription stored last, or zeros and no monitors if it has not run yet. The
 * identifier file and /proc/meminfo are read anew at each call, and their text is parsed by
 * functions that touch no file.
 */
#include "app/services/SystemDescription.h"

#include "app/services/Services_p.h"
#include "common/StringConversionRoutines.h"
#include "common/SystemRoutines.h"
#include "foundation/UIEnumerations.h"
#include "instruments/combined/ICombiInstrument.h"
#include "instruments/hw/HWObjectInterfaces.h"
#include "platform/system/CpuFeatures.h"

#include <charconv>
#include <cstdlib>
#include <fstream>
#include <mutex>

namespace kelvara {

namespace {

using app_services::Trimmed;

std::mutex &ScreenMutex()
{
    // A static inside the function is made on first use, so the mutex exists even if another
    // file's static initialisation calls in early.
    static std::mutex mutex;
    return mutex;
}

TScreenDescription &Screens()
{
    static TScreenDescription screens;
    return screens;
}

// The kB value of line "<key>:   <number> kB" in bytes.
std::optional<std::uint64_t> MemInfoValue(std::string_view text, std::string_view key)
{
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) {
            end = text.size();
        }
        const std::string_view line = text.substr(start, end - start);
        // Moved on before the checks below, so that `continue` goes to the next line. After a last
        // line without a line feed it lies past the end, which stops the loop.
        start = end + 1;
        const std::size_t colon = line.find(':');
        // The whole text before the colon has to match, so a longer name that merely starts with
        // the key is passed over.
        if (colon == std::string_view::npos || line.substr(0, colon) != key) {
            continue;
        }
        std::string_view value = Trimmed(line.substr(colon + 1));
        std::uint64_t number = 0;
        const auto [next, error] = std::from_chars(value.data(), value.data() + value.size(), number);
        // A number too large for 64 bits is reported through `error` as well, so it ends here like
        // a missing one.
        if (error != std::errc() || next == value.data()) {
            return std::nullopt;
        }
        const std::string_view unit = Trimmed(value.substr(static_cast<std::size_t>(next - value.data())));
        std::uint64_t factor = 1;
        if (unit == "kB") {
            factor = 1024;
        } else if (!unit.empty()) {
            return std::nullopt;
        }
        // Checked by division because the product itself could wrap round. With "kB" the largest
        // number accepted is 2^54 - 1; "16 kB" gives 16384.
        if (number > UINT64_MAX / factor) {
            return std::nullopt;
        }
        return number * factor;
    }
    return std::nullopt;
}

constexpr TNameFlags ShortNameNoNumber{TNameFlag::nfShort, TNameFlag::nfNoNumber};

std::uint64_t Version64(const TVersionNumber &version) noexcept
{
    return (std::uint64_t{version.wMajor} << 48) | (std::uint64_t{version.wMinor} << 32)
           | (std::uint64_t{version.wRelease} << 16) | version.wBuild;
}

} // namespace

void SetScreenDescription(TScreenDescription screens)
{
    const std::lock_guard<std::mutex> lock(ScreenMutex());
    Screens() = std::move(screens);
}

TScreenDescription GetScreenDescription()
{
    const std::lock_guard<std::mutex> lock(ScreenMutex());
    // The copy is made while the lock is held, so the caller can walk the monitors without it.
    return Screens();
}

std::string SystemIDFileName()
{
    std::string folder;
    if (const char *dirs = std::getenv("XDG_CONFIG_DIRS"); dirs != nullptr) {
        const std::string_view list(dirs);
        // Without a colon, `find` gives npos and the whole list is the folder. A list that starts
        // with a colon has an empty first entry and leads to the default below, not to its second
        // entry.
        folder = std::string(list.substr(0, list.find(':')));
    }
    if (folder.empty()) {
        folder = "/etc/xdg";
    }
    return folder + "/Velmor/SystemID";
}

WideString SystemIDFromText(std::string_view text)
{
    // Only the first line counts: if it is blank the identifier is empty, even when later lines
    // hold text.
    const std::size_t end = text.find_first_of("\r\n");
    return Utf8ToWide(Trimmed(text.substr(0, end)));
}

WideString GetSystemID()
{
    std::ifstream in(SystemIDFileName(), std::ios::binary);
    if (!in) {
        return {};
    }
    // The identifier is one short line; more is never read.
    std::string text(4096, '\0');
    // A file shorter than the buffer puts the stream into a failed state, which is expected here;
    // gcount still tells how many bytes came, and the resize cuts off the zero filling.
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    text.resize(static_cast<std::size_t>(in.gcount()));
    return SystemIDFromText(text);
}

void AddSystemIDPair(TJSONValue &object)
{
    const WideString id = GetSystemID();
    object["id"] = id.empty() ? TJSONValue(nullptr) : TJSONValue(WideToUtf8(id));
}

void AddAppVersionPair(TJSONValue &object)
{
    object["appVersion"] = WideToUtf8(GetFileVersionText());
}

void AddWindowsInfo(TJSONValue &)
{}

TJSONValue GetCPUFeatures()
{
    TJSONValue features = TJSONValue::array();
    for (const std::string &name : GetCpuFeatureNames()) {
        features.push_back(name);
    }
    return features;
}

std::optional<TMemoryStatus> ParseMemInfo(std::string_view text)
{
    const std::optional<std::uint64_t> physical = MemInfoValue(text, "MemTotal");
    // The swap figure is CommitLimit, the kernel's limit on committed memory, not SwapTotal.
    const std::optional<std::uint64_t> swap = MemInfoValue(text, "CommitLimit");
    if (!physical || !swap) {
        return std::nullopt;
    }
    return TMemoryStatus{*physical, *swap};
}

void AddSystemInfo(TJSONValue &object)
{
    TJSONValue system = TJSONValue::object();
    TJSONValue cpu = TJSONValue::object();
#if defined(__x86_64__)
    cpu["architecture"] = 9;
#elif defined(__aarch64__)
    cpu["architecture"] = 12;
#else
    cpu["architecture"] = 0;
#endif
    cpu["count"] = GetProcessorCount();
#if defined(__x86_64__)
    cpu["type"] = 8664;
#else
    cpu["type"] = 0;
#endif
    const TCpuIdentity identity = GetCpuIdentity();
    cpu["level"] = identity.Family;
    // Model 158 with stepping 10 gives 158 * 256 + 10 = 40458.
    cpu["revision"] = identity.Model * 256 + identity.Stepping;
    cpu["features"] = GetCPUFeatures();
    system["cpu"] = std::move(cpu);

    // Files under /proc report no useful size, so a fixed block is read instead of asking for the
    // length. If the file cannot be opened, gcount is 0, the empty text fails to parse and
    // "memory" is left out.
    std::ifstream in("/proc/meminfo", std::ios::binary);
    std::string text(65536, '\0');
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    text.resize(static_cast<std::size_t>(in.gcount()));
    if (const std::optional<TMemoryStatus> memory = ParseMemInfo(text)) {
        system["memory"] = {{"physical", memory->Physical}, {"swap", memory->Swap}};
    }

    const TScreenDescription screens = GetScreenDescription();
    TJSONValue screen = TJSONValue::object();
    screen["desktop"] = {{"width", screens.DesktopWidth}, {"height", screens.DesktopHeight}};
    TJSONValue monitors = TJSONValue::array();
    for (const TScreenDescription::TMonitor &monitor : screens.Monitors) {
        monitors.push_back({{"width", monitor.Width}, {"height", monitor.Height}, {"dpi", monitor.Dpi}});
    }
    screen["monitors"] = std::move(monitors);
    system["screen"] = std::move(screen);
    object["system"] = std::move(system);
}

TJSONValue AddDeviceInfoJSON(IInstrument &instrument)
{
    TJSONValue device = TJSONValue::object();
    const std::uint32_t pid = instrument.GetProductID();
    device["pid"] = pid;
    device["name"] = WideToUtf8(instrument.GetName(0, ShortNameNoNumber));
    device["serialNumber"] = instrument.GetSerialNumber();
    if (const std::uint64_t version = Version64(instrument.GetDriverVersion()); version != 0) {
        device["driverVersion"] = WideToUtf8(VersionToStr(version));
    }
    if (const std::uint64_t version = Version64(instrument.GetFirmwareVersion()); version != 0) {
        device["firmwareVersion"] = WideToUtf8(VersionToStr(version));
    }
    TComPtr<ICombiInstrument> combi;
    if (pid == 2 && Supports(&instrument, combi)) {
        TJSONValue members = TJSONValue::array();
        for (std::int32_t i = 0; i < combi->GetInstrumentCount(); ++i) {
            // Null members are skipped. The others go through this same function, so a member that
            // is itself a combined instrument brings its own "devices".
            if (TComPtr<IInstrument> member = combi->GetInstrument(i)) {
                members.push_back(AddDeviceInfoJSON(*member));
            }
        }
        if (!members.empty()) {
            device["devices"] = std::move(members);
        }
    }
    return device;
}

} // namespace kelvara
