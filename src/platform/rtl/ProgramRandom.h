#pragma once

#include <cstdint>

namespace kelvara {

// The program-wide pseudo-random generator: one 32-bit state that every draw advances as
// state := state * 134775813 + 1 (mod 2^32) and then reads as state / 2^32, a value in
// [0, 1) in steps of 2^-32. All threads share one sequence. A user takes a run of draws at
// once with ReserveRandomDraws, which moves the shared state past the whole run in one atomic
// update, and then draws them locally with TRandomDraws; so a thread's draws follow the
// sequence exactly and threads never draw the same value.
std::uint32_t RandomState() noexcept;
void SetRandomState(std::uint32_t state) noexcept;

// Moves the shared state `count` draws on and returns the state before them, the start of
// the caller's run.
std::uint32_t ReserveRandomDraws(std::uint64_t count) noexcept;

// One draw from the shared sequence.
double RandomValue() noexcept;

// The state `count` draws after `state`.
std::uint32_t AdvanceRandomState(std::uint32_t state, std::uint64_t count) noexcept;

// A run of draws continuing from a state, owned by one thread.
class TRandomDraws
{
public:
    static constexpr std::uint32_t Multiplier = 134775813u;
    static constexpr double Scale = 0x1p-32;

    explicit TRandomDraws(std::uint32_t state) noexcept
        : FState(state)
    {}

    double Next() noexcept
    {
        FState = FState * Multiplier + 1u;
        return static_cast<double>(FState) * Scale;
    }
    // Writes the next `count` draws in order into `values`.
    void Fill(double *values, std::uint32_t count) noexcept;
    std::uint32_t State() const noexcept { return FState; }

private:
    std::uint32_t FState;
};

} // namespace kelvara
