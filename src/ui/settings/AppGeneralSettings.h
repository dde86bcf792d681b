#pragma once

#include "platform/rtl/WideString.h"
#include "ui/settings/SettingsReaders.h"

#include <cstdint>
#include <optional>
#include <string_view>

namespace kelvara {

class TMemIniFile;

// The application-wide switches of the general settings page, as [ApplicationGeneral] and
// [AutoFiles] keep them: several instances, the icon size of the window toolbars (pixels),
// the default command line and whether it is used, when the object tree shows, and the
// automatic saving and loading of the desktop.
struct TAppGeneralSettings
{
    bool bAllowMultipleInstances = false;
    std::int32_t nIconSize = 24;
    bool bAppendCommandLine = false;
    WideString sCommandLine;
    TShowObjectTree ShowObjectTree = TShowObjectTree::sotNeverSetFileOverrides;
    bool bAutoSaveDesktop = false;
    bool bAutoLoadLastAutoSavedDesktop = false;

    bool operator==(const TAppGeneralSettings &) const = default;
};

TAppGeneralSettings ReadAppGeneralSettings(const TMemIniFile &ini);
// Writes every key; "IconSize" only when `iconSize` holds one.
void WriteAppGeneralSettings(TMemIniFile &ini,
                             const TAppGeneralSettings &settings,
                             std::optional<std::int32_t> iconSize);

// The icon size a typed text gives: a whole number the program takes as icon size (8 to
// 256 pixels); nothing for any other text, which is then neither applied nor saved.
std::optional<std::int32_t> IconSizeFromText(std::u16string_view text);

// Whether the shown values differ from the loaded ones. The shown icon size counts only
// when the text gives one (`shownIconSize`); `shown.nIconSize` is not read.
bool IsGeneralModified(const TAppGeneralSettings &loaded,
                       const TAppGeneralSettings &shown,
                       std::optional<std::int32_t> shownIconSize);
// Whether Apply would change the running program: the text gives an icon size and it, or
// the object-tree choice, differs from what was applied last (`current`).
bool GeneralCanApply(const TAppGeneralSettings &current,
                     std::optional<std::int32_t> shownIconSize,
                     TShowObjectTree shownChoice);

// The file a default command line names for the browse dialog: the text with one pair of
// enclosing double quotes removed (only when it both starts and ends with one).
WideString CommandLineFileName(std::u16string_view commandLine);
// The command line that loads `fileName`: -l "<file name>".
WideString LoadFileCommandLine(std::u16string_view fileName);

} // namespace kelvara
