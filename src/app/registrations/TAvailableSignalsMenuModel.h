#pragma once

#include "platform/com/TComPtr.h"
#include "platform/com/TGUID.h"
#include "platform/rtl/WideString.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace kelvara {

class ISignal;
class TAvailableSignals;
class TObject;

// An entry of the add-object menus: the registry entry it creates.
struct TGUIDMenuEntry
{
    WideString Caption;
    TGUID GUID;
    std::int32_t ImageIndex = -1;
};

// What the add-object menus show, without their windows: one group per kind (sources,
// processing blocks, sinks, in this order; the group of other kinds is made when its first
// entry comes), each holding the registry's entries of its kind in registration order. Built
// from the registry's entries and kept current: it takes the registry's OnSignalAdded for
// its lifetime, so an entry added later is appended at once. Main thread.
class TAvailableSignalsMenuModel
{
public:
    struct TGroup
    {
        WideString Caption;
        std::string Name; // component name of the group's item
        std::int32_t ImageIndex = -1;
        std::vector<TGUIDMenuEntry> Entries;
    };

    explicit TAvailableSignalsMenuModel(TAvailableSignals &aAvailableSignals);
    ~TAvailableSignalsMenuModel();
    TAvailableSignalsMenuModel(const TAvailableSignalsMenuModel &) = delete;
    TAvailableSignalsMenuModel &operator=(const TAvailableSignalsMenuModel &) = delete;

    // The groups of the full popup, in order.
    const std::vector<std::unique_ptr<TGroup>> &Groups() const noexcept { return FGroups; }
    // The group of a kind (1 source, 2 sink, 3 processing block, other: the other kinds);
    // nil for other kinds while none came.
    TGroup *GroupOfType(std::int32_t nType) const noexcept;
    // Copies of the entries a drop-down of one kind shows; empty for a kind without group.
    std::vector<TGUIDMenuEntry> DropDownEntries(std::int32_t nType) const;
    // The user chose an entry: creates its object, records the usage trace
    // "SignalsMenu.Create(<class name without its first letter>)" and adds the object to the
    // signals in use. Nil, and nothing else, for a GUID the registry cannot create.
    TComPtr<ISignal> ItemClick(const TGUID &aGUID);

    // A view's hooks: an entry was appended to a group; a group was appended (the group of
    // other kinds, made on first need).
    std::function<void(TGroup &group, const TGUIDMenuEntry &entry)> OnEntryAdded;
    std::function<void(TGroup &group)> OnGroupAdded;

private:
    void AddSignalItem(std::int32_t index);
    void SignalAdded(TObject *sender);
    TGroup &AddGroup(WideString caption, std::string name, std::int32_t imageIndex);

    TAvailableSignals &FAvailableSignals;
    std::vector<std::unique_ptr<TGroup>> FGroups;
    TGroup *FSourceItem = nullptr;
    TGroup *FSinkItem = nullptr;
    TGroup *FMIMOItem = nullptr;
    TGroup *FUnknownItem = nullptr;
};

} // namespace kelvara
