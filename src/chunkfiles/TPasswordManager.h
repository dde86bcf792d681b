#pragma once

#include "foundation/TDelegate.h"
#include "platform/rtl/WideString.h"

#include <map>
#include <mutex>
#include <thread>

namespace kelvara {

// Asks for the password of `sID`, showing `sDescription` to the user; true with the password
// in `sPassword`, false when the user gave none.
using TOnPasswordRequired =
    TDelegate<bool(const WideString &sID, const WideString &sDescription, WideString &sPassword)>;
// Asks for a new password, showing `sDescription`; true with it in `sPassword`.
using TOnNewPasswordRequired =
    TDelegate<bool(const WideString &sDescription, WideString &sPassword)>;

// The program's passwords by identifier (an enciphered file's absolute path), and the way
// to ask the user for one. A missing password is asked for through OnPasswordRequired; a
// password obtained that way is not cached here: the caller stores it with SetPassword once
// it has proved right. Passwords live in memory until the program ends and are never
// written anywhere.
//
// Any thread may look passwords up and store them; the events are called only on the thread
// that installed them (the main thread, whose dialogs they show). Asked from any other
// thread, the manager answers from its cache alone.
class TPasswordManager
{
public:
    TPasswordManager() = default;
    ~TPasswordManager() = default;
    TPasswordManager(const TPasswordManager &) = delete;
    TPasswordManager &operator=(const TPasswordManager &) = delete;

    // The cached password of `sID`, else the one OnPasswordRequired gives; false and an
    // empty password when neither.
    bool
    TryGetPassword(const WideString &sID, WideString &sPassword, const WideString &sDescription);
    // Stores or replaces the password of `sID`.
    void SetPassword(const WideString &sID, const WideString &sPassword);
    // True when a password of `sID` is cached.
    bool HasPassword(const WideString &sID) const;
    // A new password through OnNewPasswordRequired; nothing is cached.
    bool TryGetNewPassword(WideString &sPassword, const WideString &sDescription);

    // Installs the events (empty delegates remove them) and makes the calling thread the one
    // they run on.
    void SetEvents(TOnPasswordRequired onPasswordRequired,
                   TOnNewPasswordRequired onNewPasswordRequired);
    TOnPasswordRequired OnPasswordRequired() const;
    TOnNewPasswordRequired OnNewPasswordRequired() const;

private:
    // The events as the calling thread may use them: empty on any thread but the one that
    // installed them.
    bool MayAsk() const;

    mutable std::mutex FMutex;
    std::map<WideString, WideString> FCache;
    TOnPasswordRequired FOnPasswordRequired;
    TOnNewPasswordRequired FOnNewPasswordRequired;
    std::thread::id FAskingThread;
};

// The program's password manager, made on first use.
TPasswordManager &PasswordManager();
// Frees the manager with its passwords (at the end of the program); the next use makes a new
// one.
void FreePasswordManager() noexcept;

} // namespace kelvara
