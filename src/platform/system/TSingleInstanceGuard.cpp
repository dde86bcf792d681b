/*
 * Lets one instance per program file run in a folder and passes the command lines of later starts
 * to it over a Unix socket. CheckPreviousInstance decides by a file lock: the holder listens on a
 * thread of its own, another start connects, sends its parameters and awaits a four-byte answer.
 * The socket also takes generator writes, for which the listener waits on a shared TPendingAnswer.
 * A frame is a 32-bit size, a 32-bit kind and the payload, little-endian. WaitForAppEvent stands
 * apart and probes a lock file of its own.
 */
#include "platform/system/TSingleInstanceGuard.h"

#include "platform/rtl/SystemErrors.h"
#include "platform/system/GeneratorWriteBlock.h"

#include <cerrno>
#include <climits>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace kelvara {

namespace {

using std::chrono::steady_clock;

// Reads errno, so call it right after the failed call, before anything else can change the value.
std::string SystemError(const std::string &what)
{
    return what + ": " + SystemErrorText(errno);
}

void CloseFd(int &fd) noexcept
{
    if (fd >= 0) {
        ::close(fd);
        fd = -1;
    }
}

// FNV-1a over the path: a short, stable name for the meeting place of one program file.
std::string PathHash(const std::string &path)
{
    // The multiplication wraps modulo 2^64, which the algorithm relies on.
    std::uint64_t hash = 0xCBF29CE484222325ull;
    for (const unsigned char c : path) {
        hash ^= c;
        hash *= 0x100000001B3ull;
    }
    // Sixteen hexadecimal digits, padded with zeros, and the terminating zero.
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
    return text;
}

int MillisecondsUntil(steady_clock::time_point deadline)
{
    // Rounded up: a wait of the whole milliseconds left would end before the deadline.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - steady_clock::now());
    // Never negative, because poll takes a negative time-out as an endless wait.
    return left.count() <= 0 ? 0 : static_cast<int>(std::min<long long>(left.count(), INT_MAX));
}

// Waits until `fd` has `events` or the deadline passes; false on time-out or error.
bool WaitFor(int fd, short events, steady_clock::time_point deadline)
{
    // The remaining time is worked out anew in each round, so interruptions by signals do not
    // lengthen the wait. A positive result may also mean an error or a hang-up, which the caller's
    // recv or send then reports.
    for (;;) {
        pollfd p{fd, events, 0};
        const int result = ::poll(&p, 1, MillisecondsUntil(deadline));
        if (result > 0) {
            return true;
        }
        if (result == 0 ? steady_clock::now() >= deadline : errno != EINTR) {
            return false;
        }
    }
}

// Reads exactly `size` bytes; false on end of stream, error or time-out.
bool ReadAll(int fd, void *buffer, std::size_t size, steady_clock::time_point deadline)
{
    auto *bytes = static_cast<unsigned char *>(buffer);
    while (size > 0) {
        if (!WaitFor(fd, POLLIN, deadline)) {
            return false;
        }
        const ssize_t n = ::recv(fd, bytes, size, 0);
        // A stream may deliver fewer bytes than asked for, so the loop advances by what came. Zero
        // means that the peer closed its end.
        if (n <= 0) {
            if (n < 0 && (errno == EINTR || errno == EAGAIN)) {
                continue;
            }
            return false;
        }
        bytes += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

bool WriteAll(int fd, const void *buffer, std::size_t size, steady_clock::time_point deadline)
{
    const auto *bytes = static_cast<const unsigned char *>(buffer);
    while (size > 0) {
        if (!WaitFor(fd, POLLOUT, deadline)) {
            return false;
        }
        // With MSG_NOSIGNAL a peer that has gone gives an error here instead of a SIGPIPE, which
        // by default ends the process.
        const ssize_t n = ::send(fd, bytes, size, MSG_NOSIGNAL);
        if (n < 0) {
            if (errno == EINTR || errno == EAGAIN) {
                continue;
            }
            return false;
        }
        bytes += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

void PutUInt32(std::string &bytes, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i) {
        bytes += static_cast<char>((value >> (8 * i)) & 0xFF);
    }
}

std::uint32_t GetUInt32(const unsigned char *bytes)
{
    return static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8
        | static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
}

// Callers check beforehand that the path fits with its terminating zero; the minimum here only
// bounds the copy and would cut a longer path.
sockaddr_un SocketAddress(const std::string &path)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.c_str(),
                std::min(path.size() + 1, sizeof address.sun_path));
    return address;
}

} // namespace

std::string DefaultInstanceFolder()
{
    const char *runtime = std::getenv("XDG_RUNTIME_DIR");
    // A relative path would depend on the working directory, so two starts could miss each other;
    // only an absolute one is taken.
    if (runtime != nullptr && runtime[0] == '/') {
        return std::string(runtime) + "/kelvara";
    }
    std::error_code error;
    std::string temporary = std::filesystem::temp_directory_path(error).string();
    if (error || temporary.empty()) {
        temporary = "/tmp";
    }
    // The user id keeps users apart, since the temporary directory is usually shared.
    return temporary + "/kelvara-" + std::to_string(::getuid());
}

// Returns an empty string when the folder can be used, otherwise the reason. The folder must be a
// real directory of this user with no rights for group or others.
std::string PrepareInstanceFolder(const std::string &folder)
{
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        return SystemError("cannot make " + folder);
    }
    struct stat info{};
    // lstat does not follow a symbolic link, so a link in the folder's place fails the directory
    // check below.
    if (::lstat(folder.c_str(), &info) != 0) {
        return SystemError("cannot inspect " + folder);
    }
    if (!S_ISDIR(info.st_mode)) {
        return folder + " is not a directory";
    }
    if (info.st_uid != ::getuid()) {
        return folder + " belongs to another user";
    }
    // Mode 0750 leaves 050 under this mask and is refused; 0700 leaves 0.
    if ((info.st_mode & 077) != 0) {
        return folder + " is open to other users";
    }
    return {};
}

std::string CanonicalProgramPath()
{
    char path[PATH_MAX];
    if (::realpath("/proc/self/exe", path) == nullptr) {
        return {};
    }
    return path;
}

// Ends every parameter with a line break, the last one too: no parameters give an empty text, one
// empty parameter gives a single CR LF.
std::u16string JoinHandOverText(const std::vector<std::u16string> &parameters)
{
    std::u16string text;
    for (const std::u16string &parameter : parameters) {
        text += parameter;
        text += u"\r\n";
    }
    return text;
}

// The size field counts the kind but not itself, so the payload is `size - 4`. A command line is
// UTF-16 and needs an even payload: size 10 gives 6 bytes or 3 units, size 9 is refused. The
// outputs are written only on success.
bool CheckFrameHead(const unsigned char (&head)[8],
                    std::uint32_t &kind,
                    std::uint32_t &payloadBytes) noexcept
{
    const std::uint32_t size = GetUInt32(head);
    const std::uint32_t frameKind = GetUInt32(head + 4);
    // The lower bound keeps `size - 4` from wrapping around; the upper one limits the memory
    // ServeConnection allocates for a payload.
    if (size < 4 || size > TSingleInstanceGuard::MaxFrameBytes) {
        return false;
    }
    if (frameKind == TSingleInstanceGuard::KindCommandLine ? (size - 4) % 2 != 0
                                                           : frameKind
                                                                 != TSingleInstanceGuard::
                                                                     KindGeneratorWrite) {
        return false;
    }
    kind = frameKind;
    payloadBytes = size - 4;
    return true;
}

bool CheckHandOverHead(const unsigned char (&head)[8], std::uint32_t &textBytes) noexcept
{
    std::uint32_t kind = 0;
    std::uint32_t bytes = 0;
    if (!CheckFrameHead(head, kind, bytes) || kind != TSingleInstanceGuard::KindCommandLine) {
        return false;
    }
    textBytes = bytes;
    return true;
}

// Low byte first: 0x41 0x00 gives 'A'. An odd last byte would be dropped, but CheckFrameHead
// refuses such command lines earlier.
std::u16string DecodeHandOverText(std::string_view bytes)
{
    std::u16string text(bytes.size() / 2, u'\0');
    for (std::size_t i = 0; i < text.size(); ++i) {
        text[i] = static_cast<char16_t>(static_cast<unsigned char>(bytes[2 * i])
                                        | static_cast<unsigned char>(bytes[2 * i + 1]) << 8);
    }
    return text;
}

namespace {

// Writes one message and reads its answer: 1 answered, 0 closed without one, -1 time-out.
int Exchange(int connection,
             std::uint32_t kind,
             std::string_view payload,
             std::int32_t &answer,
             steady_clock::time_point deadline)
{
    std::string frame;
    PutUInt32(frame, static_cast<std::uint32_t>(4 + payload.size()));
    PutUInt32(frame, kind);
    frame += payload;
    unsigned char bytes[4];
    if (!WriteAll(connection, frame.data(), frame.size(), deadline)
        || !ReadAll(connection, bytes, sizeof bytes, deadline)) {
        // The helpers do not tell why they failed, so the clock decides: any failure at or after
        // the deadline counts as a time-out.
        return steady_clock::now() >= deadline ? -1 : 0;
    }
    answer = static_cast<std::int32_t>(GetUInt32(bytes));
    return 1;
}

} // namespace

// Uses a connected socket and leaves closing it to the caller. Returns the instance's own answer,
// -1 when the connection failed or closed without one, or -2 on a time-out.
std::int32_t SendParamsToInstance(int connection,
                                  const std::vector<std::u16string> &parameters,
                                  steady_clock::time_point deadline)
{
    const std::u16string text = JoinHandOverText(parameters);
    std::string payload;
    for (const char16_t unit : text) {
        payload += static_cast<char>(unit & 0xFF);
        payload += static_cast<char>(unit >> 8);
    }
    std::int32_t answer = 0;
    const int result =
        Exchange(connection, TSingleInstanceGuard::KindCommandLine, payload, answer, deadline);
    return result == 1 ? answer : result == 0 ? -1 : -2;
}

// Makes one attempt to connect, without the retries of CheckPreviousInstance. `answer` is set only
// when the result is true; its value may still report a failure of the request itself.
bool SendToInstance(const std::string &socketPath,
                    std::uint32_t kind,
                    std::string_view payload,
                    std::int32_t &answer,
                    std::chrono::milliseconds timeout)
{
    const steady_clock::time_point deadline = steady_clock::now() + timeout;
    // Equal length fails too, because the terminating zero needs a place.
    if (socketPath.size() >= sizeof(sockaddr_un{}.sun_path)) {
        return false;
    }
    const int connection = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (connection < 0) {
        return false;
    }
    const sockaddr_un address = SocketAddress(socketPath);
    bool answered = false;
    if (::connect(connection, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0) {
        answered = Exchange(connection, kind, payload, answer, deadline) == 1;
    }
    ::close(connection);
    return answered;
}

bool SendGeneratorWrites(const std::string &socketPath,
                         std::uint16_t generator,
                         std::span<const std::pair<std::int64_t, std::int64_t>> writes,
                         std::int32_t &answer,
                         std::chrono::milliseconds timeout)
{
    return SendToInstance(socketPath,
                          TSingleInstanceGuard::KindGeneratorWrite,
                          MakeGeneratorWriteBlock(generator, writes),
                          answer,
                          timeout);
}

// Only derives the two paths; the disk is first touched by CheckPreviousInstance. Hashing the
// program path gives each program file its own lock and socket within the folder.
TSingleInstanceGuard::TSingleInstanceGuard(std::string folder, std::string programPath)
    : FFolder(std::move(folder))
{
    const std::string name = PathHash(programPath);
    FLockPath = FFolder + "/" + name + ".lock";
    FSocketPath = FFolder + "/" + name + ".sock";
}

// The order matters: StopListening removes the socket file while the lock is still held. With the
// lock gone first, a new instance could already have bound its socket there, and that one would be
// removed.
TSingleInstanceGuard::~TSingleInstanceGuard()
{
    StopListening();
    CloseFd(FLockFile);
}

// True means that a running instance accepted the parameters. False means that this process goes
// on, either as the lock holder or, after a set-up problem, without a lock. When another instance
// holds the lock but the hand-over fails, EInstanceHandOver is thrown.
bool TSingleInstanceGuard::CheckPreviousInstance(const std::vector<std::u16string> &parameters,
                                                 TReceiveHandler receiver,
                                                 std::chrono::milliseconds timeout)
{
    const steady_clock::time_point deadline = steady_clock::now() + timeout;
    const std::string problem = PrepareInstanceFolder(FFolder);
    if (!problem.empty()) {
        std::fprintf(stderr, "kelvara: runs as an independent instance: %s\n", problem.c_str());
        return false;
    }
    if (FSocketPath.size() >= sizeof(sockaddr_un{}.sun_path)) {
        std::fprintf(stderr, "kelvara: runs as an independent instance: %s is too long\n",
                     FSocketPath.c_str());
        return false;
    }
    // O_NOFOLLOW refuses a symbolic link in the file's place. Close-on-exec matters because a
    // child that inherited the descriptor would keep the lock alive after this process ends.
    FLockFile = ::open(FLockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (FLockFile < 0) {
        std::fprintf(stderr, "kelvara: runs as an independent instance: %s\n",
                     SystemError("cannot open " + FLockPath).c_str());
        return false;
    }
    // The system drops the lock when the process ends, even by a crash, so a lock file left on
    // disk does not block the next start.
    if (::flock(FLockFile, LOCK_EX | LOCK_NB) == 0) {
        // Set before Listen starts the thread that reads it.
        FReceiver = std::move(receiver);
        Listen();
        return false;
    }
    CloseFd(FLockFile);

    // Another instance holds the lock; it may still be starting, so its socket may not
    // listen yet.
    for (;;) {
        // Non-blocking, so that neither connecting nor the exchange can outlast the deadline by
        // blocking in a call.
        int connection = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        if (connection < 0) {
            throw EInstanceHandOver(SystemError("cannot make a socket"));
        }
        const sockaddr_un address = SocketAddress(FSocketPath);
        int result = ::connect(connection, reinterpret_cast<const sockaddr *>(&address),
                               sizeof address);
        // Writability only says that the attempt is over; SO_ERROR tells whether it succeeded.
        if (result != 0 && errno == EINPROGRESS && WaitFor(connection, POLLOUT, deadline)) {
            int error = 0;
            socklen_t length = sizeof error;
            ::getsockopt(connection, SOL_SOCKET, SO_ERROR, &error, &length);
            result = error == 0 ? 0 : -1;
        }
        if (result == 0) {
            const std::int32_t answer = SendParamsToInstance(connection, parameters, deadline);
            CloseFd(connection);
            if (answer == 0) {
                return true;
            }
            // Only -2 is a time-out; every other non-zero answer, including a connection closed
            // without one, counts as a refusal.
            throw EInstanceHandOver(answer == -2
                                        ? "the running instance does not answer"
                                        : "the running instance refused the command line");
        }
        CloseFd(connection);
        // Tested after the attempt, so even a time-out of zero makes one try.
        if (steady_clock::now() >= deadline) {
            throw EInstanceHandOver("the running instance does not answer");
        }
        ::usleep(20000);
    }
}

// Runs only while the lock is held, so a socket file found here is left over from an earlier
// holder; it has to go because bind fails on an existing path. A failure leaves the program
// running as the lock holder, just without a listener.
void TSingleInstanceGuard::Listen()
{
    ::unlink(FSocketPath.c_str());
    FListenSocket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const sockaddr_un address = SocketAddress(FSocketPath);
    if (FListenSocket < 0
        || ::bind(FListenSocket, reinterpret_cast<const sockaddr *>(&address), sizeof address)
               != 0
        || ::listen(FListenSocket, 8) != 0) {
        std::fprintf(stderr, "kelvara: takes no command lines of later starts: %s\n",
                     SystemError("cannot listen on " + FSocketPath).c_str());
        CloseFd(FListenSocket);
        return;
    }
    // Gives StopListening a way to end the listener's poll, which has no time-out.
    FWakeFd = ::eventfd(0, EFD_CLOEXEC);
    if (FWakeFd < 0) {
        CloseFd(FListenSocket);
        return;
    }
    // Serves one connection at a time, so the handlers are not run concurrently by this thread,
    // and a slow one delays the connections queued behind it.
    FListener = std::thread([this] {
        for (;;) {
            pollfd fds[2] = {{FListenSocket, POLLIN, 0}, {FWakeFd, POLLIN, 0}};
            if (::poll(fds, 2, -1) < 0) {
                if (errno == EINTR) {
                    continue;
                }
                return;
            }
            // Looked at before the socket, so a stop wins over connections still waiting.
            if (fds[1].revents != 0) {
                return;
            }
            const int connection = ::accept4(FListenSocket, nullptr, nullptr, SOCK_CLOEXEC);
            if (connection >= 0) {
                ServeConnection(connection);
                ::close(connection);
            }
        }
    });
}

// Writes an answer only on success. Every early return lets the listener close the connection
// without one, which Exchange on the other side reports as 0. An exception leaving the thread
// would end the process, hence the catch-all.
void TSingleInstanceGuard::ServeConnection(int connection) noexcept
{
    try {
        ucred peer{};
        socklen_t length = sizeof peer;
        // The system supplies the peer's user id, not the peer itself; another user's connection
        // is dropped before a byte is read.
        if (::getsockopt(connection, SOL_SOCKET, SO_PEERCRED, &peer, &length) != 0
            || peer.uid != ::getuid()) {
            return;
        }
        // A peer that connects and then sends nothing must not hold up later starts.
        const steady_clock::time_point deadline = steady_clock::now() + std::chrono::seconds(2);
        unsigned char head[8];
        std::uint32_t kind = 0;
        std::uint32_t payloadBytes = 0;
        if (!ReadAll(connection, head, sizeof head, deadline)
            || !CheckFrameHead(head, kind, payloadBytes)
            || (kind == KindGeneratorWrite && !FGeneratorWriter)) {
            return;
        }
        std::string bytes(payloadBytes, '\0');
        if (!ReadAll(connection, bytes.data(), bytes.size(), deadline)) {
            return;
        }
        if (kind == KindGeneratorWrite) {
            std::int32_t answer = 0;
            if (AwaitGeneratorWrite(std::move(bytes), answer)) {
                unsigned char reply[4];
                for (std::size_t i = 0; i < sizeof reply; ++i) {
                    // The cast to unsigned makes the shifts plain for negative answers: -1 is sent
                    // as four bytes of 0xFF.
                    reply[i] = static_cast<unsigned char>(static_cast<std::uint32_t>(answer) >> (8 * i));
                }
                // Gets two seconds of its own, because the wait for the writer may have used up
                // the first deadline.
                WriteAll(connection, reply, sizeof reply, steady_clock::now() + std::chrono::seconds(2));
            }
            return;
        }
        std::u16string text = DecodeHandOverText(bytes);
        // Runs on the listener thread, so the handler must pass the text on if another thread is
        // to use it. The zero answer follows only after it returns; if it throws, the sender gets
        // none.
        if (FReceiver) {
            FReceiver(std::move(text));
        }
        const unsigned char answer[4] = {0, 0, 0, 0};
        WriteAll(connection, answer, sizeof answer, deadline);
    } catch (...) {
        // A failing hand-over is refused; the listener goes on.
    }
}

// The meeting point of the listener thread, the answer callback and StopListening; Mutex guards
// the other fields. It is held by shared pointers, so an answer that arrives after the time-out
// still finds a live object.
struct TSingleInstanceGuard::TPendingAnswer
{
    std::mutex Mutex;
    std::condition_variable Changed;
    bool Answered = false;
    bool Stopped = false;
    std::int32_t Answer = 0;
};

// Passes the block to FGeneratorWriter and holds the listener thread until the answer comes,
// StopListening steps in or GeneratorWriteTimeout passes. False means that no answer may be sent,
// and ServeConnection then closes the connection silently.
bool TSingleInstanceGuard::AwaitGeneratorWrite(std::string block, std::int32_t &answer)
{
    const auto pending = std::make_shared<TPendingAnswer>();
    {
        const std::lock_guard lock(FPendingMutex);
        // Published before the writer is called, so that StopListening can find and wake this wait
        // from the start.
        FPending = pending;
    }
    FGeneratorWriter(std::move(block), [pending](std::int32_t value) {
        const std::lock_guard lock(pending->Mutex);
        pending->Answer = value;
        pending->Answered = true;
        pending->Changed.notify_all();
    });
    // Locked only after the writer returns, so it may answer from within the call without a
    // deadlock. The wait tests its condition first and does not miss such an early answer.
    std::unique_lock lock(pending->Mutex);
    pending->Changed.wait_for(lock, GeneratorWriteTimeout, [&pending] {
        return pending->Answered || pending->Stopped;
    });
    const bool answered = pending->Answered && !pending->Stopped;
    answer = pending->Answer;
    // Released before FPendingMutex is taken. StopListening locks FPendingMutex first and this
    // mutex second; holding them here in the opposite order could deadlock.
    lock.unlock();
    const std::lock_guard pendingLock(FPendingMutex);
    FPending.reset();
    return answered;
}

// Can be called repeatedly or without a listener, since each step checks whether there is anything
// to stop.
void TSingleInstanceGuard::StopListening() noexcept
{
    {
        // Has to come before the join: a listener waiting for a generator's answer does not watch
        // FWakeFd and would delay the join until its time-out.
        const std::lock_guard lock(FPendingMutex);
        if (FPending) {
            const std::lock_guard pendingLock(FPending->Mutex);
            FPending->Stopped = true;
            FPending->Changed.notify_all();
        }
    }
    if (FListener.joinable()) {
        const std::uint64_t one = 1;
        // Nothing reads the counter back, so the descriptor stays readable and the listener sees
        // the stop even if it enters poll only later.
        [[maybe_unused]] const ssize_t written = ::write(FWakeFd, &one, sizeof one);
        FListener.join();
    }
    // An open listening socket means that this object bound the path, so a start that merely
    // handed over does not remove the running instance's socket.
    if (FListenSocket >= 0) {
        ::unlink(FSocketPath.c_str());
    }
    // Closed only after the join, because the thread polls both descriptors.
    CloseFd(FListenSocket);
    CloseFd(FWakeFd);
}

// Waits until nobody holds the lock file exclusively. False means that it was still held at the
// deadline; a folder or file that cannot be used counts as free, so such a problem does not hold
// up the caller.
bool WaitForAppEvent(const std::string &folder, std::uint32_t milliseconds)
{
    if (!PrepareInstanceFolder(folder).empty()) {
        return true;
    }
    const std::string path = folder + "/KelvaraAppWait.lock";
    const int file = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (file < 0) {
        return true;
    }
    const steady_clock::time_point deadline =
        steady_clock::now() + std::chrono::milliseconds(milliseconds);
    bool free = false;
    for (;;) {
        // A shared lock lets several waiters probe at once without blocking each other. It is
        // given back immediately, as it serves only as a test.
        if (::flock(file, LOCK_SH | LOCK_NB) == 0) {
            ::flock(file, LOCK_UN);
            free = true;
            break;
        }
        if (errno != EWOULDBLOCK && errno != EINTR) {
            free = true;
            break;
        }
        // Comes after a probe, so 0 milliseconds means one test without waiting. The pause below
        // is at most 50 ms and shrinks near the end: with 10 ms left it is 11 ms, just past the
        // deadline for a last probe.
        if (steady_clock::now() >= deadline) {
            break;
        }
        ::usleep(static_cast<useconds_t>(std::min(50, MillisecondsUntil(deadline) + 1) * 1000));
    }
    ::close(file);
    return free;
}

bool WaitForAppEvent(std::uint32_t milliseconds)
{
    return WaitForAppEvent(DefaultInstanceFolder(), milliseconds);
}

} // namespace kelvara
