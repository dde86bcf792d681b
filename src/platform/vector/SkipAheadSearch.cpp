/*
 * Chooses, for each search, between the 32-byte scan and the 16-byte one. The four public
 * templates differ only in the test they pass to Search, which looks at the run's length and a
 * process-wide flag. That flag starts from the processor's abilities and can be changed while the
 * program runs.
 */
#include "platform/vector/SkipAheadSearch.h"

#include "platform/vector/SkipAheadSearch_p.h"

#include <atomic>

namespace kelvara {
namespace {

bool RunsAvx2() noexcept
{
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2");
}

std::atomic<bool> &WidePath() noexcept
{
    // Set on first use, so a search made during another file's static initialisation still finds
    // the flag decided.
    static std::atomic<bool> wide{RunsAvx2()};
    return wide;
}

// Shorter runs never complete a step of the wide path; the baseline is as quick there.
template <TSkipTest Test, class T>
inline std::size_t Search(const T *p, std::size_t count, T threshold) noexcept
{
    // A wide step takes four 32-byte vectors, 128 bytes: 16 doubles or 128 std::int8_t. With 15
    // doubles the baseline still completes one 64-byte step of 8.
    if (count >= 128 / sizeof(T) && WidePath().load(std::memory_order_relaxed)) {
        return skip_ahead_avx2::Find(static_cast<int>(Test), p, count, threshold);
    }
    return ScanVectors<Test, 16>(p, count, threshold);
}

} // namespace

bool WideSkipAheadActive() noexcept
{
    return WidePath().load(std::memory_order_relaxed);
}

bool SetWideSkipAhead(bool bWide) noexcept
{
    // A request for the wide path on a processor without AVX2 stores false, which keeps Search
    // away from instructions it cannot execute.
    const bool wide = bWide && RunsAvx2();
    WidePath().store(wide, std::memory_order_relaxed);
    return wide;
}

template <class T>
std::size_t FindFirstAtLeast(const T *p, std::size_t count, T threshold) noexcept
{
    return Search<TSkipTest::AtLeast>(p, count, threshold);
}
template <class T>
std::size_t FindFirstAtMost(const T *p, std::size_t count, T threshold) noexcept
{
    return Search<TSkipTest::AtMost>(p, count, threshold);
}
template <class T>
std::size_t FindFirstBelow(const T *p, std::size_t count, T threshold) noexcept
{
    return Search<TSkipTest::Below>(p, count, threshold);
}
template <class T>
std::size_t FindFirstAbove(const T *p, std::size_t count, T threshold) noexcept
{
    return Search<TSkipTest::Above>(p, count, threshold);
}

// The template bodies are visible only here, so other files link against these instantiations.
#define KELVARA_SKIP_AHEAD_INSTANTIATE(T)                                                        \
    template std::size_t FindFirstAtLeast<T>(const T *, std::size_t, T) noexcept;              \
    template std::size_t FindFirstAtMost<T>(const T *, std::size_t, T) noexcept;               \
    template std::size_t FindFirstBelow<T>(const T *, std::size_t, T) noexcept;                \
    template std::size_t FindFirstAbove<T>(const T *, std::size_t, T) noexcept;
KELVARA_SKIP_AHEAD_TYPES(KELVARA_SKIP_AHEAD_INSTANTIATE)
#undef KELVARA_SKIP_AHEAD_INSTANTIATE

} // namespace kelvara
