// The main window's desktop: saving it, the caption and the recent files that follow the
// current desktop file, loading and clearing through the desktop loader with the window's
// share of a load, and the view that a measurement template sets.

#include "app/desktop/DesktopDevices.h"
#include "app/desktop/DesktopFile.h"
#include "app/desktop/DesktopLoad.h"
#include "app/desktop/DesktopRecords.h"
#include "app/desktop/MainWindowRoutines.h"
#include "app/mainwindow/TKLVMainForm.h"
#include "app/mainwindow/logic/TRecentFiles.h"
#include "app/startup/TParamStrings.h"
#include "chunkfiles/ProtectedSamples.h"
#include "common/FieldReplace.h"
#include "generator/model/IFunctionGenerator.h"
#include "instruments/demo/IDemoInstrument.h"
#include "instruments/hw/HWObjectInterfaces.h"
#include "platform/rtl/TMemIniFile.h"
#include "signals/TActiveSignals.h"
#include "ui/base/AppStatus.h"
#include "ui/base/MessageDialogs.h"
#include "ui/base/THidePanel.h"
#include "ui/settings/SettingsReaders.h"

namespace kelvara {

namespace {

constexpr std::uint32_t CombiInformationTextID = 0x100421;

} // namespace

// The window's share of a desktop load: the object tree, the remembered questions and the
// combined instruments.
class TKLVMainForm::TDesktopHost final : public IDesktopLoadHost
{
public:
    // Holds a plain reference, so a host must not outlive its form; ClearDesktop and
    // LoadDesktopFromIFF make one on the stack for a single call.
    explicit TDesktopHost(TKLVMainForm &form)
        : FForm(form)
    {}
    // The panel counts the other way round, minimized instead of shown, hence the negation.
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
    void PostCombiInformation() override { FForm.PostToSelf(WM_COMBIINFORMATION); }
    void CloseSeriesIndex() override { FForm.CloseSeriesIndex(); }

private:
    // A question whose answer may be remembered for good under the key of its texts.
    static bool Ask(std::array<std::uint32_t, 3> ids, TMsgDlgType type)
    {
        // A result other than mrYes, the No button included, comes back as false, so the loader
        // goes ahead with either step on an explicit Yes.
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

// Keeps the current description, writes save options of 0 and marks the file hidden. The file
// still becomes the current one in FDesktopFileInfo, but the hidden flag keeps it out of the
// recent files and leaves reloading disabled.
void TKLVMainForm::SaveAutomaticDesktop(const WideString &fileName)
{
    SaveDesktopFile(fileName, FDesktopFileInfo.wsDescription, 0, /*isHiddenFile=*/true);
}

// There is nothing to decide, so the result is dropped. The flags are the reverse of those in
// TDesktopHost::Ask: this notice can be silenced temporarily but not for good.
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

void TKLVMainForm::ReloadDesktop()
{
    // Works on a copy, so the name and the hidden flag passed to LoadFile stay the same whatever
    // the load does to FDesktopFileInfo.
    const TJXFileInfo current = FDesktopFileInfo;
    if (current.wsFileName.empty()) {
        return;
    }
    // Cleared before the load and reported after it, so that the notice does not carry over
    // failures from earlier loads.
    ClearFailedDataProtectionKinds();
    (void)LoadFile(current.wsFileName, u"l", current.bIsHiddenFile ? 2 : 1);
    ShowProtectedDataNotice(/*afterSave=*/false);
}

void TKLVMainForm::AddRecentFile(const WideString &fileName)
{
    FRecentFiles->Add(fileName);
    UpdateRecentFilesMenu();
}

// Gathers what is open now into one TDesktopContent and hands it to the free function of the same
// name. The kelvara:: prefix is needed there, because the bare name would find this member first.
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
    // Comes after the write, so an exception thrown while writing leaves the caption, the recent
    // files and the current file name as they were.
    UpdateDesktopCaption(fileName, description, saveOptions, isHiddenFile);
}

void TKLVMainForm::UpdateDesktopCaption(const WideString &fileName,
                                        const WideString &description,
                                        std::uint32_t saveOptions,
                                        bool isHiddenFile)
{
    // The recent files, the caption and the reload state follow a change of name; the description,
    // options and hidden flag below are stored on each call. Saving twice under one name therefore
    // runs this block the first time and skips it the second.
    if (Replace(FDesktopFileInfo.wsFileName, fileName)) {
        if (!isHiddenFile && !fileName.empty()) {
            AddRecentFile(fileName);
        }
        TAppParamStrings &params = AppParamStrings();
        // The title switch is read without being removed from the parameters, so the next change
        // of file can find it again.
        WideString title;
        (void)params.ReadSwitchedParam(u"title", title, /*bRemoveParams=*/false, false);
        // Index 0 is a hit as well; a negative index means that the switch was not given.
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

// The context points at the host and the devices without owning them, so both must live until the
// load or clear returns. FDesktopLoadState belongs to the window and is the same object for each
// call, which is how LoadingDesktop sees a running load. Fields not set here keep their defaults
// unless the caller fills them, as LoadDesktopFromIFF does.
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
    // Locals are destroyed in reverse order, so the loading status outlasts the context, the
    // devices and the host.
    TDesktopHost host(*this);
    TDeviceListDesktopDevices devices;
    TDesktopLoadContext context = LoadContext(host, devices);
    context.ShowObjectTree = ReadShowObjectTree();
    context.InstrumentStartAfterLoad = InstrumentStartAfterLoad();
    context.GeneratorStartAfterLoad = GeneratorStartAfterLoad();
    return kelvara::LoadDesktopFromIFF(aIFF, aDesk, dwOptions, context);
}

// Needs neither host nor devices, but shares FDesktopLoadState with the loading of a whole
// desktop.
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

// Reads the template as ini text held in memory. FTemplateLimitsBackup is the link to
// RestoreTemplateView, which hands the same object to RestoreTemplateToolbars.
void TKLVMainForm::ApplyTemplateView(const AnsiString &iniText)
{
    TMemIniFile ini;
    ini.SetText(AnsiToWide(iniText));
    ApplyTemplateToolbars(
        ini,
        FTemplateLimitsBackup,
        [this](std::size_t k) { return GetMainToolbarVisible(k); },
        [this](std::size_t k, bool visible) { SetMainToolbarVisible(k, visible); });
    // A template that does not mention the docks leaves them as they are; without this test the
    // default of true would show docks that were hidden.
    if (ini.ValueExists(u"InstrumentDock", u"Visible")) {
        SetInstrumentDocksVisible(ini.ReadBool(u"InstrumentDock", u"Visible", true));
    }
    IInstrument *active = ActiveInstrument();
    if (ini.ReadBool(u"Channels", u"DemoForceACV", false) && active != nullptr
        && Supports<IDemoInstrument>(active)) {
        // Channels without an object or without current settings are skipped.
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
    // No earlier dock state is kept, so the docks are shown whatever it was before the template.
    SetInstrumentDocksVisible(true);
}

} // namespace kelvara
