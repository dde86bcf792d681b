#pragma once

#include "foundation/ValueRecords.h"
#include "platform/rtl/WideString.h"

#include <cstdint>
#include <vector>

namespace kelvara {

// Dynamic arrays of the shared value types, and the large fixed-array types that stand for
// raw buffers.

using TBooleanArray = std::vector<bool>;
using TWideStringArray = std::vector<WideString>;
using TIntArray = std::vector<std::int32_t>;
using TLongIntArray = std::vector<std::int32_t>;
using TByteArray = std::vector<std::uint8_t>;
using TDoubleArray = std::vector<double>;
using TOwnFloatArray = std::vector<double>;
using PDoubleArray = TDoubleArray *;
using TByteDynArrayArray = std::vector<std::vector<std::uint8_t>>;
using TInt64DynArrayArray = std::vector<std::vector<std::int64_t>>;
using TBoundsArray = std::vector<TBounds>;
using TFloatPointDynArray = std::vector<TFloatPoint>;
// Fixed arrays over raw buffers, used only through their pointers.
using TDoubleArrayHuge = double[268435455];
using PDoubleArrayHuge = TDoubleArrayHuge *;
using TComplexDoubleArrayHuge = TComplexDouble[134217727];
using PComplexDoubleArrayHuge = TComplexDoubleArrayHuge *;

} // namespace kelvara
