#pragma once

#include "platform/rtl/Exception.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace kelvara {

// Raised by CheckPreviousInstance when the running instance cannot take the command line
// (it does not answer in time, or it refused the message).
KELVARA_DECLARE_EXCEPTION(EInstanceHandOver, Exception);

// The per-user folder of the guard and the exit wait: $XDG_RUNTIME_DIR/kelvara, else
// kelvara-<uid> in the system's temporary folder.
std::string DefaultInstanceFolder();
// Makes `folder` (mode 0700) when missing and checks that it is a directory of this user
// without group or other permissions and not a link. Empty when usable, else the reason.
std::string PrepareInstanceFolder(const std::string &folder);
// The running program file's canonical path; empty when it cannot be had.
std::string CanonicalProgramPath();

// Lets only one instance run per program file and user: the first start holds an exclusive
// lock on a lock file in the guard's folder and listens on a local socket there, both named
// by a hash of the canonical program path (copies in other folders never meet). The kernel
// drops the lock when the process ends, even in a crash.
//
// A second start connects and sends one message: a 32-bit little-endian length of what
// follows, a 32-bit kind (0) and its parameters 1..N, each followed by CR LF, in UTF-16LE
// (no text without parameters); it waits for the 4-byte answer 0. Other programs of the user
// may send kind 0x8000, a block of generator settings writes, and get the 4-byte answer of
// the writes. The first instance checks that the peer runs as the same user and refuses
// frames over 1 MiB, malformed frames and other kinds by closing the connection without an
// answer.
//
// The first instance's listener thread hands each accepted text to the receive handler and
// then answers 0; the handler runs on that thread and must pass the text on to the main
// thread. The guard is owned by the program block and lives until the process ends.
class TSingleInstanceGuard
{
public:
    static constexpr std::uint32_t MaxFrameBytes = 1u << 20;
    // The hand-over kind of a command line.
    static constexpr std::uint32_t KindCommandLine = 0;
    // The kind of a block of generator settings writes (GeneratorWriteBlock.h).
    static constexpr std::uint32_t KindGeneratorWrite = 0x8000;
    // How long the listener waits for the answer to a generator-write block.
    static constexpr std::chrono::seconds GeneratorWriteTimeout{5};

    using TReceiveHandler = std::function<void(std::u16string text)>;
    // Gets a generator-write block on the listener thread; it must pass the block on to the
    // main thread, which calls `answer` (once, from any thread) with the answer to send.
    using TGeneratorWriteHandler =
        std::function<void(std::string block, std::function<void(std::int32_t)> answer)>;

    // `folder` and `programPath` name the meeting place; the program passes
    // DefaultInstanceFolder() and CanonicalProgramPath().
    TSingleInstanceGuard(std::string folder, std::string programPath);
    ~TSingleInstanceGuard();
    TSingleInstanceGuard(const TSingleInstanceGuard &) = delete;
    TSingleInstanceGuard &operator=(const TSingleInstanceGuard &) = delete;

    // True when this process is to end at once: another instance runs and took
    // `parameters` (the process's parameters 1..N). False when this process runs: it is the
    // first instance and now receives hand-overs through `receiver`, or the folder is not
    // usable and it runs independently (the reason goes to the standard error stream).
    // Raises EInstanceHandOver when the running instance does not take the message within
    // `timeout` (counted from the call, start-up of the other instance included).
    bool CheckPreviousInstance(const std::vector<std::u16string> &parameters,
                               TReceiveHandler receiver,
                               std::chrono::milliseconds timeout = std::chrono::seconds(5));

    // Takes generator-write blocks from then on; without a handler they are refused. Set
    // before CheckPreviousInstance. The answer is sent when it comes within
    // GeneratorWriteTimeout, else the connection closes unanswered; the guard's end never
    // waits for it.
    void SetGeneratorWriteHandler(TGeneratorWriteHandler handler)
    {
        FGeneratorWriter = std::move(handler);
    }

    // Whether this process holds the lock and listens.
    bool IsFirstInstance() const noexcept { return FListenSocket >= 0; }
    const std::string &SocketPath() const noexcept { return FSocketPath; }

private:
    void Listen();
    void ServeConnection(int connection) noexcept;
    // Hands the block to the handler and waits for its answer; false without one in time.
    bool AwaitGeneratorWrite(std::string block, std::int32_t &answer);
    void StopListening() noexcept;

    std::string FFolder;
    std::string FLockPath;
    std::string FSocketPath;
    int FLockFile = -1;
    int FListenSocket = -1;
    int FWakeFd = -1;
    TReceiveHandler FReceiver;
    TGeneratorWriteHandler FGeneratorWriter;
    std::thread FListener;
    // The answer the listener waits for; StopListening wakes it.
    struct TPendingAnswer;
    std::mutex FPendingMutex;
    std::shared_ptr<TPendingAnswer> FPending;
};

// Sends `parameters` over the connected socket `connection` as one hand-over message and
// waits until `deadline` for the answer. Answers the answer (0 when taken); -1 when the
// connection failed or closed without an answer, -2 on time-out.
std::int32_t SendParamsToInstance(int connection,
                                  const std::vector<std::u16string> &parameters,
                                  std::chrono::steady_clock::time_point deadline);

// The text of a hand-over message: each parameter followed by CR LF.
std::u16string JoinHandOverText(const std::vector<std::u16string> &parameters);
// Checks the 8-byte head of a received hand-over message (its length and kind): true for a
// command line of at most MaxFrameBytes, with the byte count of its text in `textBytes`.
bool CheckHandOverHead(const unsigned char (&head)[8], std::uint32_t &textBytes) noexcept;
// The same for both kinds: the kind, and the byte count of what follows the head (even for
// a command line).
bool CheckFrameHead(const unsigned char (&head)[8],
                    std::uint32_t &kind,
                    std::uint32_t &payloadBytes) noexcept;

// Sends one message of `kind` with `payload` to the instance listening on `socketPath` and
// waits up to `timeout` for its 4-byte answer. False when it cannot connect, or the
// connection closed or the time ran out without an answer.
bool SendToInstance(const std::string &socketPath,
                    std::uint32_t kind,
                    std::string_view payload,
                    std::int32_t &answer,
                    std::chrono::milliseconds timeout);
// Sends (selector, value) writes for the open generator `generator` to the running instance.
bool SendGeneratorWrites(const std::string &socketPath,
                         std::uint16_t generator,
                         std::span<const std::pair<std::int64_t, std::int64_t>> writes,
                         std::int32_t &answer,
                         std::chrono::milliseconds timeout = std::chrono::seconds(10));
// The UTF-16LE text of a message (an odd last byte is dropped).
std::u16string DecodeHandOverText(std::string_view bytes);

// Waits up to `milliseconds` while a cooperating program holds the per-user exit-wait lock
// "KelvaraAppWait.lock" in the guard's folder; True at once when nobody holds it, False on
// time-out. An unusable folder counts as nobody holding it.
bool WaitForAppEvent(std::uint32_t milliseconds);
bool WaitForAppEvent(const std::string &folder, std::uint32_t milliseconds);
// The main window's name for the same wait.
inline bool WaitAppExitEvent(std::uint32_t milliseconds)
{
    return WaitForAppEvent(milliseconds);
}

} // namespace kelvara
