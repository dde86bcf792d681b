#pragma once

#include "foundation/TObject.h"
#include "instruments/combined/II2CPipe.h"

#include <cstdint>
#include <vector>

namespace kelvara {

class TI2CPipe;
class TObjectReferences;

// Hands out at most one pipe per I2C host and bus address, so that two clients never drive
// the same chip, and ends all pipes of a host when the host hides. It keeps weak references
// to the hosts and plain pointers to the pipes, which tell it when they end. One
// process-wide manager (GetI2CPipeManager). Main thread.
class TI2CPipeManager : public TObject
{
public:
    TI2CPipeManager();
    ~TI2CPipeManager() override;
    TI2CPipeManager(const TI2CPipeManager &) = delete;
    TI2CPipeManager &operator=(const TI2CPipeManager &) = delete;

    // Nil when that host already has a pipe at that address (or for a nil host).
    TComPtr<II2CPipe> CreatePipe(II2CHost *aI2CHost, std::uint32_t dwAddress);
    // The number of hosts with pipes.
    std::size_t HostCount() const noexcept { return FI2CHosts.size(); }

private:
    std::ptrdiff_t IndexOfHost(IInterface *identity) const noexcept;
    void DropHost(std::size_t index);
    void PipeDestroying(TObject *sender);
    void HostHiding(TObject *sender, IInterface *host);

    TObjectReferences *FI2CHostRefs;
    // Host identities, with the host's pipes at the same index.
    std::vector<IInterface *> FI2CHosts;
    std::vector<std::vector<TI2CPipe *>> FI2CPipeLists;
};

// The process-wide manager, made on first use (and by the instrument model's registration)
// and freed by its unregistration.
TI2CPipeManager &GetI2CPipeManager();
void FreeI2CPipeManager() noexcept;
// CreatePipe of the process-wide manager.
TComPtr<II2CPipe> CreateI2CPipe(II2CHost *aI2CHost, std::uint32_t dwAddress);

} // namespace kelvara
