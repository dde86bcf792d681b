#pragma once

#include "app/services/JsonRpc.h"
#include "platform/rtl/WideString.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kelvara {

class IInstrument;

// What the update server is told about this computer and its instruments.

// The screens as the main window sees them (it fills this; the update check reads it).
struct TScreenDescription
{
    struct TMonitor
    {
        std::int32_t Width = 0;
        std::int32_t Height = 0;
        // Logical dots per inch, rounded.
        std::int32_t Dpi = 0;
    };
    // The screens' bounding rectangle.
    std::int32_t DesktopWidth = 0;
    std::int32_t DesktopHeight = 0;
    // In the system's screen order.
    std::vector<TMonitor> Monitors;
};
void SetScreenDescription(TScreenDescription screens);
TScreenDescription GetScreenDescription();

// The file an administrator may place to identify this computer to the update server:
// "Velmor/SystemID" in the first folder of $XDG_CONFIG_DIRS (default /etc/xdg).
std::string SystemIDFileName();
// The first line of the file's text, trimmed.
WideString SystemIDFromText(std::string_view text);
// The identifier of SystemIDFileName, read anew at each call; empty when there is none. The
// system's machine identifier is never used.
WideString GetSystemID();

// "id": the system identifier, or null when it is empty.
void AddSystemIDPair(TJSONValue &object);
// "appVersion": the program's file version text.
void AddAppVersionPair(TJSONValue &object);
// The Windows version, which this system does not have: adds nothing.
void AddWindowsInfo(TJSONValue &object);

// The processor's vector features, in the server's order (GetCpuFeatureNames).
TJSONValue GetCPUFeatures();

// MemTotal and CommitLimit of /proc/meminfo, in bytes.
struct TMemoryStatus
{
    std::uint64_t Physical = 0;
    std::uint64_t Swap = 0;
};
// nullopt when either line is missing or unreadable.
std::optional<TMemoryStatus> ParseMemInfo(std::string_view text);

// "system": an object of
//  - "cpu": "architecture" (9 on x86-64, 12 on 64-bit ARM, 0 elsewhere), "count" (the
//    processors online), "type" (8664 on x86-64, else 0), "level" (the processor family),
//    "revision" (model * 256 + stepping), "features" (GetCPUFeatures);
//  - "memory": "physical" and "swap" of /proc/meminfo, left out when it cannot be read;
//  - "screen": "desktop" {"width", "height"} and "monitors" [{"width", "height", "dpi"}]
//    of GetScreenDescription.
void AddSystemInfo(TJSONValue &object);

// An instrument as the server knows it: "pid", "name" (short, without number),
// "serialNumber", "driverVersion" and "firmwareVersion" (only when not zero), and for a
// combined instrument (pid 2) "devices", its members' objects, left out when it has none.
TJSONValue AddDeviceInfoJSON(IInstrument &instrument);

} // namespace kelvara
