/*
 * Works out where the program keeps its data and holds the result in one shared object.
 * GetAppFolders builds that object on first use from the settings and the system's location, and
 * the constructor derives every path from the two data roots. FreeAppFolders destroys it, which
 * ends every reference obtained before; a later GetAppFolders would build a new one.
 */
#include "common/TAppFolders.h"

#include "common/AppIni.h"
#include "common/AppIni_p.h"
#include "common/FileSystemRoutines.h"
#include "platform/rtl/TMemIniFile.h"

#include <filesystem>
#include <memory>
#include <system_error>

namespace kelvara {

namespace fs = std::filesystem;

namespace {

// Holds the shared object in a function-local static, so it exists from the first use on, whatever
// the order of static initialisation.
std::unique_ptr<TAppFolders> &Instance()
{
    static std::unique_ptr<TAppFolders> instance;
    return instance;
}

// The order of the tests sets the priority: portable wins even in a development build.
WideString DataRoot(const TAppFoldersLocation &location,
                    bool portable,
                    bool developmentBuild,
                    std::u16string_view developmentFolder)
{
    if (portable) {
        return location.ProgramFolder;
    }
    if (developmentBuild) {
        return JoinedPath(location.ProgramFolder, developmentFolder);
    }
    const WideString dataHome =
        !location.DataHome.empty() ? location.DataHome : JoinedPath(location.Home, u".local/share");
    return JoinedPath(dataHome, u"Velmor/Kelvara");
}

} // namespace

TAppFoldersLocation AppFoldersLocationOfSystem()
{
    TAppFoldersLocation location;
    location.ProgramFolder = ProgramFolderOfSystem();
    location.DataHome = AbsoluteFolderFromEnvironment("XDG_DATA_HOME");
    location.Home = AbsoluteFolderFromEnvironment("HOME");
    return location;
}

bool IsDevelopmentBuild() noexcept
{
#ifdef KELVARA_DEVELOPMENT_BUILD
    return true;
#else
    return false;
#endif
}

WideString
GetGlobalAppDataRoot(const TAppFoldersLocation &location, bool portable, bool developmentBuild)
{
    return DataRoot(location, portable, developmentBuild, u"../GlobalAppData");
}

WideString
GetUserAppDataRoot(const TAppFoldersLocation &location, bool portable, bool developmentBuild)
{
    return DataRoot(location, portable, developmentBuild, u"../UserAppData");
}

TAppFolders::TAppFolders(const TMemIniFile &ini,
                         const TAppFoldersLocation &location,
                         bool developmentBuild)
{
    const bool portable = ini.ReadBool(u"Paths", u"Portable", false);
    // Must be set before the templates and automatic-save folders, which are built from it.
    FGlobalAppDataRoot = GetGlobalAppDataRoot(location, portable, developmentBuild);
    FMeasurementTemplates = ini.ReadString(
        u"Paths", u"MeasurementTemplates", JoinedPath(FGlobalAppDataRoot, u"Measurements/Velmor"));
    // Expansion works on a copy, so the configured text stays in place when ExpandRelativePath
    // answers false.
    WideString expanded = FMeasurementTemplates;
    if (ExpandRelativePath(expanded)) {
        FMeasurementTemplates = expanded;
    }
    FAutoFiles = JoinedPath(FGlobalAppDataRoot, u"AutoSave");
    FUserAppDataRoot = GetUserAppDataRoot(location, portable, developmentBuild);
    FUsageStatisticsCache = JoinedPath(FUserAppDataRoot, u"UsageStatisticsCache");
    std::error_code error;
    const fs::path autoFiles(WideToUtf8(FAutoFiles));
    fs::create_directories(autoFiles, error);
    // Availability is judged by the folder itself, not by the outcome of its creation, which
    // reports false for a folder that already exists. Errors do not throw; they only leave the
    // flag false.
    FAutoFilesAvailable = fs::is_directory(autoFiles, error);
}

const TAppFolders &GetAppFolders()
{
    std::unique_ptr<TAppFolders> &instance = Instance();
    // The check and the creation are not locked, so calls must not overlap on several threads.
    if (!instance) {
        const TAppIniUse use;
        instance = std::make_unique<TAppFolders>(
            use.Ini(), AppFoldersLocationOfSystem(), IsDevelopmentBuild());
    }
    return *instance;
}

void FreeAppFolders() noexcept
{
    Instance().reset();
}

} // namespace kelvara
