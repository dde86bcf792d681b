#include "ui/settings/ui/GeneratorSettingsWindow.h"

#include "common/AppIni.h"
#include "common/ui/ControlRoutines.h"
#include "generator/ui/TAWGForm.h"
#include "platform/rtl/TMemIniFile.h"
#include "ui/base/DialogTypes.h"
#include "ui/base/ModalWindows.h"
#include "ui/settings/SettingsPages.h"
#include "ui/settings/ui/TSettingsWindow.h"

#include <memory>
#include <string_view>

namespace kelvara {

namespace {

constexpr std::u16string_view GeneratorSettingsWindowSection = u"AWG settings window";

} // namespace

void ShowGeneratorSettingsWindow(TAWGForm &window)
{
    std::unique_ptr<TSettingsPage> root = BuildRegisteredSettingsPages(GeneratorSettingsTree());
    TAppIniUse use;
    TMemIniFile &ini = use.Ini();
    try {
        TSettingsWindow settings(&window);
        settings.IniFile = &ini;
        ReadFormBounds(ini, GeneratorSettingsWindowSection, settings);
        settings.SetRootPage(std::move(root));
        if (ModalWindows().ShowModal(settings) == mrOk) {
            WriteFormPlacement(ini, GeneratorSettingsWindowSection, settings);
        }
    } catch (...) {
        try {
            ini.UpdateFile();
        } catch (...) {
            // The first failure is the one reported.
        }
        throw;
    }
    ini.UpdateFile();
}

} // namespace kelvara
