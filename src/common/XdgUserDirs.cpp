/*
 * Finds the user's documents folder from the XDG user-dirs configuration, and a folder in which
 * new files can start. The functions ending in OfSystem collect the environment, the user database
 * and the working directory, and pass them to functions that take everything as arguments. Home is
 * settled first, since both the configuration path and the default folder may derive from it. An
 * empty string stands for "not known" throughout.
 */
#include "common/XdgUserDirs.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <pwd.h>
#include <sstream>
#include <string>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace kelvara {

namespace {

std::string_view Trimmed(std::string_view text)
{
    const auto first = text.find_first_not_of(" \t\r");
    if (first == std::string_view::npos) {
        return {};
    }
    const auto last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

WideString AbsoluteFromEnvironment(const char *name)
{
    const char *value = std::getenv(name);
    // A relative value is treated like an unset variable, so callers get an absolute path or an
    // empty text.
    return value != nullptr && value[0] == '/' ? Utf8ToWide(value) : WideString();
}

bool IsExistingFolder(const WideString &folder)
{
    // The error_code overload makes an inaccessible path count as no folder instead of raising.
    std::error_code error;
    return !folder.empty() && std::filesystem::is_directory(WideToUtf8(folder), error);
}

} // namespace

WideString XdgDocumentsFolderFromText(std::string_view userDirs, const WideString &home)
{
    // Without a home folder the result is empty even if the text names an absolute folder.
    if (home.empty()) {
        return {};
    }
    constexpr std::string_view Key = "XDG_DOCUMENTS_DIR";
    while (!userDirs.empty()) {
        const auto end = userDirs.find('\n');
        // For the last line end is npos, and substr then takes all that remains; the next
        // statement empties userDirs so that the loop ends.
        std::string_view line = Trimmed(userDirs.substr(0, end));
        userDirs = end == std::string_view::npos ? std::string_view{} : userDirs.substr(end + 1);
        if (!line.starts_with(Key)) {
            continue;
        }
        line = Trimmed(line.substr(Key.size()));
        // Rejects longer names that merely begin with the key, such as XDG_DOCUMENTS_DIR_OLD=...,
        // while blanks before "=" are accepted.
        if (!line.starts_with('=')) {
            continue;
        }
        line = Trimmed(line.substr(1));
        if (line.size() >= 2 && line.front() == '"' && line.back() == '"') {
            line = line.substr(1, line.size() - 2);
        }
        if (line == "$HOME") {
            return home;
        }
        // A bare "$HOME/" has exactly 6 characters and is passed over. Cutting at 5 keeps the
        // slash: "$HOME/Docs" with home /home/u gives /home/u/Docs.
        if (line.starts_with("$HOME/") && line.size() > 6) {
            return home + Utf8ToWide(line.substr(5));
        }
        if (line.starts_with('/')) {
            return Utf8ToWide(line);
        }
    }
    // Reached when no line gave a usable value; such lines do not end the scan, so a later one can
    // still count.
    return home + u"/Documents";
}

WideString XdgDocumentsFolder(const WideString &configHome, const WideString &home)
{
    const WideString config = !configHome.empty() ? configHome
                              : home.empty()      ? WideString()
                                                  : home + u"/.config";
    std::string text;
    if (!config.empty()) {
        std::ifstream file(WideToUtf8(config + u"/user-dirs.dirs"), std::ios::binary);
        // A file that does not open leaves the text empty, which leads to the default folder below
        // home.
        if (file) {
            std::ostringstream content;
            content << file.rdbuf();
            text = content.str();
        }
    }
    return XdgDocumentsFolderFromText(text, home);
}

WideString XdgDocumentsFolderOfSystem()
{
    return XdgDocumentsFolder(AbsoluteFromEnvironment("XDG_CONFIG_HOME"), UserHomeFolderOfSystem());
}

WideString UserHomeFolderOfSystem()
{
    if (WideString home = AbsoluteFromEnvironment("HOME"); !home.empty()) {
        return home;
    }
    const long suggested = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf gives -1 when the system names no limit, hence the fixed size as a fallback.
    std::vector<char> buffer(suggested > 0 ? static_cast<std::size_t>(suggested) : 16384);
    passwd entry{};
    passwd *found = nullptr;
    // A user without an entry is reported as return value 0 with found left null, so both must be
    // tested.
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) != 0
        || found == nullptr || found->pw_dir == nullptr || found->pw_dir[0] != '/') {
        return {};
    }
    // pw_dir points into buffer, so the text must be converted before the function returns.
    return Utf8ToWide(found->pw_dir);
}

WideString DocumentsFolderForNewFiles(const WideString &documents,
                                      const WideString &home,
                                      const WideString &current)
{
    if (IsExistingFolder(documents)) {
        return documents;
    }
    // current is the last resort and is returned without a check that it exists.
    return IsExistingFolder(home) ? home : current;
}

WideString DocumentsFolderForNewFilesOfSystem()
{
    std::error_code error;
    const std::filesystem::path current = std::filesystem::current_path(error);
    // The working directory may have been deleted or be unreadable; the root folder then takes its
    // place.
    return DocumentsFolderForNewFiles(XdgDocumentsFolderOfSystem(),
                                      UserHomeFolderOfSystem(),
                                      error ? WideString(u"/") : Utf8ToWide(current.string()));
}

} // namespace kelvara
