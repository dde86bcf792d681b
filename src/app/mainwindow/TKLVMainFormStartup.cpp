// The main window's start-up after its first activation: opening the instruments (message
// 0x4C7) and the deferred start-up (0x4C8) with the combined instruments, the desktop to load
// or the demonstration instruments, the start traces and the starting of the instruments and
// generators.

#include "app/desktop/DesktopDevices.h"
#include "app/desktop/DesktopFile.h"
#include "app/desktop/DesktopRecords.h"
#include "app/desktop/MainWindowRoutines.h"
#include "app/mainwindow/TKLVMainForm.h"
#include "app/mainwindow/TKLVMainForm_p.h"
#include "app/mainwindow/logic/CombiInstrumentRules.h"
#include "app/startup/TParamStrings.h"
#include "chunkfiles/IFFFiles.h"
#include "chunkfiles/IFFRoutines.h"
#include "chunkfiles/IIFFLoadSave.h"
#include "chunkfiles/ProtectedSamples.h"
#include "chunkfiles/TIFFStream.h"
#include "common/StringRoutines.h"
#include "common/TAppFolders.h"
#include "common/TUsageStatistics.h"
#include "common/TextTable.h"
#include "display/graph/TDXGraph.h"
#include "display/graph/TDXView.h"
#include "display/graph/core/GraphLineRules.h"
#include "foundation/TOwned.h"
#include "generator/model/IFunctionGenerator.h"
#include "generator/model/TDemoFG.h"
#include "instruments/demo/TDemoChannel.h"
#include "instruments/demo/TDemoHW.h"
#include "instruments/devicelist/TDeviceList.h"
#include "instruments/devicelist/TDeviceOpeners.h"
#include "instruments/hw/HWObjectInterfaces.h"
#include "platform/rtl/CategoryLog.h"
#include "processing/blocks/DataCollectorFolder.h"
#include "ui/base/TOwnForm.h"
#include "ui/settings/SettingsReaders.h"

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <string>

namespace kelvara {

namespace {

using main_form::ShortNameNoNumber;
using main_form::StartupLog;

// A bit of its own within a load result, tested with &. It is neither 0 (loaded) nor contained in
// E_FAIL (0x80004005), so StartIfLoaded can tell "nothing to load" from success and from failure.
constexpr std::uint32_t LoadNothing = 0x1000;

// Local time as ISO 8601 with the offset from UTC, e.g. 2026-12-12T16:20:05.123+01:00.
std::u16string IsoLocalTimeText(TDateTime value)
{
    TDateTimeParts parts;
    // A value that cannot be decoded gives an empty text, and the AppStart trace then carries an
    // empty value.
    if (!TryDecodeDateTime(value, parts)) {
        return {};
    }
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // Minutes east of UTC: tm_gmtoff counts seconds, so 19800 gives 330, written below as +05:30.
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
        // The sign is chosen apart from the hours because the division loses it below one hour:
        // -30 gives 0 hours and must still read -00:30.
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

// The result holds borrowed pointers without references, so `devices` must outlive it. The order
// is kept because StartAfterOpening uses the position in its settings lookup.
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
    // An empty location and a device that cannot load chunks both count as nothing to load, not as
    // an error, so the instrument may still be started.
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
    // Kept when the path leads to no chunk; otherwise the load's own result or E_FAIL replaces it.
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

} // namespace

// Only the first activation starts the chain. It posts WM_OPENINSTRUMENTS; StartupOpenInstruments
// then opens the devices and posts WM_STARTUPDEFERRED, and StartupDeferred does the rest.
void TKLVMainForm::FormActivate()
{
    if (FActivated) {
        return;
    }
    ApplyInitialWindowState();
    // Set before the message is posted, so that another activation during the opening cannot start
    // a second chain.
    FActivated = true;
    StartupLog("first activation");
    OpenInstrumentsAndContinue(false);
}

void TKLVMainForm::ApplyInitialWindowState()
{
    // Only the maximized and minimized states need a call; any other initial state leaves the
    // window as it is.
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
    // The method is used in two passes: with false it only posts the message, and the second call
    // with true does the opening.
    if (!openNow) {
        PostToSelf(WM_OPENINSTRUMENTS);
        return;
    }
    // The list is updated before the openers run, and the deferred start-up is posted last, so
    // that it comes after the devices have been opened.
    GetDeviceList().Update();
    GetDeviceOpenerList().OpenAll();
    PostToSelf(WM_STARTUPDEFERRED);
}

void TKLVMainForm::StartupOpenInstruments()
{
    StartupLog("opening instruments");
    // The windows the program opens on its own leave the keyboard with the main window.
    const TQuietToolWindows quiet;
    OpenInstrumentsAndContinue(true);
}

void TKLVMainForm::StartupDeferred()
{
    // Step 12 and the failure path clear FInitializing, so a further deferred message does
    // nothing.
    if (!FInitializing) {
        return;
    }
    const TQuietToolWindows quiet;
    try {
        RunStartupDeferredSteps();
    } catch (...) {
        // Later hand-overs must not wait for a start-up that will never end.
        FInitializing = false;
        // After an exception the closing steps may not have been reached. If they have released
        // the hold already, this call does nothing.
        ReleaseStartupHold();
        StartupLog("deferred start-up failed");
        throw;
    }
}

void TKLVMainForm::RunStartupDeferredSteps()
{
    // Loaders' errors up to the command-line operations are command-line errors.
    std::optional<TCommandLineScope> commandLine(std::in_place, *this);
    // Logs before the step runs, so after a failure the last step line names the step that was
    // under way.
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
    // No save may replace the locked file with the setup that stands in for it.
    if (!FDesktopToLoad.empty() && !UnlockDesktop(FDesktopToLoad)) {
        StartupLog("the desktop stays locked: " + WideToUtf8(FDesktopToLoad));
        FDesktopToLoad.clear();
    }
    step(4, "open oscilloscopes");
    // Taken after the combined instruments are made. This list feeds the traces of step 9 and
    // decides in step 10 whether demonstration instruments are needed; step 12 reads it anew.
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
        // Joins the devices with semicolons and puts the members of a combined instrument in
        // brackets: A made of B and C, next to a plain D, gives A[B,C];D. A device without
        // IJXObject is missing from the names, though the counts traced beside them include it.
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
    // One open oscilloscope or a desktop to load is enough to keep the demonstration pair away. A
    // desktop that stayed locked was cleared in step 3 and counts as none.
    if (FDesktopToLoad.empty() && scopes.empty()) {
        statistics.Trace(u"AppStart.CreateDemoInstrument(Corvascope CS31)");
        CreateDemoInstruments();
    }
    step(11, "demonstration generators of the desktop");
    if (!FDesktopToLoad.empty()) {
        CreateDesktopDemoGenerators();
    }

    step(12, "instruments of the window");
    // Cleared before the instruments are added, so StartupDeferred refuses a repeat even while the
    // remaining steps run.
    FInitializing = false;
    // Read again, because step 10 may have added the demonstration oscilloscope since step 4.
    scopes = GetDeviceList().GetOpenDevices({TDeviceKind::dkScope});
    for (const TComPtr<IInterface> &scope : scopes) {
        AddInstrument(Query<IInstrument>(scope.Get()).Get());
    }
    // Fallback for when adding the instruments has left none active: the first in the list becomes
    // the active one.
    if (FActiveInstrument == nullptr && !scopes.empty()) {
        SetActiveInstrument(Query<IInstrument>(scopes.front().Get()).Get());
    }

    // Remembered here because FDesktopToLoad is cleared right after loading, while the closing
    // steps must still know whether to call StartupTemplateWindow.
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
        // StartAfterOpening tries the settings switch once per oscilloscope. With an empty list it
        // would never be tried, hence this one call for position 0.
        if (scopes.empty()) {
            LoadInstrumentSettingsSwitch(0, 0);
        }
        // `scopes` keeps its references until this function returns, which covers the use of the
        // raw pointers.
        StartAfterOpening(Raw(scopes));
        StartGeneratorsAfterOpening();
    }
    step(15, "command-line operations");
    RunCommandLineOperations();
    // Ended here and not at the return, so that the closing steps lie outside the scope whether
    // they run now or later.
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
    // With saves waiting, `finish` is stored and runs after this function has returned. That is
    // why it captures copies of `step` and `desktopLoaded`; references to these locals would
    // dangle.
    if (CommandLineSavesWaiting()) {
        FAfterCommandLineSaves = finish;
    } else {
        finish();
    }
}

// Makes one demonstration oscilloscope and one demonstration generator and enters both in the
// device list, where step 12 looks for the oscilloscope. The generator feeds the first channel, so
// there is a signal without any hardware.
void TKLVMainForm::CreateDemoInstruments()
{
    TDeviceList &list = GetDeviceList();
    TDemoHW *scope = CreateObject<TDemoHW>(u"CS31");
    // Holds a reference until the function returns, because the plain pointer `scope` is used
    // again after the list entry is made.
    const TComPtr<IInterface> scopeHold = scope->Self();
    list.Add(
        std::make_unique<TDeviceListItemUnknownOrigin>(scope->Self(), GetDemoDeviceLocation()));

    TDemoFG *generator = CreateObject<TDemoFG>(u"CS31");
    const TComPtr<IInterface> generatorHold = generator->Self();
    TComPtr<IFGSettings> settings;
    generator->GetCurrent(settings);
    // The output is set up and started before the generator enters the list, so whoever finds it
    // there finds it configured. Without settings it is listed as it is.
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
    // The position in the whole list goes to the settings switch, so a skipped entry still uses up
    // its number: after a null entry at 0 the next oscilloscope is 1.
    for (std::size_t i = 0; i < scopes.size(); ++i) {
        const TComPtr<IInstrument> scope = Query<IInstrument>(scopes[i]);
        // The settings switch takes precedence: where it returns true, the init file and the
        // automatic start are both left out.
        if (!scope || LoadInstrumentSettingsSwitch(0, static_cast<std::int32_t>(i))) {
            continue;
        }
        LoadAndStartInstrument(*scope);
    }
}

void TKLVMainForm::StartGeneratorsAfterOpening()
{
    // Follows StartAfterOpening, but passes 1 as the first argument for generators and counts
    // their positions from 0 again.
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

// The results 0 and 0x1000 both allow the start, while E_FAIL (0x80004005) is not 0 and lacks the
// bit 0x1000, so the instrument stays stopped. InstrumentStartAfterOpening can still prevent the
// start in the first two cases.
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
    // Without a graph the instrument is merely not shown; StartAfterOpening handles it all the
    // same.
    if (graph == nullptr) {
        return;
    }
    graph->SetGraphType(gtTime);
    const std::int32_t n = instrument->GetChannelCount();
    // The setting is a limit: 2 with four channels adds channels 0 and 1, and 8 adds all four. The
    // side is worked out from all n channels, so it does not depend on how many are shown.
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

// Both the normal end and the failure path call this. The flag turns a second call into a no-op,
// so one hold is never ended twice.
void TKLVMainForm::ReleaseStartupHold() noexcept
{
    if (FStartupHold) {
        FStartupHold = false;
        AppParamStrings().EndUpdate();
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

// A desktop named by a switch wins. The auto-saved one is considered only without such a switch,
// with the setting on and the folder for automatic files available.
void TKLVMainForm::FindDesktopToLoad()
{
    TAppParamStrings &params = AppParamStrings();
    const WideString &program = params.ProgramPath();
    // Everything before the last slash: /opt/x/prog gives /opt/x.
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
    // The overload with an error code does not throw: a missing file gives false, and the start
    // goes on without a desktop.
    if (!std::filesystem::is_regular_file(WideToUtf8(autoSaved), error)) {
        return;
    }
    // The auto-saved file is entered as a -d switch and then looked up like one given by the user,
    // so the parameters and FDesktopToLoad come from the same source.
    params.Add(u"-d");
    params.Add(autoSaved);
    FDesktopToLoad = FindDesktopSwitch(params, programFolder);
    FDesktopToLoadIsAutoSaved = true;
}

// The second argument tells the two origins apart: 2 for the auto-saved desktop, 1 for one named
// by a switch.
void TKLVMainForm::LoadDesktop()
{
    StartupLog("loading desktop " + WideToUtf8(FDesktopToLoad));
    (void)LoadDesktopSwitch(FDesktopToLoad, FDesktopToLoadIsAutoSaved ? 2 : 1);
}

void TKLVMainForm::CreateDataCollectorFolder()
{
    const WideString folder = GetDataCollectorSavePath();
    if (folder.empty()) {
        return;
    }
    std::error_code error;
    // Missing parent folders are made too, and an existing folder is no error. A failure is only
    // logged, so the start-up continues.
    std::filesystem::create_directories(WideToUtf8(folder), error);
    if (error) {
        StartupLog("data-collector folder not created: " + error.message());
    }
}

void TKLVMainForm::CreateDesktopDemoGenerators()
{
    const TDemoDeviceChunkInfoArray records = ReadDesktopGeneratorInfo(FDesktopToLoad);
    // Open generators stand in for the first records by count alone: with three records and one
    // open generator, records 1 and 2 are created. With at least as many open as recorded, none
    // is.
    for (std::size_t i = GetOpenGenerators().size(); i < records.size(); ++i) {
        (void)CreateDemoGeneratorFromInfo(records[i]);
    }
}

} // namespace kelvara
