/*
 * Compares, converts, copies, fills, scans and reads whole arrays whose element type is known only
 * at run time. A routine that needs the elements holds their memory in a TArrayDataPointer and
 * hands the raw pointer, the element type and the length to a kernel. Where an array's rule or
 * recorded extremes can give the answer, they are tried first, which spares the pass over the
 * elements. ArraysEqualInOverlap slices and calls ArraysEqual, which falls back on CompareArrays;
 * CopyArrayAs chooses between ConvertArray and CopyArrayWithExtra. Raw copies move the bits first
 * and add the references afterwards. No state is kept between calls.
 */
#include "data/arrays/JXArrayRoutines.h"

#include "data/arrays/ArrayCompare.h"
#include "data/arrays/ArrayConvert.h"
#include "data/arrays/ArrayFill.h"
#include "data/arrays/ArrayMinMax.h"
#include "data/arrays/ArrayToHex.h"
#include "data/arrays/JXArrayInterfacesImplicit.h"
#include "data/arrays/JXElementKind.h"
#include "data/arrays/JXVarTypeRoutines.h"
#include "data/arrays/TArrayNew.h"
#include "data/arrays/TCustomArrayNew.h"
#include "data/arrays/TJXArray.h"
#include "platform/rtl/CheckedMath.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <typeinfo>

namespace kelvara {
namespace {

// The extremes a stored array recorded while its elements were written (see
// TCustomArrayNew::RecordedExtremes). A stored number array is recognised by its exact
// class, which is much cheaper than the cross cast from the interface to the node that any
// other class needs.
bool RecordedExtremesOf(IArrayNew *a, double &min, double &max)
{
    // Three outcomes: 1 when the exact stored class had extremes recorded, 0 when it is that class
    // but has none, -1 when the class is another one and the slower cast below must decide.
    const int stored = VisitElementKind(a->GetElementType(), [&](auto kind) -> int {
        using K = decltype(kind);
        if constexpr (K::Class == TElementClass::Number) {
            using T = typename K::Element;
            // typeid matches the exact class only; a class derived from TArrayNew<T> gives -1 here
            // and is found by the dynamic_cast.
            if (typeid(*a) == typeid(TArrayNew<T>)) {
                return static_cast<TArrayNew<T> *>(static_cast<IArrayNewOf<T> *>(a))
                               ->RecordedExtremes(min, max)
                           ? 1
                           : 0;
            }
        }
        return -1;
    });
    if (stored >= 0) {
        return stored == 1;
    }
    const auto *node = dynamic_cast<const TCustomArrayNew *>(a);
    return node && node->RecordedExtremes(min, max);
}

// Elements of these types hold counted references (message records may).
bool HoldsReferences(TJXVarType type) noexcept
{
    return type == vtIJXData || type == vtIJXArray || type == vtIUnknown || type == vtRecord;
}

// Copies the bytes out instead of dereferencing a cast pointer, so neither alignment nor aliasing
// rules matter. The position counts from 0: position 3 of a 4-byte type starts at byte 12.
template <class T>
T ReadElement(const std::byte *data, std::int64_t position) noexcept
{
    T value;
    std::memcpy(&value, data + position * static_cast<std::int64_t>(sizeof(T)), sizeof(T));
    return value;
}

// A range test on the enumerators, so it depends on their order in TJXVarType.
bool IsIntegerType(TJXVarType type) noexcept
{
    return type >= vtInt8 && type <= vtUInt64;
}

// The finiteness test is needed because an infinity equals its own trunc. 2.0 passes, 2.5 and NaN
// do not.
bool IsWhole(double value) noexcept
{
    return std::isfinite(value) && value == std::trunc(value);
}

// The scaled extremes of an integer array, ordered (a negative gain exchanges them). False
// when the array's values do not fit a signed 64-bit range (a UInt64 maximum beyond it).
bool ScaledIntegerBounds(
    IArrayNew *a, double gain, double offset, std::int64_t &low, std::int64_t &high)
{
    double min;
    double max;
    // UInt64 is scanned in its own type because ArrayMinMaxInteger reports signed results, which
    // cannot hold the upper half of the range.
    if (a->GetElementType() == vtUInt64) {
        TArrayDataPointer data(a);
        std::uint64_t umin;
        std::uint64_t umax;
        TExtremeKernels<std::uint64_t>::MinMax(data.Get(), a->GetLength(), 0, umin, umax);
        // Tested before scaling, so the array's own maximum decides, whatever the gain and offset
        // are.
        if (umax > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
            return false;
        }
        min = static_cast<double>(umin);
        max = static_cast<double>(umax);
    } else {
        std::int64_t imin;
        std::int64_t imax;
        ArrayMinMaxInteger(a, imin, imax);
        min = static_cast<double>(imin);
        max = static_cast<double>(imax);
    }
    // Scaling the two extremes is enough, since a linear map keeps or reverses order. Values from
    // -3 to 10 with gain -2 and offset 1 give 7 and -19, which the exchange below turns into -19
    // to 7.
    low = Round(min * gain + offset);
    high = Round(max * gain + offset);
    if (low > high) {
        std::swap(low, high);
    }
    return true;
}

// Element kinds with a variant view: Booleans, interfaces, the numbers but UInt64 and the
// integer indices.
template <class K>
constexpr bool HasElementVariant = K::Class == TElementClass::Boolean
                                   || K::Class == TElementClass::Interface
                                   || (K::Class == TElementClass::Number && K::Type != vtUInt64)
                                   || (K::Class == TElementClass::Index && !K::HasFloatField);

// Booleans as Boolean, integers as integers of their width, floats widened to double,
// interface slots as a new reference.
template <class K>
Variant ElementVariant(typename K::Field field)
{
    // Any nonzero field counts as True, whatever its bit pattern.
    if constexpr (K::Class == TElementClass::Boolean) {
        return Variant(field != 0);
    } else if constexpr (K::Class == TElementClass::Interface) {
        // The slot holds the pointer's bits as a plain field; wrapping it in a TComPtr gives the
        // Variant a reference of its own, so it may outlive the array.
        return Variant(TComPtr<IInterface>(std::bit_cast<IInterface *>(field)));
    } else if constexpr (K::HasFloatField) {
        return Variant(static_cast<double>(field));
    } else {
        return Variant(field);
    }
}

// Whether `a` holds elements of `type32` or of `type64`; `is32Bit` tells which.
bool HoldsEitherType(IArrayNew *a, TJXVarType type32, TJXVarType type64, bool &is32Bit)
{
    if (!a) {
        return false;
    }
    const TJXVarType type = a->GetElementType();
    if (type != type32 && type != type64) {
        return false;
    }
    is32Bit = type == type32;
    return true;
}

} // namespace

// Runs from cheap tests to costly ones: identity, bounds and type, then the rules of computed
// arrays, and the elements last.
bool ArraysEqual(IArrayNew *a, IArrayNew *b)
{
    if (a == b) {
        return true;
    }
    if (!a || !b) {
        return false;
    }
    if (a->GetLow() != b->GetLow() || a->GetHigh() != b->GetHigh()
        || a->GetElementTypeInfo() != b->GetElementTypeInfo()) {
        return false;
    }
    // Must come before the tests below, which read the element at Low; an empty array has none.
    if (a->GetLength() == 0) {
        return true;
    }
    TComPtr<IArrayNewLinear> linearA;
    TComPtr<IArrayNewLinear> linearB;
    if (Supports(a, linearA) && Supports(b, linearB)) {
        if (linearA->GetStart() == linearB->GetStart()
            && linearA->GetDelta() == linearB->GetDelta()) {
            return true;
        }
        // Two different lines meet at one index at most, and an unbounded axis is far too
        // long to read element by element.
        return a->GetLength() == 1
               && ArrayItemAsVariant(a, a->GetLow()) == ArrayItemAsVariant(b, b->GetLow());
    }
    TComPtr<IArrayNewGainOffset> viewA;
    TComPtr<IArrayNewGainOffset> viewB;
    // Only a match is conclusive here. Views with different factors can still hold equal values,
    // as gain 2 over 1, 2 and gain 1 over 2, 4 do, so a mismatch goes on to the element
    // comparison.
    if (Supports(a, viewA) && Supports(b, viewB) && viewA->GetGain() == viewB->GetGain()
        && viewA->GetOffset() == viewB->GetOffset()
        && ArraysEqual(viewA->GetSource().Get(), viewB->GetSource().Get())) {
        return true;
    }
    // The first two elements stand for the whole of an alternating array. The second is read only
    // when there is one, and a mismatch falls through to the full comparison.
    if (Supports<IArrayNewAlternating>(a) && Supports<IArrayNewAlternating>(b)) {
        const std::int64_t low = a->GetLow();
        if (ArrayItemAsVariant(a, low) == ArrayItemAsVariant(b, low)
            && (a->GetLength() == 1
                || ArrayItemAsVariant(a, low + 1) == ArrayItemAsVariant(b, low + 1))) {
            return true;
        }
    }
    return CompareArrays(a, b) == 0;
}

// Only the sign and zero are meaningful across all cases, since the value may be an element
// difference, a length difference or the nil ordering.
std::int32_t CompareArrays(IArrayNew *a, IArrayNew *b)
{
    if (a && b) {
        TArrayDataPointer dataA(a);
        TArrayDataPointer dataB(b);
        const std::int32_t lengthA = a->GetLength();
        const std::int32_t lengthB = b->GetLength();
        std::int32_t result = 0;
        // With different element types the result stays 0 here, which leaves the decision to the
        // lengths.
        if (a->GetElementType() == b->GetElementType()) {
            result = CompareValues(dataA.Get(),
                                   dataB.Get(),
                                   a->GetElementType(),
                                   std::min(lengthA, lengthB),
                                   a->GetElementSize());
        }
        // Reached with a 0 when the common part is equal: 1, 2 against 1, 2, 3 gives -1, so the
        // shorter array orders first.
        if (result == 0) {
            result = lengthA - lengthB;
        }
        return result;
    }
    if (a) {
        return 1;
    }
    return b ? -1 : 0;
}

bool ArraysEqualInOverlap(IArrayNew *a, IArrayNew *b)
{
    if (a == b) {
        return true;
    }
    // Types are checked before ranges, so arrays of different types are unequal even where their
    // ranges merely meet.
    if (!a || !b || a->GetElementTypeInfo() != b->GetElementTypeInfo()) {
        return false;
    }
    // The overlap runs from the larger Low to the smaller High. Ranges 0..4 and 5..9 give low 5
    // and high 4, which just meet; 0..4 and 6..9 give 6 and 4, which leaves a gap.
    const std::int64_t low = std::max(a->GetLow(), b->GetLow());
    const std::int64_t high = std::min(a->GetHigh(), b->GetHigh());
    if (low > high) {
        // low > high keeps low - 1 from overflowing.
        return low - 1 == high;
    }
    // Both slices cover low..high, so they can pass the bounds test in ArraysEqual. The
    // temporaries live until the call returns, which keeps the raw pointers valid.
    return ArraysEqual(a->SliceFromTo(low, high).Get(), b->SliceFromTo(low, high).Get());
}

TComPtr<IArrayNew>
ConvertArray(IArrayNew *a, TJXVarType elementType, double gain, double offset, std::int32_t nExtra)
{
    TComPtr<IArrayNew> source(a);
    // Folds the view's factors into the requested ones, so the source is read once and no scaled
    // copy is made. The offset must be updated first, as it needs the caller's gain. A view of
    // gain 2 and offset 1 converted with gain 3 and offset 4 becomes gain 6 and offset 7: source
    // value 5 gives 11 * 3 + 4 = 37 and also 5 * 6 + 7 = 37.
    if (TComPtr<IArrayNewGainOffset> view = Query<IArrayNewGainOffset>(a)) {
        offset = view->GetOffset() * gain + offset;
        gain = gain * view->GetGain();
        source = view->GetSource();
    }
    // Tested after folding, so factors that cancel a view's return the view's source. The result
    // is a shared array, not a copy; writing to it changes the source.
    if (source->GetElementType() == elementType && gain == 1 && offset == 0) {
        return source;
    }
    TComPtr<IArrayNew> result =
        TJXArray::Create(elementType, source->GetLength() + nExtra, source->GetLow());
    bool converted;
    {
        TArrayDataPointer sourceData(source.Get());
        TArrayDataPointer resultData(result.Get());
        // The shorter length limits the conversion, because a negative nExtra makes the result
        // smaller than the source.
        converted = ConvertValues(sourceData.Get(),
                                  resultData.Get(),
                                  source->GetElementType(),
                                  elementType,
                                  std::min(source->GetLength(), result->GetLength()),
                                  gain,
                                  offset);
    }
    // On failure the new array is released with its last reference, and the caller gets nil rather
    // than a partly filled array.
    return converted ? result : nullptr;
}

TComPtr<IArrayNew>
CopyArrayAs(IArrayNew *a, TJXVarType elementType, double gain, double offset, std::int32_t nExtra)
{
    // Only a request that changes neither type nor values takes the plain copy; everything else,
    // including any real scaling, goes to the conversion and may come back nil.
    if (a->GetElementType() != elementType || !(gain == 1) || !(offset == 0)) {
        return ConvertArray(a, elementType, gain, offset, nExtra);
    }
    return CopyArrayWithExtra(a, nExtra);
}

TComPtr<IArrayNew> CopyArrayWithExtra(IArrayNew *a, std::int32_t nExtra)
{
    // The two options matter for views and computed arrays: the result needs element memory of its
    // own to be written into.
    TComPtr<IArrayNew> result = TJXArray::CreateAs(
        a, a->GetLength() + nExtra, a->GetLow(), {caoMakeExplicit, caoRemoveGainOffset});
    {
        TArrayDataPointer sourceData(a);
        TArrayDataPointer resultData(result.Get());
        // Limits the copy to what both arrays hold. 10 elements with nExtra -3 copy 7, with nExtra
        // 5 they copy 10.
        const std::int64_t count = std::min(a->GetLength(), result->GetLength());
        if (count > 0) {
            std::memcpy(resultData.Get(),
                        sourceData.Get(),
                        static_cast<std::size_t>(count * a->GetElementSize()));
        }
    }
    // memcpy duplicated interface pointers without counting them. Without this step both arrays
    // would later release the same single reference.
    AddRefArrayElements(result.Get(), 0, -1);
    return result;
}

void CopyArrayElements(
    IArrayNew *src, std::int32_t srcPos, IArrayNew *dst, std::int32_t dstPos, std::int32_t count)
{
    const std::int32_t size = src->GetElementSize();
    // Bits move between element types of one size, but never into or out of counted
    // references: a number copied into a reference slot would be added as an owner.
    const TJXVarType srcType = src->GetElementType();
    const TJXVarType dstType = dst->GetElementType();
    if (srcType != dstType && (HoldsReferences(srcType) || HoldsReferences(dstType))) {
        return;
    }
    // The sums are widened to 64 bits, so a position near the 32-bit maximum plus count cannot
    // wrap round and pass as a small number.
    if (size != dst->GetElementSize() || srcPos < 0 || dstPos < 0 || count < 0
        || std::int64_t{srcPos} + count > std::int64_t{src->GetLength()}
        || std::int64_t{dstPos} + count > std::int64_t{dst->GetLength()}) {
        return;
    }
    {
        TArrayDataPointer srcData(src);
        TArrayDataPointer dstData(dst);
        if (count > 0) {
            // memmove rather than memcpy, because source and destination may be overlapping parts
            // of the same memory.
            std::memmove(dstData.Bytes() + std::int64_t{dstPos} * size,
                         srcData.Bytes() + std::int64_t{srcPos} * size,
                         static_cast<std::size_t>(count) * static_cast<std::size_t>(size));
        }
    }
    // Counts the moved range only; elements outside it already have their references.
    AddRefArrayElements(dst, dstPos, count);
}

void FillArray(IArrayNew *a, double value)
{
    TArrayDataPointer data(a);
    FillValues(data.Get(), a->GetElementType(), a->GetLength(), value);
}

// Reads the elements without asking for recorded extremes; ArrayMinMax is the one that does.
double ArrayMinFloat(IArrayNew *a)
{
    TArrayDataPointer data(a);
    return ArrayMinValue(a->GetElementType(), data.Get(), a->GetLength(), 0);
}

double ArrayMaxFloat(IArrayNew *a)
{
    TArrayDataPointer data(a);
    return ArrayMaxValue(a->GetElementType(), data.Get(), a->GetLength(), 0);
}

std::int64_t ArrayMinInteger(IArrayNew *a)
{
    TArrayDataPointer data(a);
    return ArrayMinValueInt64(a->GetElementType(), data.Get(), a->GetLength());
}

std::int64_t ArrayMaxInteger(IArrayNew *a)
{
    TArrayDataPointer data(a);
    return ArrayMaxValueInt64(a->GetElementType(), data.Get(), a->GetLength());
}

// Fills min and max on either path, so callers need not know whether the elements were scanned.
void ArrayMinMax(IArrayNew *a, double &min, double &max)
{
    // Taken before any access to the elements, which would forget them.
    if (RecordedExtremesOf(a, min, max)) {
        return;
    }
    TArrayDataPointer data(a);
    ArrayMinMaxValue(a->GetElementType(), data.Get(), a->GetLength(), 0, min, max);
}

void ArrayMinMaxInteger(IArrayNew *a, std::int64_t &min, std::int64_t &max)
{
    TArrayDataPointer data(a);
    ArrayMinMaxValueInt64(a->GetElementType(), data.Get(), a->GetLength(), min, max);
}

Variant ArrayItemAsVariant(IArrayNew *a, std::int64_t nIndex)
{
    // The index is in the array's own range, so a negative one is valid when Low is negative. An
    // index outside gives an unassigned Variant and no exception.
    if (nIndex < a->GetLow() || nIndex > a->GetHigh()) {
        return Variant();
    }
    return VisitElementKind(a->GetElementType(), [&](auto kind) -> Variant {
        using K = decltype(kind);
        // Decided at compile time for each kind, so ElementVariant is never instantiated for a
        // kind it cannot represent.
        if constexpr (!HasElementVariant<K>) {
            return Variant();
        } else {
            if constexpr (K::Class == TElementClass::Number) {
                // A computed axis answers one element by its rule: the unbounded one has no
                // stored copy to read from.
                if (Supports<IJXArrayImplicit>(a)) {
                    // If the axis does not offer the typed interface, the element is read from
                    // memory below like a stored one.
                    if (auto typed = Query<IArrayNewOf<typename K::Element>>(a)) {
                        return ElementVariant<K>(typed->GetItem(nIndex));
                    }
                }
            }
            // Element memory starts at Low, hence the subtraction: with Low 10, index 12 reads
            // position 2.
            TArrayDataPointer data(a);
            return ElementVariant<K>(
                ReadElement<typename K::Field>(data.Bytes(), nIndex - a->GetLow()));
        }
    });
}

WideString ArrayToHexText(IArrayNew *a)
{
    if (!a) {
        return {};
    }
    const TJXVarType type = a->GetElementType();
    // Other types leave before the element memory is requested.
    if (type != vtBool16 && type != vtUInt8) {
        return {};
    }
    TArrayDataPointer data(a);
    if (type == vtBool16) {
        return Bool16ValuesToHex(data.Get(), a->GetLength(), 1);
    }
    return UInt8ValuesToHex(data.Get(), a->GetLength(), 2);
}

TJXVarType ScaledArraysCommonType(
    IArrayNew *a, double gainA, double offsetA, IArrayNew *b, double gainB, double offsetB)
{
    // The cheap tests on types and factors come first, so neither array is scanned when the answer
    // is already vtFloat64.
    if (!IsIntegerType(a->GetElementType()) || !IsIntegerType(b->GetElementType())
        || !IsWhole(gainA) || !IsWhole(offsetA) || !IsWhole(gainB) || !IsWhole(offsetB)) {
        return vtFloat64;
    }
    std::int64_t lowA;
    std::int64_t highA;
    std::int64_t lowB;
    std::int64_t highB;
    if (!ScaledIntegerBounds(a, gainA, offsetA, lowA, highA)
        || !ScaledIntegerBounds(b, gainB, offsetB, lowB, highB)) {
        return vtFloat64;
    }
    // One type must hold both arrays, so the bounds are joined. Values 0 to 100 with gain 2 and
    // values -5 to 10 with gain 1, both with offset 0, ask for a type covering -5 to 200.
    return JXVarTypeForRange(std::min(lowA, lowB), std::max(highA, highB));
}

bool IsIndexArray(IArrayNew *a)
{
    if (!a) {
        return false;
    }
    const TJXVarType type = a->GetElementType();
    // The range takes in the fractional index types as well; IsIntegerIndexArray accepts only the
    // two integer ones.
    return type >= vtIndex32 && type <= vtIndexFloat64;
}

bool IsIntegerIndexArray(IArrayNew *a, bool &is32Bit)
{
    return HoldsEitherType(a, vtIndex32, vtIndex64, is32Bit);
}

bool IsSectionArray(IArrayNew *a, TJXVarType &elementType)
{
    if (!a) {
        return false;
    }
    const TJXVarType type = a->GetElementType();
    // Tests from vtSection32 to vtSectionFloat64, so it relies on the section types being
    // neighbours in TJXVarType. Fractional sections pass here but not in IsIntegerSectionArray.
    if (type < vtSection32 || type > vtSectionFloat64) {
        return false;
    }
    elementType = type;
    return true;
}

bool IsIntegerSectionArray(IArrayNew *a, bool &is32Bit)
{
    return HoldsEitherType(a, vtSection32, vtSection64, is32Bit);
}

} // namespace kelvara
