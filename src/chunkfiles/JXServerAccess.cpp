/*
 * Finds out which interface language applies, loads that language's texts and lets the user pick
 * another. At start-up LoadTextTables asks GetUILanguage for the language, expands it through the
 * fallback lists into an ordered list, and has the server merge the texts in that order.
 * SelectUILanguage reads the same resource tree to fill its dialog and stores the pick through
 * WriteUILanguage, for a later GetUILanguage to read back. Folder, dialogs and writable check sit
 * in one shared state without a lock, so they have to be set before the functions that use them
 * run.
 */
#include "chunkfiles/JXServerAccess.h"

#include "chunkfiles/JXStrings.h"
#include "chunkfiles/ResourceFiles.h"
#include "chunkfiles/TLanguageChoiceDialogs.h"
#include "chunkfiles/TVelmorServer.h"
#include "common/FileSystemRoutines.h"
#include "common/OleCheck.h"
#include "common/SystemRoutines.h"
#include "common/TJXIDWideStrings.h"
#include "common/TextTable.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/TMemIniFile.h"

#include <algorithm>
#include <filesystem>
#include <optional>

namespace kelvara {

namespace {

constexpr std::uint16_t kEnglish = 1033;
constexpr char16_t kPresetFileName[] = u"JXServer.INI";
constexpr char16_t kLanguageSection[] = u"Language";
constexpr char16_t kLanguageKey[] = u"UILanguage";

struct TAccessState
{
    WideString Folder;
    TFileWritableCheck PresetWritable;
    TLanguageChoiceDialogs *Dialogs = nullptr;
};

TAccessState &State()
{
    static TAccessState state;
    return state;
}

// The collection of entry `id` of `group`; none when it is absent or no collection.
TComPtr<IIDItems> EntryOf(IIDItems *group, std::uint32_t id)
{
    Variant entry;
    if (!group || Failed(group->Get_FID(Variant(id), entry)) || VarType(entry) != VT_DISPATCH) {
        return nullptr;
    }
    return Query<IIDItems>(entry.AsInterface());
}

// The texts of a language group (its entry kLanguageTextsID); none when missing.
TComPtr<IIDItems> TextsOf(IIDItems &root, std::uint32_t language)
{
    // A missing language group arrives in the outer call as null and gives none there; the
    // temporary pointer keeps a found group alive until the outer lookup is done.
    return EntryOf(EntryOf(&root, language).Get(), kLanguageTextsID);
}

WideString TextOf(IIDItems *texts, std::uint32_t id)
{
    Variant text;
    if (!texts || Failed(texts->Get_FID(Variant(id), text)) || !VarIsStr(text)) {
        return {};
    }
    return VarToStr(text);
}

bool IsRootEntry(IIDItems &root, std::uint32_t id)
{
    Variant index;
    OleCheck(root.Get_IndexOf(Variant(id), index));
    return index.AsInteger() >= 0;
}

// The languages whose texts serve `language`, in order of preference: its fallback list
// (or itself alone), each one missing from the file replaced by its primary language when
// that is there and dropped otherwise. Raises when the fallback lists are missing or
// unreadable.
std::vector<std::uint16_t> PreferredLanguages(IIDItems &root, std::uint16_t language)
{
    const TComPtr<IIDItems> lists = EntryOf(&root, kFallbackListsID);
    if (!lists) {
        throw Exception(std::string_view("No fallback lists."));
    }
    Variant item;
    OleCheck(lists->Get_FID(Variant(std::uint32_t{language}), item));
    std::vector<std::int64_t> list;
    if (VarIsEmpty(item)) {
        list.push_back(language);
    } else {
        if (!VarIsArray(item) || VarArrayDimCount(item) != 1) {
            throw Exception(std::string_view("A fallback list is no list."));
        }
        for (std::int32_t i = VarArrayLowBound(item, 1); i <= VarArrayHighBound(item, 1); ++i) {
            list.push_back(VarArrayGet(item, {i}).AsInt64());
        }
    }
    // Only identifiers 1 to 0xFFFF name languages; other root entries are not.
    const auto isLanguage = [&](std::int64_t id) {
        // The range is tested on the 64-bit value first, so the narrowing cast cannot turn a large
        // number into a valid identifier.
        return id >= 1 && id <= 0xFFFF && IsRootEntry(root, static_cast<std::uint32_t>(id));
    };
    std::vector<std::uint16_t> result;
    // Walking backwards and inserting at the front leaves the result in the list's order.
    for (std::size_t i = list.size(); i-- > 0;) {
        std::int64_t entry = list[i];
        if (!isLanguage(entry)) {
            // For example 2057 (0x0809), when the file lacks it, becomes 9 (0x0009), which is kept
            // only if the root has an entry 9. Bits above the lower 16 survive the reduction, so
            // 0x10809 becomes 0x10009 and still fails the range test.
            entry = PrimaryLanguageOf(static_cast<std::int32_t>(entry));
            if (!isLanguage(entry)) {
                continue;
            }
        }
        result.insert(result.begin(), static_cast<std::uint16_t>(entry));
    }
    return result;
}

// Builds the array of paths that GetTextItems takes: {1031, 1033} becomes [[1031,
// kLanguageTextsID], [1033, kLanguageTextsID]]. The order is kept because the first collection's
// text wins. The list must not be empty, or the upper bound would be -1; LoadTextTables sees to
// that by adding English.
Variant PathRequest(const std::vector<std::uint16_t> &languages)
{
    Variant request =
        VarArrayCreate({0, static_cast<std::int32_t>(languages.size()) - 1}, VT_VARIANT);
    for (std::size_t i = 0; i < languages.size(); ++i) {
        VarArrayPut(request,
                    VarArrayOf({Variant(std::int32_t{languages[i]}),
                                Variant(static_cast<std::int32_t>(kLanguageTextsID))}),
                    {static_cast<std::int32_t>(i)});
    }
    return request;
}

[[noreturn]] void Raise(const char *message)
{
    throw Exception(std::string_view(message));
}

} // namespace

void SetLanguageChoiceDialogs(TLanguageChoiceDialogs *dialogs) noexcept
{
    State().Dialogs = dialogs;
}

TLanguageChoiceDialogs *LanguageChoiceDialogs() noexcept
{
    return State().Dialogs;
}

void SetResourceFolder(WideString folder)
{
    State().Folder = std::move(folder);
}

WideString ResourceFolder()
{
    if (!State().Folder.empty()) {
        return State().Folder;
    }
    return Utf8ToWide(
        std::filesystem::path(WideToUtf8(GetModuleFileNameText())).parent_path().string());
}

void SetPresetWritableCheck(TFileWritableCheck check)
{
    State().PresetWritable = std::move(check);
}

bool ReadDefaultLanguage(std::int32_t &lcid, bool &keyRemoved)
{
    lcid = -1;
    keyRemoved = true;
    const WideString fileName = IncludeTrailingBackslashW(ResourceFolder()) + kPresetFileName;
    std::error_code error;
    if (!std::filesystem::is_regular_file(std::filesystem::path(WideToUtf8(fileName)), error)) {
        return false;
    }
    try {
        TMemIniFile ini(fileName);
        lcid = ini.ReadInteger(u"Languages", u"Default", -1);
        if (ini.ValueExists(u"Languages", u"Default")) {
            const TFileWritableCheck &writable = State().PresetWritable;
            keyRemoved = !writable || writable(fileName);
            if (keyRemoved) {
                ini.DeleteKey(u"Languages", u"Default");
                ini.UpdateFile();
            }
        }
    } catch (const Exception &) {
        // An unreadable preset is no preset; one that cannot be rewritten stays in the file.
        keyRemoved = false;
    }
    // A failure after the value was read keeps lcid, so the answer can be true together with
    // keyRemoved false.
    return lcid >= 0;
}

TComPtr<IVelmorServer> OpenResourceServer()
{
    return TComPtr<IVelmorServer>(CreateObject<TVelmorServer>(ResourceFolder()));
}

// Has a side effect: reading a preset deletes its key where possible, so the next call already
// goes to the settings file. If the key cannot be deleted, a preset of 1031 applies until the
// settings hold a UILanguage; once 1036 is stored there, 1036 wins.
std::uint16_t GetUILanguage()
{
    std::int32_t preset = -1;
    bool keyRemoved = true;
    const bool hasPreset = ReadDefaultLanguage(preset, keyRemoved);
    if (hasPreset && keyRemoved) {
        return static_cast<std::uint16_t>(preset);
    }
    const TAppIniUse use;
    if (hasPreset && !use.Ini().ValueExists(kLanguageSection, kLanguageKey)) {
        return static_cast<std::uint16_t>(preset);
    }
    return static_cast<std::uint16_t>(
        use.Ini().ReadInteger(kLanguageSection, kLanguageKey, kEnglish));
}

bool WriteUILanguage(std::uint16_t lcid)
{
    const TAppIniUse use;
    use.Ini().WriteInteger(kLanguageSection, kLanguageKey, lcid);
    use.Ini().UpdateFile();
    return true;
}

std::uint16_t SelectUILanguage(bool store)
{
    TLanguageChoiceDialogs *dialogs = State().Dialogs;
    const TComPtr<IVelmorServer> server = OpenResourceServer();
    TComPtr<IIDItems> root;
    if (!dialogs || Failed(server->GetRootGroup(root)) || !root) {
        return 0;
    }
    const std::uint16_t current = GetUILanguage();
    std::int32_t count = 0;
    OleCheck(root->Get_Count(count));
    std::vector<std::uint16_t> languages;
    for (std::int32_t i = 0; i < count; ++i) {
        Variant id;
        OleCheck(root->Get_IDs(Variant(i), id));
        const std::uint32_t value = static_cast<std::uint32_t>(id.AsInt64());
        if (value >= 1 && value <= 0xFFFF) {
            languages.push_back(static_cast<std::uint16_t>(value));
        }
    }
    const TComPtr<IIDItems> english = TextsOf(*root, kEnglish);
    // Row 0 is no language, so languages[i] stands in row i + 1. With languages {1031, 1033, 1036}
    // and current 1033, preselected becomes 2; it stays -1 when the current language is not in the
    // file.
    TWideStringRows rows{{TextOf(english.Get(), 0x100173), WideString()}};
    std::int32_t preselected = -1;
    for (const std::uint16_t language : languages) {
        if (language == current && preselected < 0) {
            preselected = static_cast<std::int32_t>(rows.size());
        }
        // Entry 1031 of the English texts names that language in English, and entry 1031 of its
        // own texts names it in itself; a missing text gives an empty cell.
        rows.push_back(
            {TextOf(english.Get(), language), TextOf(TextsOf(*root, language).Get(), language)});
    }
    const WideString caption = TextOf(english.Get(), 0x100175);
    root = nullptr;

    const std::int32_t row =
        dialogs->ShowWideStringSelect(caption,
                                      rows,
                                      UIFontName,
                                      preselected,
                                      /*sorted=*/true,
                                      350,
                                      14 * static_cast<std::int32_t>(languages.size()) + 85);
    // Row 0 and negative answers count as no choice. The answer is used as an index into the rows
    // in the order built above, although the dialog is asked to sort them.
    if (row < 1 || row > static_cast<std::int32_t>(languages.size())) {
        return 0;
    }
    const std::uint16_t chosen = languages[static_cast<std::size_t>(row - 1)];
    if (store) {
        WriteUILanguage(chosen);
        // The notice comes from the tables already loaded, so it appears in the running
        // interface's language, preceded by the English text unless the current choice is English.
        const WideString nextStart = UITexts.GetItem(0x100178);
        dialogs->ShowInformation(
            current == kEnglish ? nextStart : EnglishTexts.GetItem(0x100178) + u"\r\n" + nextStart);
    }
    return chosen;
}

bool LoadTextTables(TJXIDWideStrings &uiTexts,
                    TJXIDWideStrings &englishTexts,
                    std::vector<std::uint16_t> &languages)
{
    TComPtr<IVelmorServer> server;
    try {
        server = OpenResourceServer();
    } catch (...) {
    }
    if (!server) {
        Raise("Could not open Velmor resource server. Please install server.");
    }
    // Set before anything below can fail, so a raise from here on leaves the interface language at
    // English.
    UILanguage = kEnglish;
    TComPtr<IIDItems> root;
    if (Failed(server->GetRootGroup(root)) || !root) {
        Raise("Language not found in resource database.");
    }
    std::vector<std::uint16_t> preferred;
    try {
        preferred = PreferredLanguages(*root, GetUILanguage());
    } catch (...) {
        preferred.clear();
    }
    // English is appended only if absent: {1031} becomes {1031, 1033}, while a list that already
    // names 1033 keeps it where it stands. Either way the list is not empty, which PathRequest and
    // front() below need.
    if (std::find(preferred.begin(), preferred.end(), kEnglish) == preferred.end()) {
        preferred.push_back(kEnglish);
    }
    std::optional<TJXIDWideStrings> ui;
    try {
        TComPtr<IItems> combined;
        OleCheck(server->GetTextItems(PathRequest(preferred), combined));
        ui.emplace(Query<IIDItems>(combined).Get());
    } catch (...) {
    }
    if (!ui) {
        Raise("Could not get strings from Velmor resource server.");
    }
    std::optional<TJXIDWideStrings> english;
    try {
        const TComPtr<IIDItems> texts = TextsOf(*root, kEnglish);
        if (texts) {
            english.emplace(texts.Get());
        }
    } catch (...) {
    }
    if (!english) {
        Raise("Could not get English strings from Velmor resource server.");
    }
    // Moved only now that both tables exist, so an earlier raise leaves the caller's tables and
    // list as they were.
    uiTexts = std::move(*ui);
    englishTexts = std::move(*english);
    languages = std::move(preferred);
    UILanguage = languages.front();
    return true;
}

} // namespace kelvara
