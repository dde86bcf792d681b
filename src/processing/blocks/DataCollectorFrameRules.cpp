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
    ini.WriteBool(Section, u"UseUserAutoSavePath", settings.UseUserFolder);
    ini.WriteString(Section, u"UserAutoSavePath", settings.UserFolder);
}

TDataCollectorFrameStates DataCollectorFrameStates(const TDataCollectorFrameSettings &shown,
                                                   const TDataCollectorFrameSettings &current,
                                                   bool folderExists)
{
    TDataCollectorFrameStates states;
    states.Modified = shown.UseUserFolder != current.UseUserFolder
                      || (shown.UseUserFolder && shown.UserFolder != current.UserFolder);
    states.CanApply = !shown.UseUserFolder || (!shown.UserFolder.empty() && folderExists);
    return states;
}

} // namespace kelvara
