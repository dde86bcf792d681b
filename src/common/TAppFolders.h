#pragma once

#include "platform/rtl/WideString.h"

namespace kelvara {

class TMemIniFile;

// Where the data folders lie; tests inject these, the program takes them from the system.
struct TAppFoldersLocation
{
    WideString ProgramFolder;
    // $XDG_DATA_HOME and $HOME; either may be empty.
    WideString DataHome;
    WideString Home;
};
TAppFoldersLocation AppFoldersLocationOfSystem();

// True in a development build (the dev preset), where the data folders lie beside the
// build output.
bool IsDevelopmentBuild() noexcept;

// The root of the data shared by all users and of the current user's data, without a
// final "/": the program's folder when portable; else "../GlobalAppData" or
// "../UserAppData" beside the program in a development build; else
// <DataHome or Home/.local/share>/Velmor/Kelvara for both.
WideString
GetGlobalAppDataRoot(const TAppFoldersLocation &location, bool portable, bool developmentBuild);
WideString
GetUserAppDataRoot(const TAppFoldersLocation &location, bool portable, bool developmentBuild);

// The program's data folders, read once from the settings file ([Paths] Portable and
// MeasurementTemplates) and not re-read when the settings change. Only the folder of
// automatically saved files is created here, with its missing parents; users create the
// others. Main thread.
class TAppFolders
{
public:
    TAppFolders(const TMemIniFile &ini, const TAppFoldersLocation &location, bool developmentBuild);

    const WideString &GlobalAppDataRoot() const noexcept { return FGlobalAppDataRoot; }
    // [Paths] MeasurementTemplates, default the global root + "/Measurements/Velmor"; a
    // relative folder is taken from the current folder.
    const WideString &MeasurementTemplates() const noexcept { return FMeasurementTemplates; }
    // The global root + "/AutoSave".
    const WideString &AutoFiles() const noexcept { return FAutoFiles; }
    const WideString &UserAppDataRoot() const noexcept { return FUserAppDataRoot; }
    // The user root + "/UsageStatisticsCache".
    const WideString &UsageStatisticsCache() const noexcept { return FUsageStatisticsCache; }
    // The folder of automatically saved files exists.
    bool AutoFilesAvailable() const noexcept { return FAutoFilesAvailable; }

private:
    WideString FGlobalAppDataRoot;
    WideString FMeasurementTemplates;
    WideString FAutoFiles;
    WideString FUserAppDataRoot;
    WideString FUsageStatisticsCache;
    bool FAutoFilesAvailable = false;
};

// The program's folders, made on the first call from the settings file and the system's
// location; freed by FreeAppFolders at shutdown.
const TAppFolders &GetAppFolders();
void FreeAppFolders() noexcept;

} // namespace kelvara
