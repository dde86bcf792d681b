#pragma once

#include "platform/rtl/WideString.h"

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kelvara {

// File-system helpers. Paths use "/" as delimiter; names are UTF-16 inside the program and
// UTF-8 towards the system.

// Path + "/" unless Path is empty or already ends in "/".
std::string IncludeTrailingBackslash(std::string_view path);
WideString IncludeTrailingBackslashW(std::u16string_view path);

// Options of ListFiles, a bit set.
constexpr std::int32_t lfFilesOnly = 1;   // folders are dropped
constexpr std::int32_t lfDotEntries = 2;  // "." and ".." are kept
constexpr std::int32_t lfFoldersOnly = 4; // entries other than folders are dropped
constexpr std::int32_t lfHidden = 8;      // hidden entries (names starting with ".") are kept

// The names (without folder) of the entries of Folder that match Mask, in the order the
// file system gives them. Mask takes "*" (any run of characters) and "?" (one character),
// matched ignoring the case of A-Z; "*.*" matches every name. "." and ".." are kept only
// with lfDotEntries, whatever the other options say; a link counts as what it points to.
// A folder that cannot be read, or an empty mask, gives an empty list.
std::vector<WideString>
ListFiles(std::u16string_view folder, std::int32_t options, std::u16string_view mask);

// Natural order of file names: both names are cut into segments at "_", "." and blanks and
// compared segment by segment; once either name has no further separator, the remainders
// are compared as the final pair. Segments that both begin with a number (digits, then
// optionally one of the prefix letters f p n µ u m k M G T P) compare by value, the larger
// after the smaller (before it with `numbersDescending`), equal values by the rest of the
// segments as text; other segments compare as text in the user's locale, case-sensitive.
// Negative, 0 or positive.
std::int32_t
CompareFileNamesNatural(std::u16string_view a, std::u16string_view b, bool numbersDescending);
// Sort callbacks for QuickSortWideStrings: strings[i] against strings[j].
std::int32_t
CompareFileNamesAscending(std::span<WideString> strings, std::int32_t i, std::int32_t j);
std::int32_t
CompareFileNamesDescending(std::span<WideString> strings, std::int32_t i, std::int32_t j);
// The natural order of two names with numbers ascending, and sorting a list of names in
// place by it, numbers ascending or descending.
std::int32_t CompareNaturalNames(std::u16string_view a, std::u16string_view b);
void SortNamesNaturalAscending(std::span<WideString> names);
void SortNamesNaturalDescending(std::span<WideString> names);

// Whether a regular file of that name exists (a link counts as what it points to); false
// for a folder and when the name cannot be checked.
bool RegularFileExists(std::u16string_view fileName);

// A path not starting at the root folder (the empty path is relative).
bool IsPathRelative(std::u16string_view path) noexcept;
// Makes a relative Path absolute: the current folder + "/" + Path with "." and ".." levels
// removed (no length limit; ".." above the root stays at the root). An absolute path stays
// as it is. False, Path unchanged, when the current folder cannot be had.
bool ExpandRelativePath(WideString &path);

// Writes a file so that a crash never leaves half of it (ReplaceFile, platform/rtl/
// FileReplace.h: through a link it replaces the file the link leads to, and keeps that
// file's mode, group and, where it may, owner): `write` fills a new temporary file beside
// the file, given its name, which is then flushed and renamed over it. With `copyOriginal`
// the temporary starts as a copy of the existing file, for edits of a part of it. Every
// failure removes the temporary and leaves `fileName` as it was; when the temporary cannot
// be made, copied or renamed, `cannotCreate` raises the caller's error, given the system's
// reason (errno). An error of `write` propagates with `fileName` in place of the
// temporary's name in its message; data that does not reach the disk raises EWriteError
// naming `fileName` and the system's reason.
void WriteFileReplacing(const WideString &fileName,
                        bool copyOriginal,
                        const std::function<void(const WideString &temporaryName)> &write,
                        const std::function<void(int error)> &cannotCreate);

// A new, empty file with the name prefix "JX" in the system's temporary folder ($TMPDIR,
// else /tmp), created exclusively so that no other file can take its place; its full name,
// empty when it cannot be made.
WideString GetTempFileNameText();

// The file a symbolic link finally points to, following links to links (a relative target
// counts from the link's folder); a name that is no link comes back unchanged. A link that
// cannot be resolved (dangling, looping or unreadable) gives an empty text.
WideString ResolveFileLink(std::u16string_view fileName);

} // namespace kelvara
