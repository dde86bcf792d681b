#include "processing/workers/SectionSums.h"

#include "data/arrays/JXElementKind.h"

#include <type_traits>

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
    return VisitElementKind(elementType, [&](auto kind) -> double {
        using T = typename decltype(kind)::Element;
        constexpr TJXVarType type = decltype(kind)::Type;
        if constexpr (type == vtFloat32 || type == vtFloat64) {
            return SumFloat<T>(data, start, count);
        } else if constexpr (type >= vtInt8 && type <= vtUInt64) {
            // 2^31 elements of up to 32 bits fit 64 bits; wider ones take 128.
            using Acc = std::conditional_t<
                sizeof(T) == 8,
                std::conditional_t<std::is_signed_v<T>, TInt128, TUInt128>,
                std::conditional_t<std::is_signed_v<T>, std::int64_t, std::uint64_t>>;
            return SumExact<T, Acc>(data, start, count);
        } else {
            return 0;
        }
    });
}

} // namespace kelvara
