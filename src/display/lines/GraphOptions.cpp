#include "display/lines/GraphOptions.h"

#include "common/AppIni.h"
#include "platform/rtl/TMemIniFile.h"

namespace kelvara {

std::int32_t GraphIconSize = 24;
bool GraphDrawOnlyOnPaint = true;
bool GraphDrawXOR = true;
bool IgnoreRefDataRange = false;
bool IgnoreRefBaseRange = false;

void LoadGraphOptions(const TMemIniFile &ini)
{
    static constexpr std::u16string_view section = u"GraphGeneral";
    // A size no picture can have (outside 8 to 256 pixels) would reach every image list;
    // it reads as the default, as the window toolbars' icon size does.
    const std::int32_t iconSize = ini.ReadInteger(section, u"IconSize", 24);
    GraphIconSize = iconSize >= 8 && iconSize <= 256 ? iconSize : 24;
    GraphDrawOnlyOnPaint = ini.ReadBool(section, u"DrawOnlyOnPaint", true);
    GraphDrawXOR = ini.ReadBool(section, u"DrawXOR", true);
    IgnoreRefDataRange = ini.ReadBool(section, u"IgnoreRefDataRange", false);
    IgnoreRefBaseRange = ini.ReadBool(section, u"IgnoreRefBaseRange", false);
}

void LoadGraphOptions()
{
    TAppIniUse use;
    LoadGraphOptions(use.Ini());
}

} // namespace kelvara
