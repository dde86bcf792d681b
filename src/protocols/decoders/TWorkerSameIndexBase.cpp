/*
 * Puts several value streams onto one sorted list of positions, holding each stream's value until
 * its next position. Incoming blocks are joined per input in FCache, the common end of their
 * ranges is found, and a merge up to that end fills one position array and one value array per
 * input. Two non-empty inputs of equal, common width go through typed loops, other cases through a
 * general byte-copying loop. Unmerged elements, the last merged values, the element numbering and
 * the axis stay for the next call, so the blocks of a stream must arrive in order.
 */
#include "protocols/decoders/TWorkerSameIndexBase.h"

#include "data/arrays/ArrayNewInterfaces.h"
#include "data/arrays/JXDataExceptions.h"
#include "data/arrays/JXElementKind.h"
#include "data/arrays/TArrayNew.h"
#include "data/arrays/TJXArray.h"
#include "data/objects/JXDataCreation.h"
#include "data/objects/JXDataIndexRoutines.h"
#include "data/objects/JXDataQueries.h"
#include "data/objects/JXJoinData.h"
#include "data/objects/JXSectionData.h"
#include "data/objects/JXSubData.h"
#include "data/objects/TJXCustomData.h"
#include "protocols/decoders/SectionRecords.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace kelvara {
namespace {

// Whether the merge takes data of this value type: continuous, over integer index positions,
// with values that are plain bytes.
bool Accepted(IJXData *input)
{
    bool bIs32 = false;
    if ((input->GetFlags() & DataFlagContinuous) == 0 || !IsIntegerIndexData(input->GetBase().Get(), bIs32)) {
        return false;
    }
    // The element type is tested as a range of the enumeration, so the order of TJXVarType matters
    // here. The merge copies elements with memcpy, which would bypass the counting of references
    // held in an element.
    const TComPtr<IArrayNew> values = input->GetArray();
    return values && values->GetElementType() > vtUndefined && values->GetElementType() < vtIJXData;
}

// Positions read with their own width.
struct TPositionReader
{
    const void *Data = nullptr;
    bool bIs32 = true;

    std::int64_t operator[](std::int64_t k) const noexcept
    {
        return bIs32 ? static_cast<const std::int32_t *>(Data)[k] : static_cast<const std::int64_t *>(Data)[k];
    }
};

// One input during the merge.
struct TMergeInput
{
    TComPtr<IJXData> Positions;
    TComPtr<IArrayNewAccessor> PositionAccess;
    TComPtr<IArrayNewAccessor> ValueAccess;
    TComPtr<IArrayNewAccessor> LastAccess;
    TComPtr<IArrayNewAccessor> OutAccess;
    TComPtr<IArrayNew> Out;
    TPositionReader Read;
    const std::uint8_t *Values = nullptr;
    const std::uint8_t *Last = nullptr;
    std::uint8_t *Target = nullptr;
    std::int64_t nLength = 0;
    // Elements consumed so far, which is also the index of the next one; the current value is
    // therefore element nUsed - 1.
    std::int64_t nUsed = 0;
    std::size_t nSize = 0;
    TIndexRange Range;
};

// Two inputs with values of one plain width: the same merge with typed pointers, each
// input's current value carried in a register. Answers the number of merged positions.
template <class PA, class PB, class PO, class V>
std::int64_t MergeTwo(TMergeInput &a, TMergeInput &b, std::int64_t last, PO *out, V *outA, V *outB)
{
    const auto *pa = static_cast<const PA *>(a.Read.Data);
    const auto *pb = static_cast<const PB *>(b.Read.Data);
    const auto *va = reinterpret_cast<const V *>(a.Values);
    const auto *vb = reinterpret_cast<const V *>(b.Values);
    const std::int64_t na = a.nLength;
    const std::int64_t nb = b.nLength;
    V currentA{};
    V currentB{};
    // Reading Values here needs at least one element, which TryMergeTwo makes sure of before it
    // chooses this path.
    std::memcpy(&currentA, a.Last ? a.Last : a.Values, sizeof(V));
    std::memcpy(&currentB, b.Last ? b.Last : b.Values, sizeof(V));
    std::int64_t i = 0;
    std::int64_t j = 0;
    std::int64_t m = 0;
    // Each step takes one element from every input standing at the smaller position. At a stream
    // start, positions 2, 5 with values a, b and positions 3, 5 with values c, d merge to 2, 3, 5,
    // with a, a, b on one side and c, c, d on the other.
    while (i < na && j < nb) {
        const std::int64_t x = pa[i];
        const std::int64_t y = pb[j];
        const std::int64_t p = x < y ? x : y;
        // Both cursors now lie beyond last, so neither of the loops below runs and the elements
        // stay for the next call.
        if (p > last) {
            break;
        }
        if (x == p) {
            currentA = va[i++];
        }
        if (y == p) {
            currentB = vb[j++];
        }
        out[m] = static_cast<PO>(p);
        outA[m] = currentA;
        outB[m] = currentB;
        ++m;
    }
    // At most one of the two tail loops does any work: one input is used up and repeats its
    // current value while the other goes on alone.
    for (; i < na && pa[i] <= last; ++i, ++m) {
        currentA = va[i];
        out[m] = static_cast<PO>(pa[i]);
        outA[m] = currentA;
        outB[m] = currentB;
    }
    for (; j < nb && pb[j] <= last; ++j, ++m) {
        currentB = vb[j];
        out[m] = static_cast<PO>(pb[j]);
        outA[m] = currentA;
        outB[m] = currentB;
    }
    a.nUsed = i;
    b.nUsed = j;
    return m;
}

// V is only a carrier of the right width: floats and signed numbers pass through as unsigned bit
// patterns of the same size. The position types are resolved here once, so that the inner loop
// needs no test of the width.
template <class V>
std::int64_t MergeTwoOfWidth(TMergeInput &a, TMergeInput &b, std::int64_t last, void *out, bool bOut64)
{
    auto *outA = reinterpret_cast<V *>(a.Target);
    auto *outB = reinterpret_cast<V *>(b.Target);
    auto run = [&]<class PO>(PO *target) {
        if (a.Read.bIs32 && b.Read.bIs32) {
            return MergeTwo<std::int32_t, std::int32_t>(a, b, last, target, outA, outB);
        }
        if (a.Read.bIs32) {
            return MergeTwo<std::int32_t, std::int64_t>(a, b, last, target, outA, outB);
        }
        if (b.Read.bIs32) {
            return MergeTwo<std::int64_t, std::int32_t>(a, b, last, target, outA, outB);
        }
        return MergeTwo<std::int64_t, std::int64_t>(a, b, last, target, outA, outB);
    };
    return bOut64 ? run(static_cast<std::int64_t *>(out)) : run(static_cast<std::int32_t *>(out));
}

// The two-input merge for values of 1, 2, 4 or 8 bytes; -1 for other inputs.
std::int64_t TryMergeTwo(std::vector<TMergeInput> &merge, std::int64_t last, void *out, bool bOut64)
{
    // The sizes must match because one type V serves both inputs. An empty input has only its held
    // value to offer and is left to the general loop.
    if (merge.size() != 2 || merge[0].nSize != merge[1].nSize || merge[0].nLength == 0 || merge[1].nLength == 0) {
        return -1;
    }
    switch (merge[0].nSize) {
    case 1:
        return MergeTwoOfWidth<std::uint8_t>(merge[0], merge[1], last, out, bOut64);
    case 2:
        return MergeTwoOfWidth<std::uint16_t>(merge[0], merge[1], last, out, bOut64);
    case 4:
        return MergeTwoOfWidth<std::uint32_t>(merge[0], merge[1], last, out, bOut64);
    case 8:
        return MergeTwoOfWidth<std::uint64_t>(merge[0], merge[1], last, out, bOut64);
    default:
        return -1;
    }
}

// A stored array of plain elements (Booleans, numbers, whole indices) whose every element the
// merge writes: its storage is not zeroed first.
TComPtr<IArrayNew> UnfilledArray(TJXVarType type, std::int32_t count, std::int64_t nLow)
{
    return VisitElementKind(type, [&](auto kind) -> TComPtr<IArrayNew> {
        using K = decltype(kind);
        if constexpr (K::Class == TElementClass::Boolean || K::Class == TElementClass::Number
                      || (K::Class == TElementClass::Index && !K::HasFloatField)) {
            using E = typename K::Element;
            return TArrayNew<E>::Create(NewDynArray(TStorage<E>(static_cast<std::size_t>(std::max(count, 0)))), nLow);
        } else {
            return nullptr;
        }
    });
}

// The first count elements of a stored array made with room to spare: the array itself when
// it holds just these, else a copy of exactly these, so that the room is freed at once rather
// than copied out for the slices when the array goes.
TComPtr<IArrayNew> Fitted(const TComPtr<IArrayNew> &array, std::int64_t nLow, std::int64_t count)
{
    if (count == array->GetLength()) {
        return array;
    }
    const auto length = static_cast<std::int32_t>(count);
    TComPtr<IArrayNew> fitted = UnfilledArray(array->GetElementType(), length, nLow);
    if (!fitted) {
        fitted = TJXArray::CreateForOverwrite(array->GetElementType(), length, nLow);
    }
    if (length > 0) {
        const TComPtr<IArrayNewAccessor> source = array->GetAccessor();
        const TComPtr<IArrayNewAccessor> target = fitted->GetAccessor();
        std::memcpy(target->GetDataPointer(), source->GetDataPointer(),
                    static_cast<std::size_t>(length) * static_cast<std::size_t>(array->GetElementSize()));
    }
    return fitted;
}

} // namespace

// The entries are emptied but FCache keeps its size, because DoWork calls this in the middle of
// its loop over the inputs and goes on indexing afterwards. FBegin is left as it was.
void TWorkerSameIndexBase::InvalidateCache()
{
    TJXDataWorkerMIMO::InvalidateCache();
    FInStream2 = false;
    FLastHigh = -1;
    FRootBase = nullptr;
    for (TCacheSameIndexBase &entry : FCache) {
        entry = TCacheSameIndexBase{};
    }
}

TComPtr<IJXData> TWorkerSameIndexBase::GetEmptyResult(std::int32_t)
{
    return CreateEmptyDataOver(vtUndefined, vtIndex32);
}

void TWorkerSameIndexBase::DoWork()
{
    const std::int32_t n = FInputCount;
    if (n < 1 || n != FOutputCount) {
        throw EJXDUnsupportedInputCount();
    }
    const auto count = static_cast<std::size_t>(n);
    if (FCache.size() != count) {
        InvalidateCache();
        FCache.resize(count);
    }
    for (std::size_t i = 0; i < count; ++i) {
        const TComPtr<IJXData> input = GetInput(static_cast<std::int32_t>(i));
        if (!input) {
            continue;
        }
        TComPtr<IJXData> root = GetRootBase(input.Get(), false);
        TJXVarType rootType = vtUndefined;
        if (!root || IsSectionData(root.Get(), rootType)) {
            // Samples without an axis: their blocks' sections stand on the plain sample index.
            root = DefaultLinearBase();
        }
        // SameData decides whether the stream still runs over the same axis. If so, the new
        // stretch is joined on; if not, a new merge begins and everything buffered is dropped,
        // including what inputs earlier in this loop put in during this call.
        if (!FRootBase) {
            FRootBase = root;
        } else if (SameData(FRootBase.Get(), root.Get())) {
            FRootBase = AppendDataSameBase(FRootBase.Get(), root.Get());
        } else {
            InvalidateCache();
            FRootBase = root;
        }
        if (!Accepted(input.Get())) {
            continue;
        }
        TCacheSameIndexBase &entry = FCache[i];
        // A block that does not continue a stream discards this input's leftover and held value,
        // and the output numbering starts at 0 again.
        if ((input->GetFlags() & DataFlagContinues) == 0) {
            FLastHigh = -1;
            entry = TCacheSameIndexBase{};
        }
        entry.InputBuffer = entry.InputBuffer ? CatDataNested(entry.InputBuffer.Get(), input.Get()) : input;
    }
    // As long as one input has no buffer the call ends here. The blocks taken in so far stay in
    // FCache, and the next call adds to them.
    for (const TCacheSameIndexBase &entry : FCache) {
        if (!entry.InputBuffer) {
            return;
        }
    }
    // The common range and the room every output may need.
    std::vector<TMergeInput> merge(count);
    // The common range is the overlap: inputs over 0 to 99 and 40 to 149 give first = 40 and last
    // = 99.
    std::int64_t first = std::numeric_limits<std::int64_t>::min();
    std::int64_t last = std::numeric_limits<std::int64_t>::max();
    std::int64_t capacity = 0;
    bool bAny64 = false;
    for (std::size_t i = 0; i < count; ++i) {
        TMergeInput &m = merge[i];
        const TComPtr<IJXData> &buffer = FCache[i].InputBuffer;
        m.Positions = buffer->GetBase();
        const TComPtr<IArrayNew> positions = m.Positions->GetArray();
        m.Read.bIs32 = positions->GetElementType() == vtIndex32;
        bAny64 = bAny64 || !m.Read.bIs32;
        m.nLength = positions->GetLength();
        // Without a section the range is taken from the positions themselves, which relies on them
        // being sorted: 10, 25, 70 cover 10 to 70. An empty list has no ends to take.
        if (!IsSectionOfBase(m.Positions->GetBase().Get(), m.Range)) {
            if (m.nLength == 0) {
                throw EJXDMissingInputRangeSection();
            }
            m.PositionAccess = positions->GetAccessor();
            m.Read.Data = m.PositionAccess->GetDataPointer();
            m.Range = TIndexRange{m.Read[0], m.Read[m.nLength - 1]};
            // The accessor is dropped here, and Read.Data is set anew before the merge; until then
            // the pointer must not be read.
            m.PositionAccess = nullptr;
        }
        first = std::max(first, m.Range.First);
        last = std::min(last, m.Range.Last);
        // The sum of the lengths is enough room, since every merged position uses up at least one
        // element.
        capacity += buffer->GetArray()->GetLength();
    }
    // An input without any value yet (a line whose level is not decided) has nothing to give
    // at the merged positions: the call waits for its first value, and a stream that ends
    // before it has one gives nothing.
    for (const TCacheSameIndexBase &entry : FCache) {
        if (!entry.LastValue && entry.InputBuffer->GetArray()->GetLength() == 0) {
            if ((entry.InputBuffer->GetFlags() & DataFlagEnds) != 0) {
                InvalidateCache();
            }
            return;
        }
    }
    FBegin = first;

    TComPtr<IJXData> mergedBase;
    if (FRootBase && FRootBase->GetArray()) {
        mergedBase = SubDataFromTo(FRootBase.Get(), FBegin, last);
        // The root keeps the common last index and all after it; an axis that reaches too far
        // to be cut (the unbounded sample axis) stays whole, as it stands for every index.
        const std::int64_t rootHigh = FRootBase->GetArray()->GetHigh();
        if (rootHigh - last < std::numeric_limits<std::int32_t>::max()) {
            FRootBase = SubDataFromTo(FRootBase.Get(), last, rootHigh);
        }
    }

    // Element numbers run on through a stream: after a call that ended at index 4 this one starts
    // at 5. After a reset FLastHigh is -1 and numbering starts at 0.
    const std::int64_t nLow = FLastHigh + 1;
    const auto room = static_cast<std::int32_t>(capacity);
    const TComPtr<IArrayNew> positionsOut = UnfilledArray(bAny64 ? vtIndex64 : vtIndex32, room, nLow);
    const TComPtr<IArrayNewAccessor> positionsAccess = positionsOut->GetAccessor();
    void *positionsTarget = positionsAccess->GetDataPointer();
    for (std::size_t i = 0; i < count; ++i) {
        TMergeInput &m = merge[i];
        const TComPtr<IArrayNew> values = FCache[i].InputBuffer->GetArray();
        const TComPtr<IArrayNew> &lastValue = FCache[i].LastValue;
        // The held value would be copied as bytes of the new type, possibly of another width, so a
        // change of type drops the whole state and this call gives no output.
        if (lastValue && lastValue->GetElementType() != values->GetElementType()) {
            InvalidateCache();
            return;
        }
        m.PositionAccess = m.Positions->GetArray()->GetAccessor();
        m.Read.Data = m.PositionAccess->GetDataPointer();
        m.ValueAccess = values->GetAccessor();
        m.Values = static_cast<const std::uint8_t *>(m.ValueAccess->GetDataPointer());
        m.nSize = static_cast<std::size_t>(values->GetElementSize());
        if (lastValue) {
            m.LastAccess = lastValue->GetAccessor();
            m.Last = static_cast<const std::uint8_t *>(m.LastAccess->GetDataPointer());
        }
        // Every slot up to the merged count is written: plain values need no zeroing first.
        const TJXVarType valueType = values->GetElementType();
        m.Out = valueType >= vtBool8 && valueType <= vtFloat64 && !Query<IArrayNewGainOffset>(values.Get())
                    ? UnfilledArray(valueType, room, nLow)
                    : TJXArray::CreateAs(values.Get(), room, nLow, TCreateAsOptions{caoMakeExplicit, caoRemoveGainOffset});
        m.OutAccess = m.Out->GetAccessor();
        m.Target = static_cast<std::uint8_t *>(m.OutAccess->GetDataPointer());
    }

    // One pass over all inputs: the smallest position at the cursors, every input standing on
    // it advanced, then every input's value there copied.
    std::int64_t merged = TryMergeTwo(merge, last, positionsTarget, bAny64);
    if (merged < 0) {
        merged = 0;
        for (;;) {
            std::int64_t p = std::numeric_limits<std::int64_t>::max();
            bool bFound = false;
            for (const TMergeInput &m : merge) {
                if (m.nUsed < m.nLength) {
                    p = std::min(p, m.Read[m.nUsed]);
                    bFound = true;
                }
            }
            if (!bFound || p > last) {
                break;
            }
            if (bAny64) {
                static_cast<std::int64_t *>(positionsTarget)[merged] = p;
            } else {
                // The narrowing loses nothing: bAny64 is false only when every input's positions
                // are 32-bit.
                static_cast<std::int32_t *>(positionsTarget)[merged] = static_cast<std::int32_t>(p);
            }
            for (TMergeInput &m : merge) {
                // Only one element per input is consumed in a step, so a position that occurs
                // twice in one input also occurs twice in the result.
                if (m.nUsed < m.nLength && m.Read[m.nUsed] == p) {
                    ++m.nUsed;
                }
                // The value comes from the last consumed element, else from the previous call,
                // else from the input's first element. That last case finds an element, because an
                // input with neither a held value nor any element has made the call return
                // earlier.
                const std::uint8_t *source = m.nUsed > 0 ? m.Values + (m.nUsed - 1) * m.nSize : (m.Last ? m.Last : m.Values);
                std::memcpy(m.Target + merged * static_cast<std::int64_t>(m.nSize), source, m.nSize);
            }
            ++merged;
        }
    }

    // What stays for the next call.
    std::vector<TComPtr<IJXData>> shapes(count);
    // The outputs below are modelled on the input blocks, but the next loop may release or cut
    // those buffers, so references to them are kept here.
    for (std::size_t i = 0; i < count; ++i) {
        shapes[i] = FCache[i].InputBuffer;
    }
    FBegin = last + 1;
    bool bEnds = false;
    for (std::size_t i = 0; i < count && !bEnds; ++i) {
        TMergeInput &m = merge[i];
        TComPtr<IJXData> &buffer = FCache[i].InputBuffer;
        // An input that reaches no further than last is used up: its buffer is released, and later
        // calls wait until it delivers again. If that block ends its stream, the merge ends for
        // all inputs; the loop may then stop early because InvalidateCache clears the other
        // buffers below.
        if (m.Range.Last == last) {
            if ((buffer->GetFlags() & DataFlagEnds) != 0) {
                bEnds = true;
            } else {
                buffer = nullptr;
            }
        } else {
            const std::int64_t low = buffer->GetArray()->GetLow();
            // The rest keeps its element numbers: of 10 elements from index 20 with 6 used, 4
            // remain from index 26, over a range that begins at last + 1.
            buffer = SubDataSameIndexBase(buffer.Get(), low + m.nUsed, static_cast<std::int32_t>(m.nLength - m.nUsed), FBegin, KeepIndex);
        }
    }

    const std::uint32_t streamFlags = (FInStream2 ? DataFlagContinues : 0u) | (bEnds ? DataFlagEnds : 0u);
    TComPtr<TJXCustomData> positionData = CreateCustomData(vtUndefined, 0);
    positionData->SetArray(Fitted(positionsOut, nLow, merged));
    positionData->SetBase(streamFlags != 0 && mergedBase ? DataSetFlags(mergedBase.Get(), streamFlags) : mergedBase);
    positionData->SetFlags(DataFlagContinuous | streamFlags);
    const TComPtr<IJXData> positionBase = positionData;
    for (std::size_t i = 0; i < count; ++i) {
        TMergeInput &m = merge[i];
        TComPtr<TJXCustomData> output = CreateDataLike(shapes[i].Get());
        if (!output) {
            output = CreateCustomData(vtUndefined, 0);
        }
        const std::uint32_t inputFlags = shapes[i]->GetFlags();
        const TComPtr<IArrayNew> values = Fitted(m.Out, nLow, merged);
        output->SetArray(values);
        output->SetBase(positionBase);
        // The input's own stream flags are replaced, because the merged stream may begin and end
        // at other calls than this input does.
        output->SetFlags((inputFlags & ~(DataFlagContinues | DataFlagEnds)) | streamFlags);
        // With nothing merged the value held from before still applies and is left alone. With
        // nLow = 5 and 3 merged positions, element 7 is kept.
        if (merged > 0) {
            FCache[i].LastValue = values->Slice(nLow + merged - 1, 1);
        }
        if (const PIJXData slot = GetOutput(static_cast<std::int32_t>(i))) {
            *slot = output;
        }
    }
    if (bEnds) {
        InvalidateCache();
    } else {
        FInStream2 = true;
        // With merged = 0 this gives the old FLastHigh again, so an empty result leaves no gap in
        // the numbering.
        FLastHigh = nLow + merged - 1;
    }
}

} // namespace kelvara
