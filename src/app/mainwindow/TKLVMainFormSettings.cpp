/*
 * Connects the main window's settings and help commands to their work. The settings window runs
 * modally over one settings file, and each applied page is passed to a method chosen by its frame
 * class, so that open graphs, scopes and toolbars follow at once. The file is written after the
 * window is destroyed. The help commands record their use and then open a document, a help topic,
 * an update check or the about box. ShowFirstRunUpdatesPage reuses the settings window with a
 * single page to ask for choices not stored yet.
 */
#include "app/mainwindow/TKLVMainForm.h"
#include "app/mainwindow/TMainActions.h"
#include "app/mainwindow/TProgramHelp.h"
#include "app/mainwindow/logic/StatusHint.h"
#include "app/services/ui/TAboutBox.h"
#include "chunkfiles/JXStrings.h"
#include "common/AppIni.h"
#include "common/RunStatus.h"
#include "common/TUsageStatistics.h"
#include "common/TextTable.h"
#include "common/ui/ControlRoutines.h"
#include "display/graph/TDXGraph.h"
#include "display/graph/TDXView.h"
#include "display/graph/TGraphSettings.h"
#include "display/lines/GraphOptions.h"
#include "instruments/InstrumentsRegistration.h"
#include "instruments/devicelist/TDeviceList.h"
#include "instruments/settings/ControlInterface.h"
#include "instruments/settings/TControlDefaultSettings.h"
#include "platform/rtl/TMemIniFile.h"
#include "ui/base/MessageDialogs.h"
#include "ui/base/ModalWindows.h"
#include "ui/base/QtTexts.h"
#include "ui/base/THidePanel.h"
#include "ui/base/TJXAction.h"
#include "ui/base/TJxImageList.h"
#include "ui/base/TToolbarDock.h"
#include "ui/schemes/ui/ToolbarSchemes.h"
#include "ui/settings/SettingsReaders.h"
#include "ui/settings/ui/TAppGeneralFrame.h"
#include "ui/settings/ui/TGraphAppearanceFrame.h"
#include "ui/settings/ui/TSettingsWindow.h"

#include <QMenu>
#include <QPushButton>
#include <QStatusBar>
#include <QStatusTipEvent>

#include <string_view>
#include <utility>

namespace kelvara {

namespace {

constexpr std::u16string_view SettingsWindowSection = u"Settings window";
constexpr std::int32_t HelpTopicsContext = 37;
constexpr std::int32_t HotkeysContext = 46;
constexpr std::uint32_t DocumentMissingTextID = 0x100161;
constexpr std::uint32_t UpdatesPageCaptionTextID = 0x10038A;
// Used both to look up the registered frame class and to create the page, so it must match the
// registered name exactly.
constexpr std::string_view UpdatesPageClass = "TAppUpdatesFrame";

void TraceName(std::u16string_view name)
{
    GlobalUsageStatistics().Trace(name);
}

} // namespace

// FActions and FProgramHelp are dereferenced here, so both must exist before this call. The
// handlers capture this and must not run once the window is gone.
void TKLVMainForm::CreateSettingsAndHelpActions()
{
    FActions->Create("FAcSettings", -1, [this](TJXAction &) { SettingsExecute(); });
    FActions->Create("FAcSelectLanguage", -1, [this](TJXAction &) { SelectLanguageExecute(); });
    FActions->Create("FAcManual", -1, [this](TJXAction &) { ManualExecute(); });
    FActions->Create("FAcQuickReference", -1, [this](TJXAction &) { ShortManualExecute(); });
    FActions->Create("FAcHelp", -1, [this](TJXAction &) { HelpExecute(); });
    FActions->Create("FAcHotkeys", -1, [this](TJXAction &) { HotkeysExecute(); });
    FActions->Create("FAcCheckForUpdates", -1, [this](TJXAction &) { CheckForUpdatesExecute(); });
    FActions->Create("FAcAbout", -1, [this](TJXAction &) { AboutExecute(); });
    FProgramHelp->OnHelp = [this](std::int32_t context) { return ApplicationHelp(context); };
}

void TKLVMainForm::SettingsExecute()
{
    TraceName(u"MainMenu.Tools.Settings");
    std::unique_ptr<TSettingsPage> root = BuildRegisteredSettingsPages(MainSettingsTree());
    // Declared before the window, which keeps a plain pointer to this file, so that the file
    // outlives it on every path.
    TAppIniUse use;
    TMemIniFile &ini = use.Ini();
    auto window = std::make_unique<TSettingsWindow>(this);
    try {
        window->IniFile = &ini;
        // Without a stored place the window fits its pages, centred on this window.
        if (ini.ValueExists(SettingsWindowSection, u"Width")) {
            ReadFormBounds(ini, SettingsWindowSection, *window);
        }
        // The handlers and IniFile are set before SetRootPage hands over the pages, so no page is
        // in the window without them.
        window->OnFrameApply = [this](TSettingsWindow &sender, TSettingsFrame &frame) {
            SettingsFrameApply(sender, frame);
        };
        window->OnFrameSave = [this](TSettingsWindow &sender, TSettingsFrame &frame) {
            SettingsFrameSave(sender, frame);
        };
        window->SetRootPage(std::move(root));
        (void)ModalWindows().ShowModal(*window);
        // The modal result is ignored here: the window's place is kept after a cancel as well.
        WriteFormPlacement(ini, SettingsWindowSection, *window);
    } catch (...) {
        // On an error the window still goes first, and values already written to ini are still
        // saved to disk.
        window.reset();
        try {
            ini.UpdateFile();
        } catch (...) {
            // The first failure is the one reported.
        }
        // The inner handler has ended by now, so this rethrows the original exception and not one
        // from UpdateFile.
        throw;
    }
    window.reset();
    ini.UpdateFile();
}

void TKLVMainForm::SettingsFrameApply(TSettingsWindow &, TSettingsFrame &frame)
{
    // What an applied page changes in this window at once, by the page's class. Each page
    // with an effect here adds its row; every other page only saves its settings.
    using TBranch = void (TKLVMainForm::*)(TSettingsFrame &);
    static const std::vector<std::pair<std::string_view, TBranch>> branches{
        {"TSourceColorListFrame", &TKLVMainForm::LineColorsApplied},
        {"TAppGeneralFrame", &TKLVMainForm::ApplyGeneralFrame},
        {"TScopeControlFrame", &TKLVMainForm::ApplyScopeControlFrame},
        {"TSetGraphGeneral", &TKLVMainForm::ApplyGraphGeneralFrame},
        {"TGraphDisplayAppearanceFrame", &TKLVMainForm::ApplyGraphDisplayLook},
        {"TToolbarFrameInstrument", &TKLVMainForm::ApplyInstrumentToolbarLayout},
        {"TToolbarFrameChannel", &TKLVMainForm::ApplyChannelToolbarLayout},
        {"TToolbarSizeInstrumentFrame", &TKLVMainForm::ApplyInstrumentToolbarSize},
    };
    // The name is compared exactly and the first match wins; a class without a row falls through
    // with no effect. Some branches cast the frame by reference, so a row that pairs a name with
    // the wrong method would end in std::bad_cast.
    const std::string frameClass = SettingsFrameClassOf(frame);
    for (const auto &[name, branch] : branches) {
        if (name == frameClass) {
            (this->*branch)(frame);
            return;
        }
    }
}

void TKLVMainForm::LineColorsApplied(TSettingsFrame &)
{
    if (FView == nullptr) {
        return;
    }
    // The string is read once from the shared pool, so all graphs get the same colours.
    const WideString colors = GraphColorPool().ColorsString();
    for (std::int32_t i = 0; i < FView->GraphCount(); ++i) {
        FView->GetGraph(i)->LineColors().SetColorsString(colors);
    }
}

void TKLVMainForm::ApplyGeneralFrame(TSettingsFrame &frame)
{
    const auto &page = dynamic_cast<const TAppGeneralFrame &>(frame);
    // The docks take the new pictures once, when their updates end, also after an error.
    const TDocksInUpdate update(InstrumentDockWidgets());
    const TShowObjectTree choice = page.CurrentShowObjectTree();
    // Both "never" choices minimise the panel; any other choice passes false and brings it back.
    FHidePanel->SetMinimized(choice == TShowObjectTree::sotNeverSetFileOverrides
                             || choice == TShowObjectTree::sotNever);
    // Stays inside the scope of update, so the docks see the new size when that object is
    // destroyed.
    SetAppIconSize(page.CurrentIconSize());
}

// Reapplies the control defaults to each open scope. Nothing happens when there are no defaults,
// and a device that offers no IControl or no settings object is skipped without stopping the loop.
void TKLVMainForm::ApplyScopeControlFrame(TSettingsFrame &)
{
    const TControlDefaultSettings *defaults = ControlDefaultSettings();
    if (!defaults) {
        return;
    }
    for (const TComPtr<IInterface> &device :
         GetDeviceList().GetOpenDevices({TDeviceKind::dkScope})) {
        if (const TComPtr<IControl> control = Query<IControl>(device.Get())) {
            if (const TComPtr<IControlSettings> settings = control->GetControlSettings()) {
                ApplyControlDefaults(settings.Get(), *defaults);
            }
        }
    }
}

void TKLVMainForm::ApplyGraphGeneralFrame(TSettingsFrame &)
{
    if (FView == nullptr) {
        return;
    }
    // The icon size is set once for the whole view, then each graph recalculates its scale ranges.
    FView->ImageListList().SetSize(GraphIconSize, GraphIconSize);
    for (std::int32_t i = 0; i < FView->GraphCount(); ++i) {
        FView->GetGraph(i)->UpdateScaleRanges();
    }
}

void TKLVMainForm::ApplyGraphDisplayLook(TSettingsFrame &frame)
{
    const TGraphSettings *scheme =
        dynamic_cast<const TGraphAppearanceFrame &>(frame).CurrentGraphSettings();
    if (scheme == nullptr) {
        return;
    }
    // The shared looks are updated before the view is tested, so the choice is kept even when no
    // graph exists to show it.
    DisplayLooks().Assign(*scheme);
    if (FView == nullptr) {
        return;
    }
    for (std::int32_t i = 0; i < FView->GraphCount(); ++i) {
        FView->GetGraph(i)->SetSettings(DisplayLooks());
    }
}

void TKLVMainForm::SettingsFrameSave(TSettingsWindow &, TSettingsFrame &) {}

void TKLVMainForm::SelectLanguageExecute()
{
    const std::uint16_t language = ChooseUILanguage(true);
    // Traced after the dialog, unlike the other commands, because the chosen language is part of
    // the record.
    GlobalUsageStatistics().TraceAction(u"MainMenu.Tools.SelectLanguage", static_cast<std::int64_t>(language));
}

// One text ID serves twice: it finds the document's file name, and it gives the first half of the
// message when there is none. The trace comes first, so a request for an absent document is
// counted too.
void TKLVMainForm::OpenManual(std::uint32_t textID, std::u16string_view trace)
{
    TraceName(trace);
    const WideString fileName = DocumentFileName(textID);
    if (fileName.empty()) {
        ShowErrorMessage(UITexts.GetItem(textID) + u" " + UITexts.GetItem(DocumentMissingTextID));
        return;
    }
    OpenDocument(fileName);
}

void TKLVMainForm::ManualExecute()
{
    OpenManual(0x10016F, u"MainMenu.Help.Manual");
}

void TKLVMainForm::ShortManualExecute()
{
    OpenManual(0x100170, u"MainMenu.Help.ShortManual");
}

void TKLVMainForm::HelpExecute()
{
    TraceName(u"MainMenu.Help.Help");
    FProgramHelp->ShowHelp(HelpTopicsContext);
}

void TKLVMainForm::HotkeysExecute()
{
    TraceName(u"MainMenu.Help.Hotkeys");
    FProgramHelp->ShowHelp(HotkeysContext);
}

// Answers the help object's OnHelp by recording the context number; it opens nothing itself and
// reports true for any context.
bool TKLVMainForm::ApplicationHelp(std::int32_t context)
{
    GlobalUsageStatistics().TraceAction(u"Help", static_cast<std::int64_t>(context));
    return true;
}

void TKLVMainForm::CheckForUpdatesExecute()
{
    TraceName(u"MainMenu.Help.CheckForUpdates");
    // Passing false selects the manual path: a failure appears in a message box, and stored
    // ignored offers are not consulted.
    CheckForUpdatesNow(false);
}

void TKLVMainForm::AboutExecute()
{
    TraceName(u"MainMenu.Help.About");
    // The box lives on the stack, so it has no parent that could delete it a second time.
    TAboutBox box(nullptr);
    (void)ModalWindows().ShowModal(box);
}

bool TKLVMainForm::event(QEvent *event)
{
    if (event->type() == QEvent::StatusTip && FStatusBar) {
        const QString tip = static_cast<QStatusTipEvent *>(event)->tip();
        FStatusBar->showMessage(ToQString(StatusBarHintText(FromQString(tip))));
        // Returning true ends the handling here; QMainWindow would otherwise put the raw tip in
        // the status bar over the converted text.
        return true;
    }
    return QMainWindow::event(event);
}

void TKLVMainForm::ShowFirstRunUpdatesPage()
{
    // Both choices must be stored to skip the question. If only the update choice is there, the
    // page is shown again.
    if (IsCheckForUpdatesStored() && IsUsageStatisticsStored()) {
        return;
    }
    // Nobody is at the screen to answer: the question waits for a run that has one.
    if (RunsUnattended()) {
        return;
    }
    // The page comes with its library's registration; a program without it asks nothing
    // (and stores nothing, so the question comes once it is there).
    if (!FindSettingsFrameClass(UpdatesPageClass)) {
        return;
    }
    TAppIniUse use;
    auto window = std::make_unique<TSettingsWindow>(this);
    window->IniFile = &use.Ini();
    window->SetRootPage(TSettingsPage::Create(UITexts.GetItem(UpdatesPageCaptionTextID),
                                              std::string(UpdatesPageClass)));
    // OK alone, at the right where Apply stands otherwise.
    window->btResetFrame->hide();
    window->btCancel->hide();
    window->btApply->hide();
    const TModalResult result = ModalWindows().ShowModal(*window);
    // The window points into the file held by use, so it is destroyed before the file is written.
    window.reset();
    // Only OK writes the file here. A window closed in another way gets no UpdateFile call from
    // this method.
    if (result == mrOk) {
        use.Ini().UpdateFile();
    }
}

} // namespace kelvara
