#pragma once

#include "foundation/EventMethodTypes.h"
#include "foundation/IJxInterfaceItem.h"
#include "platform/com/TComPtr.h"
#include "platform/rtl/WideString.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

namespace kelvara {

// The main window's commands on objects, offered in every object menu of the program.
enum class TObjectCommand : std::uint8_t {
    ocSourcesToActiveGraph,
    ocTriggerProperties,
    ocLoadObjects,
    ocSaveObjects,
    ocExportData,
    ocAddAutoDisk,
    ocShowInfo,
};
inline constexpr std::size_t ObjectCommandCount = 7;

// The item name and display text of a command.
struct TObjectCommandText
{
    std::string_view Name;
    std::uint32_t TextID;
};
const TObjectCommandText &ObjectCommandText(TObjectCommand command) noexcept;

// One command a menu offers: its group number (thousands separate a menu's sections) and
// whether it is enabled.
struct TObjectCommandChoice
{
    TObjectCommand Command;
    TUICategory Group;
    bool Enabled = true;
};

// How a command runs, and the questions only its owner can answer. A command without
// OnExecute is not offered at all.
struct TObjectCommandHandler
{
    TNotifyEvent OnExecute;
    // Trigger properties: whether the trigger's next settings can set something natively
    // (offered) and whether they support setting at all (enabled). Nil: not offered.
    std::function<bool(IInterface *trigger, bool &enabled)> CanEditTrigger;
    // Export: whether the objects' data can be saved. Nil: not offered.
    std::function<bool(const std::vector<TComPtr<IInterface>> &objects)> CanExport;
};

// The object commands of the main window: which commands a selection gets, in which group,
// and the external action items that carry them. The window fills the handlers of the
// commands it can run (the others stay empty, so their rows are not offered) and the active
// graph's answer. Qt-free; main thread.
class TObjectCommands
{
public:
    // Whether the graph selected now can show or hide all of the sources; nil while no
    // graph is selected.
    std::function<bool(const std::vector<TComPtr<IInterface>> &sources)> CanToggleOnActiveGraph;

    TObjectCommandHandler &Handler(TObjectCommand command) noexcept
    {
        return FHandlers[static_cast<std::size_t>(command)];
    }

    // The commands for the objects in offering order; `hasDefaultGroup` tells that the items
    // gathered so far hold one of group 10000 (the menu's default entry).
    std::vector<TObjectCommandChoice> Choose(const std::vector<TComPtr<IInterface>> &objects,
                                             bool hasDefaultGroup) const;
    // A new list of `items` followed by one external action per chosen command. The first
    // command holds the expanded sources, the others the objects themselves. Nil `items`
    // and an empty result are allowed.
    TComPtr<IJxInterfaceItemList>
    AppendItems(IJxInterfaceItemList *items, const std::vector<TComPtr<IInterface>> &objects) const;

private:
    std::array<TObjectCommandHandler, ObjectCommandCount> FHandlers;
};

// 0 when every object is a signal, 1 when every one is an instrument, 2 when every one is a
// generator, 3 otherwise and for an empty list. The first object decides which kind is
// tested.
std::int32_t ObjectKindOfList(const std::vector<TComPtr<IInterface>> &objects);
// A signal's trace name, else a named object's name; false for anything else.
bool ObjectTraceName(IInterface *object, WideString &name);
// The name part of an object menu's trace prefix: the trace name of one object ("Object"
// without one), "MultipleObjects" for several.
WideString ObjectMenuTraceName(const std::vector<TComPtr<IInterface>> &objects);
// The objects the command acts on: the objects held by an external action (nil or anything
// else: none).
std::vector<TComPtr<IInterface>> ObjectsOfSender(TObject *sender);

} // namespace kelvara
