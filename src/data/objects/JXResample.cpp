/*
 * Brings samples onto regular grids and into a wanted element type. ResampleToLinearBase takes
 * samples whose base gives each one a position, takes their scaling off, works out the grid from
 * the axis or the positions, places the samples and puts the scaling back. FillGeneratorSamples
 * writes a window of plain or nested data, scaled and converted, into a caller's buffer.
 * BuildGeneratorData makes whole data objects of one element type and uses FillGeneratorSamples
 * where no single array with one scaling is at hand.
 */
#include "data/objects/JXResample.h"

#include "data/arrays/ArrayConvert.h"
#include "data/arrays/ArrayFill.h"
#include "data/arrays/DataKernels.h"
#include "data/arrays/JXArrayRoutines.h"
#include "data/arrays/JXDataExceptions.h"
#include "data/arrays/JXElementKind.h"
#include "data/arrays/JXRecords.h"
#include "data/arrays/TArrayNew.h"
#include "data/arrays/TJXArray.h"
#include "data/objects/IJXDataFactory.h"
#include "data/objects/JXDataIndexRoutines.h"
#include "data/objects/JXDataQueries.h"
#include "data/objects/JXNestedData.h"
#include "data/objects/TJXDataRanged.h"
#include "platform/rtl/CheckedMath.h"
#include "platform/rtl/Exception.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <type_traits>

namespace kelvara {
namespace {

// Array lengths are 32-bit, so a longer grid could not be created.
constexpr std::int64_t MaxGridLength = std::numeric_limits<std::int32_t>::max();

// to - from, saturated to the 64-bit range: positions of the unbounded axis and far-off first
// indices are farther apart than any window.
std::int64_t Distance(std::int64_t to, std::int64_t from)
{
    std::int64_t distance = 0;
    // From -1 to the largest Int64 the true distance is 2^63, which does not fit, so the largest
    // Int64 is returned.
    if (__builtin_sub_overflow(to, from, &distance)) {
        return to > from ? std::numeric_limits<std::int64_t>::max()
                         : std::numeric_limits<std::int64_t>::min();
    }
    return distance;
}

// The fill value in T: clamped to T's range (a NaN stays), integers rounded halves to even.
template <class T>
T FillAs(double fill)
{
    constexpr double low = std::numeric_limits<T>::lowest();
    constexpr double high = static_cast<double>(std::numeric_limits<T>::max());
    // Both comparisons are false for a NaN, which is how it gets through. For a 16-bit signed T a
    // fill of 40000 becomes 32767.
    if (fill > high) {
        fill = high;
    } else if (fill < low) {
        fill = low;
    }
    if constexpr (std::is_floating_point_v<T>) {
        return static_cast<T>(fill);
    } else {
        // The largest Int64 is not a double: 2^63 stands for it.
        if (fill >= high && high >= 0x1p63) {
            return std::numeric_limits<T>::max();
        }
        return RoundWrap<T>(fill);
    }
}

// Arguments of one placement, handed by PlacedGrid to the kernels. The pointers are borrowed from
// array accessors, which must outlive the placement.
struct TPlacement
{
    TBaseStructType StructType;
    // Count values in the element type of the sample array, before scaling.
    const void *Samples;
    const std::byte *Positions; // the base element of the first sample
    std::int32_t Count;
    // The index on the axis that the first cell of the grid stands for.
    std::int64_t First;
    // The number of cells; GridOfPositions lets it become -1 when the positions run backwards.
    std::int32_t N;
    bool Hold;
};

// The element type of the positions: the index and section element types one to one.
TJXVarType PositionType(TBaseStructType structType)
{
    // The arithmetic holds only while both enumerations list the index and section types in the
    // same order, starting with the 32-bit index.
    return structType == bstUnknown ? vtUndefined
                                    : static_cast<TJXVarType>(structType - bstIndex32 + vtIndex32);
}

// A new grid array of elementType with the samples placed; nil for element types without
// placement kernel. Numbers are placed into new storage that each cell is written to once;
// 16-bit Booleans (placed as their bits) and a grid of negative length as before, into a
// zeroed array.
TComPtr<IArrayNew> PlacedGrid(TJXVarType elementType, const TPlacement &p, double fill)
{
    return VisitElementKind(
        elementType == vtBool16 ? vtUInt16 : elementType, [&](auto kind) -> TComPtr<IArrayNew> {
            using K = decltype(kind);
            using T = typename K::Field;
            // The test is made at compile time, so the kernels are not instantiated for element
            // types that have none.
            if constexpr (K::Class != TElementClass::Number || !HasDataKernels<T>) {
                return nullptr;
            } else {
                const auto *samples = static_cast<const T *>(p.Samples);
                const TJXVarType positionType = PositionType(p.StructType);
                // A negative N must not get here, as the cast to size_t would turn it into a huge
                // size.
                if (elementType != vtBool16 && p.N >= 0) {
                    // New storage without zeros: the placement writes every cell.
                    TStorage<T> cells(static_cast<std::size_t>(p.N));
                    TDataKernels<T>::PlaceGrid(samples,
                                               p.Positions,
                                               positionType,
                                               p.Count,
                                               cells.data(),
                                               p.First,
                                               p.N,
                                               p.Hold,
                                               FillAs<T>(fill));
                    return TArrayNew<T>::Create(NewDynArray(std::move(cells)), p.First);
                }
                // The array is created with elementType, not with T, so a Boolean grid stays
                // Boolean although its cells are written as 16-bit unsigned numbers.
                TComPtr<IArrayNew> grid = TJXArray::Create(elementType, p.N, p.First);
                TComPtr<IArrayNewAccessor> access = grid->GetAccessor();
                TDataKernels<T>::Place(samples,
                                       p.Positions,
                                       positionType,
                                       p.Count,
                                       static_cast<T *>(access->GetDataPointer()),
                                       p.First,
                                       p.N,
                                       p.Hold,
                                       FillAs<T>(fill));
                return grid;
            }
        });
}

// k counts elements of type R, not bytes. Copying the bytes works whatever their alignment is.
template <class R>
R ReadAt(const std::byte *positions, std::int64_t k)
{
    R value;
    std::memcpy(&value, positions + k * static_cast<std::int64_t>(sizeof(R)), sizeof value);
    return value;
}

std::int64_t FloorOf(double value)
{
    // Rounding down before the truncation matters for negative positions: -0.5 gives -1, where
    // truncation alone would give 0.
    return Trunc(std::floor(value));
}

std::int64_t CeilOf(double value)
{
    return Trunc(std::ceil(value));
}

// The grid of the positions used: from the first sample's position up to the next base
// element's position (bUpToNext) or over the last sample's.
void GridOfPositions(TBaseStructType structType,
                     const std::byte *p,
                     std::int32_t m,
                     bool bUpToNext,
                     std::int64_t &first,
                     std::int64_t &n)
{
    // For index positions 3, 5 and 9 and two samples with bUpToNext, first is 3 and n is 9 - 3 =
    // 6, the cells 3 to 8. With three samples and no next element n is 9 - 3 + 1 = 7, the cells 3
    // to 9.
    switch (structType) {
    case bstIndex32:
        first = ReadAt<TIndex32>(p, 0).nIndex;
        // With bUpToNext the element at m, one behind the last sample's, is read. The base must
        // therefore have more elements than there are samples from here on.
        n = bUpToNext ? ReadAt<TIndex32>(p, m).nIndex - first
                      : ReadAt<TIndex32>(p, m - 1).nIndex - first + 1;
        break;
    case bstIndex64:
        first = ReadAt<TIndex64>(p, 0).nIndex;
        n = bUpToNext ? ReadAt<TIndex64>(p, m).nIndex - first
                      : ReadAt<TIndex64>(p, m - 1).nIndex - first + 1;
        break;
    case bstIndexFloat32:
        // Fractional positions are rounded outwards so that the grid encloses them: from 2.3 to a
        // last sample at 7.6 the cells are 2 to 8, and n is 8 - 2 + 1 = 7.
        first = FloorOf(ReadAt<TIndexFloat32>(p, 0).rIndex);
        n = bUpToNext ? CeilOf(ReadAt<TIndexFloat32>(p, m).rIndex) - first
                      : CeilOf(ReadAt<TIndexFloat32>(p, m - 1).rIndex) - first + 1;
        break;
    case bstIndexFloat64:
        first = FloorOf(ReadAt<TIndexFloat64>(p, 0).rIndex);
        n = bUpToNext ? CeilOf(ReadAt<TIndexFloat64>(p, m).rIndex) - first
                      : CeilOf(ReadAt<TIndexFloat64>(p, m - 1).rIndex) - first + 1;
        break;
    case bstSection32:
        first = ReadAt<TSection32>(p, 0).nBegin;
        // Sections carry their own inclusive end, so bUpToNext plays no part. The 64-bit 1 widens
        // the sum before it is made, as nEnd + 1 could overflow in 32 bits.
        n = ReadAt<TSection32>(p, m - 1).nEnd + std::int64_t{1} - first;
        break;
    case bstSection64:
        first = ReadAt<TSection64>(p, 0).nBegin;
        n = ReadAt<TSection64>(p, m - 1).nEnd + 1 - first;
        break;
    case bstSectionFloat32:
        first = FloorOf(ReadAt<TSectionFloat32>(p, 0).rBegin);
        n = CeilOf(ReadAt<TSectionFloat32>(p, m - 1).rEnd) + 1 - first;
        break;
    case bstSectionFloat64:
        first = FloorOf(ReadAt<TSectionFloat64>(p, 0).rBegin);
        n = CeilOf(ReadAt<TSectionFloat64>(p, m - 1).rEnd) + 1 - first;
        break;
    case bstUnknown:
        break;
    }
    // Any negative length becomes -1, and a grid that is too long is cut off at its end rather
    // than refused.
    n = std::clamp<std::int64_t>(n, -1, MaxGridLength);
}

// Data over a linear axis (directly or through a plain section), or unbased data that
// may stay so, needs no resampling.
bool AlreadyLinear(IJXData *data, bool bKeepUnbased)
{
    TComPtr<IJXData> base = data->GetBase();
    if (!base) {
        return bKeepUnbased;
    }
    if (Supports<IJXDataLinear>(base.Get())) {
        return true;
    }
    // Only a plain section is looked through, and only one level of it; any other base means that
    // the samples have to be placed.
    if (!IsSectionOfBaseData(base.Get())) {
        return false;
    }
    TComPtr<IJXData> below = base->GetBase();
    // With bKeepUnbased a section that has no base of its own is accepted as well.
    return Supports<IJXDataLinear>(below.Get()) || (bKeepUnbased && !below);
}

} // namespace

TComPtr<IJXData> ResampleToLinearBase(IJXData *data, double fillValue, TResampleOptions options)
{
    const bool bKeepUnbased = options.Contains(roKeepUnbased);
    if (data && AlreadyLinear(data, bKeepUnbased)) {
        return TComPtr<IJXData>(data);
    }
    TComPtr<IJXData> d(data);
    double gain = 1;
    double offset = 0;
    // Scaling comes in two forms: a scaled object around plain data, or a gain/offset view as the
    // array of the data. In the second case d stays the data itself and the raw samples are taken
    // from the view's source further down.
    TComPtr<IJXDataScaled> scaled = Query<IJXDataScaled>(data);
    TComPtr<IArrayNewGainOffset> view;
    if (scaled) {
        d = scaled->GetPlainData();
        gain = scaled->GetGain();
        offset = scaled->GetOffset();
    } else if (data && (view = Query<IArrayNewGainOffset>(data->GetArray()))) {
        gain = view->GetGain();
        offset = view->GetOffset();
    }
    try {
        // The fill value is given in scaled terms but stored among raw samples, so the scaling is
        // undone first. A fill of 5 with gain 2 and offset 1 is stored as 2, which reads as 2 * 2
        // + 1 = 5 again.
        fillValue = CheckedDivide(fillValue - offset, gain);
    } catch (const EMathError &) {
        // A gain of 0 leaves the fill value as given.
    }

    TComPtr<IArrayNew> dArray = d ? d->GetArray() : nullptr;
    if (!dArray) {
        return nullptr;
    }
    TComPtr<IJXDataNumeric> numeric = Query<IJXDataNumeric>(d);
    if (!numeric && dArray->GetElementType() != vtBool16) {
        return nullptr;
    }
    TComPtr<IJXData> db = d->GetBase();
    TComPtr<IArrayNew> dbArray = db ? db->GetArray() : nullptr;
    if (!dbArray) {
        return nullptr;
    }
    TComPtr<IJXDataLinear> linear;
    // The result needs a linear axis somewhere in the base chain. With roKeepUnbased a position
    // base that has no base itself will do.
    if (!SupportsInBase<IJXDataLinear>(db.Get(), linear) && !(bKeepUnbased && !db->GetBase())) {
        return nullptr;
    }
    const TBaseStructType structType = GetArrayBaseStructType(dbArray.Get());
    if (structType == bstUnknown) {
        return nullptr;
    }

    // The raw values are placed, not the view's scaled ones, since the scaling is put back at the
    // end.
    TComPtr<IArrayNew> samples = view ? view->GetSource() : dArray;
    // The number of base elements before the first sample's: with samples starting at index 5 and
    // the base at 2, k is 3.
    const std::int64_t k = dArray->GetLow() - dbArray->GetLow();
    const std::int32_t m = samples->GetLength();
    // The values must stand on elements of their base; the grid needs at least one.
    if (m <= 0 || k < 0 || k + m > dbArray->GetLength()) {
        return nullptr;
    }

    TComPtr<TJXDataNumeric> result;
    // The limits are copied unchanged, as they belong to the same unscaled values that the grid
    // will hold.
    if (auto ranged = Query<IJXDataRanged>(d)) {
        auto withRange = NewData<TJXDataRanged>();
        withRange->SetMin(ranged->GetMin());
        withRange->SetMax(ranged->GetMax());
        result = withRange;
    } else {
        result = NewData<TJXDataNumeric>();
    }
    if (numeric) {
        result->SetUnit(numeric->GetUnit());
    }
    // The positions in db are used up by the placement, so the result stands directly on what lies
    // below db, which is nil for an unbased db.
    result->SetBase(db->GetBase());
    result->SetTimeStamp(db->GetTimeStamp());

    // Both accessors have to live until the placement is done, because positions and the samples
    // are raw pointers into their arrays.
    TComPtr<IArrayNewAccessor> positionAccess = dbArray->GetAccessor();
    TComPtr<IArrayNewAccessor> sampleAccess = samples->GetAccessor();
    const std::byte *positions = static_cast<const std::byte *>(positionAccess->GetDataPointer())
                                 + k * dbArray->GetElementSize();

    std::int64_t first = 0;
    std::int64_t n = 0;
    TIndexRange whole;
    // When the samples reach the end of their base and the axis has a known range that fits, the
    // grid covers that whole range. With an axis at 0 to 999 and samples from 10 to 990 it has
    // 1000 cells starting at 0, not 981 starting at 10.
    if (samples->GetHigh() == dbArray->GetHigh()
        && GetBaseIndexRange(db->GetBase().Get(), whole, nullptr)
        && whole.Last - whole.First + 1 <= MaxGridLength) {
        first = whole.First;
        n = whole.Last - whole.First + 1;
    } else {
        // If the base goes on after the last sample, the grid stops short of the next element's
        // position and leaves that cell to whatever follows.
        GridOfPositions(
            structType, positions, m, samples->GetHigh() < dbArray->GetHigh(), first, n);
    }
    TComPtr<IArrayNew> grid;
    if (options.Contains(roPlace)) {
        const TPlacement placement{structType,
                                   sampleAccess->GetDataPointer(),
                                   positions,
                                   m,
                                   first,
                                   static_cast<std::int32_t>(n),
                                   (d->GetFlags() & 1u) != 0};
        grid = PlacedGrid(samples->GetElementType(), placement, fillValue);
    }
    if (!grid) {
        grid = TJXArray::Create(samples->GetElementType(), static_cast<std::int32_t>(n), first);
        // With roPlace asked for, a nil grid means that the element type has no kernel, so there
        // is no result. Without it the new grid is used with no samples placed.
        if (options.Contains(roPlace)) {
            return nullptr;
        }
    }
    result->SetArray(grid);

    // The scaling returns in the form it was found. For data that had none, gain and offset are
    // still 1 and 0 in the call below.
    if (scaled) {
        return ApplyScaling(result.Get(), scaled.Get());
    }
    return ScaleData(result.Get(), gain, offset, u"?");
}

// Returns the number of cells of dst dealt with, including those that got fillValue. first is the
// index of the first cell; NoFirstIndex starts at the data's own beginning. dst must have room for
// count elements of elementType.
std::int64_t FillGeneratorSamples(IJXData *data,
                                  void *dst,
                                  TJXVarType elementType,
                                  std::int32_t count,
                                  std::int64_t first,
                                  double fillValue)
{
    if (count <= 0) {
        return 0;
    }
    const std::int64_t elementSize = JXVarTypeSize(elementType);
    if (IsNestedData(data)) {
        TComPtr<IJXData> plain;
        TComPtr<IJXDataScaled> scaled;
        TryGetUnscaledData(data, plain, scaled);
        TComPtr<IArrayNew> elements = plain->GetArray();
        std::int64_t total = 0;
        auto *at = static_cast<std::byte *>(dst);
        for (std::int32_t i = 0; i < elements->GetLength() && count >= 1; ++i) {
            // The outer scaling is passed down to each element, so the recursive call writes
            // finished values.
            TComPtr<IJXData> element =
                ApplyScaling(NestedElementAt(elements.Get(), i).Get(), scaled.Get());
            const std::int64_t written =
                FillGeneratorSamples(element.Get(), at, elementType, count, first, fillValue);
            if (written > 0) {
                total += written;
                // The window moves on with the cells written, so gaps between elements are filled.
                // With elements at 0 to 9 and 20 to 29, first 0 and count 30, the first call
                // writes 10 cells and the second starts at 10 and writes 10 fill values and 10
                // samples. With NoFirstIndex each element starts at its own beginning and the
                // samples follow each other without a gap.
                if (first != NoFirstIndex) {
                    first += written;
                }
                at += written * elementSize;
                count -= static_cast<std::int32_t>(written);
            }
        }
        return total;
    }

    TIndexRange range;
    const bool hasRange = GetDataIndexRange(data, range);
    std::int64_t w = count;
    if (hasRange) {
        if (first == NoFirstIndex) {
            first = range.First;
        } else if (first > range.Last) {
            return 0;
        }
        // The minimum is taken before 1 is added, because Distance may return the largest Int64
        // and adding to that would overflow.
        w = std::min<std::int64_t>(count - 1, Distance(range.Last, first)) + 1;
    } else if (first == NoFirstIndex) {
        throw EJXDMissingInputRangeSection();
    }
    if (w <= 0) {
        return w;
    }
    TComPtr<IJXData> plain;
    double gain = 1;
    double offset = 0;
    if (!TryGetDataScalingWithArray(data, plain, gain, offset)) {
        throw EJXDUnsupportedInputDataType();
    }
    TComPtr<IArrayNew> values = plain->GetArray();
    const TJXVarType type = values->GetElementType();
    // Index and section elements are positions, not sample values, and are refused.
    if ((type >= vtIndex32 && type <= vtIndexFloat64) || type == vtSection32
        || type == vtSection64) {
        throw EJXDUnsupportedInputDataType();
    }

    // The window's positions 0 .. w - 1 and the part of them that values cover.
    auto *out = static_cast<std::byte *>(dst);
    std::int64_t from = 0;
    std::int64_t to = std::min<std::int64_t>(w, values->GetLength());
    std::int64_t sourcePos = 0;
    if (hasRange) {
        // from and to bound the covered cells, to being exclusive. For values at 5 to 14, a window
        // of 10 cells from 0 gives from 5, to 10 and sourcePos 0; a window of 7 cells from 8 gives
        // from 0, to 7 and sourcePos 3.
        from = std::clamp<std::int64_t>(Distance(values->GetLow(), first), 0, w);
        // The lower limit from - 1 keeps to from falling below from. Values that end before the
        // window give to = from = 0, and the whole window is filled.
        to = std::clamp<std::int64_t>(Distance(values->GetHigh(), first), from - 1, w - 1) + 1;
        // With nothing covered, from has been clamped and the position would lie outside the
        // array.
        if (to > from) {
            sourcePos = first + from - values->GetLow();
        }
        // Fill values go straight into the output and are not scaled, unlike in
        // ResampleToLinearBase, where they are stored before scaling.
        FillValues(out, elementType, static_cast<std::int32_t>(from), fillValue);
        FillValues(
            out + to * elementSize, elementType, static_cast<std::int32_t>(w - to), fillValue);
    }
    if (to > from) {
        TComPtr<IArrayNewAccessor> access = values->GetAccessor();
        const auto *src = static_cast<const std::byte *>(access->GetDataPointer())
                          + sourcePos * values->GetElementSize();
        // Type conversion and scaling happen in this one pass; a pair of types without conversion
        // raises.
        if (!ConvertValues(src,
                           out + from * elementSize,
                           type,
                           elementType,
                           static_cast<std::int32_t>(to - from),
                           gain,
                           offset)) {
            throw EJXDUnsupportedInputDataType();
        }
    }
    return w;
}

TComPtr<IJXData> BuildGeneratorData(IJXData *data, TJXVarType elementType)
{
    TComPtr<IArrayNew> array = data ? data->GetArray() : nullptr;
    // Data without an array is handed back unchanged as well, not refused.
    if (data && (!array || array->GetElementType() == elementType)) {
        return TComPtr<IJXData>(data);
    }
    TComPtr<IJXData> plain;
    double gain = 1;
    double offset = 0;
    // Nested data, or data that does not resolve to one array with one gain and offset, is written
    // out sample by sample into a new array over its index range.
    if (IsNestedData(data) || !TryGetDataScalingWithArray(data, plain, gain, offset)) {
        TIndexRange range;
        if (!GetDataIndexRange(data, range) || range.Last - range.First + 1 > MaxGridLength) {
            return nullptr;
        }
        TComPtr<IJXDataFactory> factory = CreateDataFactory(data);
        TComPtr<IArrayNew> samples = TJXArray::Create(
            elementType, static_cast<std::int32_t>(range.Last - range.First + 1), range.First);
        {
            // The inner block ends the access to the samples before the array is given to the
            // factory.
            TComPtr<IArrayNewAccessor> access = samples->GetAccessor();
            FillGeneratorSamples(data,
                                 access->GetDataPointer(),
                                 elementType,
                                 samples->GetLength(),
                                 NoFirstIndex,
                                 0.0);
        }
        factory->SetArray(samples);
        // The samples hold the scaled values already.
        factory->SetIsScaled(false);
        // The new array is indexed by the data's range, so the intermediate bases are dropped. The
        // root is kept as base only if it is a linear axis.
        TComPtr<IJXData> root = GetRootBase(data, false);
        factory->SetBase(Supports<IJXDataLinear>(root.Get()) ? root : nullptr);
        return factory->Build();
    }

    TComPtr<IArrayNew> plainArray = plain->GetArray();
    // The array can differ in type from the plain one underneath, so the test made at the top is
    // repeated here for the plain data, which can be used as it is if no scaling is lost.
    if (gain == 1 && offset == 0 && plainArray->GetElementType() == elementType) {
        return plain;
    }
    TComPtr<IJXDataFactory> factory = CreateDataFactory(plain.Get());
    const TJXVarType plainType = plainArray->GetElementType();
    // Positions have no values to convert. Each becomes a marker of 1, or 65535 for Booleans,
    // which sets all 16 bits.
    if (plainType == vtIndex32 || plainType == vtIndex64 || plainType == vtSection32
        || plainType == vtSection64) {
        TComPtr<IArrayNew> markers =
            TJXArray::Create(elementType, plainArray->GetLength(), plainArray->GetLow());
        FillArray(markers.Get(), elementType == vtBool16 ? 65535 : 1);
        factory->SetArray(markers);
        // The positions themselves become the base, so every marker stays at its place; both
        // arrays have the same length and first index.
        factory->SetBase(plain);
        return factory->Build();
    }
    // ConvertArray works gain and offset into the values, so the factory must not apply a scaling
    // a second time.
    factory->SetGain(1);
    factory->SetOffset(0);
    TComPtr<IArrayNew> converted = ConvertArray(plainArray.Get(), elementType, gain, offset, 0);
    if (!converted) {
        return nullptr;
    }
    factory->SetArray(converted);
    return factory->Build();
}

} // namespace kelvara
