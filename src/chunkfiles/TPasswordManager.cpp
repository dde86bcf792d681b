/*
 * Answers password requests from a cache and otherwise through callbacks that ask the user. FMutex
 * guards the cache, callbacks and asking thread, and is released before a callback runs. Only the
 * thread that last called SetEvents may ask; others get cached passwords or a failure. A separate
 * mutex guards the creation and release of the single manager.
 */
#include "chunkfiles/TPasswordManager.h"

#include <memory>

namespace kelvara {
namespace {

std::mutex gManagerMutex;
std::unique_ptr<TPasswordManager> gManager;

} // namespace

bool TPasswordManager::TryGetPassword(const WideString &sID,
                                      WideString &sPassword,
                                      const WideString &sDescription)
{
    sPassword.clear();
    TOnPasswordRequired ask;
    {
        const std::lock_guard lock(FMutex);
        // The cache comes before the thread check, so a known password is available on any thread.
        if (const auto cached = FCache.find(sID); cached != FCache.end()) {
            sPassword = cached->second;
            return true;
        }
        if (!MayAsk()) {
            return false;
        }
        // The copy stays usable if SetEvents replaces the callback while the dialog is open.
        ask = FOnPasswordRequired;
    }
    // The dialog runs without the lock, so other threads keep looking passwords up.
    if (!ask || !ask(sID, sDescription, sPassword)) {
        // Drops whatever a cancelled callback may have written.
        sPassword.clear();
        return false;
    }
    // The answer is not cached here; until SetPassword stores it, the next request asks again.
    return true;
}

void TPasswordManager::SetPassword(const WideString &sID, const WideString &sPassword)
{
    const std::lock_guard lock(FMutex);
    FCache[sID] = sPassword;
}

bool TPasswordManager::HasPassword(const WideString &sID) const
{
    const std::lock_guard lock(FMutex);
    return FCache.contains(sID);
}

bool TPasswordManager::TryGetNewPassword(WideString &sPassword, const WideString &sDescription)
{
    sPassword.clear();
    TOnNewPasswordRequired ask;
    {
        const std::lock_guard lock(FMutex);
        if (!MayAsk()) {
            return false;
        }
        ask = FOnNewPasswordRequired;
    }
    if (!ask || !ask(sDescription, sPassword)) {
        sPassword.clear();
        return false;
    }
    return true;
}

void TPasswordManager::SetEvents(TOnPasswordRequired onPasswordRequired,
                                 TOnNewPasswordRequired onNewPasswordRequired)
{
    const std::lock_guard lock(FMutex);
    FOnPasswordRequired = onPasswordRequired;
    FOnNewPasswordRequired = onNewPasswordRequired;
    // Call SetEvents on the thread that may show the dialogs, since it becomes the asking thread.
    FAskingThread = std::this_thread::get_id();
}

TOnPasswordRequired TPasswordManager::OnPasswordRequired() const
{
    const std::lock_guard lock(FMutex);
    return FOnPasswordRequired;
}

TOnNewPasswordRequired TPasswordManager::OnNewPasswordRequired() const
{
    const std::lock_guard lock(FMutex);
    return FOnNewPasswordRequired;
}

bool TPasswordManager::MayAsk() const
{
    // Takes no lock itself: callers must hold FMutex, under which SetEvents writes the thread.
    return std::this_thread::get_id() == FAskingThread;
}

TPasswordManager &PasswordManager()
{
    const std::lock_guard lock(gManagerMutex);
    if (!gManager) {
        gManager = std::make_unique<TPasswordManager>();
    }
    // The lock covers only the lookup. The reference ends with FreePasswordManager, so no thread
    // may still be using it then.
    return *gManager;
}

void FreePasswordManager() noexcept
{
    const std::lock_guard lock(gManagerMutex);
    // A later PasswordManager() makes a new manager, without the passwords and callbacks set on
    // this one.
    gManager.reset();
}

} // namespace kelvara
