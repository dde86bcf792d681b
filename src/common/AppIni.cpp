/*
 * Finds, loads and shares one settings file through a counted acquire and release. All routines
 * work on the single State() object. The first GetAppIni settles the name, creates or replaces the
 * file where needed and loads it; further calls only raise the count. The last ReleaseAppIni frees
 * the loaded ini but keeps the chosen name and any temporary replacement for the next user.
 * FinalizeAppIni drops everything except the installed writable check. Nothing is locked, so calls
 * must stay on one thread.
 */
#include "common/AppIni.h"

#include "common/AppIni_p.h"
#include "common/FileSystemRoutines.h"
#include "common/SystemRoutines.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/SoftCheck.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <system_error>
#include <unistd.h>

namespace kelvara {

namespace fs = std::filesystem;

namespace {

constexpr std::u16string_view kIniName = u"Kelvara.ini";

struct TAppIniState
{
    // Empty until a name is chosen, which differs from holding an empty name.
    std::optional<WideString> FileName;
    WideString FileInUse;
    // While set, GetAppIni skips the checks and loads FileInUse again, so changes saved to the
    // temporary file are found by the next user.
    bool TemporaryFile = false;
    std::unique_ptr<TMemIniFile> Ini;
    int Users = 0;
    TFileWritableCheck Writable;
};

TAppIniState &State()
{
    static TAppIniState state;
    return state;
}

fs::path PathOf(std::u16string_view name)
{
    return fs::path(WideToUtf8(name));
}

bool SystemWritable(const WideString &name)
{
    return ::access(WideToUtf8(name).c_str(), W_OK) == 0;
}

// Creates an empty file that does not exist yet, with its missing folders.
bool CreateEmptyFile(const WideString &name)
{
    std::error_code error;
    const fs::path path = PathOf(name);
    if (path.has_parent_path()) {
        // The error is not looked at, because the open below fails anyway when the folder is
        // missing.
        fs::create_directories(path.parent_path(), error);
    }
    // 0666: the user's umask decides, as for any new file.
    const int handle = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    // O_EXCL makes the open fail if the file has appeared in the meantime, so existing settings
    // are not emptied.
    if (handle < 0) {
        return false;
    }
    ::close(handle);
    return true;
}

// A temporary file holding a copy of `original` (empty when there is none); empty text
// when it cannot be made.
WideString TemporaryCopy(const WideString &original)
{
    const WideString temporary = GetTempFileNameText();
    if (temporary.empty() || original.empty()) {
        return temporary;
    }
    std::error_code error;
    fs::copy_file(PathOf(original), PathOf(temporary), fs::copy_options::overwrite_existing, error);
    // The copy can take over read-only permissions from the original, so the owner's read and
    // write bits are added to let changes be saved.
    fs::permissions(PathOf(temporary),
                    fs::perms::owner_read | fs::perms::owner_write,
                    fs::perm_options::add,
                    error);
    return temporary;
}

void UseTemporaryFile(TAppIniState &state, const WideString &original)
{
    state.FileInUse = TemporaryCopy(original);
    state.TemporaryFile = true;
}

} // namespace

WideString ChooseAppIniFileName(const TAppIniLocation &location)
{
    const WideString current = JoinedPath(location.CurrentFolder, kIniName);
    if (!location.CurrentFolder.empty() && RegularFileExists(current)) {
        return current;
    }
    const WideString beside = JoinedPath(location.ProgramFolder, kIniName);
    if (!location.ProgramFolder.empty() && RegularFileExists(beside)) {
        try {
            // The file beside the program has to opt in itself; without the entry the default is
            // false and the search goes on.
            if (TMemIniFile(beside).ReadBool(u"Paths", u"Portable", false)) {
                return beside;
            }
        } catch (const Exception &) {
            // An unreadable file beside the program does not make the program portable.
        }
    }
    // With no match so far, an empty ConfigHome and Home "/home/u", the result is
    // "/home/u/.config/Velmor/Kelvara.ini".
    const WideString configHome =
        !location.ConfigHome.empty() ? location.ConfigHome : JoinedPath(location.Home, u".config");
    return JoinedPath(JoinedPath(configHome, u"Velmor"), kIniName);
}

WideString JoinedPath(std::u16string_view folder, std::u16string_view name)
{
    return IncludeTrailingBackslashW(folder) + WideString(name);
}

WideString ProgramFolderOfSystem()
{
    return Utf8ToWide(PathOf(GetModuleFileNameText()).parent_path().string());
}

WideString AbsoluteFolderFromEnvironment(const char *name)
{
    const char *value = std::getenv(name);
    // A relative value such as "config" counts as unset.
    return value != nullptr && value[0] == '/' ? Utf8ToWide(value) : WideString();
}

TAppIniLocation AppIniLocationOfSystem()
{
    TAppIniLocation location;
    std::error_code error;
    // On failure this overload gives an empty path instead of throwing, and the choice then skips
    // the current folder.
    location.CurrentFolder = Utf8ToWide(fs::current_path(error).string());
    location.ProgramFolder = ProgramFolderOfSystem();
    location.ConfigHome = AbsoluteFolderFromEnvironment("XDG_CONFIG_HOME");
    location.Home = AbsoluteFolderFromEnvironment("HOME");
    return location;
}

WideString GetAppIniFileName()
{
    TAppIniState &state = State();
    // Kept after the first choice, so a later change of the current folder does not switch
    // settings files.
    if (!state.FileName) {
        state.FileName = ChooseAppIniFileName(AppIniLocationOfSystem());
    }
    return *state.FileName;
}

void SetAppIniFileName(const WideString &fileName)
{
    TAppIniState &state = State();
    // A loaded ini belongs to the old file, so the name may change only when nobody holds it.
    if (!KELVARA_SOFT_CHECK(state.Users == 0, "settings file renamed while in use")) {
        return;
    }
    state.FileName = fileName;
    // Clearing both makes the next GetAppIni check the new file from the start.
    state.FileInUse.clear();
    state.TemporaryFile = false;
}

void SetFileWritableCheck(TFileWritableCheck check)
{
    State().Writable = std::move(check);
}

TMemIniFile &GetAppIni()
{
    TAppIniState &state = State();
    if (state.Users == 0) {
        if (!state.TemporaryFile) {
            const WideString fileName = GetAppIniFileName();
            state.FileInUse = fileName;
            const bool writable =
                state.Writable ? state.Writable(fileName) : SystemWritable(fileName);
            // Existence is tested before the writable answer, because the check also says no for a
            // missing file, which would then get a temporary copy instead of being created.
            if (!RegularFileExists(fileName)) {
                if (!CreateEmptyFile(fileName)) {
                    UseTemporaryFile(state, {});
                }
            } else if (!writable) {
                UseTemporaryFile(state, fileName);
            }
        }
        try {
            state.Ini = std::make_unique<TMemIniFile>(state.FileInUse);
        } catch (const Exception &) {
            // A settings file that cannot be read gives the defaults for this run; it is
            // never written over.
            if (!state.TemporaryFile) {
                UseTemporaryFile(state, {});
            }
            // If the temporary file was already in use, this tries the same file again, and a
            // further exception reaches the caller.
            state.Ini = std::make_unique<TMemIniFile>(state.FileInUse);
        }
    }
    // Counted only after loading succeeded, so a failed load leaves the count at 0 and the next
    // call tries again.
    ++state.Users;
    return *state.Ini;
}

void ReleaseAppIni() noexcept
{
    TAppIniState &state = State();
    if (state.Users == 0) {
        return;
    }
    if (--state.Users == 0) {
        state.Ini.reset();
    }
}

int AppIniUserCount() noexcept
{
    return State().Users;
}

WideString AppIniFileInUse()
{
    return State().FileInUse;
}

void FinalizeAppIni() noexcept
{
    TAppIniState &state = State();
    // This ignores the count, so references from GetAppIni end here. A release that comes later
    // finds 0 users and does nothing.
    state.Ini.reset();
    state.Users = 0;
    // Without the flag, FileInUse names the real settings file, which must not be deleted.
    if (state.TemporaryFile && !state.FileInUse.empty()) {
        std::error_code error;
        fs::remove(PathOf(state.FileInUse), error);
    }
    state.FileInUse.clear();
    state.TemporaryFile = false;
    state.FileName.reset();
}

} // namespace kelvara
