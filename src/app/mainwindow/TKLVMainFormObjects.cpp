/*
 * Ties the main window's object tree, its popups and the list of active signals to commands on
 * instruments, generators and signals. CreateObjectHandlers sets the callbacks and registers
 * ObjectUIItemsProvider, through which the registry gets the entries of FObjectCommands.
 * BuildObjectMenu then asks that registry for the entries of the selected objects, and a chosen
 * command comes back to one of the External... methods, which fetch their objects with
 * ObjectsOfSender. The tree and FActions must exist before the handlers and actions are created.
 * FreeObjectHandlers takes the callbacks back, because the registry, the signal list and the
 * trigger window hook are not owned by the window.
 */
#include "app/mainwindow/TKLVMainForm.h"
#include "app/mainwindow/TMainActions.h"
#include "app/mainwindow/TVTObjectTree.h"
#include "app/mainwindow/logic/MainActionTable.h"
#include "app/mainwindow/logic/MainWindowSettings.h"
#include "app/mainwindow/logic/ObjectCommandRules.h"
#include "app/mainwindow/logic/ObjectTreePopup.h"
#include "app/mainwindow/logic/TObjectCommands.h"
#include "app/registrations/ui/TAvailableSignalsMenu.h"
#include "common/TUsageStatistics.h"
#include "display/meters/output/TSinkAutoDisk.h"
#include "display/graph/TDXGraph.h"
#include "display/graph/TDXView.h"
#include "files/TDataFileFormats.h"
#include "foundation/IJxInterfaceItem.h"
#include "generator/model/IFunctionGenerator.h"
#include "generator/model/TDemoFG.h"
#include "instruments/demo/TDemoHW.h"
#include "instruments/devicelist/TDeviceList.h"
#include "instruments/hw/HWObjectInterfaces.h"
#include "instruments/trigger/TriggerInterfaces.h"
#include "signals/ISource.h"
#include "signals/SignalListRoutines.h"
#include "signals/TActiveSignals.h"
#include "signals/TAvailableSignals.h"
#include "ui/base/AppUIItems.h"
#include "ui/base/QtTexts.h"
#include "ui/base/TJXAction.h"
#include "ui/base/TJxInterfaceItemMenuItem.h"
#include "ui/base/TJxMenuView.h"
#include "ui/base/TriggerWindowHook.h"
#include "ui/base/UserCommands.h"

#include <QCursor>
#include <QMenu>

namespace kelvara {

namespace {

// An entry of the tree's popup for a main-window command: the command's own action with
// its picture and sub-menu, or, without pictures, an entry of its own that runs it.
void AddActionEntry(QMenu &menu, TMainActions &actions, std::string_view name, bool withImage)
{
    // A command that was never created adds nothing, so callers can name commands without checking
    // first.
    TJXAction *action = actions.Find(name);
    if (action == nullptr) {
        return;
    }
    // Sub-actions win over withImage: a command that has them becomes a sub-menu with its icon in
    // either case.
    const std::vector<TJXAction *> subActions = actions.SubActions(*action);
    if (!subActions.empty()) {
        QMenu *sub = menu.addMenu(action->icon(), action->text());
        sub->menuAction()->setObjectName(action->objectName());
        for (TJXAction *subAction : subActions) {
            sub->addAction(subAction);
        }
        return;
    }
    if (withImage) {
        menu.addAction(action);
        return;
    }
    // This entry copies text, enabled and visible state once. A later change of the command's
    // action does not reach it, so the state must be up to date before the popup is filled.
    QAction *entry = menu.addAction(action->text());
    entry->setObjectName(action->objectName());
    entry->setEnabled(action->isEnabled());
    entry->setVisible(action->isVisible());
    // The QPointer turns null when the action is destroyed, so an entry that outlives its command
    // does nothing when chosen.
    const QPointer<TJXAction> target(action);
    QObject::connect(entry, &QAction::triggered, entry, [target] {
        if (target) {
            target->trigger();
        }
    });
}

// A generator may support IInstrument as well; such an object does not count as an instrument
// here, so clicking it in the tree leaves the active instrument alone.
bool IsInstrumentObject(IInterface *object)
{
    return Supports<IInstrument>(object) && !Supports<IFunctionGenerator>(object);
}

} // namespace

void TKLVMainForm::CreateObjectActions()
{
    // One handler serves both commands: the sub-action's Tag alone tells CreateDemoDeviceExecute
    // which model to make and whether it is a generator.
    const auto demo = [this](TJXAction &sender) { CreateDemoDeviceExecute(sender.Tag); };
    FActions->CreateWithSubActions("FAcCreateDemoInstrument",
                                   DemoModelActionRows(TDemoModelKind::dmOscilloscope,
                                                       SupportedDemoScopeTypes(),
                                                       SupportedDemoGeneratorTypes()),
                                   demo);
    FActions->CreateWithSubActions("FAcCreateDemoGenerator",
                                   DemoModelActionRows(TDemoModelKind::dmGenerator,
                                                       SupportedDemoScopeTypes(),
                                                       SupportedDemoGeneratorTypes()),
                                   demo);
}

void TKLVMainForm::CreateObjectHandlers()
{
    // Has to exist before ObjectUIItemsProvider is registered below, since the provider uses it
    // without a null check.
    FObjectCommands = std::make_unique<TObjectCommands>();
    FObjectCommands->Handler(TObjectCommand::ocSourcesToActiveGraph).OnExecute =
        TNotifyEvent(this, &TKLVMainForm::ExternalSourcesToActiveGraph);
    FObjectCommands->Handler(TObjectCommand::ocShowInfo).OnExecute =
        TNotifyEvent(this, &TKLVMainForm::ExternalInstrumentInfo);
    // The trigger windows come from the instrument library when it is installed.
    if (HasTriggerWindowOpener()) {
        TObjectCommandHandler &trigger =
            FObjectCommands->Handler(TObjectCommand::ocTriggerProperties);
        trigger.OnExecute = TNotifyEvent(this, &TKLVMainForm::ExternalTriggerProperties);
        // The return value and `enabled` are separate answers. False means that there is nothing
        // to edit, and `enabled` is then left untouched. If the native set has entries but the
        // currently supported set is empty, the result is true with `enabled` false.
        trigger.CanEditTrigger = [](IInterface *object, bool &enabled) {
            const TComPtr<ITrigger> trigger = Query<ITrigger>(object);
            // The settings asked are those of the object behind GetNext, not of the trigger
            // itself; a trigger without a next one cannot be edited.
            const TComPtr<ISettings> next = trigger ? trigger->GetNext() : nullptr;
            if (!next || next->GetNativeSupportsSet().Empty()) {
                return false;
            }
            enabled = !next->GetSupportsSet().Empty();
            return true;
        };
        SetTriggerWindowOwner(this);
    }
    FObjectCommands->Handler(TObjectCommand::ocAddAutoDisk).OnExecute =
        TNotifyEvent(this, &TKLVMainForm::ExternalAddAutoDisk);
    TObjectCommandHandler &exportData = FObjectCommands->Handler(TObjectCommand::ocExportData);
    exportData.OnExecute = TNotifyEvent(this, &TKLVMainForm::ExternalExportData);
    exportData.CanExport = [this](const std::vector<TComPtr<IInterface>> &objects) {
        return CanExportObjectsData(objects);
    };
    FObjectCommands->Handler(TObjectCommand::ocLoadObjects).OnExecute =
        TNotifyEvent(this, &TKLVMainForm::LoadObjectsExecute);
    FObjectCommands->Handler(TObjectCommand::ocSaveObjects).OnExecute =
        TNotifyEvent(this, &TKLVMainForm::SaveObjectsExecute);
    // The selected graph is looked up at each call instead of being captured, so the answer
    // follows the current selection and no pointer to a deleted graph is kept.
    FObjectCommands->CanToggleOnActiveGraph = [this](const std::vector<TComPtr<IInterface>> &s) {
        TDXGraph *graph = FView != nullptr ? FView->SelectedGraph() : nullptr;
        return graph != nullptr && graph->CanAddRemoveMultiple(s);
    };
    if (TAppUIItems *registry = FindAppUIItems()) {
        registry->Add(TUIItemGetEvent(this, &TKLVMainForm::ObjectUIItemsProvider));
    }

    // 14. The active signals show in the tree; the add-object menus over the registry.
    TActiveSignals &active = GetActiveSignals();
    active.OnSignalAdded = TNotifyIUnknown(this, &TKLVMainForm::ActiveSignalAdded);
    active.OnSignalRemoved = TNotifyIUnknown(this, &TKLVMainForm::ActiveSignalRemoved);
    FAvailableSignalsMenu = std::make_unique<TAvailableSignalsMenu>(GetAvailableSignals());

    FObjectMenu = std::make_unique<TJxMenuItemEx>();
    FSignalTree->OnContextPopup =
        [this](TVTObjectTree &tree, std::optional<TPoint> mousePos, bool &handled) {
            ObjectTreeContextPopup(tree, mousePos, handled);
        };
    FSignalTree->OnClick = [this](TVTObjectTree &tree, TObjectTreeNode *clicked) {
        ObjectTreeClick(tree, clicked);
    };
    FSignalTree->OnDblClick = [this](TVTObjectTree &tree) { ObjectTreeDblClick(tree); };
    FSignalTree->OnMouseMove = [this](TVTObjectTree &tree, TPoint pos) {
        ObjectTreeMouseMove(tree, pos);
    };
    // Without mouse tracking Qt reports moves only while a button is held, and the hints would not
    // follow the pointer. The viewport needs it too, because it is the widget that receives the
    // mouse events of a scroll area.
    FSignalTree->setMouseTracking(true);
    FSignalTree->viewport()->setMouseTracking(true);
}

// Undoes CreateObjectHandlers for everything that could still call into this window. Registry and
// signal list are looked up with the Find functions, as either may be absent by now.
void TKLVMainForm::FreeObjectHandlers() noexcept
{
    // The owner is reset only while it is still this window; one set by somebody else since then
    // stays.
    if (TriggerWindowOwner() == this) {
        SetTriggerWindowOwner(nullptr);
    }
    if (TAppUIItems *registry = FindAppUIItems()) {
        registry->Remove(TUIItemGetEvent(this, &TKLVMainForm::ObjectUIItemsProvider));
    }
    if (TActiveSignals *active = FindActiveSignals()) {
        // Each event holds a single handler, so it is compared before clearing: a handler that
        // another object has put there in the meantime must survive.
        if (active->OnSignalAdded == TNotifyIUnknown(this, &TKLVMainForm::ActiveSignalAdded)) {
            active->OnSignalAdded = {};
        }
        if (active->OnSignalRemoved == TNotifyIUnknown(this, &TKLVMainForm::ActiveSignalRemoved)) {
            active->OnSignalRemoved = {};
        }
    }
    if (FSignalTree != nullptr) {
        FSignalTree->OnContextPopup = nullptr;
        FSignalTree->OnClick = nullptr;
        FSignalTree->OnDblClick = nullptr;
        FSignalTree->OnMouseMove = nullptr;
    }
}

void TKLVMainForm::ObjectUIItemsProvider(void *,
                                         const std::vector<TComPtr<IInterface>> *objects,
                                         TComPtr<IJxInterfaceItemList> &items)
{
    // With no objects the list is left exactly as it came in, including a null one.
    if (objects == nullptr || objects->empty()) {
        return;
    }
    // The list built so far goes in and the returned one takes its place, so entries are added to
    // those already present.
    items = FObjectCommands->AppendItems(items.Get(), *objects);
}

void TKLVMainForm::ExternalTriggerProperties(TObject *sender)
{
    const std::vector<TComPtr<IInterface>> objects = ObjectsOfSender(sender);
    // Only the first object counts; further selected ones are ignored, and an object without
    // ITrigger opens no window.
    if (!objects.empty() && Supports<ITrigger>(objects.front().Get())) {
        OpenTriggerWindow(objects.front().Get());
    }
}

void TKLVMainForm::ExternalSourcesToActiveGraph(TObject *sender)
{
    const std::vector<TComPtr<IInterface>> sources = ObjectsOfSender(sender);
    TDXGraph *graph = FView != nullptr ? FView->SelectedGraph() : nullptr;
    // The graph selected when the command runs, which may differ from the one the menu asked.
    if (sources.empty() || graph == nullptr || !graph->CanAddRemoveMultiple(sources)) {
        return;
    }
    graph->AddRemoveMultiple(sources);
}

void TKLVMainForm::ExternalExportData(TObject *sender)
{
    const std::vector<TComPtr<IInterface>> objects = ObjectsOfSender(sender);
    if (objects.empty()) {
        return;
    }
    // The lambda refers to the local list, so it has to run before this method returns.
    RunUserCommand([&objects] { (void)DataFileFormats().SaveObjectData(objects, {}, 0, {}); });
}

void TKLVMainForm::ExternalAddAutoDisk(TObject *sender)
{
    const std::vector<TComPtr<IInterface>> objects = ObjectsOfSender(sender);
    const TComPtr<IInstrument> instrument =
        objects.empty() ? nullptr : Query<IInstrument>(objects.front().Get());
    if (!instrument) {
        return;
    }
    RunUserCommand([&instrument] {
        TSinkAutoDisk *sink = CreateObject<TSinkAutoDisk>();
        // `sink` is a bare pointer; this reference keeps the object alive through the steps below,
        // whether or not it gets connected or added to the active signals.
        const TComPtr<IInterface> keep(sink->Self());
        sink->SetFileNameOptions(ReadAutoDiskFileNameOptions());
        // The sink joins the setup also when the connection was refused.
        if (const TComPtr<ISource> channel = Query<ISource>(instrument->GetChannel(0).Get())) {
            (void)sink->ConnectSource(channel.Get());
        }
        if (const TComPtr<ISignal> signal = Query<ISignal>(keep.Get())) {
            GetActiveSignals().Add(signal.Get());
        }
    });
}

void TKLVMainForm::BuildObjectMenu(TJxMenuItemEx &menu,
                                   const std::vector<TComPtr<IInterface>> &objects,
                                   const WideString &tracePrefix)
{
    TAppUIItems *registry = FindAppUIItems();
    if (objects.empty() || registry == nullptr) {
        return;
    }
    // The registry collects the entries from its registered providers, ObjectUIItemsProvider among
    // them.
    const TComPtr<IJxInterfaceItemList> items = registry->GetUIItemsFor(&objects, this);
    if (!items || items->GetCount() == 0) {
        return;
    }
    // Added only once there are entries to follow, so that the menu never ends in a stray
    // separator.
    menu.AddSeparator();
    FillMenuFromInterfaceItems(
        items.Get(), menu, 0, tracePrefix + ObjectMenuTraceName(objects) + u".");
}

// Chooses and fills the popup for the clicked node or, without a mouse position, for the
// selection. The add-object kinds drop down their own menu at once and leave `handled` as it came.
// The others fill the tree's popup and clear `handled`.
void TKLVMainForm::ObjectTreeContextPopup(TVTObjectTree &tree,
                                          std::optional<TPoint> mousePos,
                                          bool &handled)
{
    // Stays in force until the method returns, so the prefix path read for the object menu further
    // down includes it.
    TTracePrefixScope prefix(u"ObjectTree.PopupMenu");
    TUsageStatistics &statistics = GlobalUsageStatistics();
    TObjectTreeModel &model = tree.Model();
    TObjectTreeNode *clicked = nullptr;
    // The fallback position in the viewport, used when there is neither a mouse position nor a
    // selection.
    QPoint local(10, 10);
    if (mousePos) {
        local = QPoint(mousePos->X, mousePos->Y);
        clicked = tree.NodeAt(tree.indexAt(local));
    } else if (!model.Selection().empty()) {
        // Ten pixels inside the first selected node: a node drawn at (20, 54) gives (30, 64).
        // `clicked` stays null, which leaves the choice of popup to the model.
        local = tree.visualRect(tree.IndexOf(model.Selection().front())).topLeft() + QPoint(10, 10);
    }
    const QPoint screen = tree.viewport()->mapToGlobal(local);
    const TTreePopupChoice choice = ChooseTreePopup(model, clicked);
    if (!choice.Trace.empty()) {
        statistics.Trace(choice.Trace);
    }
    QMenu &popup = tree.PopupMenu();
    switch (choice.Kind) {
    case TTreePopupKind::tpAddAll:
    case TTreePopupKind::tpAddSources:
    case TTreePopupKind::tpAddProcessing:
    case TTreePopupKind::tpAddSinks:
        FAvailableSignalsMenu->DropDown(screen.x(), screen.y(), choice.AddKind);
        return;
    case TTreePopupKind::tpInstruments:
        // Must come before the combi entries are added, since AddActionEntry copies their enabled
        // state when it makes them.
        UpdateCombiActionsEnabled();
        popup.addSeparator();
        AddActionEntry(popup, *FActions, "FAcCreateDemoInstrument", /*withImage=*/true);
        AddActionEntry(popup, *FActions, "FAcCreateCombiDirect", /*withImage=*/false);
        AddActionEntry(popup, *FActions, "FAcCreateCombiDialog", /*withImage=*/false);
        handled = false;
        break;
    case TTreePopupKind::tpGenerators:
        popup.addSeparator();
        AddActionEntry(popup, *FActions, "FAcCreateDemoGenerator", /*withImage=*/true);
        handled = false;
        break;
    case TTreePopupKind::tpObjectMenu:
        // The old view was built on FObjectMenu, so it goes before the items it shows are cleared.
        // On the first call there is no view, and deleting null does nothing.
        delete FObjectMenuView.data();
        FObjectMenu->Clear();
        BuildObjectMenu(*FObjectMenu, model.GetSelectedObjects(), statistics.TracePrefixPath());
        FObjectMenuView = new TJxMenuView(&popup, *FObjectMenu);
        handled = false;
        break;
    }
    // With a mouse position the filled popup is left to the caller. Without one it is shown here
    // at the computed point, and `handled` becomes true so that it is not shown a second time. An
    // empty popup is not shown at all.
    if (!handled && !mousePos && !popup.isEmpty()) {
        popup.popup(screen);
        handled = true;
    }
}

void TKLVMainForm::ObjectTreeClick(TVTObjectTree &tree, TObjectTreeNode *clicked)
{
    TObjectTreeModel &model = tree.Model();
    // The click acts on the node under the pointer, never on a selection it left unchanged.
    const TObjectTreeNode *target = ClickTarget(model, clicked);
    if (target == nullptr) {
        return;
    }
    IInterface *object = target->Object.Get();
    // The instrument is made active before a popup can open below.
    if (IsInstrumentObject(object)) {
        SetActiveInstrument(Query<IInstrument>(object).Get());
    }
    if (ClickOpensPopup(model, target)) {
        // The pointer's screen position is turned into viewport coordinates, the system that
        // ObjectTreeContextPopup maps back to the screen.
        const QPoint at = tree.viewport()->mapFromGlobal(QCursor::pos());
        tree.ContextPopup(TPoint{at.x(), at.y()});
    }
}

void TKLVMainForm::ObjectTreeDblClick(TVTObjectTree &tree)
{
    const std::vector<TComPtr<IInterface>> objects = tree.GetSelectedObjects();
    TDXGraph *graph = FView != nullptr ? FView->SelectedGraph() : nullptr;
    // All or nothing: a single selected object that is neither a source nor a non-empty container
    // makes the double click do nothing.
    if (graph == nullptr || !AreAllSourcesOrNonEmptyContainers(objects)) {
        return;
    }
    TInterfaceList sources;
    // The graph is asked about, and given, the sources inside the containers rather than the
    // containers themselves.
    ExpandSources(objects, sources);
    if (graph->CanAddRemoveMultiple(sources)) {
        graph->AddRemoveMultiple(sources);
    }
}

void TKLVMainForm::ObjectTreeMouseMove(TVTObjectTree &tree, TPoint pos)
{
    TObjectTreeNode *node = tree.NodeAt(tree.indexAt(QPoint(pos.X, pos.Y)));
    // Null is a valid node here, meaning empty space, so FHintSet is needed to tell "no hint
    // worked out yet" from "last over empty space". Otherwise a first move over empty space would
    // be skipped. FLastHintNode is only compared, never dereferenced.
    if (FHintSet && node == FLastHintNode) {
        return;
    }
    FHintSet = true;
    FLastHintNode = node;
    // No value means that the present tooltip stays.
    if (const std::optional<WideString> hint = ObjectTreeHint(tree.Model(), node)) {
        tree.setToolTip(ToQString(*hint));
    }
}

void TKLVMainForm::ActiveSignalAdded(TObject *, IInterface *signal)
{
    // The list announces a signal again when it is added twice; the tree shows it once.
    if (FSignalTree != nullptr && FSignalTree->FindNodeOf(signal) == nullptr) {
        FSignalTree->Add(signal);
    }
}

void TKLVMainForm::ActiveSignalRemoved(TObject *, IInterface *)
{
    // The tree's node follows its object's end by itself.
}

void TKLVMainForm::CreateDemoDeviceExecute(std::int32_t tag)
{
    TDemoDeviceRequest request;
    // A tag that stands for no demo model ends the command before anything is traced or created.
    if (!DemoDeviceOfTag(tag, request)) {
        return;
    }
    // A generator with the short name ABC is traced as
    // MainMenu.Instruments.CreateDemoGenerator(ABC). The parentheses around the choice are needed,
    // because + binds tighter than ?: and the name would otherwise be joined to the second text
    // only.
    const WideString trace = (request.Generator ? u"MainMenu.Instruments.CreateDemoGenerator("
                                                : u"MainMenu.Instruments.CreateDemoOscilloscope(")
                             + request.ShortName + u")";
    GlobalUsageStatistics().Trace(trace);
    TComPtr<IInterface> device;
    if (request.Generator) {
        device = CreateObject<TDemoFG>(request.ShortName)->Self();
    } else {
        device = CreateObject<TDemoHW>(request.ShortName)->Self();
    }
    // The device only joins the device list here; this method does not make it the active
    // instrument.
    GetDeviceList().Add(
        std::make_unique<TDeviceListItemUnknownOrigin>(device.Get(), GetDemoDeviceLocation()));
}

// Puts the instrument's first channel on an empty graph after an auto setup, but only while its
// channels feed nothing, so an instrument already in use keeps its arrangement.
void TKLVMainForm::AutoSetupExecuted(IInstrument *instrument)
{
    // The order matters: the null tests come first, as the later conditions use the instrument.
    if (instrument == nullptr || FView == nullptr || instrument->GetChannelCount() == 0
        || !ChannelsFeedNothing(*instrument)) {
        return;
    }
    const TComPtr<ISource> channel = Query<ISource>(instrument->GetChannel(0).Get());
    // A graph is requested only when channel 0 really is a source; without a channel or a graph
    // nothing changes.
    TDXGraph *graph = channel ? FView->GetEmptyGraph() : nullptr;
    if (graph != nullptr) {
        (void)graph->Add(channel.Get(), TAlign::alLeft);
    }
}

} // namespace kelvara
