/*
 * Moves the page's two settings between the ini file and a struct, and derives the page's states
 * by comparing three such structs: what is shown, what is current and what was loaded. The state
 * rules touch no disk; the caller finds out whether the folder exists.
 */
#include "processing/blocks/DataCollectorFrameRules.h"

#include "platform/rtl/TMemIniFile.h"

namespace kelvara {

namespace {

constexpr std::u16string_view Section = u"DataCollector";

} // namespace

TDataCollectorFrameSettings ReadDataCollectorFrameSettings(const TMemIniFile &ini)
{
    return {ini.ReadBool(Section, u"UseUserAutoSavePath", false),
            ini.ReadString(Section, u"UserAutoSavePath", u"")};
}

void WriteDataCollectorFrameSettings(TMemIniFile &ini, const TDataCollectorFrameSettings &settings)
{
    // Both keys are written even when the standard folder is chosen, so the user's folder is
    // remembered for later.
    ini.WriteBool(Section, u"UseUserAutoSavePath", settings.UseUserFolder);
    ini.WriteString(Section, u"UserAutoSavePath", settings.UserFolder);
}

TDataCollectorFrameStates DataCollectorFrameStates(const TDataCollectorFrameSettings &shown,
                                                   const TDataCollectorFrameSettings &current,
                                                   const TDataCollectorFrameSettings &loaded,
                                                   bool folderExists)
{
    // Folder texts count only while the shown page uses them: with the switch off on both sides,
    // "/a" against "/b" is no difference, whereas a changed switch is one by itself.
    const auto differ = [&shown](const TDataCollectorFrameSettings &other) {
        return shown.UseUserFolder != other.UseUserFolder
               || (shown.UseUserFolder && shown.UserFolder != other.UserFolder);
    };
    TDataCollectorFrameStates states;
    states.Modified = differ(current);
    // A page only visited has nothing to apply.
    const bool sound = !shown.UseUserFolder || (!shown.UserFolder.empty() && folderExists);
    states.CanApply = sound && differ(loaded);
    return states;
}

} // namespace kelvara
