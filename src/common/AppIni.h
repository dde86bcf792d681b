#pragma once

#include "platform/rtl/TMemIniFile.h"
#include "platform/rtl/WideString.h"

#include <functional>

namespace kelvara {

// The program's one settings file "Kelvara.ini", shared by every part of the program
// through a counted pair of routines. Main thread only.

// Where the settings file may be; tests inject these, the program takes them from the
// system (AppIniLocationOfSystem).
struct TAppIniLocation
{
    WideString CurrentFolder;
    WideString ProgramFolder;
    // $XDG_CONFIG_HOME and $HOME; either may be empty.
    WideString ConfigHome;
    WideString Home;
};

// The settings file of a location: "Kelvara.ini" in the current folder when it exists;
// else the one beside the program when it exists and says [Paths] Portable=1; else
// <ConfigHome or Home/.config>/Velmor/Kelvara.ini.
WideString ChooseAppIniFileName(const TAppIniLocation &location);
TAppIniLocation AppIniLocationOfSystem();

// The settings file's name, fixed on the first call from the system's location.
WideString GetAppIniFileName();
// Fixes the settings file's name (tests; the program may call it at start-up). Only while
// no user holds the ini.
void SetAppIniFileName(const WideString &fileName);

// Answers whether a file exists and may be written; tests replace it because permission
// bits do not stop the superuser. nullptr restores the system's check.
using TFileWritableCheck = std::function<bool(const WideString &fileName)>;
void SetFileWritableCheck(TFileWritableCheck check);

// Acquires the shared ini; the first user loads it from the settings file. A missing file
// is created empty, with its folders; a file that cannot be created, or that exists but
// cannot be written, is replaced for the rest of the run by a temporary copy, so the
// original stays untouched and the program keeps working. Every call is paired with one
// ReleaseAppIni; the caller never frees the ini. Changes are kept by calling UpdateFile
// on it before releasing.
TMemIniFile &GetAppIni();
// Releases one use; the last release frees the ini, so the next GetAppIni reads the file
// again. A release without a use does nothing.
void ReleaseAppIni() noexcept;
// Holds the ini for the life of the object.
class TAppIniUse
{
public:
    TAppIniUse()
        : FIni(GetAppIni())
    {}
    ~TAppIniUse() { ReleaseAppIni(); }
    TAppIniUse(const TAppIniUse &) = delete;
    TAppIniUse &operator=(const TAppIniUse &) = delete;
    TMemIniFile &Ini() const noexcept { return FIni; }

private:
    TMemIniFile &FIni;
};

// The number of users holding the ini.
int AppIniUserCount() noexcept;
// The file the ini is read from and written to: the settings file, or its temporary
// replacement.
WideString AppIniFileInUse();

// At shutdown: frees the ini, deletes a temporary replacement and forgets the name.
void FinalizeAppIni() noexcept;

} // namespace kelvara
