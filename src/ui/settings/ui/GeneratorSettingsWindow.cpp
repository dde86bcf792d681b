#include "ui/settings/ui/GeneratorSettingsWindow.h"

#include "common/AppIni.h"
#include "common/ui/ControlRoutines.h"
#include "generator/ui/TAWGForm.h"
#include "platform/rtl/TMemIniFile.h"
#include "ui/base/DialogTypes.h"
#include "ui/base/ModalWindows.h"
#include "ui/settings/SettingsPages.h"
#include "ui/settings/ui/TSettingsWindow.h"
#include "ui/settings/ui/TToolbarFrame.h"
#include "ui/settings/ui/TToolbarSizeFrame.h"

#include <QPointer>

#include <memory>
#include <string_view>

namespace kelvara {

namespace {

constexpr std::u16string_view GeneratorSettingsWindowSection = u"AWG settings window";

// What an applied page changes in the generator window at once; every other page only
// saves its settings.
void ApplyGeneratorPage(TAWGForm &window, TSettingsFrame &frame)
{
    if (const auto *sizes = dynamic_cast<const TToolbarSizeGeneratorFrame *>(&frame)) {
        window.ApplyToolbarSizes(sizes->CurrentIconSize(), sizes->CurrentTextSize());
    } else if (const auto *top = dynamic_cast<const TToolbarFrameGeneratorTop *>(&frame)) {
        window.ApplyToolbarLayoutPage(true, top->CurrentSelection());
    } else if (const auto *bottom = dynamic_cast<const TToolbarFrameGeneratorBottom *>(&frame)) {
        window.ApplyToolbarLayoutPage(false, bottom->CurrentSelection());
    }
}

} // namespace

void ShowGeneratorSettingsWindow(TAWGForm &window)
{
    std::unique_ptr<TSettingsPage> root = BuildRegisteredSettingsPages(GeneratorSettingsTree());
    TAppIniUse use;
    TMemIniFile &ini = use.Ini();
    // The window goes with the generator window, which may close while it is open.
    QPointer<TSettingsWindow> settings = new TSettingsWindow(&window);
    try {
        settings->IniFile = &ini;
        QPointer<TAWGForm> generatorWindow(&window);
        settings->OnFrameApply = [generatorWindow](TSettingsWindow &, TSettingsFrame &frame) {
            if (generatorWindow) {
                ApplyGeneratorPage(*generatorWindow, frame);
            }
        };
        // Without a stored place the window fits its pages, centred on the generator window.
        if (ini.ValueExists(GeneratorSettingsWindowSection, u"Width")) {
            ReadFormBounds(ini, GeneratorSettingsWindowSection, *settings);
        }
        settings->SetRootPage(std::move(root));
        const TModalResult result = ModalWindows().ShowModal(*settings);
        if (settings && result == mrOk) {
            WriteFormPlacement(ini, GeneratorSettingsWindowSection, *settings);
        }
    } catch (...) {
        delete settings.data();
        try {
            ini.UpdateFile();
        } catch (...) {
            // The first failure is the one reported.
        }
        throw;
    }
    delete settings.data();
    ini.UpdateFile();
}

} // namespace kelvara
