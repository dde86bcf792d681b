#pragma once

#include <cstdint>

namespace kelvara {

class TMessageLoop;
class TMessageTarget;

// Hands a message from any thread to a target on the main thread: the one way back from
// a background thread into the main thread's message loop.
//
// Made on the main thread for one target and one message. Post() may be called from any
// thread at any time and never waits for the main thread; every post leads to one delivery
// of the message, in post order, by the target's loop: the manual loop in its next
// processing step, the program's loop through its event queue.
//
// The owner destroys the poster on the main thread, and only after every thread that may
// post through it has ended; deliveries still pending then are dropped. The target must
// outlive the poster (a target that goes first silences it).
class TCrossThreadPoster
{
public:
    TCrossThreadPoster(TMessageTarget &target,
                       std::uint32_t msg,
                       std::uint64_t wParam = 0,
                       std::int64_t lParam = 0);
    ~TCrossThreadPoster();
    TCrossThreadPoster(const TCrossThreadPoster &) = delete;
    TCrossThreadPoster &operator=(const TCrossThreadPoster &) = delete;

    // Any thread.
    void Post() noexcept;

private:
    TMessageLoop &FLoop;
    const std::uint64_t FId;
};

} // namespace kelvara
