#pragma once

#include <cstdint>
#include <optional>

namespace kelvara {

class TMemIniFile;

// The switches of the general graph page as [GraphGeneral] keeps them: the icon size of
// graph windows (pixels) and whether value axes and time or frequency axes leave the range
// of reference signals out when they fit.
struct TGraphGeneralSettings
{
    std::int32_t nIconSize = 24;
    bool bIgnoreRefDataRange = false;
    bool bIgnoreRefBaseRange = false;

    bool operator==(const TGraphGeneralSettings &) const = default;
};

// "IconSize" (24 when missing or outside 8 to 256) and the two switches, each defaulting to
// the value of `defaults`.
TGraphGeneralSettings ReadGraphGeneralSettings(const TMemIniFile &ini,
                                               const TGraphGeneralSettings &defaults);
// Writes the two switches; "IconSize" only when `iconSize` holds one.
void WriteGraphGeneralSettings(TMemIniFile &ini,
                               const TGraphGeneralSettings &settings,
                               std::optional<std::int32_t> iconSize);

// Whether the shown values differ from `reference`. The shown icon size counts only when
// its text gives one (`shownIconSize`); `shown.nIconSize` is not read.
bool GraphGeneralDiffers(const TGraphGeneralSettings &reference,
                         const TGraphGeneralSettings &shown,
                         std::optional<std::int32_t> shownIconSize);

// [CursorWindow] "AutoDigitCount": whether cursor readouts choose their digits themselves;
// `fallback` when the key is missing.
bool ReadCursorAutoDigitCount(const TMemIniFile &ini, bool fallback);
void WriteCursorAutoDigitCount(TMemIniFile &ini, bool value);

} // namespace kelvara
