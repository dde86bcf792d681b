// The main window and the devices: arrival and removal, the active instrument, the Generators
// toolbar and the Instrument menu's open submenus.

#include "app/desktop/DesktopDevices.h"
#include "app/desktop/DesktopFile.h"
#include "app/mainwindow/TGeneratorActions.h"
#include "app/mainwindow/TKLVMainForm.h"
#include "app/mainwindow/TKLVMainForm_p.h"
#include "app/mainwindow/TMainActions.h"
#include "app/mainwindow/TMainMenuBar.h"
#include "app/mainwindow/TVTObjectTree.h"
#include "app/mainwindow/logic/InstrumentMenuRules.h"
#include "app/mainwindow/logic/TMeasureLog.h"
#include "common/TUsageStatistics.h"
#include "foundation/IJxInterfaceItem.h"
#include "foundation/IJxProperty.h"
#include "foundation/InterfaceItemNames.h"
#include "foundation/PropertyDisplayText.h"
#include "foundation/TObjectReferences.h"
#include "generator/model/IFunctionGenerator.h"
#include "instruments/devicelist/TDeviceList.h"
#include "instruments/hw/HWObjectInterfaces.h"
#include "instruments/settings/HWInterfaces.h"
#include "platform/gui/SystemColors.h"
#include "platform/rtl/CategoryLog.h"
#include "processing/blocks/DataCollectorFolder.h"
#include "signals/ISource.h"
#include "ui/base/ActionImages.h"
#include "ui/base/QtTexts.h"
#include "ui/base/TJXAction.h"
#include "ui/base/TOwnActionManager.h"
#include "ui/base/TTBOwnMenuItem.h"
#include "ui/base/TToolbarDock.h"
#include "ui/base/TToolbarItemStore.h"

#include <QMenu>

#include <cstdio>
#include <memory>

namespace kelvara {

namespace {

using main_form::ShortNameNoNumber;

// The text colour of the active instrument's tree node.
constexpr std::int32_t ActiveInstrumentColor = static_cast<std::int32_t>(clHighlight);
// A single matching bit is enough to trigger the refresh. A change mask of 0x24, for example,
// meets both this mask (0x4) and the next one (0x20), so ActiveInstrumentSettingsChanged runs both
// updates.
constexpr std::uint64_t QuickFunctionsEnabledChanges = 0x6;
constexpr std::uint64_t QuickFunctionsCheckedChanges = 0x20;

// Describes the generator's current settings for the device log. A generator without current
// settings gives an empty text, and DeviceOpened then logs the colon with nothing behind it.
std::string GeneratorStateText(IFunctionGenerator &generator)
{
    TComPtr<IFGSettings> settings;
    generator.GetCurrent(settings);
    if (!settings) {
        return {};
    }
    std::int64_t count = 0;
    // A failed read (negative result) counts as stopped, the same as a count of zero.
    const bool running = settings->Get(TSettingIndex::si3, count) >= 0 && count != 0;
    char text[160];
    // The buffer takes 159 characters and the terminator; snprintf cuts a longer text instead of
    // writing past the end.
    std::snprintf(text,
                  sizeof text,
                  "output %s, frequency %g Hz, amplitude %g, offset %g, %s",
                  settings->GetOutputOn() ? "on" : "off",
                  settings->GetFrequency(),
                  settings->GetAmplitude(),
                  settings->GetOffset(),
                  running ? "running" : "stopped");
    std::string state = text;
    // The signal type as the generator's item shows it.
    if (const TComPtr<IJxInterfaceItemList> items = Query<IJxInterfaceItemList>(&generator)) {
        // A generator without an item list, or without this item, simply gets no signal part in
        // its text.
        if (const TComPtr<IJxProperty> signalType =
                Query<IJxProperty>(FindInterfaceItem(items.Get(), "SignalType"))) {
            state += ", signal " + WideToUtf8(GetPropertyDisplayText(signalType.Get()));
        }
    }
    return state;
}

// The instrument whose settings `sender` are.
TComPtr<IInstrument> ControllerInstrument(IInterface *sender)
{
    // The sender may be a settings object or the instrument itself. Settings lead to the
    // instrument through their controller; if neither way yields an instrument the result is
    // empty, which callers must test.
    if (const TComPtr<ISettings> settings = Query<ISettings>(sender)) {
        return Query<IInstrument>(settings->GetController().Get());
    }
    return Query<IInstrument>(sender);
}

} // namespace

// Logs the device, then hands it on by kind. The generator's state is read before GeneratorArrival
// may load and start it, so the log shows the state found on opening.
void TKLVMainForm::DeviceOpened(TObject *, TCustomDeviceListItem *item)
{
    const TComPtr<IFunctionGenerator> generator = GeneratorOf(item->GetDevice());
    std::string text = "opened " + DeviceLogText(*item);
    if (generator) {
        text += ": " + GeneratorStateText(*generator);
    }
    LogLine("devices", text);
    // The two kind tests are independent: a device that is both scope and generator goes through
    // both arrivals, the scope part first.
    if (item->Kinds().Contains(TDeviceKind::dkScope)) {
        if (const TComPtr<IInstrument> instrument = Query<IInstrument>(item->GetDevice())) {
            InstrumentArrival(*instrument);
        }
    }
    // A device that is no generator itself may carry one.
    if (item->Kinds().Contains(TDeviceKind::dkGenerator) && generator) {
        GeneratorArrival(*generator);
    }
}

// Takes a newly opened instrument into the window: watch its settings, add it to tree and
// toolbars, make it active if none is, then load its stored set-up and start it.
void TKLVMainForm::InstrumentArrival(IInstrument &instrument)
{
    GlobalUsageStatistics().TraceAction(
        u"InstrumentArrival", std::u16string_view(instrument.GetName(0, ShortNameNoNumber)));
    // Registered before the early returns below, so instruments that arrive during start-up or a
    // desktop load are watched too. InstrumentRemoval and ReleaseDeviceHandlers take the same
    // handler off again.
    if (const TComPtr<IInstrumentSettings> settings = instrument.GetCurrentInstrumentSettings()) {
        settings->AddChangeHandler({this, &TKLVMainForm::InstrumentSettingsChanged});
    }
    // While the window starts, its deferred start-up takes the instruments on.
    if (FInitializing) {
        return;
    }
    AddInstrument(&instrument);
    // Comes after AddInstrument because SetActiveInstrument colours the instrument's tree node,
    // which has to exist by then. Later arrivals leave the active instrument as it is.
    if (FActiveInstrument == nullptr) {
        SetActiveInstrument(&instrument);
    }
    // A desktop being loaded sets the instrument up itself.
    if (LoadingDesktop()) {
        return;
    }
    // The load result is kept until the instrument is shown in the graph; StartIfLoaded then
    // decides from it.
    const std::int32_t result = LoadInstrumentInitFile(&instrument);
    ShowInstrumentInGraph(&instrument);
    StartIfLoaded(instrument, result);
}

// Unlike an instrument, a generator gets its tree node and its commands even during start-up or a
// desktop load; only loading and starting it are held back then.
void TKLVMainForm::GeneratorArrival(IFunctionGenerator &generator)
{
    FSignalTree->Add(&generator);
    if (!FInitializing && !LoadingDesktop()) {
        LoadAndStartGenerator(generator);
    }
    FGeneratorActions->Add(generator);
}

// Mirrors DeviceOpened while the device can still be queried: scopes lose their settings handler,
// generators their commands and their tree node.
void TKLVMainForm::DeviceClosing(TObject *, TCustomDeviceListItem *item)
{
    LogLine("devices", "closing " + DeviceLogText(*item));
    if (item->Kinds().Contains(TDeviceKind::dkScope)) {
        if (const TComPtr<IInstrument> instrument = Query<IInstrument>(item->GetDevice())) {
            InstrumentRemoval(*instrument);
        }
    }
    // Found as on opening, so that a carried generator loses its command as well.
    if (item->Kinds().Contains(TDeviceKind::dkGenerator)) {
        if (const TComPtr<IFunctionGenerator> generator = GeneratorOf(item->GetDevice())) {
            FGeneratorActions->Remove(*generator);
            if (TObjectTreeNode *node = FSignalTree->FindNodeOf(generator.Get())) {
                FSignalTree->Model().DeleteNode(node);
            }
        }
    }
}

// Undoes just the handler set in InstrumentArrival. Docks, action lists and the active instrument
// are dealt with in InstrumentHiding.
void TKLVMainForm::InstrumentRemoval(IInstrument &instrument)
{
    GlobalUsageStatistics().TraceAction(
        u"InstrumentRemoval", std::u16string_view(instrument.GetName(0, ShortNameNoNumber)));
    if (const TComPtr<IInstrumentSettings> settings = instrument.GetCurrentInstrumentSettings()) {
        settings->RemoveChangeHandler({this, &TKLVMainForm::InstrumentSettingsChanged});
    }
}

void TKLVMainForm::AddInstrument(IInstrument *instrument)
{
    if (instrument == nullptr) {
        return;
    }
    // Keeps a repeated call from adding a second node for the same instrument.
    if (FSignalTree->FindNodeOf(instrument) == nullptr) {
        FSignalTree->Add(instrument);
    }
    BuildInstrumentToolbars(instrument, -1);
    FMeasureLog->Add(instrument);
}

// Takes ownership of the list. Its place in the vector is its link to the instrument: with two
// lists already held, the new one gets index 2 and belongs to reference 2. Lists must therefore be
// added in the order of FInstrumentReferences. Shortcuts start enabled just for the active
// instrument, so that instruments with the same keys do not compete.
void TKLVMainForm::AddInstrumentActionList(std::unique_ptr<TOwnActionManager> list)
{
    const auto index = static_cast<std::int32_t>(FInstrumentActionLists.size());
    const bool active = index < FInstrumentReferences->Count() && FActiveInstrument != nullptr
                        && Identity(FInstrumentReferences->Objects(index)).Get()
                               == Identity(FActiveInstrument).Get();
    list->SetShortCutsEnabled(active);
    FInstrumentActionLists.push_back(std::move(list));
}

// Compares identities, because two interface pointers to one object can differ in value. A null or
// unlisted instrument gives -1, which callers must test before using it as an index.
std::int32_t TKLVMainForm::InstrumentIndex(IInterface *instrument) const
{
    IInterface *identity = Identity(instrument).Get();
    for (std::int32_t i = 0; identity != nullptr && i < FInstrumentReferences->Count(); ++i) {
        if (Identity(FInstrumentReferences->Objects(i)).Get() == identity) {
            return i;
        }
    }
    return -1;
}

// Moves the active role from one instrument to another; null leaves none active. Everything tied
// to the old one (handler, shortcuts, node colour) is undone while FActiveInstrument still points
// to it, since ActiveInstrument() is how it is found. Setting the same instrument again does
// nothing, and nor does a call while the window is being destroyed.
void TKLVMainForm::SetActiveInstrument(IInstrument *instrument)
{
    IInterface *object = instrument;
    if (FDestroying || Identity(object).Get() == Identity(FActiveInstrument).Get()) {
        return;
    }
    if (IInstrument *old = ActiveInstrument()) {
        if (const TComPtr<IInstrumentSettings> next = old->GetNextInstrumentSettings()) {
            next->RemoveChangeHandler({this, &TKLVMainForm::ActiveInstrumentSettingsChanged});
        }
        const std::int32_t index = InstrumentIndex(old);
        if (index >= 0 && static_cast<std::size_t>(index) < FInstrumentActionLists.size()) {
            FInstrumentActionLists[static_cast<std::size_t>(index)]->SetShortCutsEnabled(false);
        }
        MarkActiveInstrumentNode(nullptr);
    }
    FActiveInstrument = object;
    if (instrument != nullptr) {
        LogLine("startup", "active instrument " + WideToUtf8(instrument->GetName(0, {})));
        MarkActiveInstrumentNode(instrument);
        const std::int32_t index = InstrumentIndex(instrument);
        if (index >= 0 && static_cast<std::size_t>(index) < FInstrumentActionLists.size()) {
            FInstrumentActionLists[static_cast<std::size_t>(index)]->SetShortCutsEnabled(true);
        }
        if (const TComPtr<IInstrumentSettings> next = instrument->GetNextInstrumentSettings()) {
            next->AddChangeHandler({this, &TKLVMainForm::ActiveInstrumentSettingsChanged});
        }
    }
    // These updates run for null as well, so the commands also follow when the last instrument
    // goes.
    UpdateQuickFunctionsEnabled();
    UpdateQuickFunctionsChecked();
    if (TJXAction *info = FActions->Find("FAcInstrumentsInfo")) {
        info->SetEnabled(instrument != nullptr, "no instrument is active");
    }
}

// Null takes the mark away, an instrument sets it. Clearing stops at the first coloured node,
// which relies on at most one being marked; so SetActiveInstrument clears the old mark before it
// sets a new one.
void TKLVMainForm::MarkActiveInstrumentNode(IInstrument *instrument)
{
    if (FSignalTree == nullptr) {
        return;
    }
    TObjectTreeModel &model = FSignalTree->Model();
    if (instrument == nullptr) {
        for (const std::unique_ptr<TObjectTreeNode> &node : model.InstrumentNode()->Children) {
            // A colour of -1 means the node has no colour of its own.
            if (node->Color != -1) {
                model.SetColor(node.get(), -1);
                return;
            }
        }
        return;
    }
    if (TObjectTreeNode *node = model.FindNodeOf(instrument)) {
        model.SetColor(node, ActiveInstrumentColor);
    }
}

IInstrument *TKLVMainForm::ActiveInstrument() const noexcept
{
    // The cast down is valid because SetActiveInstrument stores an IInstrument pointer as its
    // IInterface base. Storing another interface of the same object there would break it.
    return static_cast<IInstrument *>(FActiveInstrument);
}

// Lists the instruments in the order of FInstrumentReferences. The pointers are plain, so the
// result keeps no instrument alive and should not be stored.
std::vector<IInterface *> TKLVMainForm::Instruments() const
{
    std::vector<IInterface *> instruments;
    for (std::int32_t i = 0; i < FInstrumentReferences->Count(); ++i) {
        instruments.push_back(FInstrumentReferences->Objects(i));
    }
    return instruments;
}

// Drops what the window holds for an instrument that is going away and, if it was the active one,
// picks a successor.
void TKLVMainForm::InstrumentHiding(TObject *, IInterface *object)
{
    IInterface *identity = Identity(object).Get();
    const std::int32_t index = InstrumentIndex(object);
    if (index >= 0) {
        const auto i = static_cast<std::size_t>(index);
        // The three vectors are matched to instruments by index, so the same position is erased
        // from each. Each has its own size test because one may be shorter than the others.
        if (i < FInstrumentDocks.size()) {
            FInstrumentDocks.erase(FInstrumentDocks.begin() + index);
        }
        if (i < FInstrumentUserItems.size()) {
            FInstrumentUserItems.erase(FInstrumentUserItems.begin() + index);
        }
        if (i < FInstrumentActionLists.size()) {
            FInstrumentActionLists.erase(FInstrumentActionLists.begin() + index);
        }
        if (const TComPtr<IInstrument> instrument = Query<IInstrument>(object)) {
            for (std::int32_t c = 0; c < instrument->GetChannelCount(); ++c) {
                if (const TComPtr<IChannel> channel = instrument->GetChannel(c)) {
                    // Repeats until Remove finds nothing more, as a channel can be listed more
                    // than once.
                    while (FInstrumentChannelReferences->Remove(channel.Get())) {
                    }
                }
            }
        }
    }
    if (FActiveInstrument == nullptr || Identity(FActiveInstrument).Get() != identity) {
        return;
    }
    // The first other open scope takes over. The identity test is needed because the hiding
    // instrument may still be among the open devices; without another scope `next` stays empty and
    // no instrument is active.
    TComPtr<IInstrument> next;
    for (const TComPtr<IInterface> &device :
         GetDeviceList().GetOpenDevices({TDeviceKind::dkScope})) {
        if (Identity(device.Get()).Get() != identity) {
            next = Query<IInstrument>(device.Get());
            break;
        }
    }
    SetActiveInstrument(next.Get());
}

// One hiding channel clears the toolbars of its whole instrument, not just the channel's own.
void TKLVMainForm::InstrumentChannelHiding(TObject *, IInterface *object)
{
    if (const TComPtr<IChannel> channel = Query<IChannel>(object)) {
        if (const TComPtr<IInstrument> instrument = channel->GetInstrument()) {
            ClearInstrumentToolbars(instrument.Get());
        }
    }
}

// Gathers the facts and leaves the decision to InstrumentChangeOf; the switch just carries it out.
void TKLVMainForm::InstrumentSettingsChanged(IInterface *sender, TSettingMask changes)
{
    const std::uint64_t bits = changes.Bits();
    const TComPtr<IInstrument> instrument = ControllerInstrument(sender);
    if (!instrument) {
        return;
    }
    bool stream = false;
    TDateTime dataTime = 0;
    // Mode and data time are fetched just for changes with this bit. For others the rule gets
    // `stream` false and a time of 0.
    if ((bits & 0x10) != 0) {
        if (const TComPtr<IInstrumentSettings> current =
                instrument->GetCurrentInstrumentSettings()) {
            stream = current->GetMode() == TMeasuringMode::mmStream;
        }
        if (const TComPtr<ISource> first = Query<ISource>(instrument->GetChannel(0).Get())) {
            dataTime = first->GetDateTime();
        }
    }
    switch (InstrumentChangeOf(bits, stream, FDesktopFileInfoEx->bAskLoadIDX, dataTime)) {
    case TInstrumentChange::icRebuildToolbars:
        ClearInstrumentToolbars(instrument.Get());
        BuildInstrumentToolbars(instrument.Get(), -1);
        break;
    case TInstrumentChange::icOfferSeriesIndex:
        // The index a collector of the recording wrote, else the one its time stamp names.
        FFilenameAskLoadIDX = RecordingSeriesIndexFile(*instrument);
        if (FFilenameAskLoadIDX.empty()) {
            FFilenameAskLoadIDX = SeriesIndexFileName(GetDataCollectorSavePath(), dataTime);
        }
        // Posted rather than asked here, so the question comes up after this notification has
        // returned. The file name waits in FFilenameAskLoadIDX and has to be set before the
        // message is handled.
        PostToSelf(WM_ASKLOADIDX);
        break;
    case TInstrumentChange::icNone:
        break;
    }
}

// Listens to the active instrument's next settings, whereas InstrumentSettingsChanged listens to
// the current settings of each arrived instrument.
void TKLVMainForm::ActiveInstrumentSettingsChanged(IInterface *, TSettingMask changes)
{
    const std::uint64_t bits = changes.Bits();
    if ((bits & QuickFunctionsEnabledChanges) != 0) {
        UpdateQuickFunctionsEnabled();
    }
    if ((bits & QuickFunctionsCheckedChanges) != 0) {
        UpdateQuickFunctionsChecked();
    }
}

// The handlers carry a pointer to this window, so they must be off the devices before it is gone.
// A device error is logged and not passed on, because no exception may leave a noexcept method.
void TKLVMainForm::ReleaseDeviceHandlers() noexcept
{
    try {
        if (IInstrument *active = ActiveInstrument()) {
            if (const TComPtr<IInstrumentSettings> next = active->GetNextInstrumentSettings()) {
                next->RemoveChangeHandler({this, &TKLVMainForm::ActiveInstrumentSettingsChanged});
            }
        }
        for (const TComPtr<IInterface> &device :
             GetDeviceList().GetOpenDevices({TDeviceKind::dkScope})) {
            if (const TComPtr<IInstrument> instrument = Query<IInstrument>(device.Get())) {
                if (const TComPtr<IInstrumentSettings> current =
                        instrument->GetCurrentInstrumentSettings()) {
                    current->RemoveChangeHandler({this, &TKLVMainForm::InstrumentSettingsChanged});
                }
            }
        }
    } catch (const std::exception &e) {
        LogLine("devices", std::string("device handlers not released: ") + e.what());
    }
}

// Refills both submenus each time the menu opens, so they show the devices as they are at that
// moment.
void TKLVMainForm::InstrumentMenuPopup()
{
    FillOpenSubMenu("tbiOpenScope", TDeviceKind::dkScope);
    FillOpenSubMenu("tbiOpenGenerator", TDeviceKind::dkGenerator);
    UpdateCombiActionsEnabled();
}

void TKLVMainForm::FillOpenSubMenu(std::string_view name, TDeviceKind kind)
{
    TTBOwnMenuItem *submenu = FMainMenu->Item(name);
    if (submenu == nullptr) {
        return;
    }
    // Works on a copy of the list, because deleting a QAction takes it out of its menu and would
    // change the list during the walk.
    const QList<QAction *> old = submenu->SubItems()->actions();
    qDeleteAll(old);
    const std::vector<TOpenDeviceEntry> entries = OpenDeviceEntries(GetDeviceList(), kind);
    for (const TOpenDeviceEntry &entry : entries) {
        // Shared with the command's lambda, so the offered device lives as long as the action that
        // opens it and outlasts `entries`.
        auto offered = std::make_shared<TOfferedDevice>(*entry.Item);
        auto *action = new TJXAction;
        action->setText(ToQString(entry.Caption));
        action->ImageIndex = entry.ImageIndex;
        FObjectActionImages->Add(*action);
        action->SetOnExecute([offered](TJXAction &) { (void)offered->Open(); });
        action->SetEnabled(entry.Enabled, "the device cannot be opened now");
        TTBOwnMenuItem *item = submenu->AddSubAction(action);
        // The item becomes the action's parent, so deleting the item on the next refill deletes
        // the action too.
        action->setParent(item);
    }
    // Greyed out just when the list is empty. Devices that cannot be opened now still count, so
    // their disabled entries remain visible.
    if (TJXAction *holder = FMainMenu->SubMenuHolder(name)) {
        holder->SetEnabled(!entries.empty(), "no such device was found");
    }
}

} // namespace kelvara
