#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace kelvara {

class TMemIniFile;

// The sizes of a family of toolbars ("Instrument", "Generator") in section "Toolbars":
// "<family> toolbar icon size" in pixels, "<family> toolbar text size" in percent and, for
// the instrument docks, "InstrumentShowQuickSetup". The defaults are those the toolbar-size
// pages show (24 pixels, 100 %, shown).
struct TToolbarSizeSettings
{
    std::int32_t nIconSize = 24;
    std::int32_t nTextSize = 100;
    bool bShowQuickSetup = true;
};

TToolbarSizeSettings ReadToolbarSizeSettings(const TMemIniFile &ini, std::u16string_view family);
// Writes the text size, and the icon size when there is one (a typed text that gives no
// usable size is not saved).
void WriteToolbarSizeSettings(TMemIniFile &ini,
                              std::u16string_view family,
                              std::optional<std::int32_t> iconSize,
                              std::int32_t textSize);
void WriteShowQuickSetup(TMemIniFile &ini, bool show);
// The icon size the family's toolbars start with: the stored size when the program takes it
// as icon size (8 to 256 pixels), else 24.
std::int32_t ReadToolbarIconSize(const TMemIniFile &ini, std::u16string_view family);

} // namespace kelvara
