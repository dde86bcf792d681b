#pragma once

#include "platform/rtl/WideString.h"

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace kelvara {

class TJXIDWideStrings;

// How an action's caption is made.
enum class TMainCaption : std::uint8_t {
    // The text of CaptionID, followed by "..." when the row says so.
    mcText,
    // The language command: see LanguageCaption.
    mcLanguage,
    // The text of CaptionID, a blank and the action's number (index + 1).
    mcNumbered,
    // The code that creates the action gives caption and picture.
    mcGiven,
};

// The state an action starts in.
enum class TMainActionState : std::uint8_t {
    msEnabled,
    msDisabled,
    msDisabledInvisible,
    // Checked and unchecked by choosing it.
    msAutoCheck,
    // Shown on toolbars, but its menu item stays hidden.
    msMenuItemHidden,
    // Only the action of index 0 starts enabled.
    msOnlyFirstEnabled,
    // Visible and enabled only while the measurement-templates folder exists.
    msNeedsTemplatesFolder,
    // Visible and enabled only while the data collectors' automatic-save folder exists.
    msNeedsAutoSaveFolder,
    // Enabled only while the manual exists.
    msNeedsManual,
    // Visible only while the quick reference exists.
    msNeedsQuickReference,
    // Enabled only while the help pages exist.
    msNeedsHelpFile,
};

// The part of the program that creates an action with its handler; the actions of a part
// that is not built are never created, so they show nowhere.
enum class TMainActionOwner : std::uint8_t {
    // The main window itself: exit, instrument selection, series navigation.
    moMainWindow,
    // Load, save, close, reload, image, measurement templates and the series index.
    moFileCommands,
    moPrinting,
    moQuickFunctions,
    // Colour schemes and instrument toolbar schemes.
    moSchemes,
    moCombinedInstruments,
    // Settings, language, manuals, help, update check and about.
    moHelpCommands,
    moDemoInstruments,
    moViewCommands,
};

// Index of a row that stands for every index of a dynamic action array.
inline constexpr std::int32_t kAnyIndex = -2;

// One action of the main window: the field it is kept in (an array by name and index),
// caption, picture in the application image lists (-1 none), short cut text ("CTRL+O";
// empty none), Tag, initial state, the handler that runs it with the part that builds it,
// and the name its handler traces in the usage statistics (empty: none, or one the handler
// composes).
struct TMainActionRow
{
    std::string_view Name;
    // -1 for a single action; kAnyIndex for every index of a dynamic array (Tag = index).
    std::int32_t Index;
    TMainCaption Caption;
    std::uint32_t CaptionID;
    bool Ellipsis;
    std::int32_t ImageIndex;
    std::u16string_view ShortCut;
    std::int32_t Tag;
    TMainActionState State;
    TMainActionOwner Owner;
    std::string_view Handler;
    std::u16string_view Trace;
    // Listed only in the manager of actions without a visible item, in this category;
    // empty for the actions of menus and toolbars.
    std::u16string_view HiddenCategory;
};

// Every action of the main window in the order the window creates them.
std::span<const TMainActionRow> MainActionTable() noexcept;
// The row of Name[index] (index -1 for a single action); a kAnyIndex row answers every
// index >= 0. Nil when the table has no such action.
const TMainActionRow *FindMainActionRow(std::string_view name, std::int32_t index) noexcept;

// The Tag of an action of `row` created at `index`.
std::int32_t MainActionTag(const TMainActionRow &row, std::int32_t index) noexcept;

// The language command's caption: with English (1033) `text` + "..."; in any other language
// `text` + " (" + `englishText` + ")...", so the command stays recognisable for a user who
// cannot read the chosen language.
WideString
LanguageCaption(std::uint16_t language, const WideString &text, const WideString &englishText);
// The caption of the row's action at `index` from the texts of the interface language and
// English; empty for mcGiven.
WideString MainActionCaption(const TMainActionRow &row,
                             std::int32_t index,
                             std::uint16_t language,
                             const TJXIDWideStrings &texts,
                             const TJXIDWideStrings &englishTexts);

// What the state rules depend on, found once when the actions are made.
struct TMainActionConditions
{
    bool TemplatesFolderExists = false;
    bool AutoSaveFolderExists = false;
    bool ManualExists = false;
    bool QuickReferenceExists = false;
    bool HelpFileExists = false;
};

struct TMainActionInitialState
{
    bool Enabled = true;
    bool Visible = true;
    bool Checkable = false;
    bool MenuItemHidden = false;
    // Why the row starts disabled; empty while it starts enabled.
    const char *DisabledReason = "";
};

TMainActionInitialState MainActionInitialState(TMainActionState state,
                                               std::int32_t index,
                                               const TMainActionConditions &conditions) noexcept;

// A sub-action of a demonstration submenu: the model's display name, its picture in the
// object image list and its Tag.
struct TDemoModelActionRow
{
    WideString Caption;
    std::int32_t ImageIndex;
    std::int32_t Tag;
};

enum class TDemoModelKind : std::uint8_t { dmOscilloscope, dmGenerator };

// One row per demonstration model of the kind, in model order: oscilloscope models 1..16 in
// `scopeTypes` (bit per model, see SupportedDemoScopeTypes) with Tag = model; generator models
// 1..7 in `generatorTypes` with Tag = model + 0x100, named and pictured after the instrument
// the generator is built into.
std::vector<TDemoModelActionRow>
DemoModelActionRows(TDemoModelKind kind, std::uint32_t scopeTypes, std::uint32_t generatorTypes);

} // namespace kelvara
