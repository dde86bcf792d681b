#include "processing/workers/SectionSums.h"

namespace kelvara {
namespace {

__extension__ using TInt128 = __int128;
__extension__ using TUInt128 = unsigned __int128;

// Exact in Acc: every element fits it, and 2^31 of them do not overflow it.
template <class T, class Acc>
double SumExact(const void *data, std::int32_t start, std::int32_t count) noexcept
{
    const T *p = static_cast<const T *>(data) + start;
    Acc sum = 0;
    for (std::int32_t i = 0; i < count; ++i) {
        sum += static_cast<Acc>(p[i]);
    }
    return static_cast<double>(sum);
}

// Four interleaved sums let the loop run on the vector unit in a fixed order.
template <class T>
double SumFloat(const void *data, std::int32_t start, std::int32_t count) noexcept
{
    const T *p = static_cast<const T *>(data) + start;
    double s0 = 0;
    double s1 = 0;
    double s2 = 0;
    double s3 = 0;
    std::int32_t i = 0;
    for (; i + 4 <= count; i += 4) {
        s0 += static_cast<double>(p[i]);
        s1 += static_cast<double>(p[i + 1]);
        s2 += static_cast<double>(p[i + 2]);
        s3 += static_cast<double>(p[i + 3]);
    }
    for (; i < count; ++i) {
        s0 += static_cast<double>(p[i]);
    }
    return (s0 + s1) + (s2 + s3);
}

} // namespace

double SumRawElements(TJXVarType elementType,
                      const void *data,
                      std::int32_t start,
                      std::int32_t count) noexcept
{
    if (!data || count <= 0) {
        return 0;
    }
    switch (elementType) {
    case vtInt8:
        return SumExact<std::int8_t, std::int64_t>(data, start, count);
    case vtInt16:
        return SumExact<std::int16_t, std::int64_t>(data, start, count);
    case vtInt32:
        return SumExact<std::int32_t, std::int64_t>(data, start, count);
    case vtInt64:
        return SumExact<std::int64_t, TInt128>(data, start, count);
    case vtUInt8:
        return SumExact<std::uint8_t, std::uint64_t>(data, start, count);
    case vtUInt16:
        return SumExact<std::uint16_t, std::uint64_t>(data, start, count);
    case vtUInt32:
        return SumExact<std::uint32_t, std::uint64_t>(data, start, count);
    case vtUInt64:
        return SumExact<std::uint64_t, TUInt128>(data, start, count);
    case vtFloat32:
        return SumFloat<float>(data, start, count);
    case vtFloat64:
        return SumFloat<double>(data, start, count);
    default:
        return 0;
    }
}

} // namespace kelvara
