/*
 * Describes the main window's commands as constant rows and derives from a row what an action
 * needs at the start. A caller finds a row by name and index, then passes the row or its fields on
 * to get the Tag, the caption and the initial state. The index matters throughout: it picks a
 * member of a group, numbers captions and decides which quick function starts enabled. Demo models
 * are not in the table; their rows are built on request from bit masks. The functions keep no
 * state, so language texts and file conditions come in as arguments.
 */
#include "app/mainwindow/logic/MainActionTable.h"

#include "common/TJXIDWideStrings.h"
#include "instruments/devices/JxDevices.h"
#include "instruments/valid/InstrumentDescription.h"

#include <algorithm>
#include <array>
#include <string>

namespace kelvara {

namespace {

// Shared by the FAcSelectInstrument rows as their last value, so that their spelling cannot drift
// apart.
constexpr std::u16string_view Selection = u"InstrumentSelection";

// The rows name captions, states and owners unqualified in their initialiser only: at file
// scope the names would carry into the sources compiled after this one.
// clang-format off
constexpr std::array<TMainActionRow, 75> MainActionRows = [] {
    using enum TMainCaption;
    using enum TMainActionState;
    using enum TMainActionOwner;
    // Several rows name the same handler and differ in their Tag: SaveDesktopExecute stands with
    // 0, 1 and 2, PrintExecute with 1 and 0, SeriesIndexNavigate with -1 to -7. Those last Tags do
    // not follow the row order, as the previous-block row has -6 and sits between -1 and -2, so
    // they must not be renumbered by position. Members of a group repeat the name and count their
    // index from 0, while single commands have index -1. A pair of name and index must stay
    // unique, because the lookup stops at the first match.
    return std::array<TMainActionRow, 75>{{
    {"FAcSelectLanguage", -1, mcLanguage, 0x100175, true, 53, u"", 0, msEnabled, moHelpCommands, "SelectLanguageExecute", u"MainMenu.Tools.SelectLanguage", u""},
    {"FAcLoad", -1, mcText, 0x1000B6, true, 43, u"CTRL+O", 0, msEnabled, moFileCommands, "LoadExecute", u"MainMenu.File.Load", u""},
    {"FAcLoadMeasurementTemplate", -1, mcText, 0x100407, true, 14, u"CTRL+SHIFT+O", 0, msNeedsTemplatesFolder, moFileCommands, "ShowMeasurementTemplateWindow", u"MainMenu.File.LoadMeasurmentTemplate", u""},
    {"FAcLoadIndex", -1, mcText, 0x100463, true, 42, u"", 0, msNeedsAutoSaveFolder, moFileCommands, "LoadIndexExecute", u"MainMenu.File.LoadIndex", u""},
    {"FAcSaveDesktop", -1, mcText, 0x1000B7, false, 51, u"CTRL+S", 0, msEnabled, moFileCommands, "SaveDesktopExecute", u"MainMenu.File.Save", u""},
    {"FAcSaveDesktopAs", -1, mcText, 0x1001E3, true, 52, u"", 1, msEnabled, moFileCommands, "SaveDesktopExecute", u"MainMenu.File.SaveAs", u""},
    {"FAcEmail", -1, mcText, 0x100202, true, 27, u"", 2, msEnabled, moFileCommands, "SaveDesktopExecute", u"MainMenu.File.SaveAndEmail", u""},
    {"FAcCloseFile", -1, mcText, 0x1000D7, false, 57, u"", 0, msEnabled, moFileCommands, "CloseFileExecute", u"MainMenu.File.Close", u""},
    {"FAcSaveGraphImage", -1, mcText, 0x100150, true, 52, u"", 0, msEnabled, moFileCommands, "SaveGraphImageExecute", u"MainMenu.File.SaveImage", u""},
    {"FAcReload", -1, mcText, 0x1001AB, false, 50, u"", 0, msDisabled, moFileCommands, "ReloadExecute", u"", u""},
    {"FAcPageSetup", -1, mcText, 0x1001DE, true, 45, u"", 0, msEnabled, moPrinting, "PageSetupExecute", u"MainMenu.File.PageSetup", u""},
    {"FAcPrintDialog", -1, mcText, 0x10014D, true, 48, u"CTRL+P", 1, msEnabled, moPrinting, "PrintExecute", u"MainMenu.File.Print", u""},
    {"FAcPrintDirect", -1, mcText, 0x10014D, false, 48, u"", 0, msMenuItemHidden, moPrinting, "PrintExecute", u"MainMenu.File.Print", u""},
    {"FAcPrintPreview", -1, mcText, 0x10014E, true, 49, u"", 0, msEnabled, moPrinting, "PrintPreviewExecute", u"MainMenu.File.PrintPreview", u""},
    {"FAcExit", -1, mcText, 0x1000BB, false, 28, u"", 0, msEnabled, moMainWindow, "ExitExecute", u"MainMenu.File.Exit", u""},
    {"FAcCreateDemoInstrument", -1, mcText, 0x1002DE, false, -1, u"", 0, msEnabled, moDemoInstruments, "CreateDemoDeviceExecute", u"", u""},
    {"FAcCreateDemoGenerator", -1, mcText, 0x100031, false, -1, u"", 0, msEnabled, moDemoInstruments, "CreateDemoDeviceExecute", u"", u""},
    {"FAcCreateCombiDialog", -1, mcText, 0x10002B, true, 26, u"", 1, msDisabled, moCombinedInstruments, "CreateCombiExecute", u"MainMenu.Instruments.CreateCombiDialog", u""},
    {"FAcCreateCombiDirect", -1, mcText, 0x100268, false, 26, u"", 0, msDisabledInvisible, moCombinedInstruments, "CreateCombiExecute", u"", u""},
    {"FAcInstrumentsInfo", -1, mcText, 0x100148, true, 39, u"", 0, msDisabled, moCombinedInstruments, "InstrumentsInfoExecute", u"MainMenu.Instruments.Info", u""},
    {"FAcViewToolbars", 0, mcText, 0x100293, false, -1, u"", 0, msAutoCheck, moViewCommands, "ViewToolbarExecute", u"", u""},
    {"FAcViewToolbars", 1, mcText, 0x1000B5, false, -1, u"", 1, msAutoCheck, moViewCommands, "ViewToolbarExecute", u"", u""},
    {"FAcViewToolbars", 2, mcText, 0x100404, false, -1, u"", 2, msAutoCheck, moViewCommands, "ViewToolbarExecute", u"", u""},
    {"FAcViewToolbars", 3, mcText, 0x1000C0, false, -1, u"", 3, msAutoCheck, moViewCommands, "ViewToolbarExecute", u"", u""},
    {"FAcViewToolbars", 4, mcText, 0x10040D, false, -1, u"", 4, msAutoCheck, moViewCommands, "ViewToolbarExecute", u"", u""},
    {"FAcViewToolbars", 5, mcText, 0x10003C, false, -1, u"", 5, msAutoCheck, moViewCommands, "ViewToolbarExecute", u"", u""},
    {"FAcViewObjectTree", -1, mcText, 0x100406, false, 24, u"", 0, msAutoCheck, moViewCommands, "ViewObjectTreeExecute", u"MainMenu.View.ShowObjectTree", u""},
    {"FAcQuickFunctions", 0, mcGiven, 0, false, -1, u"", 0, msOnlyFirstEnabled, moQuickFunctions, "QuickFunctionExecute", u"", u""},
    {"FAcQuickFunctions", 1, mcGiven, 0, false, -1, u"", 1, msOnlyFirstEnabled, moQuickFunctions, "QuickFunctionExecute", u"", u""},
    {"FAcQuickFunctions", 2, mcGiven, 0, false, -1, u"", 2, msOnlyFirstEnabled, moQuickFunctions, "QuickFunctionExecute", u"", u""},
    {"FAcQuickFunctions", 3, mcGiven, 0, false, -1, u"", 3, msOnlyFirstEnabled, moQuickFunctions, "QuickFunctionExecute", u"", u""},
    {"FAcQuickFunctions", 4, mcGiven, 0, false, -1, u"", 4, msOnlyFirstEnabled, moQuickFunctions, "QuickFunctionExecute", u"", u""},
    {"FAcQuickFunctions", 5, mcGiven, 0, false, -1, u"", 5, msOnlyFirstEnabled, moQuickFunctions, "QuickFunctionExecute", u"", u""},
    {"FAcQuickFunctions", 6, mcGiven, 0, false, -1, u"", 6, msOnlyFirstEnabled, moQuickFunctions, "QuickFunctionExecute", u"", u""},
    {"FAcQuickFunctions", 7, mcGiven, 0, false, -1, u"", 7, msOnlyFirstEnabled, moQuickFunctions, "QuickFunctionExecute", u"", u""},
    {"FAcQuickFunctions", 8, mcGiven, 0, false, -1, u"", 8, msOnlyFirstEnabled, moQuickFunctions, "QuickFunctionExecute", u"", u""},
    {"FAcQuickFunctions", 9, mcGiven, 0, false, -1, u"", 9, msOnlyFirstEnabled, moQuickFunctions, "QuickFunctionExecute", u"", u""},
    {"FAcQuickFunctions", 10, mcGiven, 0, false, -1, u"", 10, msOnlyFirstEnabled, moQuickFunctions, "QuickFunctionExecute", u"", u""},
    {"FAcQuickFunctions", 11, mcGiven, 0, false, -1, u"", 11, msOnlyFirstEnabled, moQuickFunctions, "QuickFunctionExecute", u"", u""},
    {"FAcQuickFunctions", 12, mcGiven, 0, false, -1, u"", 12, msOnlyFirstEnabled, moQuickFunctions, "QuickFunctionExecute", u"", u""},
    {"FAcQuickFunctions", 13, mcGiven, 0, false, -1, u"", 13, msOnlyFirstEnabled, moQuickFunctions, "QuickFunctionExecute", u"", u""},
    {"FAcQuickFunctions", 14, mcGiven, 0, false, -1, u"", 14, msOnlyFirstEnabled, moQuickFunctions, "QuickFunctionExecute", u"", u""},
    {"FAcMathFunctionRoot", -1, mcText, 0x10040E, false, 15, u"", 0, msDisabled, moQuickFunctions, "MathFunctionRootExecute", u"", u""},
    {"FAcColorSchemes", 0, mcGiven, 0, false, -1, u"", 0, msEnabled, moSchemes, "ColorSchemeExecute", u"MainMenu.Tools.ColorScheme", u""},
    {"FAcColorSchemes", 1, mcGiven, 0, false, -1, u"", 1, msEnabled, moSchemes, "ColorSchemeExecute", u"MainMenu.Tools.ColorScheme", u""},
    {"FAcColorSchemes", 2, mcGiven, 0, false, -1, u"", 2, msEnabled, moSchemes, "ColorSchemeExecute", u"MainMenu.Tools.ColorScheme", u""},
    {"FAcColorSchemes", 3, mcGiven, 0, false, -1, u"", 3, msEnabled, moSchemes, "ColorSchemeExecute", u"MainMenu.Tools.ColorScheme", u""},
    {"FAcColorSchemes", 4, mcGiven, 0, false, -1, u"", 4, msEnabled, moSchemes, "ColorSchemeExecute", u"MainMenu.Tools.ColorScheme", u""},
    {"FAcColorSchemes", 5, mcGiven, 0, false, -1, u"", 5, msEnabled, moSchemes, "ColorSchemeExecute", u"MainMenu.Tools.ColorScheme", u""},
    {"FAcInstrumentToolbarSchemes", kAnyIndex, mcGiven, 0, false, -1, u"", 0, msEnabled, moSchemes, "InstrumentToolbarSchemeExecute", u"MainMenu.Tools.InstrumentToolbarScheme", u""},
    {"FAcSettings", -1, mcText, 0x10015B, true, 54, u"", 0, msEnabled, moHelpCommands, "SettingsExecute", u"MainMenu.Tools.Settings", u""},
    {"FAcJXIDXFirst", -1, mcText, 0x100465, false, 11, u"", -1, msEnabled, moMainWindow, "SeriesIndexNavigate", u"", u""},
    {"FAcJXIDXPreviousBlock", -1, mcText, 0x10046F, false, 23, u"", -6, msEnabled, moMainWindow, "SeriesIndexNavigate", u"", u""},
    {"FAcJXIDXPrevious", -1, mcText, 0x100466, false, 22, u"", -2, msEnabled, moMainWindow, "SeriesIndexNavigate", u"", u""},
    {"FAcJXIDXNext", -1, mcText, 0x100467, false, 20, u"", -3, msEnabled, moMainWindow, "SeriesIndexNavigate", u"", u""},
    {"FAcJXIDXNextBlock", -1, mcText, 0x100470, false, 21, u"", -7, msEnabled, moMainWindow, "SeriesIndexNavigate", u"", u""},
    {"FAcJXIDXLast", -1, mcText, 0x100468, false, 13, u"", -4, msEnabled, moMainWindow, "SeriesIndexNavigate", u"", u""},
    {"FAcJXIDXClose", -1, mcText, 0x10009A, false, 57, u"", -5, msEnabled, moMainWindow, "SeriesIndexNavigate", u"", u""},
    {"FAcManual", -1, mcText, 0x10017F, false, 46, u"", 0, msNeedsManual, moHelpCommands, "ManualExecute", u"MainMenu.Help.Manual", u""},
    {"FAcQuickReference", -1, mcText, 0x100180, false, -1, u"", 0, msNeedsQuickReference, moHelpCommands, "ShortManualExecute", u"MainMenu.Help.ShortManual", u""},
    {"FAcHelp", -1, mcText, 0x1000BD, false, 37, u"", 0, msNeedsHelpFile, moHelpCommands, "HelpExecute", u"MainMenu.Help.Help", u""},
    {"FAcHotkeys", -1, mcText, 0x10023F, false, 38, u"", 0, msNeedsHelpFile, moHelpCommands, "HotkeysExecute", u"MainMenu.Help.Hotkeys", u""},
    {"FAcCheckForUpdates", -1, mcText, 0x100294, false, 2, u"", 0, msEnabled, moHelpCommands, "CheckForUpdatesExecute", u"MainMenu.Help.CheckForUpdates", u""},
    {"FAcAbout", -1, mcText, 0x100001, false, 39, u"", 0, msEnabled, moHelpCommands, "AboutExecute", u"MainMenu.Help.About", u""},
    {"FAcSelectInstrument", 0, mcNumbered, 0x1000E4, false, -1, u"Ctrl+1", 0, msEnabled, moMainWindow, "SelectInstrumentExecute", u"", Selection},
    {"FAcSelectInstrument", 1, mcNumbered, 0x1000E4, false, -1, u"Ctrl+2", 1, msEnabled, moMainWindow, "SelectInstrumentExecute", u"", Selection},
    {"FAcSelectInstrument", 2, mcNumbered, 0x1000E4, false, -1, u"Ctrl+3", 2, msEnabled, moMainWindow, "SelectInstrumentExecute", u"", Selection},
    {"FAcSelectInstrument", 3, mcNumbered, 0x1000E4, false, -1, u"Ctrl+4", 3, msEnabled, moMainWindow, "SelectInstrumentExecute", u"", Selection},
    {"FAcSelectInstrument", 4, mcNumbered, 0x1000E4, false, -1, u"Ctrl+5", 4, msEnabled, moMainWindow, "SelectInstrumentExecute", u"", Selection},
    {"FAcSelectInstrument", 5, mcNumbered, 0x1000E4, false, -1, u"Ctrl+6", 5, msEnabled, moMainWindow, "SelectInstrumentExecute", u"", Selection},
    {"FAcSelectInstrument", 6, mcNumbered, 0x1000E4, false, -1, u"Ctrl+7", 6, msEnabled, moMainWindow, "SelectInstrumentExecute", u"", Selection},
    {"FAcSelectInstrument", 7, mcNumbered, 0x1000E4, false, -1, u"Ctrl+8", 7, msEnabled, moMainWindow, "SelectInstrumentExecute", u"", Selection},
    {"FAcSelectInstrument", 8, mcNumbered, 0x1000E4, false, -1, u"Ctrl+9", 8, msEnabled, moMainWindow, "SelectInstrumentExecute", u"", Selection},
    {"FAcSelectInstrument", 9, mcNumbered, 0x1000E4, false, -1, u"Ctrl+0", 9, msEnabled, moMainWindow, "SelectInstrumentExecute", u"", Selection},
    }};
}();
// clang-format on

} // namespace

// The span refers to a constant with static storage, so it and pointers to its rows stay valid for
// the whole run.
std::span<const TMainActionRow> MainActionTable() noexcept
{
    return MainActionRows;
}

// Searches the table from the top and returns a pointer into it, or null when no row fits. A
// single command is asked for with index -1: "FAcLoad" with -1 finds its row, but "FAcLoad" with 0
// finds none.
const TMainActionRow *FindMainActionRow(std::string_view name, std::int32_t index) noexcept
{
    const auto found = std::ranges::find_if(MainActionRows, [&](const TMainActionRow &row) {
        // A kAnyIndex row stands for a group whose size the table does not fix. It accepts 0 and
        // above, so "FAcInstrumentToolbarSchemes" with 3 finds its one row. The caller must keep
        // the index, since the row cannot give it back.
        return row.Name == name && (row.Index == index || (row.Index == kAnyIndex && index >= 0));
    });
    return found == MainActionRows.end() ? nullptr : &*found;
}

// One kAnyIndex row serves many actions, so its own Tag cannot tell them apart and the index takes
// its place: index 3 gives Tag 3. For other rows the index is ignored, and "FAcJXIDXLast" gives
// -4.
std::int32_t MainActionTag(const TMainActionRow &row, std::int32_t index) noexcept
{
    return row.Index == kAnyIndex ? index : row.Tag;
}

// Adds the English word to the translated one, so that a user who cannot read the current language
// still finds the command. With "Sprache" and "Language" the result is "Sprache (Language)...".
WideString
LanguageCaption(std::uint16_t language, const WideString &text, const WideString &englishText)
{
    // 1033 is the Windows language identifier of English (United States). Both texts would be the
    // same there, so the English one is not repeated. Other English variants have other
    // identifiers and take the longer form.
    if (language == 1033) {
        return text + u"...";
    }
    return text + u" (" + englishText + u")...";
}

// Builds the caption from the text of the row's CaptionID in the way the row's caption kind asks.
// The index counts only for numbered captions, the language and the English texts only for the
// language command.
WideString MainActionCaption(const TMainActionRow &row,
                             std::int32_t index,
                             std::uint16_t language,
                             const TJXIDWideStrings &texts,
                             const TJXIDWideStrings &englishTexts)
{
    using enum TMainCaption;
    switch (row.Caption) {
    case mcText:
        // The dots come from the row and not from the translated text, so two rows can share a
        // text and differ here: FAcPrintDialog and FAcPrintDirect both use 0x10014D, but only the
        // dialog row adds dots.
        return texts.GetItem(row.CaptionID) + (row.Ellipsis ? u"..." : u"");
    case mcLanguage:
        // The row's Ellipsis is not read here, because LanguageCaption appends the dots in both of
        // its forms.
        return LanguageCaption(
            language, texts.GetItem(row.CaptionID), englishTexts.GetItem(row.CaptionID));
    case mcNumbered:
        // People count from 1 and the index from 0, so index 0 ends in " 1". Index 9 ends in "
        // 10", though its shortcut is Ctrl+0.
        return texts.GetItem(row.CaptionID) + u" " + Utf8ToWide(std::to_string(index + 1));
    case mcGiven:
        // These rows carry no text of their own, so the result is empty and the caller has to
        // supply the caption. Their CaptionID of 0 is never looked up.
        break;
    }
    return {};
}

// Starts from the default state and changes only what the row's state asks for, so an ordinary
// command leaves the switch untouched. A case may set DisabledReason before it is known to apply,
// as the end of the function clears it for an enabled action. The conditions are passed in, so
// nothing here touches the disk.
TMainActionInitialState MainActionInitialState(TMainActionState state,
                                               std::int32_t index,
                                               const TMainActionConditions &conditions) noexcept
{
    using enum TMainActionState;
    TMainActionInitialState result;
    switch (state) {
    case msEnabled:
        break;
    case msDisabled:
        result.Enabled = false;
        result.DisabledReason = "waits for the state that enables it";
        break;
    case msDisabledInvisible:
        // Both flags are cleared, so making the action visible later does not enable it by itself.
        result.Enabled = false;
        result.Visible = false;
        result.DisabledReason = "hidden until the state that enables it";
        break;
    case msAutoCheck:
        result.Checkable = true;
        break;
    case msMenuItemHidden:
        // Only the menu item is marked; Enabled and Visible keep their defaults. FAcPrintDirect
        // uses this state and shares its menu path with FAcPrintDialog.
        result.MenuItemHidden = true;
        break;
    case msOnlyFirstEnabled:
        // Index 0 starts enabled and 1 to 14 start disabled. The reason is set for all of them and
        // dropped again below for index 0.
        result.Enabled = index == 0;
        result.DisabledReason = "waits for the state that enables it";
        break;
    case msNeedsTemplatesFolder:
        // Without the folder the command is hidden as well as disabled, unlike the manual and the
        // help pages, whose commands stay visible.
        result.Enabled = result.Visible = conditions.TemplatesFolderExists;
        result.DisabledReason = "the measurement-templates folder does not exist";
        break;
    case msNeedsAutoSaveFolder:
        result.Enabled = result.Visible = conditions.AutoSaveFolderExists;
        result.DisabledReason = "the automatic-save folder does not exist";
        break;
    case msNeedsManual:
        // Visible is left alone, so a command without its manual is still shown and DisabledReason
        // can explain why it does nothing.
        result.Enabled = conditions.ManualExists;
        result.DisabledReason = "the manual is not installed";
        break;
    case msNeedsQuickReference:
        // Only the visibility depends on the file. Enabled keeps its default, so there is no
        // reason to give.
        result.Visible = conditions.QuickReferenceExists;
        break;
    case msNeedsHelpFile:
        result.Enabled = conditions.HelpFileExists;
        result.DisabledReason = "the help pages are not installed";
        break;
    }
    // Has to come after the switch: the cases that test a condition fill in the reason whatever
    // the outcome, and an enabled action must not carry one.
    if (result.Enabled) {
        result.DisabledReason = "";
    }
    return result;
}

// Turns a bit mask of models into one row per model, in ascending model order, with display name,
// picture and a number that identifies the choice. Only the mask of the asked kind is read; the
// other is ignored. An empty mask gives no rows.
std::vector<TDemoModelActionRow>
DemoModelActionRows(TDemoModelKind kind, std::uint32_t scopeTypes, std::uint32_t generatorTypes)
{
    std::vector<TDemoModelActionRow> rows;
    if (kind == TDemoModelKind::dmOscilloscope) {
        // Bit 0 is never looked at, so models start at 1. The second bound keeps the cast below
        // within the scope types if there are fewer than 17 of them.
        for (int model = 1; model <= 16 && model < ScopeTypeCount; ++model) {
            // Bit n stands for model n: a mask of 0x6 gives models 1 and 2.
            if ((scopeTypes & (1u << model)) == 0) {
                continue;
            }
            const auto type = static_cast<TScopeType>(model);
            rows.push_back({WideString(ScopeTypeDisplayName(type)),
                            GetDeviceImageIndex(type, {TDeviceKind::dkScope}),
                            model});
        }
        return rows;
    }
    for (int model = 1; model <= 7 && model < GeneratorTypeCount; ++model) {
        if ((generatorTypes & (1u << model)) == 0) {
            continue;
        }
        // Names and pictures are looked up by scope type, so the generator model is mapped to one
        // first.
        const TScopeType type = ScopeTypeOf(static_cast<TGeneratorType>(model));
        // Generator numbers are raised by 0x100 to keep them apart from the scope numbers 1 to 16:
        // generator model 2 becomes 0x102, while scope model 2 stays 2. Code that reads the number
        // back has to take the offset off again.
        rows.push_back({WideString(ScopeTypeDisplayName(type)),
                        GetDeviceImageIndex(type, {TDeviceKind::dkGenerator}),
                        model + 0x100});
    }
    return rows;
}

} // namespace kelvara
