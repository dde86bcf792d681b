#include "data/arrays/ArrayFill.h"

#include "data/arrays/ArrayKernels_p.h"

#include <algorithm>

namespace kelvara {
namespace {

using namespace kernels;

template <class T>
void FillRun(void *data, std::int32_t count, T value)
{
    if (count > 0) {
        std::fill_n(static_cast<T *>(data), count, value);
    }
}

template <class T>
void FillFromDouble(void *data, std::int32_t count, double value)
{
    FillRun<T>(data, count, ElementFromDouble<T>(value));
}

using TFill = void (*)(void *, std::int32_t, double);

constexpr TFill kFills[JXVarTypeCount] = {
    nullptr,                  // vtUndefined
    &FillFromDouble<UInt8>,   // vtBool8
    &FillFromDouble<UInt16>,  // vtBool16
    &FillFromDouble<Int8>,    // vtInt8
    &FillFromDouble<Int16>,   // vtInt16
    &FillFromDouble<Int32>,   // vtInt32
    &FillFromDouble<Int64>,   // vtInt64
    &FillFromDouble<UInt8>,   // vtUInt8
    &FillFromDouble<UInt16>,  // vtUInt16
    &FillFromDouble<UInt32>,  // vtUInt32
    &FillFromDouble<UInt64>,  // vtUInt64
    &FillFromDouble<Float32>, // vtFloat32
    &FillFromDouble<Float64>, // vtFloat64
    &FillFromDouble<Int32>,   // vtIndex32
    &FillFromDouble<Int64>,   // vtIndex64
    &FillFromDouble<Float32>, // vtIndexFloat32
    &FillFromDouble<Float64>, // vtIndexFloat64
};

} // namespace

void FillValues(void *data, TJXVarType elementType, std::int32_t count, double value)
{
    if (count <= 0 || elementType >= JXVarTypeCount || !kFills[elementType]) {
        return;
    }
    kFills[elementType](data, count, value);
}

void FillInt8(void *data, std::int32_t count, std::int8_t value)
{
    FillRun(data, count, value);
}
void FillInt16(void *data, std::int32_t count, std::int16_t value)
{
    FillRun(data, count, value);
}
void FillInt32(void *data, std::int32_t count, std::int32_t value)
{
    FillRun(data, count, value);
}
void FillInt64(void *data, std::int32_t count, std::int64_t value)
{
    FillRun(data, count, value);
}
void FillUInt8(void *data, std::int32_t count, std::uint8_t value)
{
    FillRun(data, count, value);
}
void FillUInt16(void *data, std::int32_t count, std::uint16_t value)
{
    FillRun(data, count, value);
}
void FillUInt32(void *data, std::int32_t count, std::uint32_t value)
{
    FillRun(data, count, value);
}
void FillUInt64(void *data, std::int32_t count, std::uint64_t value)
{
    FillRun(data, count, value);
}
void FillFloat32(void *data, std::int32_t count, float value)
{
    FillRun(data, count, value);
}
void FillFloat64(void *data, std::int32_t count, double value)
{
    FillRun(data, count, value);
}

} // namespace kelvara
