#pragma once

#include "instruments/trigger/TriggerTypes.h"
#include "platform/rtl/WideString.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace kelvara {

class TInputCollection;

// One row of the trigger input diagram: a trigger input's name, whether it can be switched
// (Available), whether it takes part (Used), its kind and the kinds it offers. Setting a
// value that differs announces the change of this item to its collection.
class TInputItem
{
public:
    explicit TInputItem(TInputCollection &owner) noexcept
        : FOwner(owner)
    {}

    WideString Name;

    std::int32_t Index() const noexcept;
    bool Available() const noexcept { return FAvailable; }
    void SetAvailable(bool value);
    bool Used() const noexcept { return FUsed; }
    void SetUsed(bool value);
    TTriggerKind Kind() const noexcept { return FKind; }
    void SetKind(TTriggerKind value);
    const TTriggerKinds &Kinds() const noexcept { return FKinds; }
    void SetKinds(const TTriggerKinds &value);

private:
    void Changed();

    TInputCollection &FOwner;
    bool FAvailable = false;
    bool FUsed = false;
    TTriggerKind FKind = TTriggerKind::tkRisingEdge;
    TTriggerKinds FKinds;
};

// The rows of the trigger input diagram. An update runs for one changed item, or with no
// item for the whole collection (after Add or Clear outside a BeginUpdate/EndUpdate
// bracket, and at the end of the outermost bracket, inside which item changes are not
// announced one by one). Each update calls OnUpdateInternal (the frame's hook); OnUpdate
// follows for a single item only. Main thread.
class TInputCollection
{
public:
    TInputCollection() = default;
    TInputCollection(const TInputCollection &) = delete;
    TInputCollection &operator=(const TInputCollection &) = delete;

    TInputItem &Add();
    void Clear();
    std::int32_t Count() const noexcept { return static_cast<std::int32_t>(FItems.size()); }
    TInputItem &GetItem(std::int32_t index) const
    {
        return *FItems.at(static_cast<std::size_t>(index));
    }
    std::int32_t IndexOf(const TInputItem &item) const noexcept;

    void BeginUpdate() noexcept { ++FUpdateCount; }
    void EndUpdate();
    void Update(TInputItem *item);

    std::function<void(TInputCollection &, TInputItem *)> OnUpdateInternal;
    std::function<void(TInputCollection &, TInputItem &)> OnUpdate;

private:
    std::vector<std::unique_ptr<TInputItem>> FItems;
    std::int32_t FUpdateCount = 0;
};

} // namespace kelvara
