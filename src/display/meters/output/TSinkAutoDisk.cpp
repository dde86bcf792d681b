/*
 * Ties automatic saving to a sink in the setup. ConnectSource settles the base name with the user,
 * connects the channel, and builds the saver and its optional window; from then on the saver works
 * by itself and calls back through its handlers. When the saver ends it is still on the call
 * stack, so SaverEnded only posts a message, and the handler made in the constructor frees it
 * later through EndSaving. The window holds a reference to the saver and is therefore released
 * first wherever both go. FDestroying keeps the teardown from announcing the sink's end a second
 * time.
 */
#include "display/meters/output/TSinkAutoDisk.h"

#include "chunkfiles/TIFFHelper.h"
#include "common/FieldReplace.h"
#include "common/IUserPrompts.h"
#include "common/RunStatus.h"
#include "common/TextTable.h"
#include "display/meters/output/TSinkMessageTarget.h"
#include "files/FileRoutines.h"
#include "foundation/TJxInterfaceItemListObjectForward.h"
#include "instruments/hw/HWObjectInterfaces.h"
#include "platform/messages/CurrentMessageLoop.h"
#include "platform/messages/TMessageLoop.h"
#include "platform/messages/TMessageTarget.h"
#include "platform/rtl/PublishedMembers.h"
#include "platform/rtl/TextFormat.h"
#include "signals/ISource.h"
#include "signals/SignalFlags.h"

#include <cmath>

namespace kelvara {

namespace {

constexpr TFourChars ChunkOptions = TFourChars::FromText("AUDI");
constexpr TFourChars ChunkFileName = TFourChars::FromText("FINA");
constexpr std::uint32_t MsgSaverEnded = WM_USER + 1;
constexpr std::uint32_t TextExtension = 0x100009;
constexpr std::uint32_t TextLastFile = 0x1000B3;

// A local static is built on first use, so the factory can be installed during start-up whatever
// the order in which globals are initialised.
TAutoDiskWindowFactory &WindowFactory()
{
    static TAutoDiskWindowFactory factory;
    return factory;
}

} // namespace

WideString AutoDiskBaseFileName(const WideString &typed, const WideString &extension)
{
    // The file dialog leaves a typed extension of another kind on the name; only the one of
    // the saved files goes, as often as it ends the name, so that what is saved loads back
    // unchanged. A file name that is only the extension stays: it names a file of its own.
    WideString name = typed;
    // Without a slash find_last_of gives npos, and adding 1 wraps to 0, the start of the name.
    const std::size_t fileStart = name.find_last_of(u'/') + 1;
    // With extension ".abc", "run.ABC.abc" loses both endings and becomes "run". "/d/.abc" stays:
    // its length 7 is not greater than 3 + 4, so at least one character of the file name always
    // remains.
    while (!extension.empty() && name.size() > fileStart + extension.size()
           && SameTextAscii(std::u16string_view(name).substr(name.size() - extension.size()),
                            extension)) {
        name.resize(name.size() - extension.size());
    }
    return name;
}

void SetAutoDiskWindowFactory(TAutoDiskWindowFactory factory)
{
    WindowFactory() = std::move(factory);
}

WideString AutoDiskFileText(const TAutoDisk &saver)
{
    const WideString &file = saver.LastFileName();
    const std::size_t slash = file.find_last_of(u'/');
    const WideString name = slash == WideString::npos ? file : file.substr(slash + 1);
    return WideFormat(UITexts.GetItem(TextLastFile), {Variant(name)});
}

// Dividing by the highest number, 999999, lets the last file show 100: number 0 gives 0 and 500000
// gives 50. The counter value 1000000, reached after the last file or a failure, still rounds to
// 100.
std::int32_t AutoDiskProgress(const TAutoDisk &saver) noexcept
{
    return static_cast<std::int32_t>(
        std::lround(static_cast<double>(saver.Counter()) * 100.0 / (TAutoDisk::MaxFileCount - 1)));
}

TSinkAutoDisk::TSinkAutoDisk(IInterface *controller)
    : TCustomSink(controller)
{
    // Without a message loop there is no target to post to, and SaverEnded then leaves the ended
    // saver in place until StopSaving, a disconnection or destruction frees it.
    if (HasCurrentMessageLoop()) {
        FWindowHandle = std::make_unique<TSinkMessageTarget>(
            CurrentMessageLoop(), *this, MsgSaverEnded, [this](std::uint64_t) {
                // The message can arrive after StopSaving has already freed the saver, or when a
                // new one is running, so both the pointer and its ended state are checked again.
                if (FAutoDisk && FAutoDisk->Ended()) {
                    EndSaving();
                }
            });
    }
}

TSinkAutoDisk::~TSinkAutoDisk() = default;

TCustomSignal *TSinkAutoDisk::NewInstance() const
{
    return CreateObject<TSinkAutoDisk>();
}

void TSinkAutoDisk::CreateSubObjects()
{
    TCustomSink::CreateSubObjects();
    auto &items = InterfaceItems();
    items.UnRegisterInterfaceItem("DisconnectAllSources");
    items.UnRegisterInterfaceItem("DisconnectSourcesDialog");
    items.RegisterInterfaceItem(this, "FileNameOptions", 0x10034A, 5500);
    FImageIndex = 87;
    SetSupportedDataTypesSI(0x801FFFFF);
    SetNameID(0x1000B8);
    SetDescriptionID(0x1003F5);
    SetHelpContext(1162);
    SetMaxSourceCount(0);
}

void TSinkAutoDisk::BeforeDestruction() noexcept
{
    // Set before anything is released: the base class teardown may still disconnect the source,
    // and SourceDisconnected must not call HideNotify by then.
    FDestroying = true;
    FDiskForm.reset();
    FAutoDisk.reset();
    FWindowHandle.reset();
    TCustomSink::BeforeDestruction();
}

WideString TSinkAutoDisk::Extension() const
{
    return u"." + UITexts.GetItem(TextExtension);
}

// Accepts one channel only, and none while a saver exists.
bool TSinkAutoDisk::Compatible(ISource *aSource)
{
    return !FAutoDisk && GetSourceCount() == 0 && aSource != nullptr && Supports<IChannel>(aSource);
}

// Order matters here: the name is settled first, then the base class connects, and the saver is
// made last, so a cancelled dialog or a refused connection leaves no saver behind.
std::int32_t TSinkAutoDisk::ConnectSource(ISource *aSource)
{
    if (IsConnecting()) {
        return ConnectDone;
    }
    if (FAutoDisk || GetSourceCount() > 0) {
        return ConnectMaxReached;
    }
    // Holds a reference to the sink for the whole call, since others may let go of it while a
    // dialog is open.
    const TComPtr<IInterface> keepAlive(Self());
    const WideString prefix = GetName(0, {TNameFlag::nfAliasIfAvailable, TNameFlag::nfShort}) + u":\r\n";
    for (;;) {
        if (CheckBaseFileName(FBaseFileName, Extension(), {}, true, prefix)) {
            break;
        }
        // Nobody can pick another name: the files stay, nothing is saved, and the run says so.
        // The channel and the name stay as the setup gave them, as a disk writer keeps its
        // own, so that a setup saved in this run still names both and a later run of it
        // checks the files again.
        if (RunsUnattended()) {
            if (FBaseFileName.empty()) {
                return ConnectMaxReached;
            }
            ReportBaseFileNameNotTaken(
                GetName(0, {TNameFlag::nfAliasIfAvailable, TNameFlag::nfShort}),
                FBaseFileName,
                "autodisk");
            return TCustomSink::ConnectSource(aSource);
        }
        // The dialog edits a copy, so cancelling leaves the stored base name as it was. A chosen
        // name goes round the loop and is checked like the first one.
        WideString name = FBaseFileName;
        if (!PromptForFileName(name, FileFilterA, Extension(), GetName(0, {TNameFlag::nfAliasIfAvailable}),
                               u"", true)) {
            return ConnectMaxReached;
        }
        FBaseFileName = AutoDiskBaseFileName(name, Extension());
    }
    // Files of the accepted name that exist now may be replaced: the user agreed to it.
    const bool inUse = BaseFileNameInUse(FBaseFileName, Extension(), {});
    const std::int32_t result = TCustomSink::ConnectSource(aSource);
    if (result != ConnectDone) {
        return result;
    }
    const TComPtr<IChannel> channel = Query<IChannel>(aSource);
    const TComPtr<IInstrument> instrument = channel ? channel->GetInstrument() : nullptr;
    // The base class has already connected the channel, so that is undone before the failure is
    // returned.
    if (!instrument) {
        (void)TCustomSink::DisconnectSource(aSource);
        return ConnectNoPartner;
    }
    // The extension is appended because TAutoDisk splits the name it gets into base and extension
    // again.
    FAutoDisk = std::make_unique<TInstrumentAutoDisk>(FBaseFileName + Extension(), instrument.Get());
    FAutoDisk->SetFileNameOptions(FFileNameOptions);
    FAutoDisk->SetReplaceAgreed(inUse);
    FAutoDisk->OnEnded = [this] { SaverEnded(); };
    // An empty factory leaves FDiskForm null, which is why the handlers below test it on each
    // call.
    if (const TAutoDiskWindowFactory &factory = WindowFactory()) {
        FDiskForm = factory(*FAutoDisk, [this] { StopSaving(); });
    }
    FAutoDisk->OnNewFile = [this] {
        if (FDiskForm) {
            FDiskForm->NewFile();
        }
    };
    FAutoDisk->OnCaptionChanged = [this] {
        if (FDiskForm) {
            FDiskForm->CaptionChanged();
        }
    };
    Changed(ChangeName);
    return ConnectDone;
}

WideString TSinkAutoDisk::GetSourceNames(IInterface * /*aOutput*/, std::int32_t nDepth, TNameFlags options) const
{
    TComPtr<IInstrument> instrument;
    if (FAutoDisk) {
        instrument = FAutoDisk->GetInstrument();
    } else if (const TComPtr<IChannel> channel =
                   Query<IChannel>(const_cast<TSinkAutoDisk *>(this)->GetSource(0).Get())) {
        // Connected while its files kept it from saving: the name still tells whose.
        instrument = channel->GetInstrument();
    }
    return instrument ? u"( " + instrument->GetName(nDepth, options) + u" )" : WideString();
}

// The call comes from the saver's End, so resetting FAutoDisk here would destroy an object whose
// methods are still running.
void TSinkAutoDisk::SaverEnded()
{
    // The saver is inside its own notification: it goes once the loop runs again.
    if (FWindowHandle) {
        FWindowHandle->MessageLoop().PostMessage(*FWindowHandle, MsgSaverEnded);
    }
}

void TSinkAutoDisk::StopSaving()
{
    if (FAutoDisk) {
        // HideNotify at the end of EndSaving can drop the last outside reference; this one keeps
        // the sink alive until the call returns.
        const TComPtr<IInterface> keepAlive(Self());
        EndSaving();
    }
}

// Clearing the base name makes a later connection start without the old one. HideNotify comes
// last, when the saver and the window are already gone.
void TSinkAutoDisk::EndSaving()
{
    if (FDestroying) {
        return;
    }
    FDiskForm.reset();
    FAutoDisk.reset();
    FBaseFileName.clear();
    HideNotify();
}

// Unlike EndSaving this keeps FBaseFileName, so a sink that is connected again still has its name.
void TSinkAutoDisk::SourceDisconnected()
{
    const TComPtr<IInterface> keepAlive(Self());
    TCustomSink::SourceDisconnected();
    if (!FDestroying) {
        FDiskForm.reset();
        FAutoDisk.reset();
        HideNotify();
    }
}

// False means either the same name apart from letter case, or a name that failed the check; the
// stored name is unchanged in both cases. A running saver keeps the name it was built with.
bool TSinkAutoDisk::SetBaseFileNameCheck(const WideString &wsBaseFileName, bool bShowDialog)
{
    const WideString name = AutoDiskBaseFileName(wsBaseFileName, Extension());
    if (SameTextAscii(name, FBaseFileName)) {
        return false;
    }
    if (!CheckBaseFileName(name, Extension(), {}, bShowDialog, u"")) {
        return false;
    }
    FBaseFileName = name;
    return true;
}

void TSinkAutoDisk::SetFileNameOptions(TFileNameOptions value)
{
    if (value.Empty()) {
        value = TFileNameOptions{TFileNameOption::fnoNumber};
    }
    if (!Replace(FFileNameOptions, value)) {
        return;
    }
    // The saver holds its own copy of the options, so a change has to be passed on; files already
    // written keep their names.
    if (FAutoDisk) {
        FAutoDisk->SetFileNameOptions(value);
    }
    InterfaceItems().Changed("FileNameOptions");
}

std::uint32_t TSinkAutoDisk::LoadData(TIFFStream *aIFF, PChunkItem aChunk, std::uint32_t dwOptions)
{
    const std::uint32_t result = TCustomSink::LoadData(aIFF, aChunk, dwOptions);
    TIFFHelper helper(aIFF, aChunk);
    std::int32_t options = 0;
    // Options this writer does not know leave the setting, and the load names the record.
    if (helper.ReadRecord(ChunkOptions, &options, sizeof options, sizeof options) == sizeof options
        && NoteUnlessTaken(aIFF, FileNameOptionsToInt(IntToFileNameOptions(options)) == options)) {
        SetFileNameOptions(IntToFileNameOptions(options));
    }
    // A missing record falls back to the current name. The disk is not looked at here;
    // ConnectSource checks the name before saving starts.
    FBaseFileName = AutoDiskBaseFileName(helper.ReadWS(ChunkFileName, FBaseFileName), Extension());
    return result;
}

// Must write the same two records that LoadData reads, with the options as a 32-bit integer,
// because loading accepts only that exact size.
std::uint32_t TSinkAutoDisk::SaveData(TIFFStream *aIFF, PChunkItem aChunk, std::uint32_t dwOptions)
{
    const std::uint32_t result = TCustomSink::SaveData(aIFF, aChunk, dwOptions);
    TIFFHelper helper(aIFF, aChunk);
    const std::int32_t options = FileNameOptionsToInt(FFileNameOptions);
    helper.Write(ChunkOptions, &options, sizeof options, true);
    helper.WriteWS(ChunkFileName, FBaseFileName, true);
    return result;
}

namespace {

constexpr TPublishedProperty AutoDiskProperties[] = {
    PublishedProperty<&TSinkAutoDisk::GetFileNameOptions, &TSinkAutoDisk::SetFileNameOptions>(
        "FileNameOptions", TypeInfoFileNameOptions),
};

} // namespace

constinit const TPublishedClass TSinkAutoDisk::Published{&TCustomSink::Published, AutoDiskProperties, {}};

} // namespace kelvara
