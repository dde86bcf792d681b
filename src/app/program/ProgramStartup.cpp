#include "app/program/ProgramStartup.h"

#include "app/mainwindow/ProgramServices.h"
#include "app/mainwindow/TFakeClass.h"
#include "app/mainwindow/logic/MainWindowSettings.h"
#include "app/registrations/MainWindowRegistrations.h"
#include "app/registrations/ObjectCatalogue.h"
#include "app/registrations/ui/FloatValuePromptAdapter.h"
#include "app/services/UsageStatisticsSender.h"
#include "app/startup/TParamStrings.h"
#include "chunkfiles/JXStrings.h"
#include "chunkfiles/ProtectedSamples.h"
#include "chunkfiles/TPasswordManager.h"
#include "common/AppIni.h"
#include "common/DPIFontSizes.h"
#include "common/RangeVariant.h"
#include "common/TAppFolders.h"
#include "common/TUsageStatistics.h"
#include "common/TextTable.h"
#include "common/UnitTexts.h"
#include "common/tasks/TXdgShellService.h"
#include "common/tasks/TaskPool.h"
#include "common/ui/ControlRoutines.h"
#include "display/graph/TGraphSettings.h"
#include "display/meters/ui/TDiskForm.h"
#include "display/meters/ui/TMeterWindowForm.h"
#include "files/FilesRegistration.h"
#include "files/TCustomStreamFormat.h"
#include "files/TSinkDiskWriter.h"
#include "files/objects/TApplicationFiles.h"
#include "files/ui/GeneratorFileActions.h"
#include "files/ui/MeasurementTemplates.h"
#include "files/ui/TDiskWriterForm.h"
#include "files/ui/TSaveDataDialog.h"
#include "foundation/TCustomObjectAttachment.h"
#include "generator/GeneratorRegistration.h"
#include "generator/extensions/TGeneratorExtensionSweep.h"
#include "generator/ui/GeneratorUIRegistration.h"
#include "instruments/InstrumentsRegistration.h"
#include "instruments/demo/TDemoHW.h"
#include "instruments/devicelist/DeviceLocations.h"
#include "instruments/devicelist/TDeviceList.h"
#include "instruments/devicelist/TDeviceOpeners.h"
#include "instruments/hw/TCustomChannel.h"
#include "instruments/valid/TAutoSetup.h"
#include "instruments/valid/TValidHW.h"
#include "platform/audio/TQtSoundOutput.h"
#include "platform/rtl/CategoryLog.h"
#include "platform/vector/VectorLayer.h"
#include "processing/blocks/ProcessingBlocksRegistration.h"
#include "processing/blocks/automotive/ui/TCompressionTestWindow.h"
#include "processing/blocks/ui/TDataCollectorFrame.h"
#include "protocols/elements/ui/TDataGridWindow.h"
#include "processing/blocks/emi/TIOEMI.h"
#include "processing/workers/ProcessingWorkersRegistration.h"
#include "processing/workers/TWorkerResample.h"
#include "protocols/decoders/ProtocolDecodersRegistration.h"
#include "protocols/decoders/ui/ProtocolDecoderWindows.h"
#include "protocols/elements/ProtocolElementsRegistration.h"
#include "protocols/elements/TElementTranslatorClasses.h"
#include "signals/SignalsRegistration.h"
#include "signals/TActiveSignals.h"
#include "signals/TAvailableSignals.h"
#include "signals/TSourceDataBaseCache.h"
#include "synthesis/SynthesisRegistration.h"
#include "ui/base/AppUIItems.h"
#include "ui/base/TDialogUserPrompts.h"
#include "ui/base/TJxImageList.h"
#include "ui/base/TObjectPickerDialog.h"
#include "ui/base/TPasswordProviderDialog.h"
#include "ui/base/TWindowsOnScreen.h"
#include "ui/instrument/InstrumentUIRegistration.h"
#include "ui/schemes/ToolbarLayouts.h"
#include "ui/settings/AutoSetupSettings.h"
#include "ui/settings/ColorListSchemes.h"
#include "ui/settings/GeneratorDisplayScheme.h"
#include "ui/settings/MeterLook.h"
#include "ui/settings/QuickFunctionSettings.h"
#include "ui/settings/ScopeControlSettings.h"
#include "ui/settings/SettingsReaders.h"
#include "ui/settings/StdMeasurementSets.h"
#include "ui/settings/ui/GraphLooks.h"
#include "ui/settings/ui/TAppUpdatesFrame.h"
#include "ui/settings/ui/TToolbarSizeFrame.h"

#include <QApplication>
#include <QFont>
#include <QScreen>

namespace kelvara {

namespace {

TQtLanguageChoiceDialogs &LanguageDialogs()
{
    static TQtLanguageChoiceDialogs dialogs;
    return dialogs;
}

// The automatic opener: every device the searchers find, up to the counts of the loading
// settings ("Auto open count", -1 all).
void CreateDeviceOpeners()
{
    auto opener = std::make_unique<TDeviceOpenerLimited>(GetDeviceList());
    opener->AllowedSubIDs = 0xFFFFFFFFu;
    TAppIniUse use;
    opener->Limits = {use.Ini().ReadInteger(u"Instrument", u"Auto open count", -1),
                      use.Ini().ReadInteger(u"Generator", u"Auto open count", -1),
                      -1};
    GetDeviceOpenerList().Add(std::move(opener));
}

} // namespace

void StartUpLibraries(const WideString &programFolder, TMessageLoop &loop)
{
    LogLine("startup", "registering the libraries");
    StartTaskPool(loop);
    // Links and mail go to the desktop's own programs.
    SetShellService(std::make_unique<TXdgShellService>());
    RegisterRangeVariantType();
    SetLanguageChoiceDialogs(&LanguageDialogs());
    InitTexts(programFolder);
    UIFontName = QApplication::font().family().toStdString();
    // Without a screen the table keeps the sizes of 96 dots per inch.
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        SetDPIFontSizes(screen->logicalDotsPerInch());
    }
    InitUnitTexts();
    RegisterDataProtectionKinds();
    RegisterSignals();
    RegisterProtocolElements();
    RegisterProtocolDecoders();
    RegisterProcessingWorkers();
    SetUserPrompts(&DialogUserPrompts());
    RegisterFilesLibrary();
    RegisterDiskWriterForm();
    RegisterSaveDataDialog();
    RegisterProcessingBlocks();
    TObjectCatalogueBindings bindings = ProgramObjectCatalogueBindings();
    AddEMIToolBindings(bindings);
    RegisterObjectCatalogue(bindings);
    // Before the settings pages load the meters' look.
    RegisterMeterWindows();
    // New meters take the stored look and, like new cursor readouts, the stored measurements.
    LoadMeterLook();
    ApplyStoredStdMeasurements();
    RegisterAutoDiskWindow();
    // The sound sink plays through the desktop's sound system.
    InstallQtSoundOutput();
    RegisterCompressionTestWindows();
    RegisterProtocolDecoderWindows();
    // Data-grid sinks open in a window of their own.
    RegisterDataGridWindows();
    RegisterAvailableSignals();
    RegisterSynthesis(loop);
    RegisterGeneratorLibrary();
    // Demonstration generators made from now on get their frequency sweep.
    const TGeneratorSweepSettings sweep = ReadGeneratorSweepSettings();
    RegisterGeneratorSweep({sweep.nSweepSamplesPerPeriodMin,
                            sweep.nSweepSamplesPerPeriodMax,
                            SweepDataLengthLimitOf(sweep)});
    RegisterInstruments();
    RegisterInstrumentsDemo();
    // The stored defaults of automatic set-up reach every set-up object made from now on.
    ApplyAutoSetupDefaults(ReadAutoSetupSettings());
    // Instruments opened from now on repeat at the stored highest frame rate.
    ReadControlDefaults(*ControlDefaultSettings());
    ReadQuickFunctionSettings();
    InitializeGlobalImages();
    SetAppIconSize(ReadIconSize());
    ReadInstrumentToolbarTextSize();
    ReadToolbarSizes();
    InitializeDisplayGraph();
    RegisterInstrumentUI();
    RegisterGeneratorUI();
    RegisterGeneratorFileActions();
    RegisterMeasurementTemplates();
    // The settings pages of each library, before the main window's settings command.
    RegisterSettingsPages();
    RegisterDataCollectorSettingsPage();
    LoadGeneratorDisplayLook();
    // The stored graph looks and cursor readout digits, before any graph exists.
    LoadStoredGraphLooks();
    // The stored channel and line colours, before any instrument or graph takes one.
    ApplyStoredColors(ChannelColorList());
    ApplyStoredColors(SourceColorList());
    CreateAppUIItems();
    SetObjectPicker(&ProgramObjectPicker());
    SetConnectorImageIndexFunction(&ConnectorImageIndex);
    SetInstrumentMessageFunction(&ShowInstrumentMessage);
    InstallFloatValuePrompt(true);
    InstallDesktopRectOfScreens();
    // Every window shown from now on, dialogs included, opens inside its screen.
    InstallWindowsOnScreen(true);
    // Every chunk stream made from here on stamps the program version and warns of files from
    // newer versions; the built-in toolbar layouts and the demonstration models come with it.
    RegisterMainWindowUnit(TNotifyEvent(&FakeClass(), &TFakeClass::NewIFFRoot),
                           TNotifyEvent(&FakeClass(), &TFakeClass::IFFRootOpened));
    ComputeSupportedDemoTypes();
    CreateDeviceOpeners();
    // Encrypted chunk files opened on the main thread ask for their password.
    InstallPasswordDialogs(true);
    // Usage traces go to the update server and wait for it in the user's cache file.
    SetUsageStatisticsSender(std::make_unique<TJSONRPCUsageStatisticsSender>());
    SetUsageStatisticsCacheFile([] { return GetAppFolders().UsageStatisticsCache(); });
    LogLine("startup", "libraries registered");
}

void ShutDownLibraries() noexcept
{
    LogLine("startup", "shutting the libraries down");
    // No task thread outlives what its task may use.
    StopTaskPool();
    SetUsageStatisticsSender(nullptr);
    SetUsageStatisticsCacheFile(nullptr);
    // Before everything their subjects and windows stand on; their change event stays alive.
    FreeObjectAttachments();
    // Writes the open dialog's remembered file type while the settings file is there.
    FreeApplicationFiles();
    // Before the device list, whose closing event it leaves.
    FreeMeasurementTemplates();
    SetShellService(nullptr);
    GetDeviceOpenerList().Clear();
    FreeDeviceList();
    UnregisterGeneratorSweep();
    FreeDemoDeviceLocation();
    FreeActiveSignals();
    FreeSourceDataBaseCache();
    // The DFT plans and their planner thread go once no block can ask for a transform.
    FinalizeVectorLayer();
    FreeAvailableSignals();
    UnregisterCompressionTestWindows();
    UnregisterProtocolDecoderWindows();
    UnregisterDataGridWindows();
    UnregisterMeterWindows();
    UnregisterAutoDiskWindow();
    RemoveQtSoundOutput();
    FreeToolbarLayouts();
    FreeElementTranslatorClasses();
    TWorkerResample::FreeAvailableMethods();
    FreeStreamFormatClasses();
    SetDiskWriterControlWindow(nullptr);
    // The formats' panels are widgets: they go while the application still runs.
    ResetDataFileFormats();
    UnregisterSaveDataDialog();
    SetUserPrompts(nullptr);
    FreeAppParamStrings();
    SetConnectorImageIndexFunction(nullptr);
    SetInstrumentMessageFunction(nullptr);
    InstallFloatValuePrompt(false);
    InstallWindowsOnScreen(false);
    FreeAppUIItems();
    SetObjectPicker(nullptr);
    UnregisterInstrumentUI();
    UnregisterGeneratorUI();
    FinalizeDisplayGraph();
    FinalizeGlobalImages();
    UnregisterInstruments();
    DoneUnitTexts();
    DoneTexts();
    SetLanguageChoiceDialogs(nullptr);
    FreeAppFolders();
    FinalizeAppIni();
    UnregisterRangeVariantType();
    InstallPasswordDialogs(false);
    FreePasswordManager();
    LogLine("startup", "shut down");
}

} // namespace kelvara
