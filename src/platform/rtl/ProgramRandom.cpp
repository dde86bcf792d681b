#include "platform/rtl/ProgramRandom.h"

#include <atomic>

namespace kelvara {

namespace {

std::atomic<std::uint32_t> SharedState{0};

// Multiplier and increment of `count` steps at once: x -> a * x + c.
struct TAffine
{
    std::uint32_t a;
    std::uint32_t c;
};

TAffine Then(TAffine first, TAffine second) noexcept
{
    return {second.a * first.a, second.a * first.c + second.c};
}

TAffine Steps(std::uint64_t count) noexcept
{
    TAffine result{1u, 0u};
    TAffine power{TRandomDraws::Multiplier, 1u};
    for (; count != 0; count >>= 1) {
        if (count & 1u) {
            result = Then(result, power);
        }
        power = Then(power, power);
    }
    return result;
}

// Eight interleaved runs: lane k holds draw i + k, and each lane jumps eight steps at a
// time, so the loop has eight independent chains instead of one.
constexpr std::uint32_t Lanes = 8;

} // namespace

std::uint32_t RandomState() noexcept
{
    return SharedState.load(std::memory_order_relaxed);
}

void SetRandomState(std::uint32_t state) noexcept
{
    SharedState.store(state, std::memory_order_relaxed);
}

std::uint32_t AdvanceRandomState(std::uint32_t state, std::uint64_t count) noexcept
{
    const TAffine steps = Steps(count);
    return steps.a * state + steps.c;
}

std::uint32_t ReserveRandomDraws(std::uint64_t count) noexcept
{
    const TAffine steps = Steps(count);
    std::uint32_t start = SharedState.load(std::memory_order_relaxed);
    while (!SharedState.compare_exchange_weak(
        start, steps.a * start + steps.c, std::memory_order_relaxed)) {
    }
    return start;
}

double RandomValue() noexcept
{
    TRandomDraws draws(ReserveRandomDraws(1));
    return draws.Next();
}

void TRandomDraws::Fill(double *values, std::uint32_t count) noexcept
{
    std::uint32_t i = 0;
    if (count >= Lanes) {
        static const TAffine jump = Steps(Lanes);
        std::uint32_t lane[Lanes];
        std::uint32_t state = FState;
        for (std::uint32_t k = 0; k < Lanes; ++k) {
            state = state * Multiplier + 1u;
            lane[k] = state;
        }
        for (; i + Lanes <= count; i += Lanes) {
            for (std::uint32_t k = 0; k < Lanes; ++k) {
                values[i + k] = static_cast<double>(lane[k]) * Scale;
                lane[k] = jump.a * lane[k] + jump.c;
            }
        }
        // lane[Lanes - 1] is now Lanes draws past the last one written.
        FState = AdvanceRandomState(FState, i);
    }
    for (; i < count; ++i) {
        values[i] = Next();
    }
}

} // namespace kelvara
