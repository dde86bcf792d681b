/*
 * Finds the positions of peaks or valleys in a block of samples and returns them as a new index
 * data object. A scaled view is first replaced by its plain data, with the hysteresis converted to
 * match. The element type then selects a kernel at compile time, which writes indices straight
 * into a preallocated array. The filled part of that array becomes the result, and failures on the
 * way come out as nil.
 */
#include "data/objects/DetectExtremes.h"

#include "data/arrays/DataKernels.h"
#include "data/arrays/JXElementKind.h"
#include "data/arrays/JXArrayObjectStructs.h"
#include "data/objects/TJXCustomData.h"
#include "platform/rtl/CheckedMath.h"

#include <cmath>
#include <limits>
#include <type_traits>

namespace kelvara {
namespace {

// A floating-point kernel type keeps the fraction of the hysteresis; other types get a whole
// number through RoundWrap.
template <class H>
H HysteresisAs(double hysteresis)
{
    if constexpr (std::is_floating_point_v<H>) {
        return static_cast<H>(hysteresis);
    } else {
        return RoundWrap<H>(hysteresis);
    }
}

// Runs the extremes kernel of the element type; -1 for types it does not cover.
std::int32_t FindExtremes(TJXVarType type,
                          const void *samples,
                          std::int32_t count,
                          std::int64_t firstIndex,
                          void *indices,
                          bool bIndex32,
                          bool bValleys,
                          double hysteresis)
{
    return VisitElementKind(type, [&](auto kind) -> std::int32_t {
        using K = decltype(kind);
        using T = typename K::Field;
        // The test must be if constexpr: the discarded branch is not instantiated, so THysteresis
        // is looked up only for types that have kernels.
        if constexpr (K::Class != TElementClass::Number || !HasDataKernels<T>) {
            return -1;
        } else {
            using H = typename TDataKernels<T>::THysteresis;
            return TDataKernels<T>::FindExtremes(static_cast<const T *>(samples),
                                                 count,
                                                 firstIndex,
                                                 indices,
                                                 bIndex32 ? vtInt32 : vtInt64,
                                                 bValleys,
                                                 HysteresisAs<H>(hysteresis));
        }
    });
}

TComPtr<IJXData> DetectExtremesOrRaise(IJXData *data, bool bValleys, double hysteresis)
{
    TComPtr<IJXData> plain(data);
    if (TComPtr<IJXDataScaled> scaled = Query<IJXDataScaled>(data)) {
        plain = scaled->GetPlainData();
        // A step of h in the view is a step of h / |gain| in the plain values.
        if (scaled->GetGain() != 0) {
            // With gain 0.25, a hysteresis of 1 becomes 4. Gain 0 is left out because it would
            // divide by zero.
            hysteresis = hysteresis / std::fabs(scaled->GetGain());
        }
    }
    TComPtr<IArrayNew> array = plain ? plain->GetArray() : nullptr;
    if (!Supports<IJXDataNumeric>(plain.Get()) || !array) {
        return nullptr;
    }
    const std::int32_t count = array->GetLength();
    // Both ends must fit: 10 samples from index 2147483640 end at 2147483649, so they take 64-bit
    // slots.
    const bool bIndex32 = array->GetLow() >= std::numeric_limits<std::int32_t>::min()
                          && array->GetHigh() <= std::numeric_limits<std::int32_t>::max();
    // The kernel is told no capacity, so it must never write more than count / 2 indices; 7
    // samples leave 3 slots.
    TComPtr<IArrayNew> indices = bIndex32
                                     ? TComPtr<IArrayNew>(TJXArrayIndex32::Create(count / 2, 0))
                                     : TComPtr<IArrayNew>(TJXArrayIndex64::Create(count / 2, 0));
    std::int32_t found = 0;
    {
        TComPtr<IArrayNewAccessor> samples = array->GetAccessor();
        TComPtr<IArrayNewAccessor> slots = indices->GetAccessor();
        found = FindExtremes(array->GetElementType(),
                             samples->GetDataPointer(),
                             count,
                             array->GetLow(),
                             slots->GetDataPointer(),
                             bIndex32,
                             bValleys,
                             hysteresis);
    }
    // Only a negative count means an unsupported type; 0 still yields a data object.
    if (found < 0) {
        return nullptr;
    }
    auto result = NewData<TJXCustomData>();
    // The result shares the samples' base instead of standing on the samples themselves.
    result->SetBase(plain->GetBase());
    result->SetArray(indices->Slice(0, found));
    return result;
}

} // namespace

TComPtr<IJXData> DetectExtremes(IJXData *data, bool bValleys, double hysteresis)
{
    try {
        return DetectExtremesOrRaise(data, bValleys, hysteresis);
    } catch (const std::exception &) {
        // Callers cannot tell an exception from unsupported data.
        return nullptr;
    }
}

} // namespace kelvara
