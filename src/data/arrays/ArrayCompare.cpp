/*
 * Compares two runs of raw elements and answers with the first difference. CompareValues turns the
 * run-time element type into a compile-time kind and counts fields, or bytes for records, instead
 * of elements. The scan then runs through AtKernelLevel, and Difference turns the first unequal
 * pair into the result.
 */
#include "data/arrays/ArrayCompare.h"

#include "data/arrays/ArrayKernels_p.h"
#include "data/arrays/JXElementKind.h"

#include <algorithm>
#include <cstring>

namespace kelvara {
namespace {

template <class T>
std::int32_t Difference(T a, T b) noexcept
{
    using namespace kernels;
    if constexpr (IsFloat<T>) {
        // Two NaNs count as equal; a NaN against a number gives 1 on either side, since a < b is
        // then false.
        if (a == b || (a != a && b != b)) {
            return 0;
        }
        return a < b ? -1 : 1;
    } else if constexpr (sizeof(T) <= 2) {
        return std::int32_t(a) - std::int32_t(b);
    } else if constexpr (sizeof(T) == 4) {
        // Unsigned subtraction wraps where a signed one would be undefined; the sign need not
        // follow the order: -2147483648 against 1 gives 2147483647.
        return static_cast<std::int32_t>(static_cast<std::uint32_t>(a)
                                         - static_cast<std::uint32_t>(b));
    } else {
        // A difference cut to 32 bits could read as equal: 2^32 against 0 would give 0.
        return a == b ? 0 : (a < b ? -1 : 1);
    }
}

// Equal bytes mean equal elements for every kind, so blocks are skipped by a byte compare
// and only a block that differs is scanned element by element.
template <class T>
std::int32_t CompareRun(const void *data1, const void *data2, std::int64_t count)
{
    using namespace kernels;
    const auto *a = static_cast<const T *>(data1);
    const auto *b = static_cast<const T *>(data2);
    for (std::int64_t start = 0; start < count; start += CheckBlock) {
        const std::int64_t n = std::min(CheckBlock, count - start);
        if (std::memcmp(a + start, b + start, static_cast<std::size_t>(n) * sizeof(T)) == 0) {
            continue;
        }
        // A block can differ in bytes yet hold no difference, as with 0.0 and -0.0; the outer loop
        // then goes on.
        for (std::int64_t i = start; i < start + n; ++i) {
            if (std::int32_t r = Difference(a[i], b[i])) {
                return r;
            }
        }
    }
    return 0;
}

std::int32_t CompareBytes(const void *data1, const void *data2, std::int64_t size)
{
    const auto *a = static_cast<const std::uint8_t *>(data1);
    const auto *b = static_cast<const std::uint8_t *>(data2);
    const auto *at = std::mismatch(a, a + size, b).first;
    return at == a + size ? 0 : Difference(*at, b[at - a]);
}

} // namespace

std::int32_t CompareValues(const void *data1,
                           const void *data2,
                           TJXVarType elementType,
                           std::int32_t count,
                           std::int32_t recordSize)
{
    using namespace kernels;
    if (count <= 0) {
        return 0;
    }
    // Interface slots compare by the identity of the reference.
    return VisitElementKind(elementType, [&](auto kind) -> std::int32_t {
        using K = decltype(kind);
        if constexpr (K::Class == TElementClass::Record) {
            // Widened before multiplying, so large runs don't overflow; a negative recordSize
            // counts as 0 and compares equal.
            const std::int64_t size = std::int64_t(count) * std::max(recordSize, 0);
            return AtKernelLevel([&] { return CompareBytes(data1, data2, size); });
        } else if constexpr (K::Fields > 0) {
            const std::int64_t n = std::int64_t(count) * K::Fields;
            return AtKernelLevel([&] { return CompareRun<typename K::Field>(data1, data2, n); });
        } else {
            return 0;
        }
    });
}

} // namespace kelvara
