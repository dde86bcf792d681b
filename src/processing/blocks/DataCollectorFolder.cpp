#include "processing/blocks/DataCollectorFolder.h"

#include "common/AppIni.h"
#include "common/TAppFolders.h"
#include "platform/rtl/TMemIniFile.h"

namespace kelvara {

WideString GetDefaultDataCollectorSavePath(const WideString &home)
{
    return home.empty() ? WideString() : home + u"/Documents/Velmor/Kelvara";
}

WideString GetDataCollectorSavePath(const TMemIniFile &ini, const WideString &home)
{
    const WideString standard = GetDefaultDataCollectorSavePath(home);
    if (ini.ReadBool(u"DataCollector", u"UseUserAutoSavePath", false)) {
        return ini.ReadString(u"DataCollector", u"UserAutoSavePath", standard);
    }
    return standard;
}

WideString GetDataCollectorSavePath()
{
    const TAppIniUse use;
    return GetDataCollectorSavePath(use.Ini(), AppFoldersLocationOfSystem().Home);
}

} // namespace kelvara
