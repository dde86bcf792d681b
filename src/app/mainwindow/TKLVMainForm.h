#pragma once

#include "chunkfiles/TIFFStream.h"
#include "foundation/CommonInterfaces.h"
#include "foundation/ValueRecords.h"
#include "instruments/devices/JxDevices.h"
#include "platform/com/TComPtr.h"
#include "platform/messages/TMessageTarget.h"
#include "platform/rtl/TDateTime.h"
#include "platform/rtl/TRect.h"
#include "platform/rtl/WideString.h"

#include <nlohmann/json_fwd.hpp>

#include <QMainWindow>
#include <QPoint>
#include <QPointer>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

class QAction;
class QLabel;
class QMenu;
class QMenuBar;
class QStatusBar;
class QToolBar;
class QToolButton;
class QVBoxLayout;

namespace kelvara {

class IDesktopDevices;
class IDesktopGraphArea;
class IDesktopLoadHost;
class IFunctionGenerator;
class TActionImages;
class TDXGraph;
class TDXView;
class ISignal;
class ISource;
class THidePanel;
class TJxImageList;
class TPNGImageList;
class TToolbarDock;
class TToolbarItemStore;
class TDragToolBar;
class TDragObject;
class TCustomLabelItemScopeBase;
class TCustomPanelItem;
class TItemTriggerPreSamplesKnob;
class IScopeHW;
struct TLabelMenu;
class TVTObjectTree;
class TAvailableSignalsMenu;
class TJXAction;
class TGeneratorActions;
class TJxMenuItemEx;
class TMainActions;
class TObjectCommands;
struct TObjectTreeNode;
struct TPoint;
class TMainMenuBar;
class TProgramHelp;
struct TSeriesView;
class IInstrument;
class IInterface;
class IMIMO;
class IJxInterfaceItemList;
class TCustomDeviceListItem;
class TDbgLogHost;
class TCustomNotification;
class TVelmorLogo;
class TMeasureLog;
class TMemIniFile;
class TObject;
class TObjectReferences;
enum TQuickObjectClass : std::uint32_t;
class TOwnActionManager;
class TParamStrings;
class TRecentFiles;
class TRecentFilesCheck;
class TViewGraphArea;
class TSettingsFrame;
class TSettingsWindow;
class TPreviewForm;
struct TDesktopFileInfoEx;
struct TDesktopLoadContext;
struct TDesktopLoadState;

// The program's one main window: it builds itself in a fixed order (FormCreate, run by the
// constructor), opens the instruments after its first activation (message 0x4C7), runs the
// deferred start-up (0x4C8), treats every new command line (0x463), follows the device
// list and keeps its settings when destroyed. The steps that other parts of the program
// fill are named steps here. Owned by the program block; destroyed after the message loop
// and ApplicationClosing. Its messages go through the program's message loop, which must
// outlive it. Main thread.
class TKLVMainForm : public QMainWindow
{
public:
    static constexpr std::uint32_t WM_NEWPARAMS = 0x463;
    static constexpr std::uint32_t WM_INFORMATION = 0x465;
    static constexpr std::uint32_t WM_COMBIINFORMATION = 0x466;
    static constexpr std::uint32_t WM_ASKLOADIDX = 0x467;
    static constexpr std::uint32_t WM_OPENINSTRUMENTS = 0x4C7;
    static constexpr std::uint32_t WM_STARTUPDEFERRED = 0x4C8;

    explicit TKLVMainForm(TMessageLoop &loop);
    ~TKLVMainForm() override;

    // After the message loop: saves the automatic desktop when [AutoFiles] "AutoSaveDesktop"
    // is set; a failure raises.
    void ApplicationClosing();
    // Saves every open oscilloscope and generator and the active signals as a desktop.
    void SaveAutomaticDesktop(const WideString &fileName);

    // The command-line switch MWS: "FULL", "w,h" or "x,y,w,h" (pixels or percentages of
    // the primary screen's work area); a malformed value changes nothing.
    void ApplyWindowPlacement(std::u16string_view value);

    // Shows the instrument in the object tree and builds its toolbars (kept in
    // FInstrumentReferences).
    void AddInstrument(IInstrument *instrument);
    // Makes `instrument` (nil allowed) the active instrument: its tree node is coloured, its
    // toolbars' short cuts work, the instrument commands follow it. Nothing while the window
    // is destroyed or when it is active already.
    void SetActiveInstrument(IInstrument *instrument);
    // Shows the instrument's first channels ([Instrument] "Channels in graph") as lines of
    // an empty graph of the graph window (at most "Instruments in graph" graphs), the first
    // half of its channels on left scales, the rest on right scales.
    void ShowInstrumentInGraph(IInstrument *instrument);
    // The graph window.
    TDXView *View() const noexcept { return FView; }
    // Loads the start-up settings file of the instrument-loading settings; 0x1000 when
    // nothing was loaded, else the device's load result. Never raises.
    std::int32_t LoadInstrumentInitFile(IInstrument *instrument);
    std::int32_t LoadGeneratorInitFile(IFunctionGenerator *generator);

    // The current desktop: saving, loading, clearing and its information.
    // Records the current desktop file, its description, options and hidden flag and sets
    // the caption; a new file that is not hidden goes to the recent files.
    void UpdateDesktopCaption(const WideString &fileName,
                              const WideString &description,
                              std::uint32_t saveOptions,
                              bool isHiddenFile);
    const TJXFileInfo &DesktopFileInfo() const noexcept { return FDesktopFileInfo; }
    TDesktopFileInfoEx &DesktopFileInfoEx() const noexcept { return *FDesktopFileInfoEx; }
    void ClearDesktopFileInfoEx() noexcept;
    // Writes the whole setup to the file and makes it the current desktop.
    void SaveDesktopFile(const WideString &fileName,
                         const WideString &description,
                         std::uint32_t saveOptions,
                         bool isHiddenFile);
    void ClearDesktop();
    std::int32_t LoadDesktopFromIFF(TIFFStream *aIFF, PChunkItem aDesk, std::uint32_t dwOptions);
    // Loads any file the program knows, by its content: a desktop replaces the setup (and
    // becomes the current desktop), a setting form goes into one, all or chosen devices, an
    // object file adds its objects, an older Dorvik file is imported. The switch: "l" loads
    // any form, "d" only a desktop, "s"/"g" with "a" or an index loads a device form into
    // those oscilloscopes/generators. hidden: 0 by the name (templates are hidden), 1 no,
    // 2 yes. An encrypted file asks for its password when its key is not known yet. A file
    // that does not fit, is damaged or stays locked is reported to the user. Always 0.
    std::int32_t
    LoadFile(const WideString &fileName, const WideString &loadSwitch, std::int32_t hidden);
    // Loads one form of an open chunk file as the switch says; FormLoadMismatch when the
    // switch does not fit the form.
    std::int32_t LoadFormChunk(TIFFStream *aIFF,
                               PChunkItem aForm,
                               std::uint32_t dwOptions,
                               const WideString &loadSwitch);
    // Loads an oscilloscope (kind 0) or generator (kind 1) form into device index, all
    // (DeviceIndexAll) or the ones the user ticks (DeviceIndexAsk, several open). A
    // demonstration device is made from the form when none is open or the index names the
    // next one. Answers the last device's result, 0 when none was loaded.
    std::int32_t LoadDeviceForm(std::int32_t kind,
                                std::int32_t index,
                                TIFFStream *aIFF,
                                PChunkItem aForm,
                                std::uint32_t dwOptions);
    // Imports an older Dorvik settings file: "l"/"d" as the whole setup into an oscilloscope
    // the user picks, "sa"/"sN" into those open oscilloscopes.
    void LoadDorvikFile(const WideString &fileName, const WideString &loadSwitch);
    // Stops the instrument, imports the file into it and starts it again as "Start after
    // load" says, at once.
    std::int32_t ImportDorvikSettingsInto(IInstrument *instrument,
                                          const WideString &fileName,
                                          std::vector<WideString> *messages,
                                          TDXGraph *graph);
    // The position of the oscilloscope to import into, made when none is open; asks among
    // several. -1 on Cancel.
    std::int32_t SelectInstrumentForImport(std::int32_t channelCount);
    // After a measurement template without generator settings: the demonstration signal of
    // the one oscilloscope's first channel moves to the one demonstration generator, which
    // starts, and the channel takes its signal from it. Nothing when the signal does not fit.
    void MoveDemoSignalToGenerator();
    // Loads the dropped files the program knows, in order, then tells about protected data.
    void FilesDropped(const std::vector<WideString> &files);
    // Tells the user, unless told to stop asking, that files loaded or saved held protected
    // data, naming its kinds. Nothing when none was met.
    void ShowProtectedDataNotice(bool afterSave);
    // Loads the current desktop file again; nothing without one.
    void ReloadDesktop();
    const TRecentFiles &RecentFiles() const noexcept { return *FRecentFiles; }
    std::uint32_t LoadInstrumentSettings(IInstrument *instrument,
                                         TIFFStream *aIFF,
                                         PChunkItem aForm,
                                         std::uint32_t dwOptions);
    bool LoadingDesktop() const noexcept;
    // The graph area that desktops save and load: the graph window, unless a test sets
    // another.
    void SetDesktopGraphArea(IDesktopGraphArea *area) noexcept { FDesktopGraphArea = area; }
    // The object-tree side panel is expanded.
    bool ObjectTreeShown() const noexcept;
    // The side panel and the object tree in it.
    THidePanel &HidePanel() const noexcept { return *FHidePanel; }
    TVTObjectTree &SignalTree() const noexcept { return *FSignalTree; }

    // Opens a document with the desktop's program for it; every failure is shown as an error
    // message.
    void OpenDocument(const WideString &fileName);
    void ShowErrorMessage(const WideString &text);
    // The view part of a measurement template: main toolbars ([Main toolbars]), instrument
    // docks ([InstrumentDock] "Visible") and AC coupling of a demonstration instrument's
    // channels ([Channels] "DemoForceACV"); RestoreTemplateView undoes the toolbars and shows
    // the docks.
    void ApplyTemplateView(const AnsiString &iniText);
    void RestoreTemplateView();

    // The window's commands: every action of the menus and toolbars (see TMainActions for
    // how a part of the program places its commands), and the menu bar that shows them.
    TMainActions &Actions() const noexcept { return *FActions; }
    TMainMenuBar &MainMenu() const noexcept { return *FMainMenu; }
    // The top of the window: the main dock with the menu bar (toolbar 0) and the standard
    // toolbars File, View, Quick functions, Tools and Generators (1 to 5), the series
    // navigation toolbar, the logo's place at its right and the hook dock below.
    TToolbarDock &MainDock() const noexcept { return *FMainDock; }
    QMenuBar &MenuBarControl() const noexcept { return *FMenuBarControl; }
    QWidget &StandardToolbar(std::size_t index) const noexcept { return *FStdToolbars[index]; }
    QToolBar &SeriesIndexToolbar() const noexcept { return *FJXIDXToolbar; }
    QMenu &MainDockPopup() const noexcept { return *FMainDockPopup; }
    // The maker's logo in the logo's place at the right of the main dock.
    TVelmorLogo &MainLogo() const noexcept { return *FMainLogo; }
    // The notification presenter: puts the bar at the very top of the window, above the
    // menu bar and the bars shown before it.
    void PresentNotification(TCustomNotification &notification);

    // The update check (TKLVMainFormServices.cpp). CheckForUpdatesNow describes the screens
    // to the check and starts it; its reply goes to UpdateCheckResultAutomatic or
    // UpdateCheckResultManual, and is dropped when the window has gone by then. Main thread.
    void CheckForUpdatesNow(bool automatic);
    // Shows one notification bar per offer of a successful reply. An automatic check skips
    // the offers ignored in [AutomaticCheckForUpdatesIgnored] and gives the others with a
    // checksum an ignore link, which records the checksum there, saves the settings file and
    // closes the bar; a manual check shows every offer without that link. A failed check
    // shows nothing.
    void HandleUpdateCheckResult(bool success, const nlohmann::ordered_json &response, bool automatic);
    void UpdateCheckResultAutomatic(bool success, const nlohmann::ordered_json &response);
    // A failed manual check is reported in an error message; an automatic one says nothing.
    void UpdateCheckResultManual(bool success, const nlohmann::ordered_json &response);
    TToolbarDock &HookDockControl() const noexcept { return *FHookDock; }
    // The window's picture lists (TKLVMainFormImages.cpp): the main pictures for toolbars and
    // for menus, the object pictures for menus, the number pictures for toolbars, and the one
    // picture of the quick-setup button in its own size.
    TPNGImageList &AppToolImages() const noexcept { return *FAppToolImages; }
    TPNGImageList &AppMenuImages() const noexcept { return *FAppMenuImages; }
    TPNGImageList &ObjectMenuImages() const noexcept { return *FObjectMenuImages; }
    TPNGImageList &UserToolImages() const noexcept { return *FUserToolImages; }
    TJxImageList &PreloadSetupImages() const noexcept { return *FPreloadSetupImages; }
    // The program's help pages, installed while the window lives.
    TProgramHelp &ProgramHelp() const noexcept { return *FProgramHelp; }
    // The series navigation commands by Tag (-1 first … -7 one view on; -8, the position
    // label, asks for a file number); nothing while no series is shown.
    void SeriesIndexNavigate(std::int32_t tag);

    bool Initializing() const noexcept { return FInitializing; }
    bool Activated() const noexcept { return FActivated; }
    IInstrument *ActiveInstrument() const noexcept;
    // The series index file that the question after a stream recording offers (0x467).
    const WideString &FilenameAskLoadIDX() const noexcept { return FFilenameAskLoadIDX; }
    // The instruments added, in order.
    std::vector<IInterface *> Instruments() const;
    TMeasureLog &MeasureLog() const noexcept { return *FMeasureLog; }

    // Objects and their commands (TKLVMainFormObjects.cpp).
    // The object menu of `objects` appended to `menu`: a separator, then the objects'
    // interface items and every provider's, traced under tracePrefix + the objects' trace
    // name + ".". Nothing for no objects or no items. The instrument toolbars use it too.
    void BuildObjectMenu(TJxMenuItemEx &menu,
                         const std::vector<TComPtr<IInterface>> &objects,
                         const WideString &tracePrefix);
    // The main window's commands in every object menu; a part of the program that runs one of
    // them installs its handler here.
    TObjectCommands &ObjectCommands() const noexcept { return *FObjectCommands; }
    TAvailableSignalsMenu &AvailableSignalsMenu() const noexcept { return *FAvailableSignalsMenu; }
    // A demonstration command's Tag: bits 8-15 0 make an oscilloscope of model Tag and 0xFF,
    // 1 a generator of generator model Tag and 0xFF, entered in the device list; any other Tag
    // does nothing.
    void CreateDemoDeviceExecute(std::int32_t tag);
    // Combines each group of open instruments, ordered by serial number, into one combined
    // instrument that enters the device list; a group that cannot form one stays untouched.
    // Answers the combinations made.
    std::vector<TComPtr<IInterface>>
    CreateCombiInstrument(const std::vector<std::vector<TComPtr<IInterface>>> &groups);
    // The combination commands: Tag 0 combines the coupled instruments as found, else the
    // user picks the instruments to combine.
    void CreateCombiExecute(const TJXAction &sender);
    // Shows the information of every open oscilloscope.
    void InstrumentsInfoExecute();
    // After an automatic set-up of the instrument: when none of its channels feeds anything,
    // its first channel is shown on a left scale of the first empty graph.
    void AutoSetupExecuted(IInstrument *instrument);

    // The Tools and Help commands (TKLVMainFormSettings.cpp): the settings window with the
    // main page tree (its place kept in [Settings window]), the language, the manual and
    // the quick reference (an error message names a missing one), the help topics and the
    // short cuts, the update check on request and the about box. Each is traced.
    void SettingsExecute();
    void SelectLanguageExecute();
    void ManualExecute();
    void ShortManualExecute();
    void HelpExecute();
    void HotkeysExecute();
    void CheckForUpdatesExecute();
    void AboutExecute();
    // Printing: one graph of the view per page, in the stored page setup.
    // The page-setup dialog; on OK its margins and orientation are stored.
    void PageSetupExecute();
    // Tag 1 asks for the pages with the print dialog first, Tag 0 prints every page once.
    void PrintExecute(const TJXAction &sender);
    // The print preview, shown modally.
    void PrintPreviewExecute();
    // Records every graph as a page of `preview`.
    void RenderPreview(TPreviewForm &preview);
    // Stores the preview's orientation and renders it again.
    void PreviewOrientationChanged(TPreviewForm &preview);
    // The preview while it is shown, else nil.
    TPreviewForm *PrintPreviewForm() const noexcept { return FPrintPreviewForm; }

    // The File commands and the object tree's file rows (TKLVMainFormFileCommands.cpp). Load
    // asks with the chunk-file open dialog and loads the one form picked; Save (Tag 0) writes
    // the current desktop file without asking when it is named, writable and a setting file,
    // Save as (1) always asks, Save and e-mail (2) then hands the file to the mail program.
    // Each loading or saving command tells afterwards about protected data it met.
    void LoadExecute();
    void SaveDesktopExecute(const TJXAction &sender);
    void ReloadExecute();
    void CloseFileExecute();
    // Saves a graph as a picture file through the image save dialog.
    void SaveGraphImageExecute();
    // A click on a recent-files entry.
    void OpenRecentFile(const WideString &fileName);
    // The object tree's "LoadObjects" and "SaveObjects" rows on the selected objects.
    void LoadObjectsExecute(TObject *sender);
    void SaveObjectsExecute(TObject *sender);
    // "ExportData" is offered when the data formats can save the objects and none of them,
    // nor an output of a source container among them, holds protected data.
    bool CanExportObjectsData(const std::vector<TComPtr<IInterface>> &objects) const;
    // The existence check of the recent files, whose results enable their entries.
    TRecentFilesCheck &RecentFilesCheck() const noexcept { return *FRecentFilesCheck; }
    // The entries of the recent files, newest first (also while not placed in the File menu).
    std::vector<QAction *> RecentFileEntries() const;
    // The quick functions (TKLVMainFormQuick.cpp): one-click set-ups around the active
    // instrument, the commands FAcQuickFunctions by their Tag (QuickFunctionTable). Items 1
    // to 8 do nothing without an active instrument; 9 to 14 show or take away a math channel
    // of channels 1 and 2. What they make joins the active signals.
    void QuickFunctionExecute(std::int32_t index);
    void ToggleMathChannel(std::int32_t index);
    // The math block of quick function `index` on channels 1 and 2 of the active
    // instrument; nil when none (or no such function).
    TComPtr<IMIMO> FindQuickMathBlock(std::int32_t index) const;
    // Some graph shows that block's output as a line of its own.
    bool QuickMathChannelShown(std::int32_t index) const;
    // The instrument streams and the recorder's command is enabled.
    bool QuickTransientRecording(IInstrument &instrument) const;
    void CreateQuickFunctionActions();
    // After the menu bar exists: the Tools menu refreshes the math marks when it opens.
    void ConnectQuickMenus();
    void QuickSpectrumLine(TDXGraph &graph, IInstrument &instrument, std::int32_t channel);
    void QuickTransientOn(TDXGraph &graph,
                          IInstrument &instrument,
                          const std::vector<std::int32_t> &used);
    void QuickTransientOff(IInstrument &instrument);
    void QuickMeter(IInstrument &instrument);
    // The I2C analyser of channels 1 and 2 or the serial analyser of the used channels, or,
    // when one made here is fed by the instrument, taking it away.
    void QuickAnalyzer(IInstrument &instrument, std::int32_t index);
    // The CAN decoder of channel 1, or of the difference of channels 1 and 2 when the user
    // measures differentially, with its data grid; or, when they are shown, taking them away.
    void QuickCANDecoder(IInstrument &instrument, std::int32_t index);
    // A new automatic object of that class fed by `source`, in the active signals and in the
    // window list; nil when it cannot be made or connected.
    TComPtr<ISignal> NewQuickWindowObject(TQuickObjectClass objectClass,
                                          TObjectReferences &references,
                                          ISource *source);
    // A new automatic math block of function `index` on channels 1 and 2, named by the
    // function's caption, in the active signals; nil when it cannot be made or connected.
    TComPtr<IMIMO> NewQuickMathBlock(IInstrument &instrument, std::int32_t index);
    // What window function `index` made, weakly; nil for another function.
    TObjectReferences *QuickWindowReferences(std::int32_t index) const;
    // A sink that window function `index` made takes input from the instrument.
    bool QuickWindowShown(IInstrument &instrument, std::int32_t index) const;
    void QuickWindowChanged(TObject *sender, IInterface *object, std::int32_t index);
    void FreeQuickWindowReferences() noexcept;
    std::array<TObjectReferences *, 3> FQuickWindowReferences{};

protected:
    // A status tip goes to the status bar as one line (StatusBarHintText).
    bool event(QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    // F1 opens the help page of the focused control or of its nearest parent that has a help
    // context (the property "helpContext"), else of the window.
    void keyPressEvent(QKeyEvent *event) override;

    // The steps of the deferred start-up that the program's later parts fill; those without
    // a comment do nothing here. A test may override one to raise.
    // Keeps one desktop switch and removes the file switches naming no file, reported.
    virtual void CheckFileSwitches();
    // With [Instrument] "Auto create combi instruments" on, combines the coupled instruments.
    virtual void CreateCombiInstruments();
    // The desktop of the command line, else, when [AutoFiles] "AutoLoadLastAutoSavedDesktop"
    // is set, the automatic desktop of the last run (added to the command line as -d).
    virtual void FindDesktopToLoad();
    // While [CheckForUpdates] or [UsageStatistics] "Enabled" was never stored: the settings
    // window with the updates page alone, OK its only button; OK writes the settings file at
    // once, closing it otherwise stores nothing (so the question comes again).
    virtual void ShowFirstRunUpdatesPage();
    // Creates the data collectors' series folder with its missing parents.
    virtual void CreateDataCollectorFolder();
    // With [UsageStatistics] "Enabled" set, creates the usage statistics with their id.
    virtual void CreateUsageStatisticsObject();
    // The automatic update check (the deferred start-up calls it when the settings allow it).
    virtual void StartUpdateCheck();
    // One demonstration generator for each generator form of the desktop to load beyond the
    // open generators.
    virtual void CreateDesktopDemoGenerators();
    // Loads the desktop found at start-up; the automatic desktop as a hidden file.
    virtual void LoadDesktop();
    // Applies the settings switch of the instrument (kind 0 oscilloscope, 1 generator) of
    // that index; false when the command line has none for it.
    virtual bool LoadInstrumentSettingsSwitch(std::int32_t kind, std::int32_t index);
    virtual void RunCommandLineOperations();
    // The measurement-template window (without the command's trace; step 17 traces itself).
    virtual void ShowMeasurementTemplateWindow();
    // A file not hidden that was loaded or saved goes to the top of the recent files.
    virtual void AddRecentFile(const WideString &fileName);
    // The desktop steps that the file commands and the instrument parts fill.
    virtual void SetReloadEnabled(bool enabled);
    virtual void CloseSeriesIndex();
    // The shown series: false while none is (the series commands then do nothing).
    virtual bool GetSeriesView(TSeriesView &view) const;
    // Moves the series view to `position`, kept inside its range.
    virtual void ShowSeriesPosition(double position);
    // The menu that shows the recent files, and the Instrument menu, are about to open.
    virtual void FileMenuPopup();
    // Fills the Instrument menu's open submenus with the known devices that are not open.
    virtual void InstrumentMenuPopup();
    virtual void CombineCoupledInstruments();
    // A combined instrument of the open two-channel instrument and a new demonstration one,
    // entered in the device list; nil (the demonstration oscilloscope gone) when the two
    // cannot be combined.
    virtual TComPtr<IInstrument> CreateCombiWithDemo(IInstrument *aOpen);
    // The main toolbars (in the order of their keys): shown by the user's choice. Setting one
    // also sets its View command; the main dock loses its bound lines once every toolbar is
    // hidden.
    virtual bool GetMainToolbarVisible(std::size_t index) const;
    virtual void SetMainToolbarVisible(std::size_t index, bool visible);
    // Step 11 of building the docks: the reference lists of the quick functions' windows.
    virtual void CreateQuickWindowReferences();
    // The instrument docks (TKLVMainFormDockBars.cpp): shown or hidden all together.
    virtual void SetInstrumentDocksVisible(bool visible);
    // Builds the instrument's toolbars in its dock, which is made with its item holder and
    // action manager on the first build (colour -1 keeps the dock's): the instrument
    // toolbar, a toolbar per channel and the quick-setup toolbar, each showing the layout of
    // the user's scheme at the place kept for the instrument's channel count.
    virtual void BuildInstrumentToolbars(IInstrument *instrument, std::int32_t color);
    // Frees the instrument's toolbars, items and actions, keeping its dock, item holder and
    // action manager (and the dock's place among the docks).
    virtual void ClearInstrumentToolbars(IInstrument *instrument);
    // The quick functions follow the active instrument: their enabled and checked states.
    virtual void UpdateQuickFunctionsEnabled();
    virtual void UpdateQuickFunctionsChecked();
    // 0x467: asks whether to show the series index FilenameAskLoadIDX of the recording.
    virtual void AskLoadSeriesIndex();
    // The action list of the instrument FInstrumentReferences holds at the same index; its
    // short cuts are on only while that instrument is active.
    void AddInstrumentActionList(std::unique_ptr<TOwnActionManager> list);
    // Docks the toolbars of the instrument FInstrumentReferences holds at the same index: the
    // dock goes below the main dock and the docks before it, and gets the instrument docks'
    // popup.
    void AddInstrumentDock(std::unique_ptr<TToolbarDock> dock);
    TToolbarDock *InstrumentDock(std::size_t index) const noexcept;
    // The item holder and action manager of the instrument at that index; nil beyond.
    TToolbarItemStore *InstrumentUserItems(std::size_t index) const noexcept;
    TOwnActionManager *InstrumentActionList(std::size_t index) const noexcept;
    // The menu that the labels of the instrument toolbars open.
    QMenu &InstrumentToolbarPopupMenu() const noexcept { return *FInstrumentToolbarPopupMenu; }
    QMenu &InstrumentDockPopup() const noexcept { return *FInstrumentDockPopup; }
    // The popup's commands on the dock it opened on: Tag 0 keeps the positions of its
    // toolbars for every instrument with as many channels, Tag 1 puts them back in one row
    // in the order of their Tags and forgets the kept ones.
    void InstrumentDockPopupClick(std::int32_t tag);
    // The object-tree side panel was collapsed or expanded (also once at creation): the View
    // command follows, and "Show object tree" is brought in line with what the user sees.
    virtual void ObjectTreePanelChanged();

    // Makes the demonstration instruments of model CS31: an oscilloscope whose first channel
    // is fed by a generator that runs at 100000 Hz with amplitude 2 and offset 0, both
    // entered in the device list at the demonstration location.
    virtual void CreateDemoInstruments();

    // The toolbar pages applied to every instrument dock (TKLVMainFormToolbarPages.cpp):
    // the instrument and channel layouts, and the instrument toolbars' sizes with the
    // quick-setup toolbar shown or hidden.
    void ApplyInstrumentToolbarLayout(TSettingsFrame &frame);
    void ApplyChannelToolbarLayout(TSettingsFrame &frame);
    void ApplyInstrumentToolbarSize(TSettingsFrame &frame);
    // Puts the layout on every instrument dock's toolbars for whose Tag prefixOf gives the
    // prefix of the item names.
    void ApplyDockToolbarLayouts(
        const WideString &layout,
        const std::function<std::optional<WideString>(std::int32_t tag)> &prefixOf);
    std::vector<QWidget *> InstrumentDockWidgets() const;

private:
    class TMessages;
    class TDesktopHost;

    // The objects join the active signals; a loaded form then counts as loaded.
    void AddToActiveSignals(const std::vector<TComPtr<ISignal>> &objects);

    void FormCreate();
    // FormCreate steps 12 and 13: the side panel with the object tree beside the graph area.
    void CreateClientLayout();
    // Makes every action of the window: its own, then those of each part of the program.
    void BuildActionsAndMenus();
    void BuildMenuBar();
    // The logo in the logo's tool window; the logo's place widens to the logo.
    void CreateMainLogo();
    // The window's menu widget: the notification area above `topArea`.
    QWidget *NewWindowTop(QWidget *topArea);
    // FormCreate step 2: the menu of the instrument toolbars' labels.
    void CreateInstrumentToolbarPopup();
    // The instrument toolbars' handlers (TKLVMainFormDockBars.cpp). The labels and panels
    // open the menu of the setting they show; the menu model is filled by FillLabelMenu
    // (false: no entry, nothing to show) and shown at `screen`.
    bool FillLabelMenu(const TLabelMenu &menu, IInterface *object);
    void ShowInstrumentToolbarMenu(QPoint screen);
    void ScopeLabelClick(TCustomLabelItemScopeBase &sender);
    // A trigger label opens the trigger setting menu of its setting, the pre-trigger
    // knob's click the pre-trigger menu.
    void TriggerLabelClick(TCustomLabelItemScopeBase &sender);
    void PreSamplesKnobPopup(TItemTriggerPreSamplesKnob &sender);
    void PanelLabelClick(TCustomPanelItem &sender, std::int32_t label);
    void PanelLabelContextPopup(TCustomPanelItem &sender, std::int32_t label, bool &handled);
    // A press on an enabled channel name item: the left button drags the channel (a click
    // without moving puts it into the selected graph or takes it out), the right button
    // opens the channel's object menu.
    void ChannelToolbarMouseDown(TDragToolBar &sender,
                                 Qt::MouseButton button,
                                 QPoint local,
                                 bool &handled);
    std::unique_ptr<TDragObject> ChannelToolbarStartDrag(TDragToolBar &sender);
    void ChannelToolbarEndDrag(TDragToolBar &sender, QPoint screen);
    // FormCreate step 7: the docks, the standard toolbars and the menu bar in them.
    void BuildDocksAndToolbars();
    // Its first step: the picture lists. The last: the actions and toolbars show them.
    void CreateImageLists();
    void ShowActionImages();
    void FollowToolImagesSize();
    void CreateViewActions();
    QToolBar *NewStandardToolbar(std::size_t index);
    void FillStandardToolbar(std::size_t index);
    void BuildSeriesIndexToolbar();
    void ReadMainToolbars(TMemIniFile &ini);
    void WriteMainToolbars(TMemIniFile &ini) const;
    void ViewToolbarExecute(const TJXAction &sender);
    void ViewObjectTreeExecute(const TJXAction &sender);
    void ExitExecute();
    // Ctrl+1 … Ctrl+0: the open oscilloscope of the action's Tag becomes the active one.
    void SelectInstrumentExecute(const TJXAction &sender);
    void FormActivate();
    void FormDestroy() noexcept;
    void Destroy() noexcept;
    void HandleMessage(std::uint32_t msg);
    // 0x466: a combined instrument stands in for a recorded one.
    void ShowCombiInformation();
    void OpenInstrumentsAndContinue(bool openNow);
    void StartupOpenInstruments();
    void StartupDeferred();
    void RunStartupDeferredSteps();
    void ProcessNewParameters();
    void NewParams(TParamStrings &sender);
    void DeviceOpened(TObject *sender, TCustomDeviceListItem *item);
    void DeviceClosing(TObject *sender, TCustomDeviceListItem *item);
    void InstrumentHiding(TObject *sender, IInterface *object);
    void InstrumentChannelHiding(TObject *sender, IInterface *object);
    void InstrumentArrival(IInstrument &instrument);
    void InstrumentRemoval(IInstrument &instrument);
    void GeneratorArrival(IFunctionGenerator &generator);
    void InstrumentSettingsChanged(IInterface *sender, TSettingMask changes);
    void ActiveInstrumentSettingsChanged(IInterface *sender, TSettingMask changes);
    // Marks the instrument's tree node as the active one, or takes the mark from the first
    // marked instrument node (nil).
    void MarkActiveInstrumentNode(IInstrument *instrument);
    // The index of the instrument in FInstrumentReferences; -1 when absent.
    std::int32_t InstrumentIndex(IInterface *instrument) const;
    // The open submenu `name` lists the entries of the device list of `kind` not open.
    void FillOpenSubMenu(std::string_view name, TDeviceKind kind);
    // Takes the window's handlers off the settings of the open oscilloscopes.
    void ReleaseDeviceHandlers() noexcept;
    // Posts `msg` to the window through the program's message loop.
    void PostToSelf(std::uint32_t msg);
    void ReleaseStartupHold() noexcept;
    void ApplyInitialWindowState();
    void StartAfterOpening(const std::vector<IInterface *> &scopes);
    void StartGeneratorsAfterOpening();
    // Loads the start-up settings file and starts the device when the loading settings say
    // so.
    void LoadAndStartInstrument(IInstrument &instrument);
    // Starts the instrument when its start-up settings loaded (`loadResult` 0 or with
    // 0x1000) and [Instrument] "Start after opening" is on.
    void StartIfLoaded(IInstrument &instrument, std::int32_t loadResult);
    void LoadAndStartGenerator(IFunctionGenerator &generator);
    TDesktopLoadContext LoadContext(IDesktopLoadHost &host, IDesktopDevices &devices);
    // FormCreate step 14 and its undoing: the active signals' events, the add-object menus,
    // the object commands and the tree's handlers.
    void CreateObjectActions();
    // The combination and information commands; their enabling follows the discovery.
    void CreateCombiActions();
    void UpdateCombiActionsEnabled();
    // The Tools and Help commands, and the help hook that traces every help request.
    void CreateSettingsAndHelpActions();
    void SettingsFrameApply(TSettingsWindow &window, TSettingsFrame &frame);
    // The rows of SettingsFrameApply: the general page's icon size and object-tree panel,
    // and the scope-control page's repeat interval on every open oscilloscope.
    void ApplyGeneralFrame(TSettingsFrame &frame);
    void ApplyScopeControlFrame(TSettingsFrame &frame);
    // The general graph page was applied: the view's pictures take the graph icon size and
    // every graph fits its axes again.
    void ApplyGraphGeneralFrame(TSettingsFrame &frame);
    // The screen look applied: every graph takes it.
    void ApplyGraphDisplayLook(TSettingsFrame &frame);
    void SettingsFrameSave(TSettingsWindow &window, TSettingsFrame &frame);
    // The line-colour page was applied: every graph of the view takes the graphs' colours.
    void LineColorsApplied(TSettingsFrame &frame);
    bool ApplicationHelp(std::int32_t context);
    void OpenManual(std::uint32_t textID, std::u16string_view trace);
    // The document named by the text beside the program; empty when there is none.
    WideString DocumentFileName(std::uint32_t textID) const;
    void ExternalInstrumentInfo(TObject *sender);
    // The trigger window of the first object, when it is a trigger.
    void ExternalTriggerProperties(TObject *sender);
    void CreateObjectHandlers();
    void FreeObjectHandlers() noexcept;
    void ObjectUIItemsProvider(void *sender,
                               const std::vector<TComPtr<IInterface>> *objects,
                               TComPtr<IJxInterfaceItemList> &items);
    void ExternalSourcesToActiveGraph(TObject *sender);
    // Saves the data of the objects as a file; the user picks file and format.
    void ExternalExportData(TObject *sender);
    // Starts the automatic numbered saving of the instrument, connected to its first channel.
    void ExternalAddAutoDisk(TObject *sender);
    void ObjectTreeContextPopup(TVTObjectTree &tree, std::optional<TPoint> mousePos, bool &handled);
    // A left click in the tree, with the node under the pointer (nil on empty space).
    void ObjectTreeClick(TVTObjectTree &tree, TObjectTreeNode *clicked);
    void ObjectTreeDblClick(TVTObjectTree &tree);
    void ObjectTreeMouseMove(TVTObjectTree &tree, TPoint pos);
    void ActiveSignalAdded(TObject *sender, IInterface *signal);
    void ActiveSignalRemoved(TObject *sender, IInterface *signal);

    std::unique_ptr<TMessages> FMessages;
    TDateTime FAppStartTime = 0;
    QStatusBar *FStatusBar = nullptr;
    bool FActivated = false;
    bool FFirstShowSeen = false;
    Qt::WindowState FWindowStateInitial = Qt::WindowNoState;
    TDXView *FView = nullptr;
    IInterface *FActiveInstrument = nullptr;
    TOwnActionManager *FActionsHidden = nullptr;
    std::unique_ptr<TProgramHelp> FProgramHelp;
    std::unique_ptr<TMainActions> FActions;
    TMainMenuBar *FMainMenu = nullptr;
    bool FInitializing = false;
    bool FStartupHold = false;
    bool FDestroying = false;
    WideString FDesktopToLoad;
    bool FDesktopToLoadIsAutoSaved = false;
    std::array<bool, 2> FUnspecificSettingsUsed{};
    std::int32_t FOpenDialogFilterIndex = 0;
    std::array<std::int32_t, 4> FLoadObjectsOpenDialogFilterIndex{};
    WideString FSoftwareName;
    std::int32_t FHelpContext = 0;
    TObjectReferences *FInstrumentReferences = nullptr;
    TObjectReferences *FInstrumentChannelReferences = nullptr;
    std::vector<std::unique_ptr<TOwnActionManager>> FInstrumentActionLists;
    std::unique_ptr<TGeneratorActions> FGeneratorActions;
    WideString FFilenameAskLoadIDX;
    std::unique_ptr<TMeasureLog> FMeasureLog;
    // The current desktop.
    TJXFileInfo FDesktopFileInfo;
    std::unique_ptr<TDesktopFileInfoEx> FDesktopFileInfoEx;
    std::unique_ptr<TDesktopLoadState> FDesktopLoadState;
    // Set while a form loads when it went into at least one device, object or setup.
    bool FFormLoaded = false;
    std::unique_ptr<TViewGraphArea> FViewGraphArea;
    IDesktopGraphArea *FDesktopGraphArea = nullptr;
    THidePanel *FHidePanel = nullptr;
    TPNGImageList *FAppToolImages = nullptr;
    TPNGImageList *FAppMenuImages = nullptr;
    TPNGImageList *FObjectMenuImages = nullptr;
    TPNGImageList *FUserToolImages = nullptr;
    TJxImageList *FPreloadSetupImages = nullptr;
    // The actions showing the main pictures and the object pictures.
    TActionImages *FAppActionImages = nullptr;
    TActionImages *FObjectActionImages = nullptr;
    // The top of the window (its menu widget) and what it holds.
    QWidget *FTopArea = nullptr;
    QWidget *FMainPanel = nullptr;
    TToolbarDock *FMainDock = nullptr;
    // The main dock's height, which the logo's dock takes.
    std::int32_t FMainDockHeight = 0;
    QMenu *FMainDockPopup = nullptr;
    TToolbarDock *FLogoDock = nullptr;
    QWidget *FLogoToolWindow = nullptr;
    TVelmorLogo *FMainLogo = nullptr;
    // Above the top area: the notification bars, newest first.
    QWidget *FNotificationArea = nullptr;
    QMenuBar *FMenuBarControl = nullptr;
    std::array<QWidget *, 6> FStdToolbars{};
    QToolBar *FJXIDXToolbar = nullptr;
    QToolButton *FJXIDXLabel = nullptr;
    TToolbarDock *FHookDock = nullptr;
    QVBoxLayout *FTopLayout = nullptr;
    std::vector<std::unique_ptr<TToolbarDock>> FInstrumentDocks;
    // Parallel to the docks: every toolbar item of the instrument.
    std::vector<std::unique_ptr<TToolbarItemStore>> FInstrumentUserItems;
    // The instrument toolbar pictures, made with the first dock, and the actions showing them.
    TPNGImageList *FInstrumentToolbarImages = nullptr;
    TActionImages *FInstrumentActionImages = nullptr;
    QMenu *FInstrumentToolbarPopupMenu = nullptr;
    std::unique_ptr<TJxMenuItemEx> FInstrumentToolbarMenu;
    QPointer<QObject> FInstrumentToolbarMenuView;
    // Where the last press on a channel toolbar was, on the screen.
    QPoint FChannelToolbarMouseDownPosition;
    QMenu *FInstrumentDockPopup = nullptr;
    // The instrument dock on which the popup was opened last.
    QPointer<TToolbarDock> FPopupDock;
    TVTObjectTree *FSignalTree = nullptr;
    std::array<std::uint8_t, 6> FTemplateLimitsBackup{};
    std::unique_ptr<TRecentFiles> FRecentFiles;
    // The recent files stand directly in the File menu.
    bool FMRUEmbedded = true;
    std::unique_ptr<TDbgLogHost> FDbgLogHost;
    std::unique_ptr<TObjectCommands> FObjectCommands;
    std::unique_ptr<TAvailableSignalsMenu> FAvailableSignalsMenu;
    // The object menu shown in the tree's popup.
    std::unique_ptr<TJxMenuItemEx> FObjectMenu;
    // The node for which the tree's hint was set last.
    QPointer<QObject> FObjectMenuView;
    TObjectTreeNode *FLastHintNode = nullptr;
    bool FHintSet = false;

    void CreatePrintActions();
    TPreviewForm *FPrintPreviewForm = nullptr;

    // The colour schemes and instrument toolbar schemes of the Tools menu
    // (TKLVMainFormLooks.cpp).
public:
    // Gives the graphs, colour lists, meters and generator displays the looks of colour
    // scheme sender.Tag, stores the five choices and traces the scheme.
    void ColorSchemeExecute(const TJXAction &sender);
    // Checks the colour scheme whose five looks are all the chosen ones (none otherwise).
    void ColorSchemesPopup();
    // Chooses the scheme at sender.Tag of the instrument toolbar's schemes for the instrument
    // and the channel toolbars, stores it and rebuilds those toolbars of every instrument.
    void InstrumentToolbarSchemeExecute(const TJXAction &sender);
    // Checks the scheme that both the instrument and the channel toolbars use.
    void InstrumentToolbarSchemesPopup();

private:
    void CreateLookSchemeActions();
    // The two submenus (menu bar and Tools toolbar) refresh their check marks as they open.
    void ConnectLookSchemePopups();
    void CreateFileActions();
    // After the menu bar: the recent files' entries and their existence check.
    void CreateRecentFilesMenu();
    void UpdateRecentFilesMenu();
    std::unique_ptr<TRecentFilesCheck> FRecentFilesCheck;
    // The class of the signal object whose forms the load-objects dialog offers.
    TGUID FLoadObjectsObjGUID;
    // Command-line files, settings and reference lines (TKLVMainFormCommandLine.cpp).
public:
    // A command-line item that could not be carried out: "error: " and the text on one line
    // go to the standard error stream, the run is marked as failed, and unless nobody is at
    // the screen the text is shown in an error box.
    void ReportCommandLineError(const WideString &text);
    // Loads the object files that l switches name; true when at least one was loaded.
    bool LoadObjectFileSwitches();
    // Takes the remaining l switches out and reports them; true when there were any.
    bool ReportUnusedFileSwitches();
    // "graph,line" values of the reference-line switches; an invalid value is reported.
    void CreateReferenceLines(const WideString &text);
    void DeleteReferenceLines(const WideString &text);
    // Reports the command-line items that no step used.
    void ReportLeftoverItems();
    // Whether the command line is being carried out (start-up or a new command line): the
    // loaders' errors are then command-line errors.
    bool CommandLineRunning() const noexcept { return FCommandLineDepth > 0; }
    // The desktop description the switch Description gives; true when there was one.
    bool ReadDescriptionSwitch();
    // The save switches, in the order SaveAll, SaveScp, SaveGen, SaveObj, SaveImg, each
    // taken with its value while one is left. A value that cannot be saved is reported and
    // skipped; a file that cannot be written raises and ends the saves. Once the system asked
    // the program to end (also while a box of a save was open), no further save begins: the
    // rest are taken out unsaved and the answer is false.
    [[nodiscard]] bool CommandLineSave();
    // Whether the command-line saves wait for the oscilloscopes' next blocks.
    bool CommandLineSavesWaiting() const noexcept { return FSaveWait != nullptr; }
    // 0x465: the information message of texts 0x100385 and 0x1002B4.
    void ShowInformationMessage();
    // Carries out a block of generator settings writes that another program sent (see
    // GeneratorWriteBlock.h): all writes between one hold and one release of the generator's
    // current settings. Answers 0, the last negative write result, 0x80070005 for a
    // generator index not below the number of open generators, 0x80070057 for a malformed
    // block (nothing written) or a write whose selector names no setting, 0x8000FFFF when a
    // write raised.
    std::int32_t WriteGeneratorSettings(std::string_view block);

protected:
    // Marks the command line as being carried out for its life.
    class TCommandLineScope
    {
    public:
        explicit TCommandLineScope(TKLVMainForm &form) : FForm(form) { ++FForm.FCommandLineDepth; }
        ~TCommandLineScope() { --FForm.FCommandLineDepth; }
        TCommandLineScope(const TCommandLineScope &) = delete;
        TCommandLineScope &operator=(const TCommandLineScope &) = delete;

    private:
        TKLVMainForm &FForm;
    };
    // An error of a loader: a command-line error while the command line is carried out,
    // else an error box.
    void ShowLoadError(const WideString &text);

private:
    std::int32_t FCommandLineDepth = 0;
    // Command-line errors reported so far.
    std::int32_t FCommandLineErrors = 0;
    // Loads the desktop the command line names (LoadFile with "d" and `hidden`). When it
    // does not load, the error names the file and every save switch is taken out and
    // reported unsaved, so that no save replaces the file with another setup. False then.
    bool LoadDesktopSwitch(const WideString &fileName, std::int32_t hidden);
    // Opens the desktop once, so that an encrypted one asks for its password before it is
    // loaded. When it stays locked (no password known or given), every save switch is
    // taken out and reported unsaved; false then.
    bool UnlockDesktop(const WideString &fileName);
    // Takes every save switch out and reports it unsaved, naming the desktop that did not
    // load (a damaged one, or a locked one whose password was not given).
    void SkipSavesOfUnloadedDesktop(const WideString &fileName);
    // The saves and reports after the command line's loads and reference lines; once the
    // system asked the program to end, before or during the saves, only the one report that
    // the saves were not done.
    void FinishCommandLineOperations();
    void ChangeReferenceLines(const WideString &text, bool create);
    // Holds the store until each measuring oscilloscope has delivered a new block (at most
    // 60 s), then runs FinishCommandLineOperations and FAfterCommandLineSaves; false (and
    // no wait) when no oscilloscope measures.
    class TCommandLineSaveWait;
    bool WaitForCommandLineSaves();
    void CommandLineSaveWaitTick();
    // Reports waiting saves as not done when the program ends.
    void AbandonCommandLineSaves() noexcept;
    void SaveCommandLineTarget(std::size_t kind, const WideString &value);
    std::shared_ptr<TCommandLineSaveWait> FSaveWait;
    // What the deferred start-up does once the saves are done.
    std::function<void()> FAfterCommandLineSaves;
    // Series index viewing and the measurement templates (TKLVMainFormSeries.cpp).
public:
    // Replaces the setup with the series of the index file: the first graph shows the data
    // files of a sliding time window, loaded as they come into it and dropped as they leave
    // it, and the series toolbar moves the window. A malformed index is reported and leaves
    // the setup empty.
    void LoadSeriesIndex(const WideString &fileName);
    // The File commands: open a series index, open the measurement-template window.
    void LoadIndexExecute();
    void LoadMeasurementTemplateExecute();

protected:
    // Nobody is at the screen to answer the template window (a run without a screen).
    virtual bool TemplateWindowUnattended() const;

private:
    struct TSeriesIndexState;
    void CreateSeriesActions();
    // The data collector of file k of series i, shown as a line of `graph`.
    void ShowSeriesFile(TSeriesIndexState &state, std::size_t i, std::int32_t k, TDXGraph *graph);
    // Deferred start-up step 17: the template window when no desktop was loaded.
    void StartupTemplateWindow();
    // The index file that a data collector fed by one of the instrument's channels wrote
    // during the recording; empty when none did.
    WideString RecordingSeriesIndexFile(IInstrument &instrument) const;
    // The open series; nil while none is.
    std::shared_ptr<TSeriesIndexState> FSeriesIndex;
};

} // namespace kelvara
