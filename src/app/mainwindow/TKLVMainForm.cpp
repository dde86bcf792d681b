#include "app/mainwindow/TKLVMainForm.h"

#include "app/desktop/DesktopFile.h"
#include "app/desktop/DesktopLoad.h"
#include "app/desktop/DesktopRecords.h"
#include "app/desktop/MainWindowRoutines.h"
#include "app/mainwindow/TDbgLogFrame.h"
#include "app/mainwindow/TGeneratorActions.h"
#include "app/mainwindow/TKLVMainForm_p.h"
#include "app/mainwindow/TMainActions.h"
#include "app/mainwindow/TMainMenuBar.h"
#include "app/mainwindow/TProgramHelp.h"
#include "app/mainwindow/TVTObjectTree.h"
#include "app/mainwindow/TViewGraphArea.h"
#include "app/mainwindow/logic/MainActionTable.h"
#include "app/mainwindow/logic/MainWindowSettings.h"
#include "app/mainwindow/logic/SeriesIndexNavigation.h"
#include "app/mainwindow/logic/TMeasureLog.h"
#include "app/mainwindow/logic/TObjectCommands.h"
#include "app/mainwindow/logic/TRecentFiles.h"
#include "app/mainwindow/logic/TRecentFilesCheck.h"
#include "app/registrations/ui/TAvailableSignalsMenu.h"
#include "app/services/ui/TCustomNotification.h"
#include "app/startup/TParamStrings.h"
#include "common/AppIni.h"
#include "common/FileSystemRoutines.h"
#include "common/StringRoutines.h"
#include "common/TAppFolders.h"
#include "common/TUsageStatistics.h"
#include "common/TextTable.h"
#include "common/tasks/IShellService.h"
#include "common/tasks/TStringPoster.h"
#include "common/ui/ControlRoutines.h"
#include "display/graph/TDXGraph.h"
#include "display/graph/TDXView.h"
#include "foundation/TObjectReferences.h"
#include "generator/model/IFunctionGenerator.h"
#include "instruments/devicelist/TDeviceList.h"
#include "instruments/devicelist/TDeviceOpeners.h"
#include "instruments/hw/HWObjectInterfaces.h"
#include "platform/gui/QtRects.h"
#include "platform/messages/TMessageLoop.h"
#include "platform/rtl/CategoryLog.h"
#include "platform/rtl/TFileStream.h"
#include "platform/system/TSingleInstanceGuard.h"
#include "processing/blocks/DataCollectorFolder.h"
#include "signals/TActiveSignals.h"
#include "ui/base/AppStatus.h"
#include "ui/base/MessageDialogs.h"
#include "ui/base/TDropFiles.h"
#include "ui/base/TEditForm.h"
#include "ui/base/THidePanel.h"
#include "ui/base/TJXAction.h"
#include "ui/base/TJxMenuItemEx.h"
#include "ui/base/TOwnActionManager.h"
#include "ui/base/TToolbarDock.h"
#include "ui/base/TToolbarItemStore.h"
#include "ui/base/UserCommands.h"
#include "ui/settings/SettingsReaders.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenuBar>
#include <QScreen>
#include <QStatusBar>
#include <QToolBar>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>

namespace kelvara {

namespace {

using main_form::StartupLog;

constexpr std::u16string_view General = ApplicationGeneralSection;
constexpr std::u16string_view OpenDialog = u"Open dialog";
constexpr std::u16string_view RecentFilesSection = u"Recent files";
constexpr std::array<std::u16string_view, 4> ObjectFileTypeKeys{
    u"Last signals file type",
    u"Last instruments file type",
    u"Last generators file type",
    u"Last other file type",
};
// The first activation continues through the loop, after the show has been handled.
constexpr std::uint32_t WM_FIRSTACTIVATION = WM_USER + 0x0C6;
constexpr std::size_t GeneratorsToolbarIndex = 5;
constexpr std::uint32_t ManualTextID = 0x10016F;
constexpr std::uint32_t QuickReferenceTextID = 0x100170;
// The name of the help's index page, relative to the program's folder.
constexpr std::uint32_t HelpTextID = 0x100171;
constexpr std::uint32_t FileNumberCaptionTextID = 0x100471;
constexpr std::int32_t WindowHelpContext = 37;
constexpr std::array<std::string_view, 7> SeriesNavigationActions{
    "FAcJXIDXFirst",
    "FAcJXIDXPreviousBlock",
    "FAcJXIDXPrevious",
    "FAcJXIDXNext",
    "FAcJXIDXNextBlock",
    "FAcJXIDXLast",
    "FAcJXIDXClose",
};

bool FolderExists(const WideString &folder)
{
    std::error_code error;
    return !folder.empty() && std::filesystem::is_directory(WideToUtf8(folder), error);
}

WideString ProgramFolder()
{
    const WideString &program = AppParamStrings().ProgramPath();
    const std::size_t slash = program.rfind(u'/');
    return slash == WideString::npos ? WideString(u".") : program.substr(0, slash);
}

// The help context of `widget` or of its nearest parent that has one; 0 when none has.
std::int32_t HelpContextOf(const QWidget *widget)
{
    for (; widget != nullptr; widget = widget->parentWidget()) {
        const std::int32_t context = widget->property("helpContext").toInt();
        if (context > 0) {
            return context;
        }
    }
    return 0;
}

} // namespace

class TKLVMainForm::TMessages final : public TMessageTarget
{
public:
    TMessages(TMessageLoop &loop, TKLVMainForm &form)
        : TMessageTarget(loop)
        , FForm(form)
    {}
    void HandleMessage(TMessage &message) override { FForm.HandleMessage(message.Msg); }

private:
    TKLVMainForm &FForm;
};

TKLVMainForm::TKLVMainForm(TMessageLoop &loop)
    : FMessages(std::make_unique<TMessages>(loop, *this))
    , FMeasureLog(std::make_unique<TMeasureLog>([&loop] { return loop.Milliseconds(); }))
    , FDesktopFileInfoEx(std::make_unique<TDesktopFileInfoEx>())
    , FDesktopLoadState(std::make_unique<TDesktopLoadState>())
    , FRecentFiles(std::make_unique<TRecentFiles>())
{
    FormCreate();
}

TKLVMainForm::~TKLVMainForm()
{
    FormDestroy();
    Destroy();
}

void TKLVMainForm::FormCreate()
{
    // 1. The command line stays held until the deferred start-up has run.
    StartupLog("creating the main window");
    FAppStartTime = NowDateTime();
    FInitializing = true;
    AppParamStrings().BeginUpdate();
    FStartupHold = true;
    FActivated = false;

    // 2. The hidden actions; the recent-files list and the instrument toolbars' popup
    // menu come with their own parts.
    FActionsHidden = new TOwnActionManager(this);

    // 3.
    BuildActionsAndMenus();

    // 4. The default command line follows the real parameters.
    const WideString defaultCommandLine = ReadDefaultCommandLine();
    if (!defaultCommandLine.empty()) {
        std::vector<WideString> fields;
        SplitQuoted(defaultCommandLine, fields, u' ');
        TParamStrings &params = AppParamStrings();
        params.BeginUpdate();
        for (WideString &field : fields) {
            params.Add(std::move(field));
        }
        params.EndUpdate();
    }

    // 5.-7. Window bounds, state, the recent files and the open-dialog filters; the main
    // toolbars are read once they are built.
    FWindowStateInitial = Qt::WindowNoState;
    {
        TAppIniUse use;
        TMemIniFile &ini = use.Ini();
        if (AppParamStrings().IndexOfSwitch(u"MWS", false, 0) < 0) {
            resize(1024, 700);
            ReadFormBounds(ini, General, *this);
            switch (ini.ReadInteger(General, u"State", 2)) {
            case 1:
                FWindowStateInitial = Qt::WindowMinimized;
                break;
            case 2:
                FWindowStateInitial = Qt::WindowMaximized;
                break;
            default:
                break;
            }
        }
        FRecentFiles->Read(ini, RecentFilesSection);
        FMRUEmbedded = ini.ReadBool(RecentFilesSection, u"Embedded", true);
        FOpenDialogFilterIndex = ini.ReadInteger(OpenDialog, u"Last file type", 0);
        for (std::size_t i = 0; i < ObjectFileTypeKeys.size(); ++i) {
            FLoadObjectsOpenDialogFilterIndex[i] =
                ini.ReadInteger(OpenDialog, ObjectFileTypeKeys[i], 0);
        }
    }
    // 7. The docks with the menu bar and the standard toolbars, placed as the user left them.
    BuildDocksAndToolbars();
    {
        TAppIniUse use;
        ReadMainToolbars(use.Ini());
    }
    ConnectLookSchemePopups();

    // 8. Help context, the interface font, files dropped on the window and the status bar.
    FHelpContext = WindowHelpContext;
    auto *dropFiles = new TDropFiles(this);
    dropFiles->OnDropFiles = [this](TDropFiles *, const std::vector<WideString> &files,
                                    std::int32_t, std::int32_t) {
        RunUserCommand([this, &files] { FilesDropped(files); });
    };
    QFont windowFont = font();
    windowFont.setFamily(QString::fromStdString(UIFontName));
    setFont(windowFont);
    FStatusBar = statusBar();

    // 10. The caption.
    FSoftwareName = UITexts.GetItem(0x100002) + u" DEMO";
    setWindowTitle(QString::fromStdU16String(FSoftwareName));

    // 11.
    FUnspecificSettingsUsed = {false, false};

    // 12.-13.
    CreateClientLayout();

    // 14. The device list's events, and the instruments and generators that the window
    // follows.
    FInstrumentReferences = new TObjectReferences(/*keepAlive=*/false);
    FInstrumentReferences->OnObjectHiding = TNotifyIUnknown(this, &TKLVMainForm::InstrumentHiding);
    FInstrumentChannelReferences = new TObjectReferences(/*keepAlive=*/false);
    FInstrumentChannelReferences->OnObjectHiding =
        TNotifyIUnknown(this, &TKLVMainForm::InstrumentChannelHiding);
    FGeneratorActions = std::make_unique<TGeneratorActions>(
        *this, static_cast<QToolBar &>(*FStdToolbars[GeneratorsToolbarIndex]));
    GetDeviceList().OnDeviceOpened.Add({this, &TKLVMainForm::DeviceOpened});
    GetDeviceList().OnDeviceClosing.Add({this, &TKLVMainForm::DeviceClosing});
    // The active signals' events, the add-object menus and the object commands.
    CreateObjectHandlers();

    // 15. New command lines reach the window as 0x463; the switch MWS applies at once.
    AppParamStrings().SetOnNewParams([this](TParamStrings &sender) { NewParams(sender); });
    AppParamStrings().BeginUpdate();
    ProcessNewParameters();

    // 16. The debug log shows its lines in a pane of this window.
    FDbgLogHost = std::make_unique<TDbgLogHost>(*this);
    SetDebugLogHost(FDbgLogHost.get());
    // Notification bars appear at the top of this window.
    SetNotificationPresenter([this](TCustomNotification &bar) { PresentNotification(bar); });
    StartupLog("main window created");
}

bool TKLVMainForm::ObjectTreeShown() const noexcept
{
    return !FHidePanel->Minimized();
}

void TKLVMainForm::BuildActionsAndMenus()
{
    const WideString programFolder = ProgramFolder();
    FProgramHelp =
        std::make_unique<TProgramHelp>(GetDocumentFileName(HelpTextID, programFolder),
                                       [this](const WideString &page) { OpenDocument(page); });
    SetHelpServices(FProgramHelp.get());
    TMainActionConditions conditions;
    conditions.TemplatesFolderExists = FolderExists(GetAppFolders().MeasurementTemplates());
    conditions.AutoSaveFolderExists = FolderExists(GetDataCollectorSavePath());
    conditions.ManualExists = !GetDocumentFileName(ManualTextID, programFolder).empty();
    conditions.QuickReferenceExists =
        !GetDocumentFileName(QuickReferenceTextID, programFolder).empty();
    conditions.HelpFileExists = FProgramHelp->HelpFileExists();
    FActions = std::make_unique<TMainActions>(*this, *FActionsHidden, conditions);

    // The window's own commands.
    FActions->Create("FAcExit", -1, [this](TJXAction &) { ExitExecute(); });
    for (std::int32_t i = 0; i < 10; ++i) {
        FActions->Create("FAcSelectInstrument", i, [this](TJXAction &sender) {
            SelectInstrumentExecute(sender);
        });
    }
    for (const std::string_view name : SeriesNavigationActions) {
        FActions->Create(name, -1, [this](TJXAction &sender) { SeriesIndexNavigate(sender.Tag); });
    }
    CreateViewActions();
    // The commands of the other parts of the program follow here, one routine per part.
    CreateObjectActions();
    CreateCombiActions();
    CreateSettingsAndHelpActions();
    CreatePrintActions();
    CreateLookSchemeActions();
    CreateFileActions();
    CreateQuickFunctionActions();
    CreateSeriesActions();
}

void TKLVMainForm::BuildMenuBar()
{
    FMainMenu =
        new TMainMenuBar(*FMenuBarControl, *FActions, FMRUEmbedded, FRecentFiles->MaxCount() > 0);
    FMainMenu->OnFileMenuPopup = [this] { FileMenuPopup(); };
    FMainMenu->OnInstrumentMenuPopup = [this] { InstrumentMenuPopup(); };
    CreateRecentFilesMenu();
    ConnectQuickMenus();
}

void TKLVMainForm::ExitExecute()
{
    GlobalUsageStatistics().Trace(FindMainActionRow("FAcExit", -1)->Trace);
    close();
}

void TKLVMainForm::SelectInstrumentExecute(const TJXAction &sender)
{
    const std::vector<TComPtr<IInterface>> scopes =
        GetDeviceList().GetOpenDevices({TDeviceKind::dkScope});
    if (sender.Tag < 0 || static_cast<std::size_t>(sender.Tag) >= scopes.size()) {
        return;
    }
    if (const TComPtr<IInstrument> instrument =
            Query<IInstrument>(scopes[static_cast<std::size_t>(sender.Tag)].Get())) {
        SetActiveInstrument(instrument.Get());
    }
}

void TKLVMainForm::SeriesIndexNavigate(std::int32_t tag)
{
    TSeriesView view;
    if (!GetSeriesView(view)) {
        return;
    }
    const TSeriesMove move = SeriesIndexMove(tag, view);
    switch (move.Kind) {
    case TSeriesMoveKind::smNone:
        break;
    case TSeriesMoveKind::smGoTo:
        ShowSeriesPosition(move.Position);
        break;
    case TSeriesMoveKind::smClose:
        CloseSeriesIndex();
        break;
    case TSeriesMoveKind::smAskFileNumber: {
        std::int64_t number = move.Start;
        if (EditIntegerValue(
                UITexts.GetItem(FileNumberCaptionTextID), move.Min, move.Max, number)) {
            ShowSeriesPosition(SeriesFilePosition(number, view.Step));
        }
        break;
    }
    }
}

void TKLVMainForm::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_F1 && event->modifiers() == Qt::NoModifier) {
        const std::int32_t context = HelpContextOf(focusWidget());
        FProgramHelp->ShowHelp(context > 0 ? context : FHelpContext);
        event->accept();
        return;
    }
    QMainWindow::keyPressEvent(event);
}

void TKLVMainForm::NewParams(TParamStrings &sender)
{
    sender.BeginUpdate();
    FMessages->MessageLoop().PostMessage(*FMessages, WM_NEWPARAMS);
}

void TKLVMainForm::PostToSelf(std::uint32_t msg)
{
    FMessages->MessageLoop().PostMessage(*FMessages, msg);
}

void TKLVMainForm::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    // Offscreen platforms and some window managers never activate a window: the first
    // show stands for the first activation.
    if (!FFirstShowSeen) {
        FFirstShowSeen = true;
        FMessages->MessageLoop().PostMessage(*FMessages, WM_FIRSTACTIVATION);
    }
}

void TKLVMainForm::closeEvent(QCloseEvent *event)
{
    // Closing is always allowed; no measurement is stopped here.
    StartupLog("main window closing");
    event->accept();
    // The program ends with its main window, whatever floating windows are still open: the
    // loop (and any modal loop inside it) ends here, not when the last window goes. The
    // floating windows stay as they are for the automatic desktop saved after the loop.
    QCoreApplication::exit(0);
}

void TKLVMainForm::HandleMessage(std::uint32_t msg)
{
    switch (msg) {
    case WM_FIRSTACTIVATION:
        FormActivate();
        break;
    case WM_OPENINSTRUMENTS:
        StartupOpenInstruments();
        break;
    case WM_STARTUPDEFERRED:
        StartupDeferred();
        break;
    case WM_NEWPARAMS:
        ProcessNewParameters();
        break;
    case WM_INFORMATION:
        ShowInformationMessage();
        break;
    case WM_COMBIINFORMATION:
        ShowCombiInformation();
        break;
    case WM_ASKLOADIDX:
        AskLoadSeriesIndex();
        break;
    default:
        break;
    }
}

void TKLVMainForm::ApplyWindowPlacement(std::u16string_view value)
{
    QScreen *screen = QGuiApplication::primaryScreen();
    if (screen == nullptr) {
        return;
    }
    const QRect current = geometry();
    const TRect r = kelvara::ApplyWindowPlacement(value,
                                                  RectOfQRect(current),
                                                  RectOfQRect(screen->availableGeometry()),
                                                  RectOfQRect(screen->virtualGeometry()));
    setGeometry(r.Left, r.Top, r.Width(), r.Height());
    if (FView != nullptr && (FView->width() == 0 || FView->height() == 0)) {
        FView->resize(std::max(FView->width(), 1), std::max(FView->height(), 1));
    }
}

void TKLVMainForm::ApplicationClosing()
{
    StartupLog("application closing");
    AbandonCommandLineSaves();
    const TAppFolders &folders = GetAppFolders();
    if (ReadAutoSaveDesktop() && folders.AutoFilesAvailable()) {
        const WideString fileName = folders.AutoFiles() + u"/" + kAutoSavedDesktopName;
        SaveAutomaticDesktop(fileName);
        StartupLog("automatic desktop saved: " + WideToUtf8(fileName));
    }
}

void TKLVMainForm::OpenDocument(const WideString &fileName)
{
    std::error_code error;
    if (!std::filesystem::is_regular_file(WideToUtf8(fileName), error)) {
        ShowErrorMessage(DocumentMissingText(fileName));
        return;
    }
    WideString path = fileName;
    (void)ExpandRelativePath(path);
    OpenLink(path);
}

WideString TKLVMainForm::DocumentFileName(std::uint32_t textID) const
{
    return GetDocumentFileName(textID, ProgramFolder());
}

void TKLVMainForm::ShowErrorMessage(const WideString &text)
{
    (void)MessageDlgW(text, TMsgDlgType::mtError, {TMsgDlgBtn::mbOK}, 0);
}

void TKLVMainForm::FormDestroy() noexcept
{
    FDestroying = true;
    // 1.
    FAvailableSignalsMenu.reset();
    SetDebugLogHost(nullptr);
    SetNotificationPresenter({});
    try {
        // The saved toolbar visibility is the user's own, not a template's.
        RestoreTemplateView();
        if (FAppStartTime > 0) {
            const double seconds = (NowDateTime() - FAppStartTime) * 86400.0;
            GlobalUsageStatistics().TraceValue(u"AppExit.RunningDuration",
                                               static_cast<std::int64_t>(std::nearbyint(seconds)));
            GlobalUsageStatistics().Trace(u"AppExit");
        }
        TAppIniUse use;
        TMemIniFile &ini = use.Ini();
        WriteFormPlacement(ini, General, *this);
        ini.WriteInteger(General, ObjectTreeWidthKey, FHidePanel->ExpandedSize());
        WriteMainToolbars(ini);
        const std::int32_t state = isMinimized() ? 1 : isMaximized() ? 2 : 0;
        ini.WriteInteger(General, u"State", state);
        FRecentFiles->Write(ini, RecentFilesSection);
        ini.WriteBool(RecentFilesSection, u"Embedded", FMRUEmbedded);
        if (FOpenDialogFilterIndex != 0) {
            ini.WriteInteger(OpenDialog, u"Last file type", FOpenDialogFilterIndex);
        }
        for (std::size_t i = 0; i < ObjectFileTypeKeys.size(); ++i) {
            if (FLoadObjectsOpenDialogFilterIndex[i] != 0) {
                ini.WriteInteger(
                    OpenDialog, ObjectFileTypeKeys[i], FLoadObjectsOpenDialogFilterIndex[i]);
            }
        }
        ini.UpdateFile();
        StartupLog("window settings saved");
    } catch (const std::exception &e) {
        StartupLog(std::string("window settings not saved: ") + e.what());
    }
}

void TKLVMainForm::Destroy() noexcept
{
    // 1.
    FreeObjectHandlers();
    if (GetHelpServices() == FProgramHelp.get()) {
        SetHelpServices(nullptr);
    }
    GetDeviceOpenerList().Clear();
    GetDeviceList().OnDeviceOpened.Remove({this, &TKLVMainForm::DeviceOpened});
    GetDeviceList().OnDeviceClosing.Remove({this, &TKLVMainForm::DeviceClosing});
    AppParamStrings().SetOnNewParams(nullptr);
    // The docks outlive this object while the window's widgets are taken down.
    FMainDock->OnCanResize = {};
    FLogoDock->OnCanResize = {};
    FLogoDock->OnResize = {};
    for (const auto &dock : FInstrumentDocks) {
        dock->OnPopup = {};
    }
    // The instruments and generators that outlive the window keep no handler of it.
    ReleaseDeviceHandlers();
    FGeneratorActions.reset();
    // The docks and their items go before the actions the items show.
    FInstrumentDocks.clear();
    FInstrumentUserItems.clear();
    FInstrumentActionLists.clear();
    // The tree lets go of its objects while the instruments are still there.
    delete FSignalTree;
    FSignalTree = nullptr;
    // The setup ends with the window: objects that feed one another (a decoder and the data
    // grid on its output) hold each other and would outlive the program with their windows.
    if (TActiveSignals *active = FindActiveSignals()) {
        active->Clear();
    }
    FreeQuickWindowReferences();
    FInstrumentChannelReferences->OnObjectHiding = {};
    FInstrumentChannelReferences->Free();
    FInstrumentChannelReferences = nullptr;
    FInstrumentReferences->OnObjectHiding = {};
    FInstrumentReferences->Free();
    FInstrumentReferences = nullptr;
    FMeasureLog.reset();
    WaitAppExitEvent(10000);
    StartupLog("main window destroyed");
}

} // namespace kelvara
