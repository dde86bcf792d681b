/*
 * Checks the base names that recordings are saved under, finds files already using them and picks
 * free names for new ones. CheckBaseFileName first validates the text and its folder, then looks
 * for files of that base on disk, and asks the user only when there are some. UnusedFileName works
 * without questions and adds a number until a name is free both among the pending names and on
 * disk. Folders are split off at the last '/' throughout, and names pass through UTF-8 on their
 * way to the file system.
 */
#include "files/FileRoutines.h"

#include "common/IUserPrompts.h"
#include "common/RunStatus.h"
#include "common/TextTable.h"
#include "files/TPendingFileNames.h"
#include "platform/rtl/CategoryLog.h"
#include "platform/rtl/TextFormat.h"

#include <filesystem>
#include <string>
#include <system_error>

namespace kelvara {

namespace {

namespace fs = std::filesystem;

// The slash is forbidden too, so callers must cut off the folder before testing a name.
bool IsForbiddenFileNameChar(char16_t c) noexcept
{
    return c < 0x20 || c == u'"' || c == u'*' || c == u'/' || c == u':' || c == u'<' || c == u'>'
           || c == u'?' || c == u'\\' || c == u'|';
}

fs::path ToPath(const WideString &name)
{
    return fs::path(WideToUtf8(name));
}

void ShowError(std::uint32_t textId, const WideString &argument)
{
    PromptMessage(WideFormat(UITexts.GetItem(textId), {Variant(argument)}), TPromptType::ptError,
                  TPromptButtons::pbOK, 0);
}

} // namespace

std::int32_t FileNameOptionsToInt(TFileNameOptions options) noexcept
{
    return static_cast<std::int32_t>(options.Bits() & 3);
}

// Bits beyond the two options are dropped, so a stored 7 reads as 3, both options.
TFileNameOptions IntToFileNameOptions(std::int32_t value) noexcept
{
    return TFileNameOptions::FromBits(static_cast<std::uint32_t>(value) & 3);
}

// Without a date and time the running number is forced on, so an empty set becomes number only;
// date-time alone stays as it is.
TFileNameOptions CompleteFileNameOptions(TFileNameOptions options) noexcept
{
    if (!options.Contains(TFileNameOption::fnoDateTime)) {
        options.Include(TFileNameOption::fnoNumber);
    }
    return options;
}

bool IsValidBaseFileName(const WideString &name, bool showDialog)
{
    // An empty name is refused without a message, even when dialogs are wanted.
    if (name.empty()) {
        return false;
    }
    const std::size_t slash = name.find_last_of(u'/');
    const std::u16string_view fileName = slash == WideString::npos
                                             ? std::u16string_view(name)
                                             : std::u16string_view(name).substr(slash + 1);
    for (const char16_t c : fileName) {
        if (IsForbiddenFileNameChar(c)) {
            if (showDialog) {
                ShowError(0x100223, name);
            }
            return false;
        }
    }
    if (slash == WideString::npos) {
        ShowError(0x180192, name);
        return false;
    }
    // The folder keeps its closing slash, so "/run" is checked against "/" and not against an
    // empty path.
    const WideString folder = name.substr(0, slash + 1);
    std::error_code error;
    if (!fs::is_directory(ToPath(folder), error)) {
        ShowError(0x100224, u"\"" + folder + u"\"");
        return false;
    }
    return true;
}

// For base "/d/run" and extension ".dat" this finds run.dat, run_2.dat and run15.dat but not
// runner.dat. Only the first character after the stem is tested, so run_old.dat counts as well.
std::set<WideString> FilesOfBaseName(const WideString &base, const WideString &extension)
{
    std::set<WideString> files;
    // The names keep the base's own spelling of its folder, so that they compare with the
    // names a writer makes from the base.
    const std::size_t slash = base.find_last_of(u'/');
    const WideString folderPart = slash == WideString::npos ? WideString() : base.substr(0, slash + 1);
    const std::string stem = WideToUtf8(slash == WideString::npos ? base : base.substr(slash + 1));
    const std::string suffix = WideToUtf8(extension);
    const std::string exactName = stem + suffix;
    const std::string_view separators = "_0123456789";
    // A base without a folder is searched for in the current directory, yet the names returned
    // carry no "./".
    const fs::path folder = folderPart.empty() ? fs::path(".") : ToPath(folderPart);
    std::error_code error;
    // A folder that cannot be opened gives an empty set, and an error while stepping on ends the
    // search with the names found so far.
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        const bool exact = name == exactName;
        // The length test comes first: it guarantees a character between stem and suffix, which
        // keeps the index in range and stops the two from overlapping.
        const bool numbered = name.size() > stem.size() + suffix.size() && name.starts_with(stem)
                              && separators.find(name[stem.size()]) != std::string_view::npos
                              && name.ends_with(suffix);
        if ((exact || numbered) && !it->is_directory(error)) {
            files.insert(folderPart + Utf8ToWide(name));
        }
    }
    return files;
}

bool BaseFileNameInUse(const WideString &base, const WideString &extension, TFileNameOptions options)
{
    // With date and time in the names the disk is not looked at, and the base counts as free.
    if (options.Contains(TFileNameOption::fnoDateTime)) {
        return false;
    }
    std::error_code error;
    // The direct test also catches a folder of exactly that name, which FilesOfBaseName leaves
    // out.
    return fs::exists(ToPath(base + extension), error) || !FilesOfBaseName(base, extension).empty();
}

bool CheckBaseFileName(const WideString &base,
                       const WideString &extension,
                       TFileNameOptions options,
                       bool showDialog,
                       const WideString &questionPrefix)
{
    if (!IsValidBaseFileName(base, showDialog)) {
        return false;
    }
    if (!BaseFileNameInUse(base, extension, options)) {
        return true;
    }
    const WideString question = questionPrefix + WideFormat(UITexts.GetItem(0x100225), {Variant(base)});
    return PromptMessage(question, TPromptType::ptConfirmation, TPromptButtons::pbYesNo, 0) == PromptYes;
}

// For "/d/run.dat" the result is 6; for "/a.b/run" it is npos, as the dot belongs to the folder.
std::size_t ExtensionPosition(const WideString &name) noexcept
{
    const std::size_t slash = name.find_last_of(u'/');
    const std::size_t dot = name.find_last_of(u'.');
    return dot != WideString::npos && (slash == WideString::npos || dot > slash) ? dot : WideString::npos;
}

// The width is a minimum: 7 with 3 digits gives "007", while 1234 stays "1234".
WideString PaddedNumber(std::int64_t value, std::size_t digits)
{
    std::string text = std::to_string(value);
    if (text.size() < digits) {
        text.insert(0, digits - text.size(), '0');
    }
    return Utf8ToWide(text);
}

WideString UnusedFileName(const WideString &name,
                          const std::set<WideString> &replaceable,
                          TPendingFileNames *pending)
{
    // The name is claimed before the disk is asked: a file another writer creates and
    // releases in between is then seen, and no two writers of the program take one name.
    // Any entry takes a name, also a link that leads nowhere.
    const auto take = [pending](const WideString &candidate, bool mayReplace) {
        const std::string path = WideToUtf8(candidate);
        // A refused claim leaves nothing to release. Without a pending list the disk alone
        // decides.
        if (pending != nullptr && !pending->Claim(path)) {
            return false;
        }
        std::error_code error;
        if (mayReplace || !fs::exists(fs::symlink_status(ToPath(candidate), error))) {
            return true;
        }
        // The claim on a rejected candidate is given back, while the one on the returned name
        // stays in place after the function ends.
        if (pending != nullptr) {
            pending->Release(path);
        }
        return false;
    };
    // Only the name as given may replace an existing file, and only when it is listed in
    // replaceable; the numbered candidates below never do.
    if (take(name, replaceable.count(name) != 0)) {
        return name;
    }
    const std::size_t dot = ExtensionPosition(name);
    // When dot is npos, substr takes the whole name, so a name without an extension gets its
    // number at the very end.
    const WideString stem = name.substr(0, dot);
    const WideString extension = dot == WideString::npos ? WideString() : name.substr(dot);
    // With "/d/run.dat" taken, "/d/run_1.dat" is tried, then "/d/run_2.dat"; the count has no
    // upper limit and ends at the first free name.
    for (std::int32_t n = 1;; ++n) {
        WideString candidate = stem + u"_" + Utf8ToWide(std::to_string(n)) + extension;
        if (take(candidate, false)) {
            return candidate;
        }
    }
}

void ReportBaseFileNameNotTaken(const WideString &sinkName,
                                const WideString &baseFileName,
                                std::string_view logCategory)
{
    constexpr std::uint32_t TextNameNotTaken = 0x180130;
    const WideString text =
        WideFormat(UITexts.GetItem(TextNameNotTaken), {Variant(sinkName), Variant(baseFileName)});
    // No prompt is shown: the message goes to the console and the log, and the run is marked as
    // failed on every call.
    WriteConsoleLine("error: ", text);
    LogLine(logCategory, WideToUtf8(OneLine(text)));
    MarkRunFailed();
}

} // namespace kelvara
