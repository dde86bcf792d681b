/*
 * Works out where series files go. The overloads with parameters hold the rules and depend only on
 * their arguments; those without fetch the settings and the documents folder and pass them on.
 */
#include "processing/blocks/DataCollectorFolder.h"

#include "common/AppIni.h"
#include "common/XdgUserDirs.h"
#include "platform/rtl/TMemIniFile.h"

namespace kelvara {

WideString GetDefaultDataCollectorSavePath(const WideString &documents)
{
    // Without this test an empty documents folder would yield a path starting at the root.
    return documents.empty() ? WideString() : documents + u"/Velmor/Kelvara";
}

WideString GetDefaultDataCollectorSavePath()
{
    return GetDefaultDataCollectorSavePath(XdgDocumentsFolderOfSystem());
}

WideString GetDataCollectorSavePath(const TMemIniFile &ini, const WideString &documents)
{
    const WideString standard = GetDefaultDataCollectorSavePath(documents);
    // A stored user folder is ignored while the switch is off.
    if (ini.ReadBool(u"DataCollector", u"UseUserAutoSavePath", false)) {
        return ini.ReadString(u"DataCollector", u"UserAutoSavePath", standard);
    }
    return standard;
}

WideString GetDataCollectorSavePath()
{
    // Held in a local so that it lives until the path has been read from its settings.
    const TAppIniUse use;
    return GetDataCollectorSavePath(use.Ini(), XdgDocumentsFolderOfSystem());
}

} // namespace kelvara
