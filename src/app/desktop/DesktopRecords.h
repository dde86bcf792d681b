#pragma once

#include "chunkfiles/TIFFStream.h"
#include "platform/rtl/WideString.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace kelvara {

// Product IDs the desktop loader tells apart.
inline constexpr std::uint32_t kDemoProductID = 1;
inline constexpr std::uint32_t kCombiProductID = 2;

// What the program learns from one saved instrument ("INST") or generator ("AWG ") form to
// match it with an open device or make a demonstration device for it.
struct TDemoDeviceChunkInfo
{
    std::uint32_t dwChannelCount = 2;
    // 0-based index of the highest channel enabled in the saved settings; -1 when none and
    // for generator forms.
    std::int32_t nHighestActiveChannelIndex = -1;
    // The description of a demonstration device for the form: a model short name, an
    // instrument description ini text or a channel-count description.
    AnsiString sSettings;
    std::uint32_t dwNumber = 0;
    std::uint32_t dwKind = 0;
    std::uint32_t dwSubKind = 0;
    std::uint32_t dwDemoKind = 0;
    std::uint32_t dwDemoSubKind = 0;
    // The records of the member instruments of a combined instrument (dwKind 2).
    std::vector<TDemoDeviceChunkInfo> Members;
};
using TDemoDeviceChunkInfoArray = std::vector<TDemoDeviceChunkInfo>;

// Reads one device form into aInfo; every field missing or too short keeps its default.
// True when sSettings came from the form's own data (model identity, ini text or short
// name), false when it is the channel-count description.
bool ReadDemoDeviceChunkInfo(TIFFStream *aIFF, PChunkItem aForm, TDemoDeviceChunkInfo &aInfo);

// One record per (group "RIFF", aTypeID) form directly inside aParent, in file order; for
// instrument forms a combined instrument's record also holds its members' records.
TDemoDeviceChunkInfoArray
ReadDeviceRecords(TIFFStream *aIFF, PChunkItem aParent, TFourChars aTypeID);

// The generator records of a desktop file (every "AWG " form directly inside a top-level DESK
// form); empty when the file cannot be opened or is no chunk file.
TDemoDeviceChunkInfoArray ReadDesktopGeneratorInfo(const WideString &fileName);

// An open device as the matching passes see it.
struct TOpenDeviceInfo
{
    std::uint32_t dwProductID = 0;
    std::uint32_t dwSubID = 0;
    std::uint32_t dwSerialNumber = 0;
    std::int32_t nChannelCount = 0;
    // Generators only: the device can save and load its settings.
    bool bLoadSave = true;
};

// What a record gets.
struct TDeviceAssignment
{
    enum TKind : std::uint8_t {
        akNone,  // nothing: its form is not loaded
        akOpen,  // the open device nIndex
        akDemo,  // a demonstration device made from the record
        akCombi, // a combined instrument of the open device nIndex and a demonstration one
    };
    TKind Kind = akNone;
    std::int32_t nIndex = -1;
    friend bool operator==(const TDeviceAssignment &, const TDeviceAssignment &) = default;
};

// The instrument passes, from strict to loose: serial number, model, product, channel count,
// enough channels for the enabled ones, substitute and rest. aAskUseDemo is asked in the
// substitute pass whether a demonstration instrument should take the record instead of the
// ill-fitting open one (true: yes). aMatched gets one flag per open instrument.
std::vector<TDeviceAssignment> MatchInstruments(const TDemoDeviceChunkInfoArray &aRecords,
                                                const std::vector<TOpenDeviceInfo> &aOpen,
                                                const std::function<bool()> &aAskUseDemo,
                                                std::vector<bool> &aMatched);

// The generator passes: number, model, product, any, rest. Generators that cannot load are
// matched beforehand (to be switched off). aMatched gets one flag per open generator.
std::vector<TDeviceAssignment> MatchGenerators(const TDemoDeviceChunkInfoArray &aRecords,
                                               const std::vector<TOpenDeviceInfo> &aOpen,
                                               std::vector<bool> &aMatched);

} // namespace kelvara
