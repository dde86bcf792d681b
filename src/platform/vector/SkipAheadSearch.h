#pragma once

#include <cstddef>

namespace kelvara {

// Skip-ahead searches over raw samples: the offset of the first of count samples that meets
// the test against threshold, or count when none does. They stand for the plain loop
// `for (i = 0; i < count && !(p[i] OP threshold); ++i)` and give its answer bit for bit: a
// NaN meets no test, and a sample equal to the threshold meets the inclusive tests
// (AtLeast, AtMost) only. Decoders use them to pass over idle stretches at the speed of a
// memory scan. Instantiated for std::int8_t to std::int64_t, std::uint8_t to std::uint64_t,
// float and double; p need not be aligned.
template <class T>
std::size_t FindFirstAtLeast(const T *p, std::size_t count, T threshold) noexcept; // >=
template <class T>
std::size_t FindFirstAtMost(const T *p, std::size_t count, T threshold) noexcept; // <=
template <class T>
std::size_t FindFirstBelow(const T *p, std::size_t count, T threshold) noexcept; // <
template <class T>
std::size_t FindFirstAbove(const T *p, std::size_t count, T threshold) noexcept; // >

// Whether the 32-byte (AVX2) path runs; the 16-byte baseline always does. Tests and
// benchmarks compare the paths: SetWideSkipAhead(false) makes every search take the
// baseline, SetWideSkipAhead(true) the wide path when the processor has it (answers
// whether it does). Call while no search runs.
bool WideSkipAheadActive() noexcept;
bool SetWideSkipAhead(bool bWide) noexcept;

} // namespace kelvara
