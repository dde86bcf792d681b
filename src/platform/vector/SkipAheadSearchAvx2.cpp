/*
 * Builds the shared scan loop at 32 bytes and offers it as one Find overload per sample type.
 * Dispatch turns the run-time test number into the template argument that the loop needs.
 */
#include "platform/vector/SkipAheadSearch_p.h"

namespace kelvara::skip_ahead_avx2 {
namespace {

template <class T>
std::size_t Dispatch(int test, const T *p, std::size_t count, T threshold) noexcept
{
    // The test travels as an int because TSkipTest lies in an anonymous namespace and is a
    // distinct type in each including file.
    switch (static_cast<TSkipTest>(test)) {
    case TSkipTest::AtLeast:
        return ScanVectors<TSkipTest::AtLeast, 32>(p, count, threshold);
    case TSkipTest::AtMost:
        return ScanVectors<TSkipTest::AtMost, 32>(p, count, threshold);
    case TSkipTest::Below:
        return ScanVectors<TSkipTest::Below, 32>(p, count, threshold);
    // Above shares the final return, so every path gives a value.
    case TSkipTest::Above:
        break;
    }
    return ScanVectors<TSkipTest::Above, 32>(p, count, threshold);
}

} // namespace

#define KELVARA_SKIP_AHEAD_DEFINE(T)                                                             \
    std::size_t Find(int test, const T *p, std::size_t count, T threshold) noexcept            \
    {                                                                                          \
        return Dispatch(test, p, count, threshold);                                            \
    }
KELVARA_SKIP_AHEAD_TYPES(KELVARA_SKIP_AHEAD_DEFINE)
#undef KELVARA_SKIP_AHEAD_DEFINE

} // namespace kelvara::skip_ahead_avx2
