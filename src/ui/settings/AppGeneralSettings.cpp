/*
 * Loads and saves the application-wide settings and decides whether a settings page has something
 * to save or to apply. The icon size travels apart from the other values as an optional, because
 * it comes from typed text that may not be a valid size. IconSizeFromText makes that optional, and
 * the writing and comparing functions take it.
 */
#include "ui/settings/AppGeneralSettings.h"

#include "platform/rtl/NumberFormat.h"
#include "platform/rtl/TMemIniFile.h"
#include "ui/settings/SettingsSections_p.h"

namespace kelvara {

namespace {


} // namespace

TAppGeneralSettings ReadAppGeneralSettings(const TMemIniFile &ini)
{
    // Key names and sections here must match those in WriteAppGeneralSettings, or a saved value
    // would not be found again.
    TAppGeneralSettings settings;
    settings.bAllowMultipleInstances =
        ini.ReadBool(AppGeneralSection, u"Multiple instances", false);
    settings.nIconSize = ReadIconSize(ini);
    settings.bAppendCommandLine =
        ini.ReadBool(AppGeneralSection, u"Use default command line", false);
    settings.sCommandLine = ini.ReadString(AppGeneralSection, u"Default command line", u"");
    settings.ShowObjectTree = DecodeShowObjectTree(ini);
    settings.bAutoSaveDesktop = ini.ReadBool(AutoFilesSection, u"AutoSaveDesktop", false);
    settings.bAutoLoadLastAutoSavedDesktop =
        ini.ReadBool(AutoFilesSection, u"AutoLoadLastAutoSavedDesktop", false);
    return settings;
}

void WriteAppGeneralSettings(TMemIniFile &ini,
                             const TAppGeneralSettings &settings,
                             std::optional<std::int32_t> iconSize)
{
    ini.WriteBool(AppGeneralSection, u"Multiple instances", settings.bAllowMultipleInstances);
    // Without a size the key is left as it stands in the ini; settings.nIconSize is not used as a
    // substitute.
    if (iconSize) {
        ini.WriteInteger(AppGeneralSection, u"IconSize", *iconSize);
    }
    ini.WriteBool(AppGeneralSection, u"Use default command line", settings.bAppendCommandLine);
    ini.WriteString(AppGeneralSection, u"Default command line", settings.sCommandLine);
    WriteShowObjectTree(settings.ShowObjectTree, &ini);
    ini.WriteBool(AutoFilesSection, u"AutoSaveDesktop", settings.bAutoSaveDesktop);
    ini.WriteBool(
        AutoFilesSection, u"AutoLoadLastAutoSavedDesktop", settings.bAutoLoadLastAutoSavedDesktop);
}

std::optional<std::int32_t> IconSizeFromText(std::u16string_view text)
{
    std::int32_t size = 0;
    // Both checks are needed: "300" parses as a number but lies outside the accepted range.
    if (!TryStrToInt(text, size) || !IsIconSize(size)) {
        return std::nullopt;
    }
    return size;
}

bool IsGeneralModified(const TAppGeneralSettings &loaded,
                       const TAppGeneralSettings &shown,
                       std::optional<std::int32_t> shownIconSize)
{
    // Compares field by field because the struct's own operator== would include shown.nIconSize,
    // which carries no meaning here. An invalid size text alone does not count as a change.
    return shown.bAllowMultipleInstances != loaded.bAllowMultipleInstances
           || (shownIconSize && *shownIconSize != loaded.nIconSize)
           || shown.bAppendCommandLine != loaded.bAppendCommandLine
           || shown.sCommandLine != loaded.sCommandLine
           || shown.ShowObjectTree != loaded.ShowObjectTree
           || shown.bAutoSaveDesktop != loaded.bAutoSaveDesktop
           || shown.bAutoLoadLastAutoSavedDesktop != loaded.bAutoLoadLastAutoSavedDesktop;
}

bool GeneralCanApply(const TAppGeneralSettings &current,
                     std::optional<std::int32_t> shownIconSize,
                     TShowObjectTree shownChoice)
{
    // A missing size blocks applying even when the object-tree choice changed. With 24 applied and
    // 24 shown, a changed choice alone is enough.
    return shownIconSize
           && (*shownIconSize != current.nIconSize || shownChoice != current.ShowObjectTree);
}

WideString CommandLineFileName(std::u16string_view commandLine)
{
    // The length check keeps a lone quote from being taken as both the opening and the closing
    // one. Text such as -l "a" starts with another character and comes back unchanged.
    if (commandLine.size() >= 2 && commandLine.front() == u'"' && commandLine.back() == u'"') {
        commandLine = commandLine.substr(1, commandLine.size() - 2);
    }
    return WideString(commandLine);
}

WideString LoadFileCommandLine(std::u16string_view fileName)
{
    return u"-l \"" + WideString(fileName) + u"\"";
}

} // namespace kelvara
