// The command-line saves: desktops, settings, data and graph pictures written without a
// dialog, after each measuring oscilloscope has delivered a new block; and the window's
// information message 0x465.

#include "app/desktop/CommandLineSaveRules.h"
#include "app/desktop/DesktopDevices.h"
#include "app/desktop/FileCommandRules.h"
#include "app/desktop/ObjectsFileSave.h"
#include "app/mainwindow/GraphImageSave.h"
#include "app/mainwindow/TKLVMainForm.h"
#include "app/mainwindow/TKLVMainForm_p.h"
#include "app/startup/TParamStrings.h"
#include "chunkfiles/ProtectedSamples.h"
#include "common/AppIni.h"
#include "common/RunStatus.h"
#include "common/TextTable.h"
#include "display/graph/TDXGraph.h"
#include "display/graph/TDXView.h"
#include "display/graph/TGraphSettings.h"
#include "files/TDataFileFormats.h"
#include "foundation/TSourceEventsMultiSink.h"
#include "generator/model/IFGSettings.h"
#include "generator/model/IFunctionGenerator.h"
#include "instruments/devicelist/TDeviceList.h"
#include "instruments/hw/HWObjectInterfaces.h"
#include "instruments/settings/HWInterfaces.h"
#include "platform/messages/TMessageLoop.h"
#include "platform/rtl/CategoryLog.h"
#include "platform/rtl/Exception.h"
#include "platform/system/GeneratorWriteBlock.h"
#include "signals/SignalFlags.h"
#include "signals/TActiveSignals.h"
#include "ui/base/MessageDialogs.h"
#include "ui/settings/TComponentSchemeKind.h"
#include "ui/settings/ui/GraphLooks.h"

#include <QTimer>

#include <chrono>

namespace kelvara {
namespace {

using main_form::SettingsExtensionTextID;

constexpr std::uint32_t InformationTextID = 0x100385;
constexpr std::uint32_t InformationDetailTextID = 0x1002B4;
constexpr std::uint32_t SaveIndexTextID = 0x18011E;
constexpr std::uint32_t NoDataFormatTextID = 0x18011F;
constexpr std::uint32_t FormatRefusesTextID = 0x180120;
constexpr std::uint32_t UnknownSchemeTextID = 0x180121;
constexpr std::uint32_t NoNewBlockTextID = 0x180122;
constexpr std::uint32_t SavesNotDoneTextID = 0x180123;
constexpr std::uint32_t SaveFailedTextID = 0x180124;

// How long the saves wait for the oscilloscopes' blocks, and how often they look.
constexpr std::int64_t SaveWaitMilliseconds = 60000;
// With a limit of 60000 ms this makes about 1200 looks at most before the wait gives up.
constexpr int SaveWaitPollMilliseconds = 50;

constexpr std::u16string_view GraphSchemesSection = u"GraphSchemes";

// Own exceptions give their wide message, others their what() text read as UTF-8.
WideString ExceptionMessage(const std::exception &e)
{
    const auto *exception = dynamic_cast<const Exception *>(&e);
    return exception != nullptr ? exception->Message() : Utf8ToWide(e.what());
}

// Just looks and takes nothing, so CommandLineSave still finds the switches afterwards.
bool HasSaveSwitch(const TParamStrings &params)
{
    for (const std::u16string_view name : CommandLineSaveSwitches) {
        if (params.IndexOfSwitch(name, false, 0) > 0) {
            return true;
        }
    }
    return false;
}

// The oscilloscopes that measure (measure count not 0), in device-list order.
std::vector<TComPtr<IInstrument>> MeasuringOscilloscopes()
{
    std::vector<TComPtr<IInstrument>> measuring;
    for (const TComPtr<IInterface> &device :
         GetDeviceList().GetOpenDevices({TDeviceKind::dkScope})) {
        const TComPtr<IInstrument> scope = Query<IInstrument>(device.Get());
        if (!scope) {
            continue;
        }
        const TComPtr<IInstrumentSettings> settings = scope->GetCurrentInstrumentSettings();
        std::int64_t count = 0;
        // An oscilloscope whose count is 0 or cannot be read is left out: waiting for one that
        // does not measure would use up the whole time limit. Negative counts pass as measuring.
        if (settings && settings->Get(instrument_index::MeasureCount, count) >= 0
            && count != 0) {
            measuring.push_back(scope);
        }
    }
    return measuring;
}

} // namespace

// The oscilloscopes whose next block the saves wait for. It holds the command line, so a
// hand-over waits in the store's buffer meanwhile.
class TKLVMainForm::TCommandLineSaveWait
{
public:
    // Listens to every channel of the given oscilloscopes and starts the timer that looks at the
    // outcome. The time limit runs from here.
    TCommandLineSaveWait(TKLVMainForm &form, std::vector<TComPtr<IInstrument>> scopes)
        : FHold(AppParamStrings())
        , FDeadline(std::chrono::steady_clock::now()
                    + std::chrono::milliseconds(SaveWaitMilliseconds))
    {
        // Set before the first connection, so a block that arrives while the channels are being
        // connected is not lost.
        FSink.OnSourceChanged = TChangedEvent(this, &TCommandLineSaveWait::SourceChanged);
        for (TComPtr<IInstrument> &scope : scopes) {
            for (std::int32_t i = 0; i < scope->GetChannelCount(); ++i) {
                if (const TComPtr<IChannel> channel = scope->GetChannel(i)) {
                    FSink.TryConnect(channel.Get());
                }
            }
            // The pointer is moved into the list after its channels have been visited; scope is
            // empty from here on.
            FScopes.push_back({std::move(scope), false});
        }
        // The timer may end the wait from its own signal: it goes on the next loop turn.
        FTimer = new QTimer(&form);
        FTimer->setInterval(SaveWaitPollMilliseconds);
        // The lambda holds the form and not this object, because the tick it calls destroys this
        // object. With the form as context the connection also ends when the form does.
        QObject::connect(FTimer, &QTimer::timeout, &form, [&form] {
            form.CommandLineSaveWaitTick();
        });
        FTimer->start();
    }
    ~TCommandLineSaveWait()
    {
        FTimer->stop();
        // The destructor can run inside the timer's own timeout signal, where deleting the timer
        // directly would pull it away from under the running call.
        FTimer->deleteLater();
        // Cleared before disconnecting, so that no late event calls into an object that is being
        // destroyed.
        FSink.OnSourceChanged = {};
        try {
            // An exception leaving a destructor would end the program, hence the catch around it.
            FSink.DisconnectAll();
        } catch (...) {
            // The sources drop the sink when they end.
        }
    }
    // A copy would share the timer, and its sink would still call the original object.
    TCommandLineSaveWait(const TCommandLineSaveWait &) = delete;
    TCommandLineSaveWait &operator=(const TCommandLineSaveWait &) = delete;

    // True for an empty list too, but WaitForCommandLineSaves starts no wait without an
    // oscilloscope.
    bool AllDelivered() const
    {
        return std::ranges::all_of(FScopes, [](const TScope &scope) { return scope.Delivered; });
    }
    // The steady clock keeps the limit independent of changes to the system time.
    bool TimedOut() const noexcept { return std::chrono::steady_clock::now() >= FDeadline; }
    // The names of the oscilloscopes that delivered nothing.
    std::vector<WideString> Missing() const
    {
        std::vector<WideString> names;
        for (const TScope &scope : FScopes) {
            if (!scope.Delivered) {
                names.push_back(scope.Instrument->GetName(0, {}));
            }
        }
        return names;
    }

private:
    // Delivered starts false and stays true once set; one block is enough.
    struct TScope
    {
        TComPtr<IInstrument> Instrument;
        bool Delivered;
    };
    // Events without new data, and sources that are not channels, are ignored. A block on one
    // channel marks its whole oscilloscope: with four channels connected, the first to deliver
    // settles it.
    void SourceChanged(TObject *, IInterface *source, std::uint32_t changes)
    {
        TComPtr<IChannel> channel;
        if ((changes & ChangeNewData) == 0 || !Supports(source, channel)) {
            return;
        }
        const TComPtr<IInstrument> instrument = channel->GetInstrument();
        for (TScope &scope : FScopes) {
            if (scope.Instrument.Get() == instrument.Get()) {
                scope.Delivered = true;
            }
        }
    }

    // Declared first and therefore destroyed last: the command line is let go after the sink and
    // the list are gone.
    TParamStringsHold FHold;
    std::chrono::steady_clock::time_point FDeadline;
    TSourceEventsMultiSink FSink;
    std::vector<TScope> FScopes;
    // The form is the timer's parent; the destructor stops it and asks for its deletion earlier
    // than that.
    QTimer *FTimer;
};

// True hands the rest over to the tick, which finishes the operations. False leaves that to the
// caller, for instance because there is no save switch or no oscilloscope that measures, so no new
// block could come.
bool TKLVMainForm::WaitForCommandLineSaves()
{
    if (FSaveWait != nullptr || !HasSaveSwitch(AppParamStrings())) {
        return false;
    }
    std::vector<TComPtr<IInstrument>> scopes = MeasuringOscilloscopes();
    if (scopes.empty()) {
        return false;
    }
    LogLine("commandline", "saves wait for new blocks");
    FSaveWait = std::make_shared<TCommandLineSaveWait>(*this, std::move(scopes));
    return true;
}

// Ends the wait once every oscilloscope has delivered or the time is up. In both cases the saves
// are carried out; after a timeout the silent oscilloscopes are reported first and the saves use
// the data at hand.
void TKLVMainForm::CommandLineSaveWaitTick()
{
    if (FSaveWait == nullptr) {
        return;
    }
    // The tick after the first channel's block lets the other channels' parts of it arrive.
    const bool delivered = FSaveWait->AllDelivered();
    if (!delivered && !FSaveWait->TimedOut()) {
        return;
    }
    // The wait leaves the member before anything is reported. An error box runs the message loop,
    // in which the timer, still running, ticks again; that tick finds FSaveWait empty and returns
    // at once instead of saving a second time.
    std::shared_ptr<TCommandLineSaveWait> wait = std::move(FSaveWait);
    FSaveWait.reset();
    // Taken out before it is called, so it runs once and may itself set a new one.
    std::function<void()> then = std::move(FAfterCommandLineSaves);
    FAfterCommandLineSaves = nullptr;
    {
        const TCommandLineScope scope(*this);
        for (const WideString &name : wait->Missing()) {
            ReportCommandLineError(UITexts.GetItem(NoNewBlockTextID) + u" " + name);
        }
    }
    // The store stays held until the saves are done.
    const TParamStringsHold hold(AppParamStrings());
    // The new hold above already stands when the wait drops its own, so no new command line can
    // slip in between. Its timer stops here as well, before the saves begin.
    wait.reset();
    FinishCommandLineOperations();
    // Called last, when the saves are done or have been reported as failed.
    if (then) {
        then();
    }
}

// Gives up a wait that is still running: the saves are reported as not done and are not written,
// and the action meant to follow them is dropped without being called. Without a wait it does
// nothing.
void TKLVMainForm::AbandonCommandLineSaves() noexcept
{
    if (FSaveWait == nullptr) {
        return;
    }
    try {
        const TCommandLineScope scope(*this);
        ReportCommandLineError(UITexts.GetItem(SavesNotDoneTextID));
    } catch (...) {
        // The program ends all the same; the run is marked as failed.
        MarkRunFailed();
    }
    FSaveWait.reset();
    FAfterCommandLineSaves = nullptr;
}

// The last step of a command line, reached directly when there is nothing to wait for and
// otherwise from the tick.
void TKLVMainForm::FinishCommandLineOperations()
{
    const TParamStringsHold hold(AppParamStrings());
    const TCommandLineScope scope(*this);
    // The program is ending: nothing more is written.
    if (EndSignalled()) {
        // Reported when saves are still outstanding; without them the early end has lost nothing.
        if (HasSaveSwitch(AppParamStrings())) {
            ReportCommandLineError(UITexts.GetItem(SavesNotDoneTextID));
        }
        return;
    }
    ClearFailedDataProtectionKinds();
    try {
        // False means that the end of the program cut the saves short and the rest were taken off
        // the line, so the notice and the leftover report are left out.
        if (!CommandLineSave()) {
            ReportCommandLineError(UITexts.GetItem(SavesNotDoneTextID));
            return;
        }
    } catch (const std::exception &e) {
        // A file that cannot be written ends the saves; the rest is reported as unused.
        ReportCommandLineError(UITexts.GetItem(SaveFailedTextID) + u" " + ExceptionMessage(e));
    }
    ShowProtectedDataNotice(/*afterSave=*/true);
    // Must follow the saves, whose items would otherwise still be on the line and be reported as
    // unused.
    ReportLeftoverItems();
    LogLine("commandline", "operations done");
}

// Works through the saves kind by kind in the order of CommandLineSaveSwitches, not in the order
// they were typed; saves of the same kind follow one another as they are found. False means that
// the program is ending.
bool TKLVMainForm::CommandLineSave()
{
    TAppParamStrings &params = AppParamStrings();
    const TParamStringsHold hold(params);
    for (std::size_t kind = 0; kind < CommandLineSaveSwitches.size(); ++kind) {
        WideString value;
        // Reading also removes the item, so the loop ends, and a save that fails is not tried or
        // reported as a leftover again.
        while (params.ReadSwitchedParam(CommandLineSaveSwitches[kind], value, true, false)) {
            // A box of an earlier save may have been open when the end request came, or the
            // save before stopped for it.
            if (!EndSignalled()) {
                try {
                    SaveCommandLineTarget(kind, value);
                    continue;
                } catch (const EAbort &) {
                    // An abort without an end request is an ordinary failure and goes on to the
                    // caller. With an end request it leads to the code below, which removes the
                    // remaining saves.
                    if (!EndSignalled()) {
                        throw;
                    }
                }
            }
            (void)TakeCommandLineSaves(params);
            LogLine("commandline", "saves given up: the program ends");
            return false;
        }
    }
    return true;
}

// Carries out one save. A wrong value, index, scheme or format is reported and the method returns,
// so the next save still gets its turn; an exception while writing goes up and ends the saves.
void TKLVMainForm::SaveCommandLineTarget(std::size_t kind, const WideString &value)
{
    // The position in CommandLineSaveSwitches is used as the enum value, so table and enum must
    // keep the same order.
    const auto saveKind = static_cast<TCommandLineSaveKind>(kind);
    const WideString switchText = SaveSwitchText(saveKind, value);
    TSubParams subParams(u"");
    ReadSaveSubParams(value, subParams);
    const TCommandLineSaveParams save = SaveParamsOf(saveKind, subParams);
    const TCommandLineSaveTarget target =
        CommandLineSaveTarget(saveKind, save, UITexts.GetItem(SettingsExtensionTextID));
    // Checked before a file is touched. The steps below rely on a value that has passed this test.
    if (const WideString refusal = SaveRefusal(saveKind, value, save, target); !refusal.empty()) {
        ReportCommandLineError(refusal);
        return;
    }
    // Takes effect for desktops and chunk files; pictures and data formats are written without
    // these options.
    const std::uint32_t options = save.NoData ? SaveOptionNoMeasuredData : 0;
    const auto reportIndex = [&] {
        ReportCommandLineError(UITexts.GetItem(SaveIndexTextID) + u" " + switchText);
    };

    if (saveKind == TCommandLineSaveKind::clsAll) {
        SaveDesktopFile(target.FileName, WideString(), options, /*isHiddenFile=*/false);
        LogLine("commandline", "saved " + WideToUtf8(target.FileName));
        return;
    }
    if (saveKind == TCommandLineSaveKind::clsImage) {
        // No view, a negative index and an index past the last graph all lead to the same index
        // error.
        TDXGraph *graph = FView != nullptr && save.Index >= 0 && save.Index < FView->GraphCount()
                              ? FView->GetGraph(save.Index)
                              : nullptr;
        if (graph == nullptr) {
            reportIndex();
            return;
        }
        TGraphSettings looks;
        WideString stored;
        {
            // The block limits the use of the settings file to this one read, so it is let go
            // before the picture is made.
            const TAppIniUse use;
            stored = use.Ini().ReadString(GraphSchemesSection, save.Scheme, u"");
        }
        // A scheme stored under this name wins over a built-in preset of the same name. A missing
        // entry reads as empty, and then the preset is tried; if there is none either, the scheme
        // is unknown.
        if (!stored.empty()) {
            ReadComponentText(stored, looks);
        } else if (!AssignGraphPreset(looks, save.Scheme)) {
            ReportCommandLineError(UITexts.GetItem(UnknownSchemeTextID) + u" " + switchText);
            return;
        }
        SaveGraphImage(*graph,
                       &looks,
                       target.FileName,
                       *target.Image,
                       save.Width,
                       save.Height,
                       /*xorWhilePainting=*/false);
        LogLine("commandline", "saved " + WideToUtf8(target.FileName));
        return;
    }

    // One oscilloscope, generator or object.
    TComPtr<IInterface> object;
    // An object is counted among the active signals, an instrument among the open devices of its
    // kind. An index outside the list leaves object empty, which the one test after both branches
    // reports.
    if (saveKind == TCommandLineSaveKind::clsObject) {
        const TActiveSignals *active = FindActiveSignals();
        if (active != nullptr && save.Index >= 0 && save.Index < active->GetCount()) {
            object = active->GetSignal(save.Index);
        }
    } else {
        const auto devices = GetDeviceList().GetOpenDevices(
            {saveKind == TCommandLineSaveKind::clsScope ? TDeviceKind::dkScope
                                                        : TDeviceKind::dkGenerator});
        if (save.Index >= 0 && static_cast<std::size_t>(save.Index) < devices.size()) {
            object = devices[static_cast<std::size_t>(save.Index)];
        }
    }
    if (!object) {
        reportIndex();
        return;
    }
    // Both ways of saving take a list, here with a single entry.
    const std::vector<TComPtr<IInterface>> objects{object};
    if (target.ChunkFile) {
        if (!SaveObjectsFile(target.FileName, objects, WideString(), options)) {
            ReportCommandLineError(UITexts.GetItem(FormatRefusesTextID) + u" " + switchText);
            return;
        }
        LogLine("commandline", "saved " + WideToUtf8(target.FileName));
        return;
    }
    TDataFileFormats &formats = DataFileFormats();
    // The file extension alone chooses the data format.
    TCustomDataFileFormat *format = formats.GetFormatFromExtension(target.FormatExtension);
    if (format == nullptr) {
        ReportCommandLineError(UITexts.GetItem(NoDataFormatTextID) + u" " + switchText);
        return;
    }
    // The sub-parameters are the format's options.
    WideString formatOptions;
    for (const WideString &key : subParams.ReadSection(TSubParams::Section)) {
        // One line per key: sub-parameters a=1 and b=2 become a=1 and b=2, each ended by a line
        // break. Keys already used for the save itself are passed on as well.
        formatOptions += key + u"=" + subParams.ReadString(TSubParams::Section, key, u"") + u"\r\n";
    }
    if (!formats.SaveObjectData(objects, target.FileName, format->FileTypeID(), formatOptions)) {
        ReportCommandLineError(UITexts.GetItem(FormatRefusesTextID) + u" " + switchText);
        return;
    }
    LogLine("commandline", "saved " + WideToUtf8(target.FileName));
}

// Writes a block of settings to one open generator and answers with a code, 0 for success.
// Exceptions from the generator are turned into a code and do not reach the caller.
std::int32_t TKLVMainForm::WriteGeneratorSettings(std::string_view block)
{
    TGeneratorWriteBlock writes;
    if (!ParseGeneratorWriteBlock(block, writes)) {
        return GeneratorWriteInvalidArgument;
    }
    const auto generators = GetDeviceList().GetOpenDevices({TDeviceKind::dkGenerator});
    if (writes.Generator >= generators.size()) {
        return GeneratorWriteAccessDenied;
    }
    std::int32_t answer = 0;
    try {
        const TComPtr<IFunctionGenerator> generator = GeneratorOf(generators[writes.Generator].Get());
        TComPtr<IFGSettings> settings;
        if (generator) {
            generator->GetCurrent(settings);
        }
        // Covers both a device that is no function generator and one that gives no settings.
        if (!settings) {
            return GeneratorWriteUnexpected;
        }
        // All writes take effect together.
        settings->HoldChanges();
        // Releases the changes on every way out of the block, even when a write throws; otherwise
        // the settings would stay held.
        struct TRelease
        {
            IFGSettings &Settings;
            ~TRelease() { Settings.ReleaseChanges(); }
        } release{*settings};
        // A failed write does not stop the others, and the answer keeps the code of the last
        // failure. If the second of three writes fails, the first and third are still made and the
        // answer is the second one's code.
        for (const TGeneratorWrite &write : writes.Writes) {
            const HRESULT result =
                write.Setting < 0
                    ? GeneratorWriteInvalidArgument
                    : settings->Put(static_cast<TSettingIndex>(write.Setting), write.Value);
            if (result < 0) {
                answer = static_cast<std::int32_t>(result);
            }
        }
    } catch (...) {
        return GeneratorWriteUnexpected;
    }
    // Written once the held changes have been released, and also when single writes failed; the
    // answer in the line shows that.
    LogLine("devices",
            "generator " + std::to_string(writes.Generator) + ": "
                + std::to_string(writes.Writes.size()) + " settings written from outside, answer "
                + std::to_string(answer));
    return answer;
}

void TKLVMainForm::ShowInformationMessage()
{
    // Both texts appear in one box, parted by a line break. The answer may be remembered
    // temporarily but not permanently.
    const std::uint32_t ids[] = {InformationTextID, InformationDetailTextID};
    (void)MessageDlgRemembered(ids,
                               TMsgDlgType::mtInformation,
                               {TMsgDlgBtn::mbOK},
                               0,
                               {},
                               /*permanent=*/false,
                               /*temporary=*/true,
                               u"\r\n");
}

} // namespace kelvara
