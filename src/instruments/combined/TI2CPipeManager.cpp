/*
 * Keeps the table of open pipes, grouped by host, and refuses a second pipe for a host and address
 * already in it. FI2CHosts and FI2CPipeLists are parallel: an index means the same host in both,
 * so entries are added and erased in pairs. A pipe leaves the table through its FOnDestroy
 * handler, and a host leaves with its last pipe or when it hides.
 */
#include "instruments/combined/TI2CPipeManager.h"

#include "foundation/TObjectReferences.h"
#include "instruments/combined/TI2CPipe.h"

#include <algorithm>
#include <memory>

namespace kelvara {

namespace {

std::unique_ptr<TI2CPipeManager> GManager;

} // namespace

TI2CPipeManager::TI2CPipeManager()
    : FI2CHostRefs(new TObjectReferences(/*keepAlive=*/false))
{
    FI2CHostRefs->OnObjectHiding = TNotifyIUnknown(this, &TI2CPipeManager::HostHiding);
}

// Pipes may outlive the manager because their clients hold them; without clearing the handlers,
// their later end would call into a freed object.
TI2CPipeManager::~TI2CPipeManager()
{
    for (auto &pipes : FI2CPipeLists) {
        for (TI2CPipe *pipe : pipes) {
            pipe->FOnDestroy = {};
        }
    }
    FI2CHostRefs->Free();
}

std::ptrdiff_t TI2CPipeManager::IndexOfHost(IInterface *identity) const noexcept
{
    const auto found = std::find(FI2CHosts.begin(), FI2CHosts.end(), identity);
    return found == FI2CHosts.end() ? -1 : found - FI2CHosts.begin();
}

TComPtr<II2CPipe> TI2CPipeManager::CreatePipe(II2CHost *aI2CHost, std::uint32_t dwAddress)
{
    // Hosts are compared by identity, since one object can be reached through different interface
    // pointers.
    TComPtr<IInterface> identity = Query<IInterface>(aI2CHost);
    if (!identity) {
        return nullptr;
    }
    std::ptrdiff_t index = IndexOfHost(identity.Get());
    if (index < 0) {
        FI2CHostRefs->Add(identity.Get());
        FI2CHosts.push_back(identity.Get());
        FI2CPipeLists.emplace_back();
        index = static_cast<std::ptrdiff_t>(FI2CHosts.size()) - 1;
    } else {
        const auto &pipes = FI2CPipeLists[static_cast<std::size_t>(index)];
        if (std::any_of(pipes.begin(), pipes.end(), [dwAddress](const TI2CPipe *pipe) {
                return pipe->Address() == dwAddress;
            })) {
            return nullptr;
        }
    }
    TI2CPipe *pipe = CreateObject<TI2CPipe>(aI2CHost, dwAddress);
    // The counted pointer takes hold of the pipe before it is entered in the table, which itself
    // holds no count.
    TComPtr<II2CPipe> result(pipe);
    pipe->FOnDestroy = TNotifyEvent(this, &TI2CPipeManager::PipeDestroying);
    FI2CPipeLists[static_cast<std::size_t>(index)].push_back(pipe);
    return result;
}

void TI2CPipeManager::DropHost(std::size_t index)
{
    // Read before the erase, because the weak reference is removed by this pointer afterwards.
    IInterface *host = FI2CHosts[index];
    FI2CHosts.erase(FI2CHosts.begin() + static_cast<std::ptrdiff_t>(index));
    FI2CPipeLists.erase(FI2CPipeLists.begin() + static_cast<std::ptrdiff_t>(index));
    FI2CHostRefs->Remove(host);
}

void TI2CPipeManager::PipeDestroying(TObject *sender)
{
    auto *pipe = static_cast<TI2CPipe *>(sender);
    // The stored identity finds the entry without asking the host, which may itself be ending.
    const std::ptrdiff_t index = IndexOfHost(pipe->HostIdentity());
    if (index < 0) {
        return;
    }
    auto &pipes = FI2CPipeLists[static_cast<std::size_t>(index)];
    pipes.erase(std::remove(pipes.begin(), pipes.end(), pipe), pipes.end());
    if (pipes.empty()) {
        DropHost(static_cast<std::size_t>(index));
    }
}

void TI2CPipeManager::HostHiding(TObject *, IInterface *host)
{
    const std::ptrdiff_t index = IndexOfHost(host);
    if (index < 0) {
        return;
    }
    // Taken out first: the pipes' own ends come back here and find nothing.
    std::vector<TI2CPipe *> pipes = std::move(FI2CPipeLists[static_cast<std::size_t>(index)]);
    FI2CHosts.erase(FI2CHosts.begin() + index);
    FI2CPipeLists.erase(FI2CPipeLists.begin() + index);
    // Walks the local list, newest pipe first. The handlers are cleared because the table entry is
    // already gone.
    for (auto pipe = pipes.rbegin(); pipe != pipes.rend(); ++pipe) {
        (*pipe)->FOnDestroy = {};
        (*pipe)->Hide();
    }
}

TI2CPipeManager &GetI2CPipeManager()
{
    // Also makes a new manager when one is asked for after FreeI2CPipeManager.
    if (!GManager) {
        GManager = std::make_unique<TI2CPipeManager>();
    }
    return *GManager;
}

void FreeI2CPipeManager() noexcept
{
    GManager.reset();
}

TComPtr<II2CPipe> CreateI2CPipe(II2CHost *aI2CHost, std::uint32_t dwAddress)
{
    return GetI2CPipeManager().CreatePipe(aI2CHost, dwAddress);
}

} // namespace kelvara
