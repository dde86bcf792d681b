#pragma once

#include "app/startup/TParamStrings.h"
#include "platform/rtl/WideString.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

namespace kelvara {

// What the command-line rules need to know about the files that items name. The program
// asks the disk; tests and the fuzz target answer from a table.
class TSwitchFileProbe
{
public:
    virtual ~TSwitchFileProbe() = default;
    // The name expanded to a full path.
    virtual WideString FullPath(const WideString &name) const = 0;
    // The file a value names after the program's search (settings-file extension, program
    // folder); empty when none exists.
    virtual WideString Resolve(const WideString &name) const = 0;
    // The file is a chunk file whose root form is `formType`.
    virtual bool HasRootForm(const WideString &fileName, std::string_view formType) const = 0;
    virtual bool IsObjectFile(const WideString &fileName) const = 0;
    virtual bool IsLoadable(const WideString &fileName) const = 0;
};

// The instrument kinds that settings switches address: the switch letter and the root form
// of a settings file of the kind.
struct TInstrumentSwitchKind
{
    std::u16string_view Letter;
    std::string_view SettingsForm;
};
inline constexpr std::array<TInstrumentSwitchKind, 2> InstrumentSwitchKinds{{
    {u"s", "INST"}, // oscilloscopes
    {u"g", "AWG "}, // generators
}};

// The settings file for instrument `index` of `kind` (an index of InstrumentSwitchKinds):
// 1. the switch letter + index ("s0") with a value: the value as it is; switch and value
//    are deleted;
// 2. else letter + "a" ("sa") with a value: the value resolved; it stays for the next
//    instrument;
// 3. else, only while `unspecificUsed` is false, the plain letter ("s") with a value
//    (expanded; deleted), failing that the first l value that is a settings file of the kind
//    (expanded; deleted). `unspecificUsed` becomes whether one was found, so such a file
//    goes to one instrument only.
// Value is the item as the command line gave it (empty when no switch applied); FileName is
// empty when nothing applied or a value named no file.
struct TSettingsFileChoice
{
    WideString FileName;
    WideString Value;
};
TSettingsFileChoice ChooseSettingsFile(TParamStrings &params,
                                       std::int32_t kind,
                                       std::int32_t index,
                                       bool &unspecificUsed,
                                       const TSwitchFileProbe &probe);

// The next l value at `from` or later that names an object file: the full path, after the
// switch and its value are deleted; `from` is where the search goes on. Empty when none is
// left (an l switch without a value ends the search).
WideString
TakeObjectFileSwitch(TParamStrings &params, std::int32_t &from, const TSwitchFileProbe &probe);

// The l switches that nothing used, taken out of the store with their values, in order:
// values that name no loadable file, and loadable files.
struct TUnusedFileSwitches
{
    std::vector<WideString> NotLoadable;
    std::vector<WideString> Loadable;
};
TUnusedFileSwitches TakeUnusedFileSwitches(TParamStrings &params, const TSwitchFileProbe &probe);
// One line per non-empty list: text 0x10015F and the names, then text 0x1002A9 and the
// names; names joined by ", ", each line closed by "."; empty when both lists are.
WideString UnusedFileSwitchesText(const TUnusedFileSwitches &unused);

// "graph,line" of the reference-line switches: graph and line 1-based, or "a"/"all" in any
// case for all of them. The graph must be one of `graphCount`; all graphs give 0 ..
// graphCount - 1, all lines give line -1. False for anything else (then the outputs are
// not to be used).
bool ParseGraphLineRef(std::u16string_view text,
                       std::int32_t graphCount,
                       std::int32_t &firstGraph,
                       std::int32_t &lastGraph,
                       std::int32_t &line);

// The items of the program's command line that no step used, in order: all but item 0 (the
// program path) and the switches that stay by design - title and sa and ga with their
// values (whatever item follows them, as the steps that read them take it), CC and
// ClearObjects.
std::vector<WideString> LeftoverItems(const TParamStrings &params);
// Our own head and the items joined by blanks, an item with blanks in double quotes; empty
// for no items.
WideString LeftoverItemsText(const std::vector<WideString> &items);

// Texts of command-line reports.
inline constexpr std::uint32_t NotLoadableFilesTextID = 0x10015F;
inline constexpr std::uint32_t UnusedFilesTextID = 0x1002A9;
inline constexpr std::uint32_t LeftoverItemsTextID = 0x180119;
inline constexpr std::uint32_t SettingsNotLoadedTextID = 0x18011A;
inline constexpr std::uint32_t InvalidReferenceValueTextID = 0x18011B;
inline constexpr std::uint32_t FileMissingTextID = 0x18011C;

// Whether the item is a file switch, one whose value must name an existing file: d and l,
// sa and ga, and a letter followed by a decimal number (s1, g12).
bool IsFileSwitch(std::u16string_view item) noexcept;

// What the check of the file switches removed: whether more than one desktop switch was
// given, the values that named no file, in order, and among them the kept desktop switch's.
struct TFileSwitchCheck
{
    bool ExtraDesktops = false;
    std::vector<WideString> Missing;
    WideString MissingDesktop;
};
// Keeps the first d switch and deletes every later one with its value, then deletes each
// file switch whose value `fileExists` denies, with its value. Items 1 .. count - 2 are
// scanned (the last item has no value).
TFileSwitchCheck CheckFileSwitchItems(TParamStrings &params,
                                      const std::function<bool(const WideString &)> &fileExists);
// The messages of a check, one per line (CR LF): the desktop-switch message, then text
// 0x1002AA followed by a blank and each missing value in double quotes, then the message
// that `causeOf` gives for each value that is more than missing (a folder, a path the system
// would not look at; empty for one that is just missing). Empty when the check removed
// nothing.
WideString FileSwitchCheckText(const TFileSwitchCheck &check,
                               const std::function<WideString(const WideString &)> &causeOf = {});

// Inserts `value` at `index` (appended for a negative index or one past the end).
void InsertCardinal(std::vector<std::uint32_t> &list, std::uint32_t value, std::int32_t index);

inline constexpr std::uint32_t MissingFilesTextID = 0x1002AA;
inline constexpr std::u16string_view ExtraDesktopsText =
    u"More than one desktop switch found in parameters. Rest will be ignored.";

// The switches that save without a dialog, in the order they are carried out.
inline constexpr std::array<std::u16string_view, 5> CommandLineSaveSwitches{
    u"SaveAll", u"SaveScp", u"SaveGen", u"SaveObj", u"SaveImg"};

// The parameters of a second start made fit for the running instance, whose working folder
// may be another: the value of a file switch and of the plain s and g switches becomes the
// path in `folder` when that file (or the name with "." + `settingsExtension`) exists there;
// the file name of a save switch's value (its first field) always does. `fileExists` is
// asked with full paths. Missing lists the file-switch values that name no file; those are
// made full all the same, so the running instance never takes a file of its own folder.
// Files lists the files that the other file-switch values name, as given (with "." +
// `settingsExtension` where only that name is a file), for the checks the running instance
// makes when it loads them.
struct THandOverParameters
{
    std::vector<WideString> Items;
    std::vector<WideString> Missing;
    std::vector<WideString> Files;
};
THandOverParameters
ResolveHandOverParameters(const std::vector<WideString> &parameters,
                          const WideString &folder,
                          std::u16string_view settingsExtension,
                          const std::function<bool(const WideString &)> &fileExists);

} // namespace kelvara
