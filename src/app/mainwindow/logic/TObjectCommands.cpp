/*
 * Decides which main window commands a selection of objects gets and packs each into an external
 * action item. Choose applies the tests and yields commands with their groups; AppendItems turns
 * these into items that carry the handler and the objects, and ObjectsOfSender reads the objects
 * back from the action that is passed as sender. The handlers have to be filled before a menu is
 * built, since both steps read them. The remaining functions classify a selection or name it for
 * traces.
 */
#include "app/mainwindow/logic/TObjectCommands.h"

#include "common/TextTable.h"
#include "foundation/IJXObject.h"
#include "foundation/ISignal.h"
#include "foundation/InterfaceItemListRoutines.h"
#include "foundation/TJxActionExternal.h"
#include "generator/model/IFunctionGenerator.h"
#include "instruments/devices/IJXDevice.h"
#include "instruments/hw/HWObjectInterfaces.h"
#include "instruments/trigger/TriggerInterfaces.h"
#include "signals/SignalListRoutines.h"

#include <algorithm>

namespace kelvara {

namespace {

// The rows stand in the order of TObjectCommand, because ObjectCommandText uses the enum value as
// index; a reordering on one side alone would give commands the wrong names.
constexpr std::array<TObjectCommandText, ObjectCommandCount> CommandTexts{{
    {"SourcesFromToActiveGraph", 0x100347},
    {"TriggerProperties", 0x100351},
    {"LoadObjects", 0x1000B6},
    {"SaveObjects", 0x1001E3},
    {"ExportData", 0x1001C9},
    {"InstrumentAddAutoDisk", 0x1000B8},
    {"InstrumentShowInfo", 0x100148},
}};
constexpr TUICategory DefaultGroup = 10000;
constexpr TUICategory TriggerGroup = 3200;
// The last five commands count down from here.
constexpr TUICategory FileGroupStart = 1600;
constexpr TNameFlags TraceNameOptions{TNameFlag::nfShort, TNameFlag::nfNoNumber};

template <class I>
bool AllAre(const std::vector<TComPtr<IInterface>> &objects)
{
    // Without the test for empty, std::all_of would answer true for a list without objects.
    return !objects.empty() && std::all_of(objects.begin(), objects.end(), [](const auto &o) {
        return Supports<I>(o.Get());
    });
}

template <class I>
bool AnyIs(const std::vector<TComPtr<IInterface>> &objects)
{
    return std::any_of(
        objects.begin(), objects.end(), [](const auto &o) { return Supports<I>(o.Get()); });
}

bool IsInstrument(IInterface *object)
{
    // An object that supports both interfaces counts as a generator here, not as an instrument.
    return Supports<IInstrument>(object) && !Supports<IFunctionGenerator>(object);
}

bool HasDefaultGroup(IJxInterfaceItemList *items)
{
    if (items == nullptr) {
        return false;
    }
    for (std::int32_t i = 0; i < items->GetCount(); ++i) {
        const TComPtr<IJxInterfaceItem> item = items->GetInterfaceItem(i);
        if (item && item->GetCategory() == DefaultGroup) {
            return true;
        }
    }
    return false;
}

} // namespace

const TObjectCommandText &ObjectCommandText(TObjectCommand command) noexcept
{
    return CommandTexts[static_cast<std::size_t>(command)];
}

std::vector<TObjectCommandChoice>
TObjectCommands::Choose(const std::vector<TComPtr<IInterface>> &objects, bool hasDefaultGroup) const
{
    std::vector<TObjectCommandChoice> choices;
    if (objects.empty()) {
        return choices;
    }
    const auto offered = [this](TObjectCommand command) {
        return static_cast<bool>(FHandlers[static_cast<std::size_t>(command)].OnExecute);
    };
    const bool anyGenerator = AnyIs<IFunctionGenerator>(objects);
    const bool one = objects.size() == 1;
    IInterface *first = objects.front().Get();

    // CanToggleOnActiveGraph is tested before it is called, as it is empty while no graph is
    // selected.
    if (offered(TObjectCommand::ocSourcesToActiveGraph) && !anyGenerator && CanToggleOnActiveGraph
        && AreAllSourcesOrNonEmptyContainers(objects)) {
        TInterfaceList sources;
        ExpandSources(objects, sources);
        // The graph is asked about the expanded sources, the same ones AppendItems later gives to
        // the action. When the expansion yields none, the command is left out.
        if (!sources.empty() && CanToggleOnActiveGraph(sources)) {
            // Beside an existing default entry the command moves to group 9999, which is another
            // section of the menu; without one it takes 10000 itself.
            choices.push_back(
                {TObjectCommand::ocSourcesToActiveGraph,
                 static_cast<TUICategory>(hasDefaultGroup ? DefaultGroup - 1 : DefaultGroup)});
        }
    }

    const TObjectCommandHandler &trigger =
        FHandlers[static_cast<std::size_t>(TObjectCommand::ocTriggerProperties)];
    if (trigger.OnExecute && trigger.CanEditTrigger && one && Supports<ITrigger>(first)
        && (Supports<IInstrumentTrigger>(first) || Supports<IChannelTrigger>(first))) {
        // Starts as false, so a callback that answers true without setting it gives an item that
        // is shown but disabled.
        bool enabled = false;
        if (trigger.CanEditTrigger(first, enabled)) {
            choices.push_back({TObjectCommand::ocTriggerProperties, TriggerGroup, enabled});
        }
    }

    // Counts down only when a command is really added, so the groups have no gaps: if just save
    // and export qualify, they get 1599 and 1598.
    TUICategory next = FileGroupStart;
    const auto add = [&](TObjectCommand command) {
        --next;
        choices.push_back({command, next});
    };
    // The list is known to hold something at this point, so true means at least one instrument.
    const bool allInstruments = std::all_of(
        objects.begin(), objects.end(), [](const auto &o) { return IsInstrument(o.Get()); });
    const bool topLevelSignals = AreAllTopLevelSignals(objects);
    if (offered(TObjectCommand::ocLoadObjects)
        && ((topLevelSignals && AreAllSignalsOfOneClass(objects)) || allInstruments
            || AllAre<IFunctionGenerator>(objects))) {
        add(TObjectCommand::ocLoadObjects);
    }
    // Saving takes top-level signals of different classes together but an instrument or generator
    // only alone; loading wants signals of one class and accepts several instruments or several
    // generators.
    if (offered(TObjectCommand::ocSaveObjects)
        && (topLevelSignals
            || (one && (IsInstrument(first) || Supports<IFunctionGenerator>(first))))) {
        add(TObjectCommand::ocSaveObjects);
    }
    const TObjectCommandHandler &exportData =
        FHandlers[static_cast<std::size_t>(TObjectCommand::ocExportData)];
    if (exportData.OnExecute && exportData.CanExport && !anyGenerator
        && exportData.CanExport(objects)) {
        add(TObjectCommand::ocExportData);
    }
    if (offered(TObjectCommand::ocAddAutoDisk) && one && IsInstrument(first)) {
        add(TObjectCommand::ocAddAutoDisk);
    }
    if (offered(TObjectCommand::ocShowInfo) && one && Supports<IJXDevice>(first)) {
        add(TObjectCommand::ocShowInfo);
    }
    return choices;
}

TComPtr<IJxInterfaceItemList>
TObjectCommands::AppendItems(IJxInterfaceItemList *items,
                             const std::vector<TComPtr<IInterface>> &objects) const
{
    // Each pass replaces this list with the one AppendInterfaceItem returns. When no command is
    // chosen, the caller's own list comes back, which may be nil.
    TComPtr<IJxInterfaceItemList> result(items);
    for (const TObjectCommandChoice &choice : Choose(objects, HasDefaultGroup(items))) {
        const TObjectCommandText &text = ObjectCommandText(choice.Command);
        TJxActionExternal *action = CreateObject<TJxActionExternal>(nullptr);
        // Takes its reference before the setters run; the raw pointer is used only while this one
        // holds the action.
        const TComPtr<IJxInterfaceItem> item(static_cast<IJxAction *>(action));
        action->SetItemName(std::string(text.Name));
        action->SetItemDisplayName(UITexts.GetItem(text.TextID));
        action->SetGroupable(false);
        action->SetCategory(choice.Group);
        action->SetEnabled(choice.Enabled);
        action->OnExecute = FHandlers[static_cast<std::size_t>(choice.Command)].OnExecute;
        // Choose returns only the command and its group, so the sources are expanded again for the
        // action.
        if (choice.Command == TObjectCommand::ocSourcesToActiveGraph) {
            TInterfaceList sources;
            ExpandSources(objects, sources);
            action->AddMultiple(sources);
        } else {
            action->AddMultiple(objects);
        }
        result = AppendInterfaceItem(result.Get(), item.Get());
    }
    return result;
}

std::int32_t ObjectKindOfList(const std::vector<TComPtr<IInterface>> &objects)
{
    if (objects.empty()) {
        return 3;
    }
    IInterface *first = objects.front().Get();
    if (Supports<ISignal>(first)) {
        return AllAre<ISignal>(objects) ? 0 : 3;
    }
    if (Supports<IInstrument>(first)) {
        return AllAre<IInstrument>(objects) ? 1 : 3;
    }
    if (Supports<IFunctionGenerator>(first)) {
        return AllAre<IFunctionGenerator>(objects) ? 2 : 3;
    }
    return 3;
}

bool ObjectTraceName(IInterface *object, WideString &name)
{
    // The signal is asked first, so an object that is also an IJXObject is named by its trace
    // name.
    if (const TComPtr<ISignal> signal = Query<ISignal>(object)) {
        name = AnsiToWide(signal->GetTraceName());
        return true;
    }
    if (const TComPtr<IJXObject> named = Query<IJXObject>(object)) {
        name = named->GetName(0, TraceNameOptions);
        return true;
    }
    return false;
}

WideString ObjectMenuTraceName(const std::vector<TComPtr<IInterface>> &objects)
{
    if (objects.size() != 1) {
        return u"MultipleObjects";
    }
    WideString name;
    // An empty name is treated like a missing one, so the trace prefix is not left blank.
    if (!ObjectTraceName(objects.front().Get(), name) || name.empty()) {
        return u"Object";
    }
    return name;
}

std::vector<TComPtr<IInterface>> ObjectsOfSender(TObject *sender)
{
    if (const auto *action = dynamic_cast<TJxActionExternal *>(sender)) {
        return action->GetObjects();
    }
    return {};
}

} // namespace kelvara
