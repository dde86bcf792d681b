/*
 * Keeps the rows and turns their changes into update calls. A setter that stores a new value goes
 * through Changed to the collection's Update, which drops it inside a bracket and otherwise calls
 * the internal hook before OnUpdate.
 */
#include "ui/instrument/core/TInputCollection.h"

#include "common/FieldReplace.h"

#include <algorithm>

namespace kelvara {

std::int32_t TInputItem::Index() const noexcept
{
    return FOwner.IndexOf(*this);
}

void TInputItem::SetAvailable(bool value)
{
    if (Replace(FAvailable, value)) {
        Changed();
    }
}

void TInputItem::SetUsed(bool value)
{
    if (Replace(FUsed, value)) {
        Changed();
    }
}

void TInputItem::SetKind(TTriggerKind value)
{
    if (Replace(FKind, value)) {
        Changed();
    }
}

void TInputItem::SetKinds(const TTriggerKinds &value)
{
    if (Replace(FKinds, value)) {
        Changed();
    }
}

void TInputItem::Changed()
{
    FOwner.Update(this);
}

TInputItem &TInputCollection::Add()
{
    // Rows are held by pointer, so a reference to one stays valid when the vector grows.
    FItems.push_back(std::make_unique<TInputItem>(*this));
    TInputItem &item = *FItems.back();
    Update(nullptr);
    return item;
}

void TInputCollection::Clear()
{
    FItems.clear();
    Update(nullptr);
}

std::int32_t TInputCollection::IndexOf(const TInputItem &item) const noexcept
{
    const auto found = std::find_if(
        FItems.begin(), FItems.end(), [&item](const auto &p) { return p.get() == &item; });
    return found == FItems.end() ? -1 : static_cast<std::int32_t>(found - FItems.begin());
}

void TInputCollection::EndUpdate()
{
    // The count lets brackets nest: after two BeginUpdate calls the first EndUpdate goes from 2 to
    // 1 silently and the second announces. An EndUpdate without a begin does nothing.
    if (FUpdateCount > 0 && --FUpdateCount == 0) {
        Update(nullptr);
    }
}

void TInputCollection::Update(TInputItem *item)
{
    if (FUpdateCount > 0) {
        return;
    }
    if (OnUpdateInternal) {
        OnUpdateInternal(*this, item);
    }
    if (item != nullptr && OnUpdate) {
        OnUpdate(*this, *item);
    }
}

} // namespace kelvara
