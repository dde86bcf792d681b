/*
 * Joins arrays and data objects end to end, and tests whether numeric elements leave a given
 * range. Cat does the array work in fixed stages: decide which operands take part, settle a common
 * element type, count the elements, choose between the caller's buffer, a new buffer and an exact
 * array, then copy. CatData puts such a joined array into a new object of the first operand's
 * kind, and JoinAdjacentSections goes there when it cannot merge two sections directly. The range
 * test first carries the limits into the plain units of a scaled view, then scans with a loop made
 * for the element type.
 */
#include "data/objects/JXCatData.h"

#include "data/arrays/ArrayRoutines.h"
#include "data/arrays/JXArrayRoutines.h"
#include "data/arrays/JXElementKind.h"
#include "data/arrays/JXRecords.h"
#include "data/arrays/TJXArray.h"
#include "data/objects/JXDataCreation.h"
#include "data/objects/JXDataIndexRoutines.h"
#include "data/objects/JXSectionData.h"
#include "data/objects/TJXCustomData.h"
#include "platform/com/IRecordInfo.h"
#include "platform/rtl/CheckedMath.h"
#include "platform/rtl/Exception.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <type_traits>

namespace kelvara {
namespace {

// Slice and the creation functions are given 32-bit counts, so a longer join must be refused
// before its total is narrowed.
constexpr std::int64_t MaxTotal = std::numeric_limits<std::int32_t>::max();

// The 64-bit element type that holds both members of a join of differing types, or
// vtUndefined when they cannot be joined.
TJXVarType WidenedType(TJXVarType a, TJXVarType b) noexcept
{
    const bool indices = (a == vtIndex32 || a == vtIndex64) && (b == vtIndex32 || b == vtIndex64);
    if (indices) {
        return vtIndex64;
    }
    const bool sections =
        (a == vtSection32 || a == vtSection64) && (b == vtSection32 || b == vtSection64);
    return sections ? vtSection64 : vtUndefined;
}

// Copies count elements of type srcType to dst laid out as dstType: raw when the types agree,
// else each 32-bit index or section field sign-extended into its 64-bit field.
void CopyElements(std::byte *dst,
                  TJXVarType dstType,
                  const std::byte *src,
                  TJXVarType srcType,
                  std::int64_t count,
                  std::int32_t elementSize)
{
    if (count <= 0) {
        return;
    }
    if (srcType == dstType) {
        // The byte ranges may overlap when an operand is itself a slice of the target buffer,
        // which memmove allows and memcpy does not.
        std::memmove(dst, src, static_cast<std::size_t>(count * elementSize));
        return;
    }
    // A section is two index fields in a row, so three vtSection32 elements are six fields: 24
    // bytes read in steps of 4, 48 bytes written in steps of 8.
    const std::int64_t fields = srcType == vtSection32 ? 2 * count : count;
    for (std::int64_t i = 0; i < fields; ++i) {
        std::int32_t narrow;
        std::memcpy(&narrow, src + i * 4, sizeof narrow);
        const std::int64_t wide = narrow;
        std::memcpy(dst + i * 8, &wide, sizeof wide);
    }
}

TComPtr<IArrayNew>
NewJoinedArray(TJXVarType type, IRecordInfo *recordInfo, std::int32_t count, std::int64_t nLow)
{
    // With a record description the type argument is ignored and the array is created as vtRecord.
    if (recordInfo) {
        return TJXArray::CreateEx(vtRecord, recordInfo, count, nLow);
    }
    return TJXArray::Create(type, count, nLow);
}

std::byte *DataOf(const TComPtr<IArrayNewAccessor> &accessor)
{
    return static_cast<std::byte *>(accessor->GetDataPointer());
}

} // namespace

TComPtr<IArrayNew> Cat(IArrayNew *a,
                       IArrayNew *b,
                       TComPtr<IArrayNew> &buffer,
                       std::uint8_t mode,
                       std::int32_t nCapacity,
                       std::int64_t nFrom,
                       std::int64_t nTo)
{
    // An operand drops out when it is nil, empty or wholly cut off by its limit: a at 0 .. 9 has
    // nothing to give for nFrom 10. Past the two early returns below, both operands therefore
    // supply at least one element.
    const bool aTakesPart = a && a->GetLength() != 0 && nFrom <= a->GetHigh();
    const bool bTakesPart = b && b->GetLength() != 0 && nTo >= b->GetLow();
    if (!aTakesPart) {
        if (!b) {
            return nullptr;
        }
        // The result is a slice of b and has nothing to do with the buffer, so the caller's
        // reference is cleared.
        buffer = nullptr;
        // Never a slice that ends more than one before it begins: an empty part at worst.
        nTo = std::max(std::min(nTo, b->GetHigh()), b->GetLow() - 1);
        // With b at 5 .. 9 and nTo 2, the line above gives max(2, 4) = 4, and the slice 5 .. 4 is
        // empty.
        return b->SliceFromTo(b->GetLow(), nTo);
    }
    if (!bTakesPart) {
        nFrom = std::max(nFrom, a->GetLow());
        if (buffer) {
            const bool inBuffer = nFrom >= buffer->GetLow() && nFrom <= buffer->GetHigh() + 1;
            // The buffer is cut to begin at nFrom like the returned slice, so that a later join
            // can go on behind a's elements. A buffer at 0 .. 99 becomes 3 .. 99 for nFrom 3; one
            // that does not reach nFrom is dropped.
            buffer = inBuffer ? buffer->SliceFromTo(nFrom, buffer->GetHigh()) : nullptr;
        }
        return a->SliceFromTo(nFrom, a->GetHigh());
    }

    const TJXVarType typeA = a->GetElementType();
    const TJXVarType typeB = b->GetElementType();
    TComPtr<IRecordInfo> recordInfo = a->GetRecordInfo();
    TJXVarType resultType = typeA;
    // Two record arrays share an element type yet may differ in their record description. They end
    // up here too, and WidenedType then finds no common type for them.
    if (typeA != typeB || recordInfo.Get() != b->GetRecordInfo().Get()) {
        // A buffer has a's layout at best, so a join that changes the element type cannot go on in
        // it. Unless the mode allows a new array there is no result, and the caller keeps the
        // buffer.
        if (buffer && mode != CatModeNewArray) {
            return nullptr;
        }
        buffer = nullptr;
        resultType = WidenedType(typeA, typeB);
        if (resultType == vtUndefined) {
            return nullptr;
        }
        recordInfo = nullptr;
    }

    // Clamping turns open limits such as CatData's INT64_MIN and INT64_MAX into real positions
    // before anything is subtracted.
    nTo = std::min(nTo, b->GetHigh());
    nFrom = std::max(nFrom, a->GetLow());
    // Counts of unbounded axes overflow 64 bits: too long like any other oversize total.
    std::int64_t nCountA = 0;
    std::int64_t nCountB = 0;
    std::int64_t nTotal = 0;
    // Both ends are inclusive. For a at 0 .. 9 with nFrom 4 and b at 0 .. 5 with nTo 5, the counts
    // are 9 - 3 = 6 and 5 - (-1) = 6, total 12.
    if (__builtin_sub_overflow(a->GetHigh(), nFrom - 1, &nCountA)
        || __builtin_sub_overflow(nTo, b->GetLow() - 1, &nCountB)
        || __builtin_add_overflow(nCountA, nCountB, &nTotal) || nTotal > MaxTotal) {
        return nullptr;
    }

    // The room a buffer has from nFrom on; a buffer that does not reach nFrom has none.
    std::int64_t room = -1;
    if (buffer) {
        // The + 1 admits an nFrom directly behind the last element, which gives room 0. A buffer
        // at 0 .. 19 with nFrom 4 has room 16.
        if (nFrom >= buffer->GetLow() && nFrom <= buffer->GetHigh() + 1) {
            room = buffer->GetHigh() - nFrom + 1;
        }
        if (room < nTotal) {
            // Take room 8, six elements of a and a total of 12: CatModeNil gives up, CatModeCut
            // keeps the buffer and later drops four elements of b, and CatModeNewArray lets the
            // buffer go. With room 5, CatModeCut gives up as well.
            if (mode == CatModeNil || (mode == CatModeCut && room < nCountA)) {
                return nullptr;
            }
            if (mode != CatModeCut) {
                buffer = nullptr;
            }
        }
    }
    if (!buffer) {
        // This also runs after a short buffer was dropped above. The larger array goes back
        // through the reference parameter so that the next call can append to it.
        if (nCapacity > nTotal) {
            buffer = NewJoinedArray(resultType, recordInfo.Get(), nCapacity, nFrom);
            room = nCapacity;
        } else if (nCapacity != nTotal && mode != CatModeNewArray) {
            return nullptr;
        }
    }

    TComPtr<IArrayNew> result;
    if (buffer) {
        if (room < nTotal) {
            // This point is reached in CatModeCut alone, where room is known to be at least
            // nCountA, so nCountB cannot turn negative. It can become 0.
            nCountB = room - nCountA;
            nTotal = room;
        }
        result = buffer->Slice(nFrom, static_cast<std::int32_t>(nTotal));
    } else {
        result =
            NewJoinedArray(resultType, recordInfo.Get(), static_cast<std::int32_t>(nTotal), nFrom);
    }

    const std::int32_t elementSize = result->GetElementSize();
    TComPtr<IArrayNewAccessor> target = result->GetAccessor();
    TComPtr<IArrayNewAccessor> sourceA = a->GetAccessor();
    // The offset uses a's own element size, which is half of the result's when 32-bit members are
    // being widened.
    const std::byte *fromA = DataOf(sourceA) + (nFrom - a->GetLow()) * a->GetElementSize();
    std::byte *to = DataOf(target);
    const auto countA = static_cast<std::int32_t>(nCountA);
    const auto countB = static_cast<std::int32_t>(nCountB);
    // A buffer that already starts with a's elements keeps them; a reused buffer may hold
    // references from an earlier join where the new elements go.
    if (to != fromA) {
        // The order matters: old references are released while they are still in place, then
        // overwritten, and the copied ones are counted last because a raw copy does not count
        // them.
        ReleaseArrayElements(result.Get(), 0, countA);
        CopyElements(to, resultType, fromA, typeA, nCountA, elementSize);
        AddRefArrayElements(result.Get(), 0, countA);
    }
    if (countB > 0) {
        TComPtr<IArrayNewAccessor> sourceB = b->GetAccessor();
        ReleaseArrayElements(result.Get(), countA, countB);
        // b is read from its first element, since nTo trims its end and nothing trims its start.
        CopyElements(
            to + nCountA * elementSize, resultType, DataOf(sourceB), typeB, nCountB, elementSize);
        AddRefArrayElements(result.Get(), countA, countB);
    }
    return result;
}

TComPtr<IArrayNew> CatArrays(IArrayNew *a, IArrayNew *b, std::int64_t nFrom, std::int64_t nTo)
{
    // A capacity of -1 is never above the total, so this buffer stays empty and the result is
    // either a slice of an operand or an array of exact length.
    TComPtr<IArrayNew> buffer;
    return Cat(a, b, buffer, CatModeNewArray, -1, nFrom, nTo);
}

TComPtr<IJXData> CatData(IJXData *a, IJXData *b)
{
    if (!a) {
        return TComPtr<IJXData>(b);
    }
    if (!b) {
        return TComPtr<IJXData>(a);
    }
    // The new object starts out sharing a's array, which SetArray replaces below. A scaled view
    // gives nil here and ends the join.
    TComPtr<TJXCustomData> result = CreateDataLike(a);
    if (!result) {
        return nullptr;
    }
    TComPtr<IArrayNew> joined =
        CatArrays(a->GetArray().Get(), b->GetArray().Get(), INT64_MIN, INT64_MAX);
    if (!joined) {
        return nullptr;
    }
    result->SetArray(joined);
    // The end flag is added and never removed: a with flags 2 and b with flags 6 give 6.
    result->SetFlags(result->GetFlags() | (b->GetFlags() & DataFlagEnds));
    TIndexRange rangeA;
    TIndexRange rangeB;
    // The joined array holds two sections at this point. For 10 .. 19 and 20 .. 29 they are
    // replaced by the single section 10 .. 29.
    if (TryGetSectionOfData(a, rangeA) && TryGetSectionOfData(b, rangeB)) {
        SetSectionOfData(result.Get(), rangeA.First, rangeB.Last, 0, 0);
    }
    return result;
}

TComPtr<IJXData> JoinAdjacentSections(IJXData *a, IJXData *b)
{
    if (!a) {
        return TComPtr<IJXData>(b);
    }
    if (!b) {
        return TComPtr<IJXData>(a);
    }
    TIndexRange rangeA;
    TIndexRange rangeB;
    TComPtr<IJXData> base = a->GetBase();
    // The two IsSectionOfBase calls fill the ranges that the comparison after them reads, so the
    // order of the conditions must stay. Sections 0 .. 9 and 10 .. 19 pass, since 9 + 1 == 10.
    if (IsSectionOfBase(a, rangeA) && IsSectionOfBase(b, rangeB) && rangeA.Last + 1 == rangeB.First
        && base == b->GetBase()) {
        return CreateSectionData(
            rangeA.First, rangeB.Last, base, a->GetFlags() | b->GetFlags(), a->GetTimeStamp(), 0);
    }
    if (a->GetArray() && b->GetArray()) {
        return CatData(a, b);
    }
    return nullptr;
}

namespace {

[[noreturn]] void RaiseNotNumeric(bool explicitData)
{
    if (explicitData) {
        throw Exception(std::string_view("IsSomeOutOfRange only supports explicit numeric data."));
    }
    throw Exception(std::string_view("IsSomeOutOfRange only supports numeric data."));
}

// A whole double limit as a value of T, held to T's range.
template <class T>
T ClampToType(double whole) noexcept
{
    if (whole <= static_cast<double>(std::numeric_limits<T>::min())) {
        return std::numeric_limits<T>::min();
    }
    // The top is left to InRange because the maximum of a 64-bit T rounds up to 2^63 as a double,
    // a value the cast below could not represent.
    if (!checked_math::InRange<T>(whole)) {
        return std::numeric_limits<T>::max();
    }
    return static_cast<T>(whole);
}

template <class T>
bool SomeIntegerOutOfRange(const std::byte *data, std::int32_t count, double min, double max)
{
    constexpr double typeMin = static_cast<double>(std::numeric_limits<T>::min());
    constexpr double typeMax = static_cast<double>(std::numeric_limits<T>::max());
    // When neither limit cuts into the type's range no element can be outside, and the scan is
    // skipped: 8-bit signed elements against -128 .. 200, for example.
    if (!(min > typeMin || max < typeMax)) {
        return false;
    }
    // Whole limits let the loop compare in T, which stays exact for 64-bit values a double cannot
    // hold. The limits 2.5 .. 7.9 become 3 .. 7; 2.2 .. 2.8 become 3 .. 2, which no element
    // satisfies.
    const double low = std::ceil(min);
    const double high = std::floor(max);
    // Limits wholly beyond the type's range leave no element inside them.
    if (low > typeMax || high < typeMin) {
        return count > 0;
    }
    const T lo = ClampToType<T>(low);
    const T hi = ClampToType<T>(high);
    for (std::int32_t i = 0; i < count; ++i) {
        T value;
        std::memcpy(&value, data + i * static_cast<std::int64_t>(sizeof(T)), sizeof value);
        if (value < lo || value > hi) {
            return true;
        }
    }
    return false;
}

template <class T>
bool SomeFloatOutOfRange(const std::byte *data, std::int32_t count, double min, double max)
{
    for (std::int32_t i = 0; i < count; ++i) {
        T element;
        std::memcpy(&element, data + i * static_cast<std::int64_t>(sizeof(T)), sizeof element);
        const double value = element;
        // The negated form also catches a NaN, which fails both comparisons. Elements are taken in
        // order, so a value out of range ahead of a NaN returns true without raising.
        if (!(value >= min && value <= max)) {
            // An ordered comparison with a NaN is an invalid operation.
            if (std::isnan(value)) {
                RaiseInvalidOp();
            }
            return true;
        }
    }
    return false;
}

} // namespace

bool IsSomeOutOfRange(IJXData *data, double min, double max)
{
    TComPtr<IJXData> plain(data);
    if (auto scaled = Query<IJXDataScaled>(data)) {
        plain = scaled->GetPlainData();
        const double gain = scaled->GetGain();
        const double offset = scaled->GetOffset();
        // With gain -2 and offset 10, the limits 0 .. 20 become 5 and -5; the negative gain
        // reverses them, hence the swap below.
        min = CheckedDivide(min - offset, gain);
        max = CheckedDivide(max - offset, gain);
        if (std::isnan(min) || std::isnan(max)) {
            RaiseInvalidOp();
        }
        if (min > max) {
            std::swap(min, max);
        }
    }
    if (!plain) {
        RaiseNotNumeric(/*explicitData=*/true);
    }
    TComPtr<IArrayNew> array = plain->GetArray();
    // The range test relies on the numeric types lying together between vtInt8 and vtFloat64 in
    // the enumeration.
    if (!array || array->GetElementType() < vtInt8 || array->GetElementType() > vtFloat64) {
        RaiseNotNumeric(/*explicitData=*/false);
    }
    if (std::isnan(min) || std::isnan(max)) {
        RaiseInvalidOp();
    }
    const std::int32_t count = array->GetLength();
    // An empty array has nothing out of range, so IsAllInRange is true for it. The NaN check on
    // the limits comes first and raises even then.
    if (count <= 0) {
        return false;
    }
    TArrayDataPointer pointer(array.Get());
    const std::byte *elements = pointer.Bytes();
    return VisitElementKind(array->GetElementType(), [&](auto kind) {
        using K = decltype(kind);
        using T = typename K::Field;
        // The lambda is compiled for kinds that are not numbers as well. This branch keeps them
        // valid, although the type check above does not let them get here.
        if constexpr (K::Class != TElementClass::Number) {
            return false;
        } else if constexpr (K::HasFloatField) {
            return SomeFloatOutOfRange<T>(elements, count, min, max);
        } else {
            return SomeIntegerOutOfRange<T>(elements, count, min, max);
        }
    });
}

bool IsAllInRange(IJXData *data, double min, double max)
{
    return !IsSomeOutOfRange(data, min, max);
}

} // namespace kelvara
