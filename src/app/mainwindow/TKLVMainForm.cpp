#include "app/mainwindow/TKLVMainForm.h"

#include "app/desktop/DesktopDevices.h"
#include "app/desktop/DesktopFile.h"
#include "app/desktop/DesktopLoad.h"
#include "app/desktop/DesktopRecords.h"
#include "app/desktop/MainWindowRoutines.h"
#include "app/mainwindow/TDbgLogFrame.h"
#include "app/mainwindow/TGeneratorActions.h"
#include "app/mainwindow/TMainActions.h"
#include "app/mainwindow/TMainMenuBar.h"
#include "app/mainwindow/TProgramHelp.h"
#include "app/mainwindow/TVTObjectTree.h"
#include "app/mainwindow/TViewGraphArea.h"
#include "app/mainwindow/logic/CombiInstrumentRules.h"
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
#include "chunkfiles/IFFFiles.h"
#include "chunkfiles/IFFRoutines.h"
#include "chunkfiles/IIFFLoadSave.h"
#include "chunkfiles/ProtectedSamples.h"
#include "chunkfiles/TIFFStream.h"
#include "common/AppIni.h"
#include "common/StringRoutines.h"
#include "common/TAppFolders.h"
#include "common/TUsageStatistics.h"
#include "common/TextTable.h"
#include "common/tasks/TStringPoster.h"
#include "common/ui/ControlRoutines.h"
#include "display/graph/TDXGraph.h"
#include "display/graph/TDXView.h"
#include "display/graph/core/GraphLineRules.h"
#include "foundation/TObjectReferences.h"
#include "foundation/TOwned.h"
#include "generator/model/IFunctionGenerator.h"
#include "generator/model/TDemoFG.h"
#include "instruments/demo/IDemoInstrument.h"
#include "instruments/demo/TDemoChannel.h"
#include "instruments/demo/TDemoHW.h"
#include "instruments/devicelist/TDeviceList.h"
#include "instruments/devicelist/TDeviceOpeners.h"
#include "instruments/hw/HWObjectInterfaces.h"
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
#include <QDesktopServices>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenuBar>
#include <QScreen>
#include <QStatusBar>
#include <QToolBar>
#include <QUrl>

#include <algorithm>
#include <cmath>
#include <ctime>
#include <filesystem>
#include <string>

namespace kelvara {

namespace {

constexpr std::u16string_view General = u"ApplicationGeneral";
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
constexpr std::uint32_t LoadNothing = 0x1000;
constexpr std::size_t GeneratorsToolbarIndex = 5;
constexpr std::uint32_t CombiInformationTextID = 0x100421;
constexpr TNameFlags ShortNameNoNumber{TNameFlag::nfShort, TNameFlag::nfNoNumber};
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

void StartupLog(const std::string &text)
{
    LogLine("startup", text);
}

TRect ToRect(const QRect &r)
{
    return {r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
}

// Local time as ISO 8601 with the offset from UTC, e.g. 2026-12-12T16:20:05.123+01:00.
std::u16string IsoLocalTimeText(TDateTime value)
{
    TDateTimeParts parts;
    if (!TryDecodeDateTime(value, parts)) {
        return {};
    }
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    const long offset = local.tm_gmtoff / 60;
    char text[48];
    std::snprintf(text,
                  sizeof text,
                  "%04d-%02d-%02dT%02d:%02d:%02d.%03d",
                  parts.Year,
                  parts.Month,
                  parts.Day,
                  parts.Hour,
                  parts.Minute,
                  parts.Second,
                  parts.Millisecond);
    std::string result = text;
    if (offset == 0) {
        result += 'Z';
    } else {
        std::snprintf(text,
                      sizeof text,
                      "%c%02ld:%02ld",
                      offset < 0 ? '-' : '+',
                      std::labs(offset) / 60,
                      std::labs(offset) % 60);
        result += text;
    }
    return Utf8ToWide(result);
}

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

std::vector<IInterface *> Raw(const std::vector<TComPtr<IInterface>> &devices)
{
    std::vector<IInterface *> raw;
    for (const TComPtr<IInterface> &device : devices) {
        raw.push_back(device.Get());
    }
    return raw;
}

// Loads the settings chunk that `location` ("file?chunk path") names into `device`;
// LoadNothing when the file or chunk is missing, the load's result otherwise.
std::int32_t LoadInitFile(const WideString &location, IInterface *device)
{
    TComPtr<IIFFLoadSave> loader;
    if (location.empty() || !Supports(device, loader)) {
        return LoadNothing;
    }
    WideString fileName;
    WideString chunkPath;
    SplitAtFirst(location, fileName, chunkPath, u"?");
    const TOwned<TIFFStream> iff = OpenIFFFileToRead(fileName);
    if (!iff) {
        return LoadNothing;
    }
    std::int32_t result = LoadNothing;
    try {
        if (const PChunkItem chunk = iff->ChunkFromPath(WideToAnsi(chunkPath))) {
            result = static_cast<std::int32_t>(loader->LoadFromIFFStream(iff.get(), chunk, 0));
        }
    } catch (const std::exception &) {
        // A load that raises counts as a failed load: the device is not started.
        result = static_cast<std::int32_t>(E_FAIL);
    }
    return result;
}

// Opens the desktop to load once, so that an encrypted one asks for its password here and
// every later opening knows its key. False when it stays locked (no password was given).
bool UnlockDesktop(const WideString &fileName)
{
    const TOwned<TIFFStream> iff = OpenIFFFileToRead(fileName);
    const PChunkItem form = iff ? iff->Root()->pDeeper : nullptr;
    return form == nullptr || form->sID != kIFFRiffID
           || form->sTypeID != TFourChars::FromText("ENCR");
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

// The window's share of a desktop load: the object tree, the remembered questions and the
// combined instruments.
class TKLVMainForm::TDesktopHost final : public IDesktopLoadHost
{
public:
    explicit TDesktopHost(TKLVMainForm &form)
        : FForm(form)
    {}
    void SetObjectTreeShown(bool bShown) override { FForm.FHidePanel->SetMinimized(!bShown); }
    bool AskCombineCoupledInstruments() override
    {
        return Ask({0x10034E, 0x10034F, 0x100350}, TMsgDlgType::mtConfirmation);
    }
    void CombineCoupledInstruments() override { FForm.CombineCoupledInstruments(); }
    bool AskUseDemoInstrument() override
    {
        return Ask({0x1003DB, 0x1003DC, 0x1003DD}, TMsgDlgType::mtWarning);
    }
    TComPtr<IInstrument> CreateCombiWithDemo(IInstrument *aOpen) override
    {
        return FForm.CreateCombiWithDemo(aOpen);
    }
    void PostCombiInformation() override
    {
        FForm.FMessages->MessageLoop().PostMessage(*FForm.FMessages, WM_COMBIINFORMATION);
    }
    void CloseSeriesIndex() override { FForm.CloseSeriesIndex(); }

private:
    // A question whose answer may be remembered for good under the key of its texts.
    static bool Ask(std::array<std::uint32_t, 3> ids, TMsgDlgType type)
    {
        return MessageDlgRemembered(ids,
                                    type,
                                    {TMsgDlgBtn::mbYes, TMsgDlgBtn::mbNo},
                                    0,
                                    {},
                                    /*permanent=*/true,
                                    /*temporary=*/false,
                                    u"\r\n")
               == mrYes;
    }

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

void TKLVMainForm::FormActivate()
{
    if (FActivated) {
        return;
    }
    ApplyInitialWindowState();
    FActivated = true;
    StartupLog("first activation");
    OpenInstrumentsAndContinue(false);
}

void TKLVMainForm::ApplyInitialWindowState()
{
    switch (FWindowStateInitial) {
    case Qt::WindowMaximized:
        showMaximized();
        break;
    case Qt::WindowMinimized:
        showMinimized();
        break;
    default:
        break;
    }
}

void TKLVMainForm::OpenInstrumentsAndContinue(bool openNow)
{
    TMessageLoop &loop = FMessages->MessageLoop();
    if (!openNow) {
        loop.PostMessage(*FMessages, WM_OPENINSTRUMENTS);
        return;
    }
    GetDeviceList().Update();
    GetDeviceOpenerList().OpenAll();
    loop.PostMessage(*FMessages, WM_STARTUPDEFERRED);
}

void TKLVMainForm::StartupOpenInstruments()
{
    StartupLog("opening instruments");
    OpenInstrumentsAndContinue(true);
}

void TKLVMainForm::StartupDeferred()
{
    if (!FInitializing) {
        return;
    }
    try {
        RunStartupDeferredSteps();
    } catch (...) {
        // Later hand-overs must not wait for a start-up that will never end.
        FInitializing = false;
        ReleaseStartupHold();
        StartupLog("deferred start-up failed");
        throw;
    }
}

void TKLVMainForm::RunStartupDeferredSteps()
{
    // Loaders' errors up to the command-line operations are command-line errors.
    std::optional<TCommandLineScope> commandLine(std::in_place, *this);
    const auto step = [](int number, const char *name) {
        StartupLog("deferred step " + std::to_string(number) + ": " + name);
    };
    step(1, "file switches");
    ClearFailedDataProtectionKinds();
    CheckFileSwitches();
    step(2, "combined instruments");
    CreateCombiInstruments();
    step(3, "desktop to load");
    FindDesktopToLoad();
    // A locked desktop is not loaded: the demonstration instruments stand in, as without one.
    if (!FDesktopToLoad.empty() && !UnlockDesktop(FDesktopToLoad)) {
        StartupLog("the desktop stays locked: " + WideToUtf8(FDesktopToLoad));
        FDesktopToLoad.clear();
    }
    step(4, "open oscilloscopes");
    std::vector<TComPtr<IInterface>> scopes =
        GetDeviceList().GetOpenDevices({TDeviceKind::dkScope});
    step(5, "first-run question about updates");
    ShowFirstRunUpdatesPage();
    step(6, "data-collector folder");
    CreateDataCollectorFolder();
    step(7, "usage statistics");
    CreateUsageStatisticsObject();

    step(8, "start traces and the update check");
    TUsageStatistics &statistics = GlobalUsageStatistics();
    statistics.TraceAction(u"AppStart", std::u16string_view(IsoLocalTimeText(FAppStartTime)));
    if (ReadCheckForUpdates()) {
        statistics.Trace(u"AppStart.CheckForUpdates");
        StartUpdateCheck();
    }
    statistics.TraceValue(u"AppStart.Language", static_cast<std::int64_t>(UILanguage));
    step(9, "traces of the open devices");
    if (!statistics.IsNull()) {
        const auto names = [](const std::vector<TComPtr<IInterface>> &devices) {
            WideString list;
            for (const TComPtr<IInterface> &device : devices) {
                TComPtr<IJXObject> object;
                if (Supports(device.Get(), object)) {
                    WideString name = object->GetName(0, ShortNameNoNumber);
                    if (const std::vector<WideString> members = CombiMemberNames(device.Get());
                        !members.empty()) {
                        WideString joined;
                        for (const WideString &member : members) {
                            AppendWithSeparatorWide(joined, member, u",");
                        }
                        name += u"[" + joined + u"]";
                    }
                    AppendWithSeparatorWide(list, name, u";");
                }
            }
            return list;
        };
        const auto generators = GetDeviceList().GetOpenDevices({TDeviceKind::dkGenerator});
        statistics.TraceValue(u"AppStart.OpenOscilloscopeCount",
                              static_cast<std::int64_t>(scopes.size()));
        statistics.TraceValue(u"AppStart.OpenOscilloscopes", std::u16string_view(names(scopes)));
        statistics.TraceValue(u"AppStart.OpenGeneratorCount",
                              static_cast<std::int64_t>(generators.size()));
        statistics.TraceValue(u"AppStart.OpenGenerators", std::u16string_view(names(generators)));
    }

    step(10, "demonstration instruments");
    if (FDesktopToLoad.empty() && scopes.empty()) {
        statistics.Trace(u"AppStart.CreateDemoInstrument(Corvascope CS31)");
        CreateDemoInstruments();
    }
    step(11, "demonstration generators of the desktop");
    if (!FDesktopToLoad.empty()) {
        CreateDesktopDemoGenerators();
    }

    step(12, "instruments of the window");
    FInitializing = false;
    scopes = GetDeviceList().GetOpenDevices({TDeviceKind::dkScope});
    for (const TComPtr<IInterface> &scope : scopes) {
        AddInstrument(Query<IInstrument>(scope.Get()).Get());
    }
    if (FActiveInstrument == nullptr && !scopes.empty()) {
        SetActiveInstrument(Query<IInstrument>(scopes.front().Get()).Get());
    }

    const bool desktopLoaded = !FDesktopToLoad.empty();
    step(13, "desktop");
    if (desktopLoaded) {
        LoadDesktop();
        FDesktopToLoad.clear();
    } else {
        step(14, "start-up settings and starting");
        for (const TComPtr<IInterface> &scope : scopes) {
            ShowInstrumentInGraph(Query<IInstrument>(scope.Get()).Get());
        }
        if (scopes.empty()) {
            LoadInstrumentSettingsSwitch(0, 0);
        }
        StartAfterOpening(Raw(scopes));
        StartGeneratorsAfterOpening();
    }
    step(15, "command-line operations");
    RunCommandLineOperations();
    commandLine.reset();
    // Saves that wait for measured data come first; the store stays held until then.
    const auto finish = [this, step, desktopLoaded] {
        step(16, "command line released");
        ReleaseStartupHold();
        if (!desktopLoaded) {
            StartupTemplateWindow();
        }
        StartupLog("deferred start-up done");
    };
    if (CommandLineSavesWaiting()) {
        FAfterCommandLineSaves = finish;
    } else {
        finish();
    }
}

void TKLVMainForm::CreateDemoInstruments()
{
    TDeviceList &list = GetDeviceList();
    TDemoHW *scope = CreateObject<TDemoHW>(u"CS31");
    const TComPtr<IInterface> scopeHold = scope->Self();
    list.Add(
        std::make_unique<TDeviceListItemUnknownOrigin>(scope->Self(), GetDemoDeviceLocation()));

    TDemoFG *generator = CreateObject<TDemoFG>(u"CS31");
    const TComPtr<IInterface> generatorHold = generator->Self();
    TComPtr<IFGSettings> settings;
    generator->GetCurrent(settings);
    if (settings) {
        settings->SetOutputOn(true);
        settings->SetAmplitude(2);
        settings->SetFrequency(100000);
        settings->SetOffset(0);
        settings->StartCount(-1);
    }
    list.Add(
        std::make_unique<TDeviceListItemUnknownOrigin>(generator->Self(), GetDemoDeviceLocation()));

    scope->SetDemoGenerator(generator);
    if (TDemoChannel *first = scope->DemoChannel(0)) {
        first->SetDemoSignalSource(TDemoSignalSource::dssFunctionGenerator);
    }
    generator->ShowControlForm();
}

void TKLVMainForm::StartAfterOpening(const std::vector<IInterface *> &scopes)
{
    for (std::size_t i = 0; i < scopes.size(); ++i) {
        const TComPtr<IInstrument> scope = Query<IInstrument>(scopes[i]);
        if (!scope || LoadInstrumentSettingsSwitch(0, static_cast<std::int32_t>(i))) {
            continue;
        }
        LoadAndStartInstrument(*scope);
    }
}

void TKLVMainForm::StartGeneratorsAfterOpening()
{
    const auto generators = GetDeviceList().GetOpenDevices({TDeviceKind::dkGenerator});
    for (std::size_t i = 0; i < generators.size(); ++i) {
        const TComPtr<IFunctionGenerator> generator = GeneratorOf(generators[i].Get());
        if (!generator || LoadInstrumentSettingsSwitch(1, static_cast<std::int32_t>(i))) {
            continue;
        }
        LoadAndStartGenerator(*generator);
    }
}

void TKLVMainForm::LoadAndStartInstrument(IInstrument &instrument)
{
    StartIfLoaded(instrument, LoadInstrumentInitFile(&instrument));
}

void TKLVMainForm::StartIfLoaded(IInstrument &instrument, std::int32_t loadResult)
{
    const std::int32_t result = loadResult;
    // A file that loaded starts the instrument as well as no file at all.
    if ((result == 0 || (result & LoadNothing) != 0) && InstrumentStartAfterOpening()) {
        instrument.SetMeasureCount(-1);
        LogLine("devices", WideToUtf8(instrument.GetName(0, {})) + " measuring");
    }
}

void TKLVMainForm::ShowInstrumentInGraph(IInstrument *instrument)
{
    const std::int32_t maxGraphs = ReadInstrumentsInGraph();
    if (instrument == nullptr || FView == nullptr || maxGraphs <= 0) {
        return;
    }
    TDXGraph *graph = FView->GetEmptyGraph(maxGraphs);
    if (graph == nullptr) {
        return;
    }
    graph->SetGraphType(gtTime);
    const std::int32_t n = instrument->GetChannelCount();
    const std::int32_t k = std::min(ReadChannelsInGraph(), n);
    for (std::int32_t i = 0; i < k; ++i) {
        const TComPtr<ISource> channel = Query<ISource>(instrument->GetChannel(i).Get());
        const TAlign side =
            ChannelSide(i, n) == TObjectPosition::opLeft ? TAlign::alLeft : TAlign::alRight;
        (void)graph->Add(channel.Get(), side);
    }
}

void TKLVMainForm::LoadAndStartGenerator(IFunctionGenerator &generator)
{
    LoadGeneratorInitFile(&generator);
    if (!GeneratorStartAfterOpening()) {
        return;
    }
    TComPtr<IFGSettings> settings;
    generator.GetCurrent(settings);
    if (settings) {
        settings->SetOutputOn(true);
        settings->StartCount(-1);
    }
}

void TKLVMainForm::ReleaseStartupHold() noexcept
{
    if (FStartupHold) {
        FStartupHold = false;
        AppParamStrings().EndUpdate();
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
                                                  ToRect(current),
                                                  ToRect(screen->availableGeometry()),
                                                  ToRect(screen->virtualGeometry()));
    setGeometry(r.Left, r.Top, r.Width(), r.Height());
    if (FView != nullptr && (FView->width() == 0 || FView->height() == 0)) {
        FView->resize(std::max(FView->width(), 1), std::max(FView->height(), 1));
    }
}

std::int32_t TKLVMainForm::LoadInstrumentInitFile(IInstrument *instrument)
{
    return LoadInitFile(ReadInstrumentInitFile(), instrument);
}

std::int32_t TKLVMainForm::LoadGeneratorInitFile(IFunctionGenerator *generator)
{
    return LoadInitFile(GeneratorInitFile(), generator);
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

void TKLVMainForm::SaveAutomaticDesktop(const WideString &fileName)
{
    SaveDesktopFile(fileName, FDesktopFileInfo.wsDescription, 0, /*isHiddenFile=*/true);
}

void TKLVMainForm::ShowCombiInformation()
{
    const std::uint32_t ids[] = {CombiInformationTextID};
    (void)MessageDlgRemembered(ids,
                               TMsgDlgType::mtInformation,
                               {TMsgDlgBtn::mbOK},
                               0,
                               {},
                               /*permanent=*/false,
                               /*temporary=*/true,
                               u"\r\n");
}

void TKLVMainForm::FindDesktopToLoad()
{
    TAppParamStrings &params = AppParamStrings();
    const WideString &program = params.ProgramPath();
    const WideString programFolder = program.substr(0, program.rfind(u'/'));
    FDesktopToLoad = FindDesktopSwitch(params, programFolder);
    FDesktopToLoadIsAutoSaved = false;
    const TAppFolders &folders = GetAppFolders();
    if (!FDesktopToLoad.empty() || !ReadAutoLoadLastAutoSavedDesktop()
        || !folders.AutoFilesAvailable()) {
        return;
    }
    const WideString autoSaved = folders.AutoFiles() + u"/" + kAutoSavedDesktopName;
    std::error_code error;
    if (!std::filesystem::is_regular_file(WideToUtf8(autoSaved), error)) {
        return;
    }
    params.Add(u"-d");
    params.Add(autoSaved);
    FDesktopToLoad = FindDesktopSwitch(params, programFolder);
    FDesktopToLoadIsAutoSaved = true;
}

void TKLVMainForm::LoadDesktop()
{
    StartupLog("loading desktop " + WideToUtf8(FDesktopToLoad));
    (void)LoadFile(FDesktopToLoad, u"d", FDesktopToLoadIsAutoSaved ? 2 : 1);
}

void TKLVMainForm::ReloadDesktop()
{
    const TJXFileInfo current = FDesktopFileInfo;
    if (current.wsFileName.empty()) {
        return;
    }
    ClearFailedDataProtectionKinds();
    (void)LoadFile(current.wsFileName, u"l", current.bIsHiddenFile ? 2 : 1);
    ShowProtectedDataNotice(/*afterSave=*/false);
}

void TKLVMainForm::AddRecentFile(const WideString &fileName)
{
    FRecentFiles->Add(fileName);
    UpdateRecentFilesMenu();
}

void TKLVMainForm::SaveDesktopFile(const WideString &fileName,
                                   const WideString &description,
                                   std::uint32_t saveOptions,
                                   bool isHiddenFile)
{
    TDesktopContent content;
    content.bPanelShown = ObjectTreeShown();
    content.Oscilloscopes = GetOpenOscilloscopes();
    for (const TComPtr<IFunctionGenerator> &generator : GetOpenGenerators()) {
        content.Generators.emplace_back(generator);
    }
    content.Signals = FindActiveSignals();
    content.GraphArea = FDesktopGraphArea;
    kelvara::SaveDesktopFile(fileName, description, saveOptions, content, *FDesktopFileInfoEx);
    UpdateDesktopCaption(fileName, description, saveOptions, isHiddenFile);
}

void TKLVMainForm::UpdateDesktopCaption(const WideString &fileName,
                                        const WideString &description,
                                        std::uint32_t saveOptions,
                                        bool isHiddenFile)
{
    if (fileName != FDesktopFileInfo.wsFileName) {
        FDesktopFileInfo.wsFileName = fileName;
        if (!isHiddenFile && !fileName.empty()) {
            AddRecentFile(fileName);
        }
        TAppParamStrings &params = AppParamStrings();
        WideString title;
        (void)params.ReadSwitchedParam(u"title", title, /*bRemoveParams=*/false, false);
        const bool productOnly = params.IndexOfSwitch(u"CC", false, 0) >= 0;
        setWindowTitle(QString::fromStdU16String(
            DesktopCaption(FSoftwareName, fileName, isHiddenFile, productOnly, title)));
        SetReloadEnabled(!fileName.empty() && !isHiddenFile);
    }
    FDesktopFileInfo.wsDescription = description;
    FDesktopFileInfo.dwSaveOptions = saveOptions;
    FDesktopFileInfo.bIsHiddenFile = isHiddenFile;
}

void TKLVMainForm::ClearDesktopFileInfoEx() noexcept
{
    FDesktopFileInfoEx->Clear();
}

TDesktopLoadContext TKLVMainForm::LoadContext(IDesktopLoadHost &host, IDesktopDevices &devices)
{
    TDesktopLoadContext context;
    context.GraphArea = FDesktopGraphArea;
    context.Signals = FindActiveSignals();
    context.Devices = &devices;
    context.Host = &host;
    context.State = FDesktopLoadState.get();
    return context;
}

void TKLVMainForm::ClearDesktop()
{
    TDesktopHost host(*this);
    TDeviceListDesktopDevices devices;
    kelvara::ClearDesktop(LoadContext(host, devices));
}

std::int32_t
TKLVMainForm::LoadDesktopFromIFF(TIFFStream *aIFF, PChunkItem aDesk, std::uint32_t dwOptions)
{
    // Automatic adjustments wait until the whole setup is loaded.
    TLoadingStatusScope status;
    TDesktopHost host(*this);
    TDeviceListDesktopDevices devices;
    TDesktopLoadContext context = LoadContext(host, devices);
    context.ShowObjectTree = ReadShowObjectTree();
    context.InstrumentStartAfterLoad = InstrumentStartAfterLoad();
    context.GeneratorStartAfterLoad = GeneratorStartAfterLoad();
    return kelvara::LoadDesktopFromIFF(aIFF, aDesk, dwOptions, context);
}

std::uint32_t TKLVMainForm::LoadInstrumentSettings(IInstrument *instrument,
                                                   TIFFStream *aIFF,
                                                   PChunkItem aForm,
                                                   std::uint32_t dwOptions)
{
    return kelvara::LoadInstrumentSettings(
        instrument, aIFF, aForm, dwOptions, InstrumentStartAfterLoad(), *FDesktopLoadState);
}

bool TKLVMainForm::LoadingDesktop() const noexcept
{
    return FDesktopLoadState->bLoadingDesktop;
}

void TKLVMainForm::OpenDocument(const WideString &fileName)
{
    std::error_code error;
    if (!std::filesystem::is_regular_file(WideToUtf8(fileName), error)) {
        ShowErrorMessage(DocumentMissingText(fileName));
        return;
    }
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdU16String(fileName)))) {
        ShowErrorMessage(DocumentNotOpenedText(fileName));
    }
}

WideString TKLVMainForm::DocumentFileName(std::uint32_t textID) const
{
    return GetDocumentFileName(textID, ProgramFolder());
}

void TKLVMainForm::ShowErrorMessage(const WideString &text)
{
    (void)MessageDlgW(text, TMsgDlgType::mtError, {TMsgDlgBtn::mbOK}, 0);
}

void TKLVMainForm::ApplyTemplateView(const AnsiString &iniText)
{
    TMemIniFile ini;
    ini.SetText(AnsiToWide(iniText));
    ApplyTemplateToolbars(
        ini,
        FTemplateLimitsBackup,
        [this](std::size_t k) { return GetMainToolbarVisible(k); },
        [this](std::size_t k, bool visible) { SetMainToolbarVisible(k, visible); });
    if (ini.ValueExists(u"InstrumentDock", u"Visible")) {
        SetInstrumentDocksVisible(ini.ReadBool(u"InstrumentDock", u"Visible", true));
    }
    IInstrument *active = ActiveInstrument();
    if (ini.ReadBool(u"Channels", u"DemoForceACV", false) && active != nullptr
        && Supports<IDemoInstrument>(active)) {
        for (std::int32_t i = 0; i < active->GetChannelCount(); ++i) {
            if (const TComPtr<IChannel> channel = active->GetChannel(i)) {
                if (const TComPtr<IChannelSettings> settings =
                        channel->GetCurrentChannelSettings()) {
                    settings->SetCoupling(TCoupling::clACV);
                }
            }
        }
    }
}

void TKLVMainForm::RestoreTemplateView()
{
    RestoreTemplateToolbars(FTemplateLimitsBackup, [this](std::size_t k, bool visible) {
        SetMainToolbarVisible(k, visible);
    });
    SetInstrumentDocksVisible(true);
}

void TKLVMainForm::CreateDataCollectorFolder()
{
    const WideString folder = GetDataCollectorSavePath();
    if (folder.empty()) {
        return;
    }
    std::error_code error;
    std::filesystem::create_directories(WideToUtf8(folder), error);
    if (error) {
        StartupLog("data-collector folder not created: " + error.message());
    }
}

void TKLVMainForm::CreateDesktopDemoGenerators()
{
    const TDemoDeviceChunkInfoArray records = ReadDesktopGeneratorInfo(FDesktopToLoad);
    for (std::size_t i = GetOpenGenerators().size(); i < records.size(); ++i) {
        (void)CreateDemoGeneratorFromInfo(records[i]);
    }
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
