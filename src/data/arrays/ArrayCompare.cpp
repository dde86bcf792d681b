#include "data/arrays/ArrayCompare.h"

#include "data/arrays/ArrayKernels_p.h"

#include <algorithm>
#include <cstring>

namespace kelvara {
namespace {

using namespace kernels;

template <class T>
std::int32_t Difference(T a, T b) noexcept
{
    if constexpr (IsFloat<T>) {
        if (a == b || (a != a && b != b)) {
            return 0;
        }
        return a < b ? -1 : 1;
    } else if constexpr (sizeof(T) <= 2) {
        return std::int32_t(a) - std::int32_t(b);
    } else if constexpr (sizeof(T) == 4) {
        return static_cast<std::int32_t>(static_cast<std::uint32_t>(a)
                                         - static_cast<std::uint32_t>(b));
    } else {
        return a == b ? 0 : (a < b ? -1 : 1);
    }
}

// Equal bytes mean equal elements for every kind, so blocks are skipped by a byte compare
// and only a block that differs is scanned element by element.
template <class T>
std::int32_t CompareRun(const void *data1, const void *data2, std::int64_t count)
{
    const auto *a = static_cast<const T *>(data1);
    const auto *b = static_cast<const T *>(data2);
    for (std::int64_t start = 0; start < count; start += CheckBlock) {
        const std::int64_t n = std::min(CheckBlock, count - start);
        if (std::memcmp(a + start, b + start, static_cast<std::size_t>(n) * sizeof(T)) == 0) {
            continue;
        }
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

using TCompare = std::int32_t (*)(const void *, const void *, std::int64_t);

struct TCompareEntry
{
    TCompare Run;
    std::int32_t Fields; // elements of the kind per element of the type
};

constexpr TCompareEntry kCompares[JXVarTypeCount] = {
    {nullptr, 0},              // vtUndefined
    {&CompareRun<UInt8>, 1},   // vtBool8
    {&CompareRun<UInt16>, 1},  // vtBool16
    {&CompareRun<Int8>, 1},    // vtInt8
    {&CompareRun<Int16>, 1},   // vtInt16
    {&CompareRun<Int32>, 1},   // vtInt32
    {&CompareRun<Int64>, 1},   // vtInt64
    {&CompareRun<UInt8>, 1},   // vtUInt8
    {&CompareRun<UInt16>, 1},  // vtUInt16
    {&CompareRun<UInt32>, 1},  // vtUInt32
    {&CompareRun<UInt64>, 1},  // vtUInt64
    {&CompareRun<Float32>, 1}, // vtFloat32
    {&CompareRun<Float64>, 1}, // vtFloat64
    {&CompareRun<Int32>, 1},   // vtIndex32
    {&CompareRun<Int64>, 1},   // vtIndex64
    {&CompareRun<Float32>, 1}, // vtIndexFloat32
    {&CompareRun<Float64>, 1}, // vtIndexFloat64
    {&CompareRun<Int32>, 2},   // vtSection32
    {&CompareRun<Int64>, 2},   // vtSection64
    {&CompareRun<Float32>, 2}, // vtSectionFloat32
    {&CompareRun<Float64>, 2}, // vtSectionFloat64
    {&CompareRun<UInt64>, 1},  // vtIJXData: identity of the reference
    {&CompareRun<UInt64>, 1},  // vtIJXArray
    {&CompareRun<UInt64>, 1},  // vtIUnknown
    {nullptr, 0},              // vtRecord: by size, see CompareValues
};

static_assert(sizeof(void *) == 8, "interface slots are compared as 64-bit values");

} // namespace

std::int32_t CompareValues(const void *data1,
                           const void *data2,
                           TJXVarType elementType,
                           std::int32_t count,
                           std::int32_t recordSize)
{
    if (count <= 0 || elementType >= JXVarTypeCount) {
        return 0;
    }
    if (elementType == vtRecord) {
        return CompareBytes(data1, data2, std::int64_t(count) * std::max(recordSize, 0));
    }
    const TCompareEntry &entry = kCompares[elementType];
    return entry.Run ? entry.Run(data1, data2, std::int64_t(count) * entry.Fields) : 0;
}

std::int32_t CompareInt8(const void *data1, const void *data2, std::int32_t count)
{
    return CompareRun<Int8>(data1, data2, count);
}
std::int32_t CompareInt16(const void *data1, const void *data2, std::int32_t count)
{
    return CompareRun<Int16>(data1, data2, count);
}
std::int32_t CompareInt32(const void *data1, const void *data2, std::int32_t count)
{
    return CompareRun<Int32>(data1, data2, count);
}
std::int32_t CompareInt64(const void *data1, const void *data2, std::int32_t count)
{
    return CompareRun<Int64>(data1, data2, count);
}
std::int32_t CompareUInt8(const void *data1, const void *data2, std::int32_t count)
{
    return CompareRun<UInt8>(data1, data2, count);
}
std::int32_t CompareUInt16(const void *data1, const void *data2, std::int32_t count)
{
    return CompareRun<UInt16>(data1, data2, count);
}
std::int32_t CompareUInt32(const void *data1, const void *data2, std::int32_t count)
{
    return CompareRun<UInt32>(data1, data2, count);
}
std::int32_t CompareUInt64(const void *data1, const void *data2, std::int32_t count)
{
    return CompareRun<UInt64>(data1, data2, count);
}
std::int32_t CompareFloat32(const void *data1, const void *data2, std::int32_t count)
{
    return CompareRun<Float32>(data1, data2, count);
}
std::int32_t CompareFloat64(const void *data1, const void *data2, std::int32_t count)
{
    return CompareRun<Float64>(data1, data2, count);
}

} // namespace kelvara
