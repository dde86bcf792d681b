#include "data/objects/JXJoinData.h"

#include "data/arrays/JXDataExceptions.h"
#include "data/arrays/TArrayNew.h"
#include "data/objects/JXCatData.h"
#include "data/objects/JXDataCreation.h"
#include "data/objects/JXDataIndexRoutines.h"
#include "data/objects/JXDataQueries.h"
#include "data/objects/JXNestedData.h"
#include "data/objects/JXSectionData.h"
#include "data/objects/JXSubData.h"
#include "data/objects/TJXCustomData.h"

#include <limits>

namespace kelvara {
namespace {

constexpr std::int64_t FromStart = std::numeric_limits<std::int64_t>::min();
constexpr std::int64_t ToEnd = std::numeric_limits<std::int64_t>::max();

// The raw array of data under its scaling; nil for nil data.
TComPtr<IArrayNew> UnscaledArray(IJXData *data)
{
    TComPtr<IJXData> plain;
    TComPtr<IJXDataScaled> scaled;
    return TryGetUnscaledData(data, plain, scaled) ? plain->GetArray() : nullptr;
}

// Walks the base chains of a join: the result's levels (our own copies), b's levels and the
// buffer's levels, either the caller's buffer or one built alongside the result.
class TBaseJoin
{
public:
    TBaseJoin(TJXCustomData *result,
              IJXData *b,
              TComPtr<IJXData> &buffer,
              TJXCustomData *newBuffer,
              std::uint8_t mode,
              std::int32_t nCapacity,
              std::int64_t nFrom)
        : FCur(result)
        , FBCur(b)
        , FBuffer(buffer)
        , FBufCur(buffer)
        , FNewBufCur(newBuffer)
        , FMode(mode == CatModeCut ? CatModeNil : mode)
        , FCapacity(nCapacity >= 0 ? nCapacity + 1 : nCapacity)
        , FFrom(nFrom)
    {}

    // False when the bases cannot be joined.
    bool Run()
    {
        while (FCur->GetBase() && FBCur->GetBase()) {
            TComPtr<IJXData> base = FCur->GetBase();
            TComPtr<IJXData> bBase = FBCur->GetBase();
            TIndexRange rangeA;
            TIndexRange rangeB;
            const bool sectionA = IsSectionOfBase(base.Get(), rangeA);
            const bool sectionB = IsSectionOfBase(bBase.Get(), rangeB);
            if (sectionA || sectionB) {
                if (!JoinSections(
                        base, bBase, sectionA ? &rangeA : nullptr, sectionB ? &rangeB : nullptr)) {
                    return false;
                }
                continue;
            }
            if (Supports<IJXDataLinear>(base.Get())) {
                return IdenticalData(base.Get(), bBase.Get());
            }
            if (!JoinArrays(base, bBase)) {
                return false;
            }
        }
        return true;
    }

private:
    // Moves the result one level down onto a copy of source.
    bool Descend(IJXData *source)
    {
        TComPtr<TJXCustomData> copy = CreateDataLike(source);
        if (!copy) {
            return false;
        }
        FCur->SetBase(copy);
        FCur = copy;
        return true;
    }

    // The buffer's level beside the result's new level: a copy of source in a buffer built
    // alongside, else the next level of the caller's buffer.
    void DescendBuffer(IJXData *source)
    {
        if (FNewBufCur) {
            TComPtr<TJXCustomData> level = CreateDataLike(source);
            FNewBufCur->SetBase(level);
            FNewBufCur = level;
        } else if (FBufCur) {
            FBufCur = FBufCur->GetBase();
        }
    }

    bool JoinSections(const TComPtr<IJXData> &base,
                      const TComPtr<IJXData> &bBase,
                      const TIndexRange *rangeA,
                      const TIndexRange *rangeB)
    {
        // Positions of the elements themselves in their bases (on a linear base the
        // indices), not the extent of the bases.
        const std::int64_t first =
            rangeA ? rangeA->First : GetFirstBaseIndex(FCur.Get(), base.Get());
        const std::int64_t last =
            rangeB ? rangeB->Last : GetLastBaseIndex(FBCur.Get(), bBase.Get());
        IJXData *source = rangeA ? base.Get() : bBase.Get();
        if (!Descend(source)) {
            return false;
        }
        TComPtr<IArrayNew> section = CreateSectionArray(first, last, 0);
        FCur->SetArray(section);
        DescendBuffer(source);
        if (FNewBufCur) {
            FNewBufCur->SetArray(section);
        }
        if (rangeB) {
            FBCur = bBase;
        }
        return true;
    }

    // Index or section bases: b's part beyond the result's array is joined onto it.
    bool JoinArrays(const TComPtr<IJXData> &base, const TComPtr<IJXData> &bBase)
    {
        if (!Descend(base.Get())) {
            return false;
        }
        FBCur = bBase;
        TComPtr<IArrayNew> arrayA = FCur->GetArray();
        TComPtr<IArrayNew> arrayB = FBCur->GetArray();
        if (!arrayA || !arrayB) {
            return false;
        }
        DescendBuffer(base.Get());
        TComPtr<IArrayNew> levelBuffer = !FNewBufCur && FBufCur ? FBufCur->GetArray() : nullptr;
        const TComPtr<IArrayNew> callerLevel = levelBuffer;
        TComPtr<IArrayNew> bPart;
        if (arrayA->GetHigh() < arrayB->GetLow()) {
            bPart = arrayB;
        } else if (arrayB->GetHigh() > arrayA->GetHigh()) {
            bPart = arrayB->SliceFromTo(arrayA->GetHigh() + 1, arrayB->GetHigh());
        }
        TComPtr<IArrayNew> joined =
            Cat(arrayA.Get(), bPart.Get(), levelBuffer, FMode, FCapacity, FFrom, ToEnd);
        if (!joined) {
            return false;
        }
        FCur->SetArray(joined);
        if (FNewBufCur) {
            FNewBufCur->SetArray(levelBuffer);
        } else if (FBuffer && (!callerLevel || levelBuffer != callerLevel)) {
            // The caller's buffer no longer matches the result below this level: a later
            // join builds a new one with all its levels.
            FBuffer = nullptr;
            FBufCur = nullptr;
        }
        return true;
    }

    TComPtr<TJXCustomData> FCur;
    TComPtr<IJXData> FBCur;
    TComPtr<IJXData> &FBuffer;
    TComPtr<IJXData> FBufCur;
    TComPtr<TJXCustomData> FNewBufCur;
    const std::uint8_t FMode;
    const std::int32_t FCapacity;
    const std::int64_t FFrom;
};

} // namespace

TComPtr<IJXData> CatDataEx(
    IJXData *a, IJXData *b, TComPtr<IJXData> &buffer, std::uint8_t mode, std::int32_t nCapacity)
{
    if (!a) {
        return TComPtr<IJXData>(b);
    }
    if (!b) {
        return TComPtr<IJXData>(a);
    }
    TComPtr<IJXData> plainA;
    TComPtr<IJXData> plainB;
    TComPtr<IJXDataScaled> scaledA;
    TComPtr<IJXDataScaled> scaledB;
    TryGetUnscaledData(a, plainA, scaledA);
    TryGetUnscaledData(b, plainB, scaledB);
    TComPtr<IJXDataScaled> scaling;
    if (!DataHasElements(plainA.Get())) {
        scaling = scaledB;
    } else if (!DataHasElements(plainB.Get()) || SameScaling(scaledA.Get(), scaledB.Get())) {
        scaling = scaledA;
    } else {
        return nullptr;
    }

    // A scaled buffer lends its raw array.
    TComPtr<IArrayNew> bufferArray = UnscaledArray(buffer.Get());
    TComPtr<IArrayNew> arrayA = plainA->GetArray();
    TComPtr<IArrayNew> arrayB = plainB->GetArray();
    TComPtr<IArrayNew> joined =
        Cat(arrayA.Get(), arrayB.Get(), bufferArray, mode, nCapacity, FromStart, ToEnd);
    if (!joined) {
        return nullptr;
    }
    TComPtr<TJXCustomData> result = CreateDataLike(plainA.Get());
    if (!result) {
        return nullptr;
    }
    std::uint32_t flags = result->GetFlags() & ~DataFlagEnds;
    if (arrayB && joined->GetHigh() == arrayB->GetHigh()) {
        flags |= plainB->GetFlags() & DataFlagEnds;
    }
    result->SetFlags(flags);
    result->SetArray(joined);

    TComPtr<TJXCustomData> newBuffer;
    if (!buffer && bufferArray) {
        newBuffer = CreateDataLike(plainA.Get());
        newBuffer->SetArray(bufferArray);
    }
    const std::int64_t nFrom = arrayA ? arrayA->GetLow() : joined->GetLow();
    TBaseJoin bases(result.Get(), plainB.Get(), buffer, newBuffer.Get(), mode, nCapacity, nFrom);
    if (!bases.Run()) {
        return nullptr;
    }
    if (newBuffer) {
        buffer = ApplyScaling(newBuffer.Get(), scaling.Get());
    }
    return ApplyScaling(result.Get(), scaling.Get());
}

TComPtr<IJXData> CatDataNested(IJXData *a, IJXData *b)
{
    TComPtr<IJXData> buffer;
    return CatDataEx(a, b, buffer, CatModeNewArray, -1);
}

namespace {

struct TAlignSettings
{
    std::uint8_t Flags;
    std::int32_t MaxLength;
    std::int32_t MaxCount;
};

TComPtr<IJXData>
Align(TComPtr<IJXData> a, TComPtr<IJXData> b, TComPtr<IJXData> &buffer, const TAlignSettings &s);

// a with each element of nested b added in turn, b's scaling applied to each.
TComPtr<IJXData>
AddElements(TComPtr<IJXData> a, IJXData *b, TComPtr<IJXData> &buffer, const TAlignSettings &s)
{
    TComPtr<IJXData> plain;
    TComPtr<IJXDataScaled> scaled;
    GetUnscaledDataWithArray(b, plain, scaled);
    TComPtr<IArrayNew> array = plain->GetArray();
    const std::int32_t count = array->GetLength();
    for (std::int32_t i = 0; i < count; ++i) {
        a = Align(std::move(a),
                  ApplyScaling(NestedElementAt(array.Get(), i).Get(), scaled.Get()),
                  buffer,
                  s);
    }
    return a;
}

// With AlignFinish, data as a complete block; nested data whose innermost elements do not
// start and end a block is rebuilt element by element first.
TComPtr<IJXData> Finish(TComPtr<IJXData> data, TComPtr<IJXData> &buffer, const TAlignSettings &s)
{
    if (!(s.Flags & AlignFinish)) {
        return data;
    }
    if (IsNestedData(data.Get())) {
        TComPtr<IJXData> first = GetNestedElement(data.Get(), {neoUnscaled});
        TComPtr<IJXData> last = GetNestedElement(data.Get(), {neoLast, neoUnscaled});
        if ((first && (first->GetFlags() & DataFlagContinues))
            || (last && !(last->GetFlags() & DataFlagEnds))) {
            buffer = nullptr;
            data = AddElements(nullptr, data.Get(), buffer, s);
        }
    }
    return DataChangeFlags(data.Get(), DataFlagContinues, DataFlagEnds);
}

// Element i of nested data's array is set to element (raw write of a counted reference).
void SetNestedElementAt(IArrayNew *array, std::int64_t pos, TComPtr<IJXData> element)
{
    TComPtr<IArrayNewAccessor> access = array->GetAccessor();
    static_cast<TComPtr<IJXData> *>(access->GetDataPointer())[pos] = std::move(element);
}

TComPtr<TJXCustomData> NestedOf(TComPtr<IArrayNew> array)
{
    auto nested = NewData<TJXCustomData>();
    nested->SetArray(std::move(array));
    return nested;
}

// The entries of one level being aligned and, beside them, each entry's buffer: the spare
// room of a joined element, or the container of a nested one.
struct TLevel
{
    std::vector<TComPtr<IJXData>> Entries;
    std::vector<TComPtr<IJXData>> Buffers;

    void Remove(std::size_t i)
    {
        Entries.erase(Entries.begin() + static_cast<std::ptrdiff_t>(i));
        Buffers.erase(Buffers.begin() + static_cast<std::ptrdiff_t>(i));
    }
};

// An entry without buffer one level below its neighbour before, which has room, moves into
// that neighbour's container.
void MergeIntoContainers(TLevel &level)
{
    for (std::size_t i = level.Entries.size() - 1; i >= 1; --i) {
        TComPtr<IJXData> &before = level.Entries[i - 1];
        TComPtr<IJXData> &container = level.Buffers[i - 1];
        if (level.Buffers[i] || !container
            || NestingDepth(level.Entries[i].Get()) + 1 != NestingDepth(before.Get())) {
            continue;
        }
        TComPtr<IArrayNew> room = container->GetArray();
        TComPtr<IArrayNew> held = before->GetArray();
        const std::int64_t next = held->GetLow() + held->GetLength();
        if (!room || next < room->GetLow() || next > room->GetHigh()) {
            continue;
        }
        SetNestedElementAt(room.Get(), next - room->GetLow(), level.Entries[i]);
        before = SubData(container.Get(), held->GetLow(), held->GetLength() + 1, sbmCut);
        if (next == room->GetHigh()) {
            container = nullptr;
        }
        level.Remove(i);
    }
}

// Two neighbours of equal depth, both without buffer, are gathered into a new container of
// maxCount entries.
void GatherNeighbours(TLevel &level, std::int32_t maxCount)
{
    for (std::size_t i = level.Entries.size() - 1; i >= 1; --i) {
        if (level.Buffers[i] || level.Buffers[i - 1]
            || NestingDepth(level.Entries[i].Get()) != NestingDepth(level.Entries[i - 1].Get())) {
            continue;
        }
        TComPtr<IArrayNew> room = TArrayNew<TComPtr<IJXData>>::Create(maxCount, 0);
        SetNestedElementAt(room.Get(), 0, level.Entries[i - 1]);
        SetNestedElementAt(room.Get(), 1, level.Entries[i]);
        TComPtr<TJXCustomData> container = NestedOf(room);
        level.Entries[i - 1] = SubData(container.Get(), 0, 2, sbmCut);
        level.Buffers[i - 1] = maxCount > 2 ? TComPtr<IJXData>(container) : nullptr;
        level.Remove(i);
    }
}

TComPtr<IArrayNew> ArrayOfEntries(std::vector<TComPtr<IJXData>> entries)
{
    return TArrayNew<TComPtr<IJXData>>::Create(NewDynArray(std::move(entries)), 0);
}

// b added after a's last element (a itself when a is not nested), beside it when it does
// not fit.
TComPtr<IJXData> AddAsElement(TComPtr<IJXData> a,
                              TComPtr<IJXData> b,
                              TComPtr<IJXData> &buffer,
                              const TAlignSettings &s)
{
    a = Finish(std::move(a), buffer, s);
    // Rebuilding a's elements may leave nothing to add b after.
    if (!a) {
        return nullptr;
    }
    if (s.Flags & AlignFinish) {
        b = DataSetFlags(b.Get(), DataFlagEnds);
    }
    TComPtr<IJXData> plainA;
    TComPtr<IJXDataScaled> scaledA;
    TryGetUnscaledData(a.Get(), plainA, scaledA);
    TLevel level;
    if (IsNestedData(a.Get())) {
        TComPtr<IArrayNew> elements = plainA->GetArray();
        TComPtr<IArrayNew> buffers = buffer ? buffer->GetArray() : nullptr;
        const bool nestedBuffers = buffers && buffers->GetElementType() == vtIJXData;
        for (std::int32_t i = 0; i < elements->GetLength(); ++i) {
            level.Entries.push_back(NestedElementAt(elements.Get(), i));
            level.Buffers.push_back(nestedBuffers && i < buffers->GetLength()
                                        ? NestedElementAt(buffers.Get(), i)
                                        : nullptr);
        }
    } else {
        level.Entries.push_back(a);
        level.Buffers.push_back(buffer);
        scaledA = nullptr;
    }
    const std::uint32_t flags =
        (a->GetFlags() & DataFlagContinues) | (b->GetFlags() & DataFlagEnds);
    if (level.Entries.empty() || !level.Entries.back()) {
        return nullptr;
    }

    TComPtr<IJXData> &last = level.Entries.back();
    TComPtr<IArrayNew> lastArray = last->GetArray();
    if (!lastArray || lastArray->GetLength() <= s.MaxLength) {
        TComPtr<IJXData> joined =
            CatDataEx(last.Get(), b.Get(), level.Buffers.back(), CatModeCut, s.MaxLength);
        if (joined) {
            last = joined;
            TComPtr<IArrayNew> arrayB = b->GetArray();
            TComPtr<IArrayNew> arrayJ = joined->GetArray();
            // What b has beyond the join (counted by its ends: an unbounded axis is longer than
            // any count).
            const bool rest = arrayB && arrayJ && arrayB->GetHigh() > arrayJ->GetHigh();
            b = rest ? SubDataFromTo(b.Get(), arrayJ->GetHigh() + 1, arrayB->GetHigh(), sbmCut)
                     : nullptr;
        }
    }
    if (b) {
        if (!IsNestedData(last.Get())) {
            level.Buffers.back() = nullptr;
            last = DataClearFlags(last.Get(), DataFlagEnds);
        }
        MergeIntoContainers(level);
        GatherNeighbours(level, s.MaxCount);
        level.Entries.push_back(b);
        level.Buffers.push_back(nullptr);
    }
    TComPtr<TJXCustomData> result = NestedOf(ArrayOfEntries(std::move(level.Entries)));
    result->SetFlags(flags);
    buffer = NestedOf(ArrayOfEntries(std::move(level.Buffers)));
    return ApplyScaling(result.Get(), scaledA.Get());
}

TComPtr<IJXData>
Align(TComPtr<IJXData> a, TComPtr<IJXData> b, TComPtr<IJXData> &buffer, const TAlignSettings &s)
{
    if (s.MaxCount <= 1) {
        return nullptr;
    }
    if (!a) {
        buffer = nullptr;
        return Finish(std::move(b), buffer, s);
    }
    if (!b) {
        return Finish(std::move(a), buffer, s);
    }
    if (IsNestedData(b.Get())) {
        return AddElements(std::move(a), b.Get(), buffer, s);
    }
    if (!IsNestedData(a.Get())) {
        TComPtr<IJXData> joined = CatDataEx(a.Get(), b.Get(), buffer, CatModeNil, s.MaxLength);
        if (joined) {
            return Finish(std::move(joined), buffer, s);
        }
    }
    return AddAsElement(std::move(a), std::move(b), buffer, s);
}

} // namespace

TComPtr<IJXData> AlignNestedData(IJXData *a,
                                 IJXData *b,
                                 TComPtr<IJXData> &buffer,
                                 std::uint8_t flags,
                                 std::int32_t nMaxLength,
                                 std::int32_t nMaxCount)
{
    return Align(TComPtr<IJXData>(a), TComPtr<IJXData>(b), buffer, {flags, nMaxLength, nMaxCount});
}

} // namespace kelvara
