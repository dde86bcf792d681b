/*
 * Shows long recordings that are split over many files, and runs the window for choosing a
 * measurement template. A series index names the files; LoadSeriesIndex reads it into a shared
 * state, and ShowSeriesPosition then loads the files that enter the visible range and ends those
 * that leave it, so only a part is in memory at a time. CloseSeriesIndex takes the state away and
 * ends what is still shown. The template window gets its two indexes from a cache or builds them
 * behind a progress form, and writes its settings back on every way out.
 */
#include "app/desktop/MainWindowRoutines.h"
#include "app/desktop/SeriesIndexRules.h"
#include "app/mainwindow/TKLVMainForm.h"
#include "app/mainwindow/TKLVMainForm_p.h"
#include "app/mainwindow/TMainActions.h"
#include "app/mainwindow/logic/MainActionTable.h"
#include "app/mainwindow/logic/SeriesIndexNavigation.h"
#include "chunkfiles/TIFFStream.h"
#include "common/AppIni.h"
#include "common/RunStatus.h"
#include "common/TAppFolders.h"
#include "common/TUsageStatistics.h"
#include "common/TextTable.h"
#include "common/progress/ProgressRoutines.h"
#include "common/ui/ControlRoutines.h"
#include "display/graph/TDXGraph.h"
#include "display/graph/TDXView.h"
#include "display/lines/TCoupledScale.h"
#include "display/lines/TScaleContainer.h"
#include "display/lines/TSinkLine.h"
#include "files/templates/JXFileIndex.h"
#include "files/ui/MeasurementTemplates.h"
#include "files/ui/TLoadMeasurementTemplateForm.h"
#include "foundation/IHide.h"
#include "foundation/TObjectRef.h"
#include "instruments/hw/HWObjectInterfaces.h"
#include "platform/rtl/CategoryLog.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/TMemIniFile.h"
#include "processing/blocks/DataCollectorFolder.h"
#include "processing/blocks/TIODataCollector.h"
#include "signals/TActiveSignals.h"
#include "ui/base/AppStatus.h"
#include "ui/base/MessageDialogs.h"
#include "ui/base/TDialogProvider.h"
#include "ui/base/TJXAction.h"
#include "ui/base/TProgressForm.h"
#include "ui/base/TToolbarDock.h"

#include <QCheckBox>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QMenu>
#include <QPointer>
#include <QToolBar>
#include <QToolButton>

#include <algorithm>
#include <array>
#include <filesystem>
#include <map>

namespace kelvara {

namespace {

using main_form::TraceMainAction;

constexpr std::uint32_t SeriesLabelTextID = 0x100464;
constexpr std::uint32_t TemplateIndexProgressTextID = 0x100369;
constexpr std::uint32_t TemplateWindowCaptionTextID = 0x100407;
constexpr std::uint32_t AskLoadSeriesTextID = 0x10047E;
constexpr std::u16string_view MalformedIndexText = u"Malformed JXIDX file!";
// The section keeps its spelling: settings files of earlier versions use it.
constexpr std::u16string_view TemplateWindowSection = u"Measurment template window";
// The label is this much wider than its widest text.
constexpr int SeriesLabelMargin = 10;

// The navigation commands that move back, and those that move forward.
constexpr std::array<std::string_view, 3> SeriesBackActions{
    "FAcJXIDXFirst", "FAcJXIDXPreviousBlock", "FAcJXIDXPrevious"};
constexpr std::array<std::string_view, 3> SeriesForwardActions{
    "FAcJXIDXNext", "FAcJXIDXNextBlock", "FAcJXIDXLast"};

bool PathExists(const WideString &path)
{
    // The overload with an error code is used, so a folder that cannot be read counts as not
    // existing and does not throw.
    std::error_code error;
    return !path.empty() && std::filesystem::exists(WideToUtf8(path), error);
}

WideString FolderOf(const WideString &fileName)
{
    // For "data/run.jxidx" the result is "data/", and for a bare "run.jxidx" it is "./". The
    // separator always stays, so a file name can be appended directly.
    const std::size_t slash = fileName.find_last_of(u'/');
    return slash == WideString::npos ? WideString(u"./") : fileName.substr(0, slash + 1);
}

// Ends the sinks of the object a reference holds; the data collectors then delete
// themselves, which empties the reference. A collector that never got a line (an empty one
// the graph refused) has no sink to lose and is ended directly.
void DisconnectHeldSinks(TObjectRef &ref)
{
    if (const TComPtr<ISource> source = Query<ISource>(ref.IFace())) {
        (void)source->DisconnectSinks();
    }
    // Asked again after the sinks are cut, because a collector that deleted itself has emptied the
    // reference by now and must not be ended twice.
    if (ref.HasRef()) {
        if (const TComPtr<IHideNotify> object = Query<IHideNotify>(ref.IFace())) {
            object->HideNotify();
        }
    }
}

} // namespace

struct TKLVMainForm::TSeriesIndexState
{
    // The shown data files of one series and the Y scale their lines share.
    struct TShown
    {
        // The key is the file's number in its series. The references are owned here as plain
        // pointers, so whoever erases an entry must free it.
        std::map<std::int32_t, TObjectRef *> Refs;
        // Reads null once the scale has been destroyed, for example with its last line; the next
        // file then starts a new one.
        QPointer<TCoupledScale> Scale;
    };

    TSeriesIndexState() = default;
    // A copy would own the same references and free them a second time, so copying is forbidden.
    TSeriesIndexState(const TSeriesIndexState &) = delete;
    TSeriesIndexState &operator=(const TSeriesIndexState &) = delete;
    // Frees the references but does not end the objects they hold. CloseSeriesIndex has to cut
    // their sinks before the state goes.
    ~TSeriesIndexState()
    {
        for (TShown &shown : Shown) {
            for (const auto &[k, ref] : shown.Refs) {
                ref->Free();
            }
        }
    }

    TJXIDXIndex Index;
    // Runs parallel to Index.Series: entry i holds what is shown of series i, so both must have
    // the same length.
    std::vector<TShown> Shown;
    // The index file's folder, with a trailing separator.
    WideString Path;
    // The position last asked for, after it was limited to the index's range.
    double Position = 0;
};

void TKLVMainForm::CreateSeriesActions()
{
    FActions->Create("FAcLoadIndex", -1, [this](TJXAction &) { LoadIndexExecute(); });
    FActions->Create("FAcLoadMeasurementTemplate", -1, [this](TJXAction &) {
        LoadMeasurementTemplateExecute();
    });
}

void TKLVMainForm::LoadSeriesIndex(const WideString &fileName)
{
    // The desktop is cleared before the file is read, so a malformed index also leaves it empty.
    ClearDesktop();
    auto state = std::make_shared<TSeriesIndexState>();
    bool wellFormed = false;
    {
        // The inner block closes the settings file before a message is shown or data files are
        // loaded.
        const TMemIniFile ini(fileName);
        wellFormed = ReadSeriesIndex(ini, state->Index);
    }
    if (!wellFormed) {
        LogLine("files", WideToUtf8(fileName) + ": malformed series index");
        ShowMessageW(WideString(MalformedIndexText));
        // Hides the toolbar and drops an index opened earlier, which would otherwise still answer
        // to the navigation commands.
        CloseSeriesIndex();
        return;
    }
    // Both the length of Shown and FSeriesIndex must be set before ShowSeriesPosition is called:
    // it indexes the one and returns at once without the other.
    state->Shown.resize(state->Index.Series.size());
    state->Path = FolderOf(fileName);
    FSeriesIndex = state;

    const TJXIDXIndex &index = state->Index;
    for (QAction *action : FJXIDXToolbar->actions()) {
        // Qt shows and hides a widget in a toolbar through the action that carries it, so the
        // label's action is looked up and switched, not the label itself.
        if (FJXIDXToolbar->widgetForAction(action) == FJXIDXLabel) {
            action->setVisible(index.LabelVisible);
        }
    }
    if (index.LabelVisible) {
        // Relies on an index that was read as well formed having at least one series.
        const std::int32_t count = index.Series.front().nFileCount;
        // Uses the highest file number in both places. With 120 files the caption is measured with
        // 119 twice, so the label keeps its width while the user moves through the series.
        const WideString widest =
            SeriesLabelCaption(UITexts.GetItem(SeriesLabelTextID), count - 1, count - 1, count);
        FJXIDXLabel->setMinimumWidth(
            QFontMetrics(FJXIDXToolbar->font())
                .horizontalAdvance(QString::fromStdU16String(widest))
            + SeriesLabelMargin);
    }
    ShowSeriesPosition(0);
    // Done after the first position is shown, because that call creates the graph when the view
    // has none.
    if (FView->GraphCount() > 0) {
        if (TCustomScale *base = FView->GetGraph(0)->BottomScales().GetScale(0)) {
            base->SetTextFormat(TTextFormat::tfDateTime);
        }
    }
    FMainDock->SetToolbarVisible(*FJXIDXToolbar, true);
}

// Moves the visible window. It limits the position, sets the navigation commands, loads what is
// missing for each series and last removes what fell out of the range.
void TKLVMainForm::ShowSeriesPosition(double position)
{
    if (!FSeriesIndex) {
        return;
    }
    // The state stays while its files load, whatever their loading calls.
    const std::shared_ptr<TSeriesIndexState> state = FSeriesIndex;
    const TJXIDXIndex &index = state->Index;
    const double p = ClampSeriesPosition(position, index.PositionMax);
    // Stored before any file is loaded, so that GetSeriesView already reports the new position to
    // whatever asks meanwhile.
    state->Position = p;
    const TSeriesNavigationState moves = SeriesNavigationEnabled(index, p);
    for (const auto &[names, enabled] : {std::pair{SeriesBackActions, moves.Back},
                                         std::pair{SeriesForwardActions, moves.Forward}}) {
        for (const std::string_view name : names) {
            if (TJXAction *action = FActions->Find(name)) {
                action->SetEnabled(enabled, "the series index has no file that way");
            }
        }
    }

    // All series share the view's first graph.
    TDXGraph *graph = FView->GraphCount() > 0 ? FView->GetGraph(0) : FView->CreateEmptyGraph();
    for (std::size_t i = 0; i < index.Series.size(); ++i) {
        const TJXIDXInfo &series = index.Series[i];
        TSeriesIndexState::TShown &shown = state->Shown[i];
        const TSeriesFileRange range = SeriesFilesShown(series, p, index.ViewSize);
        // Only the first series supplies the numbers for the label, whatever the other series
        // show.
        if (i == 0 && index.LabelVisible) {
            FJXIDXLabel->setText(QString::fromStdU16String(SeriesLabelCaption(
                UITexts.GetItem(SeriesLabelTextID), range.First, range.Last, series.nFileCount)));
        }
        // New files are loaded before old ones are removed. When the window jumps from files 0 to
        // 2 to files 3 to 5, the new lines join the shared scale while the old ones still keep it
        // alive.
        for (std::int32_t k = range.First; k <= range.Last; ++k) {
            const auto found = shown.Refs.find(k);
            // An entry whose reference is empty belongs to an object that has ended in the
            // meantime, for instance with its line, and its file is loaded again.
            if (found == shown.Refs.end() || !found->second->HasRef()) {
                ShowSeriesFile(*state, i, k, graph);
            }
        }
        // The files that left the window end with their lines.
        std::vector<std::int32_t> leaving;
        // The keys are gathered first, since erasing from the map inside this loop would
        // invalidate its iterator.
        for (const auto &[k, ref] : shown.Refs) {
            if (!range.Contains(k)) {
                leaving.push_back(k);
            }
        }
        for (const std::int32_t k : leaving) {
            TObjectRef *ref = shown.Refs[k];
            // The entry leaves the map before its object is ended, so the map never offers a
            // reference that is about to be freed.
            shown.Refs.erase(k);
            if (ref->HasRef()) {
                // With one line left, the scale goes together with the leaving line. Letting go of
                // it first keeps a later file from being added to a scale that is ending.
                if (shown.Scale && shown.Scale->GetLineCount() == 1) {
                    shown.Scale = nullptr;
                }
                DisconnectHeldSinks(*ref);
            }
            ref->Free();
        }
    }
}

// Loads file k of series i into a new collector, adds it to the active signals and draws its line.
// A null graph is allowed: the collector is then made without a line.
void TKLVMainForm::ShowSeriesFile(TSeriesIndexState &state,
                                  std::size_t i,
                                  std::int32_t k,
                                  TDXGraph *graph)
{
    const TJXIDXInfo &series = state.Index.Series[i];
    TSeriesIndexState::TShown &shown = state.Shown[i];
    const TComPtr<TIODataCollector> collector(CreateObject<TIODataCollector>());
    // An entry that lost its object is filled again. Replacing the pointer in the map instead
    // would lose the old reference without freeing it.
    if (const auto old = shown.Refs.find(k); old != shown.Refs.end()) {
        old->second->SetIFace(collector->Self());
    } else {
        shown.Refs[k] = new TObjectRef(collector->Self());
    }
    // A data file that does not open, or does not load, leaves the collector empty; it is
    // shown all the same, so that the gap in the recording is seen.
    const WideString fileName = SeriesIndexDataFile(state.Path, series, k);
    if (const TOwned<TIFFStream> iff = OpenIFFFileToRead(fileName)) {
        if (const PChunkItem first = iff->Root()->pDeeper) {
            // One damaged file must not stop the others, so its failure is logged and the method
            // goes on with what the collector holds.
            try {
                (void)collector->LoadFromIFFStream(iff.get(), first, 0);
            } catch (const Exception &error) {
                LogLine("files",
                        WideToUtf8(fileName) + ": series file not loaded: "
                            + WideToUtf8(error.Message()));
            }
        }
    } else {
        LogLine("files", WideToUtf8(fileName) + ": series file does not open");
    }
    // Set before the line is added. Deletion without sinks is what DisconnectHeldSinks relies on
    // to end the collector when its file leaves the window.
    collector->SetAutoCreated(true);
    collector->SetDeleteOnNoSink(true);
    collector->SetAlias(SeriesObjectAlias(series, k));
    if (TActiveSignals *active = FindActiveSignals()) {
        active->Add(Query<ISignal>(collector->Self()).Get());
    }
    if (graph != nullptr) {
        // For the first file the shared scale is null and the graph supplies one. It is remembered
        // here, so the next files of the series are drawn against the same scale.
        if (TSinkLine *line =
                graph->Add(collector->GetOutput(0).Get(), TAlign::alLeft, shown.Scale.data())) {
            shown.Scale = dynamic_cast<TCoupledScale *>(line->GetScale(0));
        }
    }
}

void TKLVMainForm::CloseSeriesIndex()
{
    // May be called while the toolbar or the dock does not exist; the state is still released.
    if (FJXIDXToolbar != nullptr && FMainDock != nullptr) {
        FMainDock->SetToolbarVisible(*FJXIDXToolbar, false);
    }
    // The member is emptied first, so that calls made while the objects end find no open index.
    // The references are freed when the last holder lets go, which may be a ShowSeriesPosition
    // still running.
    const std::shared_ptr<TSeriesIndexState> state = std::move(FSeriesIndex);
    if (!state) {
        return;
    }
    for (TSeriesIndexState::TShown &shown : state->Shown) {
        // Ending an object empties its reference but leaves the map as it is, so the loop can go
        // on safely over the same entries.
        for (const auto &[k, ref] : shown.Refs) {
            if (ref->HasRef()) {
                DisconnectHeldSinks(*ref);
            }
        }
    }
}

// Returns false and leaves `view` untouched when no index is open. The duration given is that of
// the first series.
bool TKLVMainForm::GetSeriesView(TSeriesView &view) const
{
    if (!FSeriesIndex) {
        return false;
    }
    const TJXIDXIndex &index = FSeriesIndex->Index;
    view.Position = FSeriesIndex->Position;
    view.ViewSize = index.ViewSize;
    view.Step = index.ViewStep;
    view.Maximum = index.PositionMax;
    view.FirstFileDuration = index.Series.front().dDuration;
    return true;
}

void TKLVMainForm::LoadIndexExecute()
{
    TraceMainAction("FAcLoadIndex");
    TFileNameRequest request;
    request.InitialDir = GetDataCollectorSavePath();
    request.Filter = FileFilterIndex;
    request.DefaultExt = u"jxidx";
    // Cancelling returns before anything on the desktop has been changed.
    if (!Dialogs().PromptForFileName(request)) {
        return;
    }
    RestoreTemplateView();
    // Keeps the loading status up until the method ends, also when loading throws.
    const TLoadingStatusScope status;
    LoadSeriesIndex(request.FileName);
}

void TKLVMainForm::AskLoadSeriesIndex()
{
    // A copy is taken because loading the file may change the member while the name is still in
    // use.
    const WideString fileName = FFilenameAskLoadIDX;
    if (!PathExists(fileName)) {
        return;
    }
    std::int32_t fileCount = 0;
    {
        const TMemIniFile ini(fileName);
        for (const WideString &section : ini.ReadSections()) {
            // The largest count of all sections decides, and a section without the key counts as
            // 0. Counts of 1 and 5 give 5 and the question is asked; a single file gives 1 and is
            // not worth asking about.
            fileCount = std::max(fileCount, ini.ReadInteger(section, u"FileCount", 0));
        }
    }
    if (fileCount > 1
        && MessageDlgW(UITexts.GetItem(AskLoadSeriesTextID),
                       TMsgDlgType::mtInformation,
                       {TMsgDlgBtn::mbYes, TMsgDlgBtn::mbNo},
                       0)
               == mrYes) {
        (void)LoadFile(fileName, u"l", 0);
    }
}

// Finds the index file being written for this instrument: the first active collector that names
// one and takes its first source from one of the instrument's channels. Empty when there is none.
WideString TKLVMainForm::RecordingSeriesIndexFile(IInstrument &instrument) const
{
    const TActiveSignals *active = FindActiveSignals();
    if (active == nullptr) {
        return {};
    }
    // These pointers are only compared, never used to call the objects, so no references are held
    // for them.
    std::vector<IInterface *> channels;
    for (std::int32_t i = 0; i < instrument.GetChannelCount(); ++i) {
        channels.push_back(Identity(instrument.GetChannel(i).Get()).Get());
    }
    for (std::int32_t i = 0; i < active->GetCount(); ++i) {
        const TComPtr<ISignal> signal = active->GetSignal(i);
        auto *collector = dynamic_cast<TIODataCollector *>(signal.Get());
        if (collector == nullptr || collector->GetSeriesIndexFile().empty()) {
            continue;
        }
        const TComPtr<ISource> source = collector->GetSource(0);
        if (source
            && std::find(channels.begin(), channels.end(), Identity(source.Get()).Get())
                   != channels.end()) {
            return collector->GetSeriesIndexFile();
        }
    }
    return {};
}

bool TKLVMainForm::TemplateWindowUnattended() const
{
    // Also when the window runs in process on a platform without a screen.
    return RunsUnattended()
           || IsUnattendedPlatform(QGuiApplication::platformName().toStdString());
}

void TKLVMainForm::StartupTemplateWindow()
{
    const WideString templates = GetAppFolders().MeasurementTemplates();
    bool showAtStartup = true;
    {
        // The settings are released at the end of this block, before the template window opens
        // them for itself.
        const TAppIniUse use;
        showAtStartup = use.Ini().ReadBool(TemplateWindowSection, u"Show at startup", true);
    }
    LogLine("startup", "deferred step 17: measurement-template window");
    if (!showAtStartup || !PathExists(templates)) {
        return;
    }
    // ShowMeasurementTemplateWindow makes the same test, but by then the start would already have
    // been counted in the usage statistics.
    if (TemplateWindowUnattended()) {
        LogLine("startup", "the measurement-template window is skipped: the run is unattended");
        return;
    }
    GlobalUsageStatistics().Trace(u"AppStart.LoadMeasurmentTemplate");
    ShowMeasurementTemplateWindow();
}

void TKLVMainForm::LoadMeasurementTemplateExecute()
{
    TraceMainAction("FAcLoadMeasurementTemplate");
    ShowMeasurementTemplateWindow();
}

// Works in three steps: get both template indexes, run the window with its saved settings, then
// load the chosen file and save the settings.
void TKLVMainForm::ShowMeasurementTemplateWindow()
{
    if (TemplateWindowUnattended()) {
        LogLine("files", "the measurement-template window is not shown: the run is unattended");
        return;
    }
    IInstrument *instrument = ActiveInstrument();
    TComPtr<IJXFileIndexItem> all;
    TComPtr<IJXFileIndexItem> compatible;
    const bool allPresent = GetCachedTemplateIndex(all);
    const bool compatiblePresent = FindCompatibleTemplateIndex(instrument, compatible);
    // Counts the indexes still to be built, which is also the number of progress steps. With the
    // full index cached and the compatible one absent it is 1; at 0 the progress form is never
    // made.
    const int missing = (allPresent ? 0 : 1) + (compatiblePresent ? 0 : 1);
    if (missing > 0) {
        BeginProgressStack();
        // Declared outside the try block so that the handler can still close it. Both ways out end
        // the form first and the progress stack after it.
        TProgressForm progressForm(this);
        try {
            TComPtr<IProgress> progress;
            (void)BeginChildProgress(progress);
            SetProgressCaption(progress.Get(), UITexts.GetItem(TemplateIndexProgressTextID));
            SetProgressMax(progress.Get(), missing);
            progressForm.SetProgress(progress.Get());
            progressForm.ShowModalBegin();
            if (!allPresent) {
                all = GetTemplateIndex();
                ProgressStepIt(progress.Get());
            }
            if (!compatiblePresent) {
                compatible = GetCompatibleTemplateIndex(instrument);
                ProgressStepIt(progress.Get());
            }
        } catch (...) {
            progressForm.ShowModalEnd();
            EndProgressStack();
            throw;
        }
        progressForm.ShowModalEnd();
        EndProgressStack();
    }
    // Without the full index there is nothing to choose from. A missing compatible index does not
    // prevent the window.
    if (!all) {
        return;
    }

    // Held until the method ends, because `ini` refers into it and writeBack uses it after the
    // window has closed.
    TAppIniUse use;
    TMemIniFile &ini = use.Ini();
    TLoadMeasurementTemplateForm form(this);
    form.setWindowTitle(QString::fromStdU16String(UITexts.GetItem(TemplateWindowCaptionTextID)));
    form.SetRootItemAll(all.Get());
    form.SetRootItemCompatible(compatible.Get());
    ReadFormBounds(ini, TemplateWindowSection, form);
    form.SetSplitterPosition(
        ini.ReadFloat(TemplateWindowSection, u"Splitter position", form.SplitterPosition()));
    form.SetOnlyShowCompatible(ini.ReadBool(TemplateWindowSection, u"Only show compatible", true));
    form.chkShowAtStartup().setChecked(
        ini.ReadBool(TemplateWindowSection, u"Show at startup", true));
    // Shared by the normal end and the failure path, so the window's place and choices are kept
    // whether it was confirmed, cancelled or left by an exception.
    const auto writeBack = [&] {
        WriteFormPlacement(ini, TemplateWindowSection, form);
        ini.WriteFloat(TemplateWindowSection, u"Splitter position", form.SplitterPosition());
        ini.WriteBool(TemplateWindowSection, u"Only show compatible", form.OnlyShowCompatible());
        ini.WriteBool(
            TemplateWindowSection, u"Show at startup", form.chkShowAtStartup().isChecked());
        // The values are held in memory until this call writes them to the settings file.
        ini.UpdateFile();
    };
    try {
        if (form.ShowModal() == static_cast<int>(mrOk) && !form.Filename().empty()) {
            // Puts the loading under its own prefix in the usage statistics for as long as it
            // runs.
            const TTracePrefixScope prefix(u"QuickSetup");
            (void)LoadFile(form.Filename(), u"l", 2);
        }
    } catch (...) {
        try {
            writeBack();
        } catch (...) {
            // The first failure is the one reported.
        }
        throw;
    }
    writeBack();
}

} // namespace kelvara
