/*
 * Lists folders, orders file names with their numbers compared by value, replaces files through a
 * temporary and resolves relative paths and links on a POSIX system. Names are UTF-16 for the
 * callers and are converted to UTF-8 for the system. Both sort functions end in
 * CompareFileNamesNatural, which cuts names into segments and leaves each pair to CompareSegments.
 * Listing and path functions report failure by an empty or false result, while WriteFileReplacing
 * lets the writer's exceptions through.
 */
#include "common/FileSystemRoutines.h"

#include "common/QuickSortRoutines.h"
#include "common/StringConversionRoutines.h"
#include "common/StringRoutines.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/FileReplace.h"

#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace kelvara {

namespace {

template <class S>
S WithTrailingDelimiter(S path)
{
    if (!path.empty() && path.back() != '/') {
        path.push_back('/');
    }
    return path;
}

char16_t UpperAscii(char16_t c) noexcept
{
    return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - u'a' + u'A') : c;
}

// Wildcard match with "*" and "?", backtracking only to the last "*".
bool MatchesMask(std::u16string_view name, std::u16string_view mask) noexcept
{
    std::size_t n = 0;
    std::size_t m = 0;
    std::size_t starMask = std::u16string_view::npos;
    std::size_t starName = 0;
    while (n < name.size()) {
        // Tested before the literal comparison, since a file name may itself contain an asterisk
        // and would otherwise use up the wildcard as an ordinary character.
        if (m < mask.size() && mask[m] == u'*') {
            starMask = m++;
            starName = n;
        } else if (m < mask.size()
                   && (mask[m] == u'?' || UpperAscii(mask[m]) == UpperAscii(name[n]))) {
            ++m;
            ++n;
        } else if (starMask != std::u16string_view::npos) {
            // Lets the last star take one more character and retries from there. With mask *.txt
            // and name a.b.txt the first dot fails at b, and the star grows until it covers a.b.
            m = starMask + 1;
            n = ++starName;
        } else {
            return false;
        }
    }
    // The name is used up; what is left of the mask may only be stars, which match nothing.
    while (m < mask.size() && mask[m] == u'*') {
        ++m;
    }
    return m == mask.size();
}

bool IsFolder(const std::string &folder, const dirent &entry) noexcept
{
    if (entry.d_type == DT_DIR) {
        return true;
    }
    // Some file systems do not report a type, and a link does not tell what it points to; both
    // need the stat below.
    if (entry.d_type != DT_UNKNOWN && entry.d_type != DT_LNK) {
        return false;
    }
    struct stat info
    {};
    // `folder` must be empty or end in a slash, which ListFiles ensures. stat follows links, so a
    // link to a folder counts as a folder and a dangling one does not.
    return ::stat((folder + entry.d_name).c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool IsSeparator(char16_t c) noexcept
{
    return c == u'_' || c == u'.' || c == u' ';
}

std::size_t FindSeparator(std::u16string_view s, std::size_t from) noexcept
{
    for (std::size_t i = from; i < s.size(); ++i) {
        if (IsSeparator(s[i])) {
            return i;
        }
    }
    return std::u16string_view::npos;
}

bool IsPrefixLetter(char16_t c) noexcept
{
    return std::u16string_view(u"fpnµumkMGTP").find(c) != std::u16string_view::npos;
}

// The length of the number at the start of a segment (digits and an optional prefix
// letter); 0 when it does not start with a digit.
std::size_t NumberLength(std::u16string_view segment) noexcept
{
    std::size_t i = 0;
    while (i < segment.size() && segment[i] >= u'0' && segment[i] <= u'9') {
        ++i;
    }
    // A letter counts only after a digit; otherwise a word such as map would begin with a number.
    if (i > 0 && i < segment.size() && IsPrefixLetter(segment[i])) {
        ++i;
    }
    return i;
}

std::int32_t CompareSegments(std::u16string_view a, std::u16string_view b, bool numbersDescending)
{
    const std::size_t lengthA = NumberLength(a);
    const std::size_t lengthB = NumberLength(b);
    double valueA = 0;
    double valueB = 0;
    if (lengthA > 0 && lengthB > 0 && TryStrToFloatEx(a.substr(0, lengthA), valueA)
        && TryStrToFloatEx(b.substr(0, lengthB), valueB)) {
        if (valueA != valueB) {
            // The flag reverses only this comparison of unequal numbers: 2 against 10 gives -1
            // ascending and 1 descending. Text is ordered the same way in both directions.
            return (valueA < valueB) != numbersDescending ? -1 : 1;
        }
        // Equal values are told apart by what follows: 007a and 7b both start with 7, so a is
        // compared with b.
        return CompareTextUserLocale(a.substr(lengthA), b.substr(lengthB));
    }
    return CompareTextUserLocale(a, b);
}

} // namespace

std::string IncludeTrailingBackslash(std::string_view path)
{
    return WithTrailingDelimiter(std::string(path));
}

WideString IncludeTrailingBackslashW(std::u16string_view path)
{
    return WithTrailingDelimiter(WideString(path));
}

std::vector<WideString>
ListFiles(std::u16string_view folder, std::int32_t options, std::u16string_view mask)
{
    std::vector<WideString> names;
    if (mask.empty()) {
        return names;
    }
    const std::string path = WideToUtf8(IncludeTrailingBackslashW(folder));
    // An empty folder stays empty when the delimiter is added and stands for the current one.
    DIR *directory = ::opendir(path.empty() ? "." : path.c_str());
    if (directory == nullptr) {
        return names;
    }
    // Accepts names without a dot too, which MatchesMask would refuse because the mask contains
    // one.
    const bool everyName = mask == u"*.*";
    while (const dirent *entry = ::readdir(directory)) {
        const std::string_view name(entry->d_name);
        const WideString wideName = Utf8ToWide(name);
        if (!everyName && !MatchesMask(wideName, mask)) {
            continue;
        }
        // Decided before the file and folder options, so lfFilesOnly does not remove these
        // entries; the mask above still applies to them.
        if (name == "." || name == "..") {
            if ((options & lfDotEntries) != 0) {
                names.push_back(wideName);
            }
            continue;
        }
        if (name.front() == '.' && (options & lfHidden) == 0) {
            continue;
        }
        const bool isFolder = IsFolder(path, *entry);
        if (((options & lfFilesOnly) != 0 && isFolder)
            || ((options & lfFoldersOnly) != 0 && !isFolder)) {
            continue;
        }
        names.push_back(wideName);
    }
    ::closedir(directory);
    return names;
}

std::int32_t
CompareFileNamesNatural(std::u16string_view a, std::u16string_view b, bool numbersDescending)
{
    std::size_t startA = 0;
    std::size_t startB = 0;
    for (;;) {
        const std::size_t endA = FindSeparator(a, startA);
        const std::size_t endB = FindSeparator(b, startB);
        // As soon as one name has no further separator, both remainders are compared whole,
        // including separators the other still contains.
        if (endA == std::u16string_view::npos || endB == std::u16string_view::npos) {
            return CompareSegments(a.substr(startA), b.substr(startB), numbersDescending);
        }
        // For run_2.dat and run_10.dat the segments run are equal and 2 against 10 decides. The
        // separators themselves are not compared.
        const std::int32_t order = CompareSegments(
            a.substr(startA, endA - startA), b.substr(startB, endB - startB), numbersDescending);
        if (order != 0) {
            return order;
        }
        startA = endA + 1;
        startB = endB + 1;
    }
}

std::int32_t
CompareFileNamesAscending(std::span<WideString> strings, std::int32_t i, std::int32_t j)
{
    return CompareFileNamesNatural(
        strings[static_cast<std::size_t>(i)], strings[static_cast<std::size_t>(j)], false);
}

std::int32_t
CompareFileNamesDescending(std::span<WideString> strings, std::int32_t i, std::int32_t j)
{
    return CompareFileNamesNatural(
        strings[static_cast<std::size_t>(i)], strings[static_cast<std::size_t>(j)], true);
}

std::int32_t CompareNaturalNames(std::u16string_view a, std::u16string_view b)
{
    return CompareFileNamesNatural(a, b, false);
}

void SortNamesNaturalAscending(std::span<WideString> names)
{
    QuickSortWideStrings(names, CompareFileNamesAscending);
}

void SortNamesNaturalDescending(std::span<WideString> names)
{
    QuickSortWideStrings(names, CompareFileNamesDescending);
}

void WriteFileReplacing(const WideString &fileName,
                        bool copyOriginal,
                        const std::function<void(const WideString &temporaryName)> &write,
                        const std::function<void(int error)> &cannotCreate)
{
    // A copy that fails leaves through ReplaceFile, which removes the new file.
    struct TCopyFailed
    {
        int Error;
    };
    try {
        ReplaceFile(
            fileName,
            [&](const std::string &temporary, int /*handle*/) {
                // The copy has to be in place before `write` runs, so that the writer finds the
                // original content under the temporary name.
                if (copyOriginal) {
                    std::error_code error;
                    std::filesystem::copy_file(WideToUtf8(fileName),
                                               temporary,
                                               std::filesystem::copy_options::overwrite_existing,
                                               error);
                    // Thrown rather than reported here, so that ReplaceFile is left before
                    // cannotCreate is called with the code.
                    if (error) {
                        throw TCopyFailed{error.value()};
                    }
                }
                const WideString temporaryName = Utf8ToWide(temporary);
                try {
                    write(temporaryName);
                } catch (Exception &e) {
                    // The user knows the file by the name they chose, not by the temporary's.
                    e.SetMessage(
                        WideStringReplace(e.Message(), temporaryName, fileName, rfReplaceAll));
                    // Rethrows the same object, so the caller sees its original type together with
                    // the changed message.
                    throw;
                }
            },
            cannotCreate);
    } catch (const TCopyFailed &failed) {
        cannotCreate(failed.Error);
    }
}

bool RegularFileExists(std::u16string_view fileName)
{
    std::error_code error;
    // With an error code the query does not throw; a path that cannot be examined counts as not
    // existing.
    return std::filesystem::is_regular_file(std::filesystem::path(WideToUtf8(fileName)), error);
}

bool IsPathRelative(std::u16string_view path) noexcept
{
    return path.empty() || path.front() != u'/';
}

bool ExpandRelativePath(WideString &path)
{
    if (!IsPathRelative(path)) {
        return true;
    }
    std::error_code error;
    const std::filesystem::path current = std::filesystem::current_path(error);
    if (error) {
        return false;
    }
    // Normalising resolves dots by text alone, without looking at links. An empty path gives the
    // current folder.
    std::string expanded = (current / WideToUtf8(path)).lexically_normal().string();
    // A path such as sub/.. in folder /a normalises to /a/ and loses the slash here; the root
    // keeps its only one.
    if (expanded.size() > 1 && expanded.back() == '/') {
        expanded.pop_back();
    }
    path = Utf8ToWide(expanded);
    return true;
}

WideString GetTempFileNameText()
{
    const char *folder = std::getenv("TMPDIR");
    std::string name =
        IncludeTrailingBackslash(folder != nullptr && *folder != 0 ? folder : "/tmp");
    name += "JXXXXXXX";
    // Replaces the last six characters in `name` itself and creates the file, which stays on disk
    // empty for the caller to use and remove.
    const int handle = ::mkstemp(name.data());
    if (handle < 0) {
        return {};
    }
    ::close(handle);
    return Utf8ToWide(name);
}

WideString ResolveFileLink(std::u16string_view fileName)
{
    namespace fs = std::filesystem;
    const fs::path path{std::u16string(fileName)};
    std::error_code error;
    // Looks at the name itself without following it, so a plain file or a missing one comes back
    // unchanged.
    if (!fs::is_symlink(fs::symlink_status(path, error))) {
        return WideString(fileName);
    }
    std::string target;
    if (!FollowFileLinks(path.string(), target)) {
        return {};
    }
    const fs::path resolved(target);
    // A link whose target does not exist gives an empty result, unlike a plain name that does not
    // exist.
    if (!fs::exists(fs::symlink_status(resolved, error))) {
        return {};
    }
    return resolved.lexically_normal().u16string();
}

} // namespace kelvara
