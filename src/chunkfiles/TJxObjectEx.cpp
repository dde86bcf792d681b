/*
 * Passes item queries to an owned list and keeps that list in step with the object's set-up,
 * hiding and end.
 */
#include "chunkfiles/TJxObjectEx.h"

#include "foundation/TJxInterfaceItemListObjectForward.h"

namespace kelvara {

TJxObjectEx::TJxObjectEx(IInterface *controller)
    : TInterfaced(controller)
    , FInterfaceItems(CreateOwned<TJxInterfaceItemListObjectForward>(Self()))
{}

TJxObjectEx::~TJxObjectEx() = default;

std::int32_t TJxObjectEx::GetCount()
{
    return FInterfaceItems->GetCount();
}

TComPtr<IJxInterfaceItem> TJxObjectEx::GetInterfaceItem(std::int32_t nIndex)
{
    return FInterfaceItems->GetInterfaceItem(nIndex);
}

void TJxObjectEx::AfterInitialize()
{
    TInterfaced::AfterInitialize();
    // Runs after the inherited set-up, so the values backed up include what that step changed.
    FInterfaceItems->BackupDefaultValues();
}

void TJxObjectEx::HideNotify() noexcept
{
    // Holders may let go of the object during the inherited call; this reference keeps it, and so
    // FInterfaceItems, alive for the call after it.
    TComPtr<IInterface> keep(Self());
    TInterfaced::HideNotify();
    FInterfaceItems->HideNotify();
}

void TJxObjectEx::BeforeDestruction() noexcept
{
    MarkDestroying();
    try {
        FInterfaceItems->Clear();
    } catch (...) {
        // Dropping a forwarded reference cannot stop the object's end.
    }
    TInterfaced::BeforeDestruction();
}

} // namespace kelvara
