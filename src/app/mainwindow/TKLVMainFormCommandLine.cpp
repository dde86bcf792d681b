// The main window's command-line steps: object files, instrument and generator settings, the
// l files nothing used, reference lines, the items no step used, and how a command-line item
// that could not be carried out is reported.

#include "app/desktop/CommandLineSaveRules.h"
#include "app/desktop/FileLoadRules.h"
#include "app/desktop/MainWindowRoutines.h"
#include "app/mainwindow/TKLVMainForm.h"
#include "app/mainwindow/logic/MainWindowSettings.h"
#include "app/startup/CommandLineSwitches.h"
#include "app/startup/TParamStrings.h"
#include "chunkfiles/IFFFiles.h"
#include "chunkfiles/ProtectedSamples.h"
#include "common/FileSystemRoutines.h"
#include "common/RunStatus.h"
#include "common/TextTable.h"
#include "display/graph/TDXGraph.h"
#include "display/graph/TDXView.h"
#include "instruments/devicelist/TDeviceList.h"
#include "platform/rtl/CategoryLog.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/TextFormat.h"
#include "signals/IMIMO.h"
#include "ui/base/MessageDialogs.h"

#include <filesystem>

namespace kelvara {
namespace {

constexpr std::uint32_t InvalidPlacementTextID = 0x180125;
constexpr std::uint32_t SaveSkippedTextID = 0x180139;

// The files on disk, as the command-line rules see them.
class TDiskSwitchFileProbe final : public TSwitchFileProbe
{
public:
    // ExpandRelativePath changes its argument in place, so it works on a copy. Its result is
    // ignored: a name it leaves alone comes back as it was given.
    WideString FullPath(const WideString &name) const override
    {
        WideString path = name;
        (void)ExpandRelativePath(path);
        return path;
    }
    // Names are resolved against the folder the program lies in, which is the parent of
    // ProgramPath.
    WideString Resolve(const WideString &name) const override
    {
        const std::filesystem::path program(WideToUtf8(AppParamStrings().ProgramPath()));
        return ResolveSwitchFileName(name, Utf8ToWide(program.parent_path().string()));
    }
    bool HasRootForm(const WideString &fileName, std::string_view formType) const override
    {
        const TFourChars form = TFourChars::FromText(formType);
        return GetIFFFileFormTypeIn(fileName, std::span<const TFourChars>(&form, 1));
    }
    bool IsObjectFile(const WideString &fileName) const override
    {
        // The qualification is needed: inside this class the bare name finds this method, which
        // would call itself without end.
        return kelvara::IsObjectFile(fileName);
    }
    bool IsLoadable(const WideString &fileName) const override { return IsLoadableFile(fileName); }
};

// False for an empty name and for a folder. The error_code overload keeps a path the system
// refuses to look at from throwing; it counts as not there.
bool FileExists(const WideString &fileName)
{
    std::error_code error;
    return !fileName.empty() && std::filesystem::is_regular_file(WideToUtf8(fileName), error);
}

// The program's own exceptions carry wide text; others give what(), which is read as UTF-8.
WideString ExceptionText(const std::exception &e)
{
    const auto *exception = dynamic_cast<const Exception *>(&e);
    return exception != nullptr ? exception->Message() : Utf8ToWide(e.what());
}

// Creates (with `create`) or deletes the reference lines that the "graph,line" value names:
// those of all lines of each graph it names when it names all lines, else the one of the line
// where the graph has that line; false for an invalid value, which changes nothing.
bool ChangeGraphReferences(TDXView *view, const WideString &text, bool create)
{
    // The start values describe an empty range, first 0 to last -1, so the loop visits no graph
    // unless the parser sets one. Without a view the graph count handed over is 0.
    std::int32_t first = 0;
    std::int32_t last = -1;
    std::int32_t line = 0;
    if (!ParseGraphLineRef(text, view != nullptr ? view->GraphCount() : 0, first, last, line)) {
        return false;
    }
    for (std::int32_t i = first; i <= last; ++i) {
        TDXGraph *graph = view->GetGraph(i);
        if (graph == nullptr) {
            continue;
        }
        if (line < 0) {
            if (create) {
                graph->CreateRefAll();
            } else {
                graph->DeleteReferences();
            }
        } else if (line < graph->LineCount()) {
            if (create) {
                (void)graph->CreateRef(line);
            } else {
                (void)graph->DeleteReference(line);
            }
        }
    }
    // True means that the value was valid, not that something changed: graphs lacking the line are
    // passed over without a message.
    return true;
}

} // namespace

// The common end of every failed command-line step. Besides telling the user it raises
// FCommandLineErrors, which the loading methods compare before and after LoadFile to learn whether
// something went wrong without an exception.
void TKLVMainForm::ReportCommandLineError(const WideString &text)
{
    ++FCommandLineErrors;
    MarkRunFailed();
    WriteConsoleLine("error: ", text);
    // The text may hold several lines, as the one from CheckFileSwitches does, so it is folded
    // into one for the log.
    LogLine("commandline", "reported: " + WideToUtf8(OneLine(text)));
    // The box comes last, because it waits for an answer: count, run status, console and log are
    // complete by then. An unattended run gets no box, as nobody would close it.
    if (!RunsUnattended()) {
        (void)MessageDlgW(text, TMsgDlgType::mtError, {TMsgDlgBtn::mbOK}, 0);
    }
}

// An empty text means there is nothing to show. While the command line runs, the text takes the
// way through ReportCommandLineError, so it is counted and marks the run as failed; otherwise it
// is just a box.
void TKLVMainForm::ShowLoadError(const WideString &text)
{
    if (text.empty()) {
        return;
    }
    if (CommandLineRunning()) {
        ReportCommandLineError(text);
    } else {
        (void)MessageDlgW(text, TMsgDlgType::mtError, {TMsgDlgBtn::mbOK}, 0);
    }
}

// Loads object files one after the other until TakeObjectFileSwitch gives an empty name. The
// result says that at least one file was tried, not that it loaded, since what LoadFile returns is
// ignored.
bool TKLVMainForm::LoadObjectFileSwitches()
{
    TAppParamStrings &params = AppParamStrings();
    const TParamStringsHold hold(params);
    const TDiskSwitchFileProbe probe;
    bool loaded = false;
    std::int32_t from = 0;
    for (WideString fileName = TakeObjectFileSwitch(params, from, probe); !fileName.empty();
         fileName = TakeObjectFileSwitch(params, from, probe)) {
        (void)LoadFile(fileName, u"l", 0);
        loaded = true;
    }
    return loaded;
}

// Here kind is 0 for oscilloscopes and 1 for generators and indexes both FUnspecificSettingsUsed
// and the switch table; at() throws for other values outside them. The index is the position among
// the open devices of that kind. False covers both no settings given and settings that failed;
// just the second is reported.
bool TKLVMainForm::LoadInstrumentSettingsSwitch(std::int32_t kind, std::int32_t index)
{
    TAppParamStrings &params = AppParamStrings();
    const TParamStringsHold hold(params);
    const TDiskSwitchFileProbe probe;
    const TSettingsFileChoice choice = ChooseSettingsFile(
        params, kind, index, FUnspecificSettingsUsed.at(static_cast<std::size_t>(kind)), probe);
    // Neither a value nor a file: the command line has nothing for this instrument, which is no
    // error.
    if (choice.Value.empty() && choice.FileName.empty()) {
        return false;
    }
    // A value that names no file is reported: the instrument keeps its own start-up file.
    if (!FileExists(choice.FileName)) {
        // The specific reason is preferred. If there is none, the general text names the file, or
        // the raw value when no file name came out of it.
        const WideString cause = NoFileMessage(choice.FileName);
        ReportCommandLineError(
            !cause.empty() ? cause
                           : UITexts.GetItem(FileMissingTextID) + u" "
                                 + (choice.FileName.empty() ? choice.Value : choice.FileName));
        return false;
    }
    // A file that stays locked without its password would load nothing.
    if (!UnlockChunkFile(choice.FileName)) {
        ReportCommandLineError(LockedFileMessage(choice.FileName));
        return false;
    }
    // The load switch is the letter of the kind followed by the index, so the second instrument of
    // a kind gets its letter and 1. It tells LoadFile which instrument the file is for.
    const WideString loadSwitch =
        WideString(InstrumentSwitchKinds.at(static_cast<std::size_t>(kind)).Letter)
        + Utf8ToWide(std::to_string(index));
    const TCommandLineScope scope(*this);
    // LoadFile can report a problem itself instead of throwing. Comparing the count with this
    // value catches both ways, as the handler below reports too.
    const std::int32_t errorsBefore = FCommandLineErrors;
    try {
        (void)LoadFile(choice.FileName, loadSwitch, 0);
    } catch (const std::exception &e) {
        // The exception stops here so that the remaining instruments still get their settings.
        ReportCommandLineError(UITexts.GetItem(SettingsNotLoadedTextID) + u" " + choice.FileName
                               + u": " + ExceptionText(e));
    }
    LogLine("commandline",
            "settings " + WideToUtf8(loadSwitch) + ": " + WideToUtf8(choice.FileName));
    return FCommandLineErrors == errorsBefore;
}

// Loads the desktop and judges success by the error count, as LoadInstrumentSettingsSwitch does.
// After a failure the saves on the command line are dropped, because they would write a setup
// other than the one asked for.
bool TKLVMainForm::LoadDesktopSwitch(const WideString &fileName, std::int32_t hidden)
{
    const TCommandLineScope scope(*this);
    const std::int32_t errorsBefore = FCommandLineErrors;
    try {
        (void)LoadFile(fileName, u"d", hidden);
    } catch (const std::exception &e) {
        ReportCommandLineError(UITexts.GetItem(SettingsNotLoadedTextID) + u" " + fileName + u": "
                               + ExceptionText(e));
    }
    // Compared before the saves are skipped, since skipping them reports errors of its own.
    if (FCommandLineErrors == errorsBefore) {
        return true;
    }
    SkipSavesOfUnloadedDesktop(fileName);
    return false;
}

// False tells the caller not to load the file. The saves are already dropped by then, so the
// caller needs no further clean-up.
bool TKLVMainForm::UnlockDesktop(const WideString &fileName)
{
    if (UnlockChunkFile(fileName)) {
        return true;
    }
    SkipSavesOfUnloadedDesktop(fileName);
    return false;
}

// Takes the save items off the command line, so WaitForCommandLineSaves finds none later, and
// reports each as an error of its own: two saves give two messages with the same head. Without
// saves just the log line is written.
void TKLVMainForm::SkipSavesOfUnloadedDesktop(const WideString &fileName)
{
    const TParamStringsHold hold(AppParamStrings());
    const WideString head = WideFormat(UITexts.GetItem(SaveSkippedTextID), {Variant(fileName)});
    for (const WideString &save : TakeCommandLineSaves(AppParamStrings())) {
        ReportCommandLineError(head + u" " + save);
    }
    LogLine("commandline", "desktop not loaded: " + WideToUtf8(fileName));
}

// Takes the file switches that no loading step has used, so it has to run after those steps.
// Unreadable files get a message each; the others share one text.
bool TKLVMainForm::ReportUnusedFileSwitches()
{
    TAppParamStrings &params = AppParamStrings();
    const TParamStringsHold hold(params);
    const TDiskSwitchFileProbe probe;
    TUnusedFileSwitches unused = TakeUnusedFileSwitches(params, probe);
    // A file that cannot be read is named with the reason, not as one of an unknown kind.
    bool reported = false;
    std::vector<WideString> unknown;
    for (const WideString &value : unused.NotLoadable) {
        // The value may be relative, so the full path is examined. An empty answer means the file
        // can be read and its kind is the problem.
        const WideString unreadable = UnreadableFileMessage(probe.FullPath(value));
        if (unreadable.empty()) {
            unknown.push_back(value);
        } else {
            ReportCommandLineError(unreadable);
            reported = true;
        }
    }
    // Only the values of unknown kind go back into the list, so that the text below does not name
    // an unreadable file a second time. Of three values with one unreadable, that one is reported
    // alone and the other two here.
    unused.NotLoadable = std::move(unknown);
    const WideString text = UnusedFileSwitchesText(unused);
    if (!text.empty()) {
        ReportCommandLineError(text);
        reported = true;
    }
    return reported;
}

void TKLVMainForm::CreateReferenceLines(const WideString &text)
{
    ChangeReferenceLines(text, /*create=*/true);
}

void TKLVMainForm::DeleteReferenceLines(const WideString &text)
{
    ChangeReferenceLines(text, /*create=*/false);
}

// Shared by creating and deleting, which differ in the flag and in the switch name shown with an
// invalid value.
void TKLVMainForm::ChangeReferenceLines(const WideString &text, bool create)
{
    const TParamStringsHold hold(AppParamStrings());
    if (!ChangeGraphReferences(FView, text, create)) {
        ReportCommandLineError(UITexts.GetItem(InvalidReferenceValueTextID)
                               + (create ? u" -CreateRef " : u" -DeleteRef ") + text);
    }
}

// Whatever is still on the command line counts as unused, so this must run after every step that
// takes items, the saves included.
void TKLVMainForm::ReportLeftoverItems()
{
    const WideString text = LeftoverItemsText(LeftoverItems(AppParamStrings()));
    if (!text.empty()) {
        ReportCommandLineError(text);
    }
}

// Runs before anything is loaded, so that missing files are known while the old setup is still in
// place. FileExists makes a folder count as missing.
void TKLVMainForm::CheckFileSwitches()
{
    const TParamStringsHold hold(AppParamStrings());
    const TFileSwitchCheck check = CheckFileSwitchItems(AppParamStrings(), FileExists);
    // Each message on a line of its own, all in one box; a folder, or a path the system
    // would not look at, is named as such.
    const WideString text = FileSwitchCheckText(check, NoFileMessage);
    if (!text.empty()) {
        ReportCommandLineError(text);
    }
    // No save may write the setup that stands in for the desktop that is not there.
    if (!check.MissingDesktop.empty()) {
        SkipSavesOfUnloadedDesktop(check.MissingDesktop);
    }
}

// Without the switch the present description stays. It is read after the desktop was loaded, so
// its text replaces what FDesktopFileInfo holds by then.
bool TKLVMainForm::ReadDescriptionSwitch()
{
    WideString description;
    if (!AppParamStrings().ReadSwitchedParam(u"Description", description, true, false)) {
        return false;
    }
    FDesktopFileInfo.wsDescription = description;
    return true;
}

// Carries out a command line in a fixed order: window placement, file check, clearing, desktop,
// oscilloscope settings, generator settings, then the remaining operations. The order of the items
// on the line does not change this. An update of the store must have been begun before the call,
// as one is ended on return.
void TKLVMainForm::ProcessNewParameters()
{
    TAppParamStrings &params = AppParamStrings();
    // The hold that the announcement (or the window's creation) took ends here on every
    // way out, after this hold of the steps themselves.
    struct TRelease
    {
        TParamStrings &Params;
        ~TRelease() { Params.EndUpdate(); }
    } release{params};
    const TParamStringsHold hold(params);
    const TCommandLineScope commandLine(*this);
    // Reset for each command line: ChooseSettingsFile is given this state for one instrument after
    // the other.
    FUnspecificSettingsUsed = {false, false};
    WideString placement;
    // The item is removed even if its value is invalid, so it is not reported again as a leftover.
    if (params.ReadSwitchedParam(u"MWS", placement, /*bRemoveParams=*/true, false)) {
        if (IsWindowPlacementValue(placement)) {
            ApplyWindowPlacement(placement);
        } else {
            ReportCommandLineError(UITexts.GetItem(InvalidPlacementTextID) + u" -MWS " + placement);
        }
    }
    // During initialization just the window placement is acted on; the other items stay on the
    // command line.
    if (FInitializing) {
        return;
    }
    ClearFailedDataProtectionKinds();
    CheckFileSwitches();
    // Clearing comes before the desktop is loaded; later it would remove what the desktop brought.
    if (params.IndexOfSwitch(u"ClearObjects", false, 0) > 0) {
        ClearDesktop();
    }
    // Cutting at the last slash leaves the program's folder: /opt/app/prog becomes /opt/app.
    const WideString &program = params.ProgramPath();
    const WideString desktop =
        FindDesktopSwitch(params, program.substr(0, program.rfind(u'/')));
    // A desktop that stays locked is not loaded, as at start-up.
    if (!desktop.empty() && UnlockDesktop(desktop)) {
        (void)LoadDesktopSwitch(desktop, 0);
    }
    // The list is fetched after the desktop was loaded, so the indexes count the devices open at
    // that point.
    const auto scopes = GetDeviceList().GetOpenDevices({TDeviceKind::dkScope});
    for (std::size_t i = 0; i < scopes.size(); ++i) {
        (void)LoadInstrumentSettingsSwitch(0, static_cast<std::int32_t>(i));
    }
    // With no oscilloscope open, the loop above had nobody to give a settings file to. The first l
    // file that holds oscilloscope settings is then loaded directly; l files of other kinds are
    // stepped over and stay for the later steps.
    if (scopes.empty()) {
        const TDiskSwitchFileProbe probe;
        // The switch needs an item behind it to serve as its file name, hence the test of i + 1
        // against the count.
        for (std::int32_t i = params.IndexOfSwitch(u"l", false, 0); i > 0 && i + 1 < params.Count();
             i = params.IndexOfSwitch(u"l", false, i + 1)) {
            const WideString fileName = probe.FullPath(params.Get(i + 1));
            if (probe.HasRootForm(fileName, InstrumentSwitchKinds[0].SettingsForm)) {
                const std::int32_t items[] = {i, i + 1};
                // Switch and name go together and before loading, so ReportUnusedFileSwitches does
                // not meet them again. The positions behind them have shifted, but the loop ends
                // after this one file.
                params.DeleteItems(items);
                (void)LoadFile(fileName, u"l", 0);
                break;
            }
        }
    }
    const auto generators = GetDeviceList().GetOpenDevices({TDeviceKind::dkGenerator});
    for (std::size_t i = 0; i < generators.size(); ++i) {
        (void)LoadInstrumentSettingsSwitch(1, static_cast<std::int32_t>(i));
    }
    RunCommandLineOperations();
}

// The second half of the work, once desktop and instrument settings are in place. Object files
// come first, so that the reference lines and saves can refer to them; unused files are reported
// after the loading.
void TKLVMainForm::RunCommandLineOperations()
{
    TAppParamStrings &params = AppParamStrings();
    const TParamStringsHold hold(params);
    const TCommandLineScope scope(*this);
    LoadObjectFileSwitches();
    ShowProtectedDataNotice(/*afterSave=*/false);
    ReportUnusedFileSwitches();
    ReadDescriptionSwitch();
    // Each reference-line switch is taken with its value before it acts.
    for (const char16_t *name : {u"DeleteRef", u"CreateRef"}) {
        // The search starts from the front again because deleting moves the later items. Each pass
        // removes two items, so it ends; a switch standing last without a value stops it and stays
        // on the line. DeleteRef is handled first, so -CreateRef and -DeleteRef with the same
        // value leave a fresh reference line, whichever comes first.
        for (std::int32_t i = params.IndexOfSwitch(name, false, 0); i > 0 && i + 1 < params.Count();
             i = params.IndexOfSwitch(name, false, 0)) {
            // Copied before the deletion, after which position i + 1 holds something else.
            const WideString value = params.Get(i + 1);
            const std::int32_t items[] = {i, i + 1};
            params.DeleteItems(items);
            if (name[0] == u'D') {
                DeleteReferenceLines(value);
            } else {
                CreateReferenceLines(value);
            }
        }
    }
    // The saves want measured data: they wait for the oscilloscopes' next blocks.
    if (!WaitForCommandLineSaves()) {
        FinishCommandLineOperations();
    }
}

} // namespace kelvara
