/*
 * Turns two level tracks into a running up and down count. DoWork checks the pair, decides from
 * the stream flags whether the cached count goes on or restarts at 0, picks the element type from
 * the range the block can reach, and has CountEdges fill the array through a type dispatch. The
 * count and track B's last level go back into the cache for the next block, so the blocks of a
 * stream must come in order. Perform runs the same path once on a worker of its own.
 */
#include "protocols/decoders/TWorkerEdgesToCount.h"

#include "common/UnitRoutines.h"
#include "data/arrays/JXDataExceptions.h"
#include "data/arrays/JXVarTypeRoutines.h"
#include "data/arrays/TJXArray.h"
#include "data/objects/JXDataCreation.h"
#include "data/objects/JXDataQueries.h"
#include "data/objects/TJXDataNumeric.h"
#include "signals/NumericElementTypes.h"

#include <array>
#include <type_traits>

namespace kelvara {
namespace {

// One block's counting: the two tracks' levels, the counts' memory and the count before.
struct TCountBlock
{
    const std::uint16_t *A;
    const std::uint16_t *B;
    std::int64_t n;
    void *Target;
    std::int64_t nCount;
    bool bContinues;
    bool bPreviousSigB;
};

// Counts the block's merged edges in the count type C; answers the count after the last one.
template <class C>
std::int64_t CountEdges(const TCountBlock &block)
{
    auto *out = static_cast<C *>(block.Target);
    auto c = static_cast<C>(block.nCount);
    // bPreviousSigB matters in this case alone; at a stream start element 0 receives the starting
    // count unchanged.
    if (block.bContinues) {
        c = static_cast<C>((block.A[0] != 0) != block.bPreviousSigB ? c + 1 : c - 1);
    }
    out[0] = c;
    for (std::int64_t i = 1; i < block.n; ++i) {
        // With (A, B) running (0,0), (1,0), (1,1), (0,1), (0,0), each A differs from the B before
        // it and the count gains 4; with (0,0), (0,1), (1,1), (1,0), (0,0), each A equals it and
        // the count loses 4.
        c = static_cast<C>((block.A[i] != 0) != (block.B[i - 1] != 0) ? c + 1 : c - 1);
        out[i] = c;
    }
    return static_cast<std::int64_t>(c);
}

// The integer count types but UInt64.
std::int64_t CountEdgesOfType(TJXVarType type, const TCountBlock &block)
{
    std::int64_t last = 0;
    bool bCounted = false;
    VisitNumericType</*bUInt64=*/false>(type, [&](auto zero) {
        using T = decltype(zero);
        if constexpr (std::is_integral_v<T>) {
            last = CountEdges<T>(block);
            bCounted = true;
        }
    });
    if (!bCounted) {
        throw EJXDUnsupportedOutputDataType(type, nullptr);
    }
    return last;
}

bool IsLevelArray(IArrayNew *array)
{
    return array && array->GetElementType() == vtBool16;
}

} // namespace

TComPtr<IJXData> TWorkerEdgesToCount::Perform(IJXData *trackA, IJXData *trackB)
{
    try {
        TComPtr<TWorkerEdgesToCount> worker = NewWorker<TWorkerEdgesToCount>();
        const TFreeWorkerOnExit freeWorker(worker.Get());
        const std::array<TComPtr<IJXData>, 2> inputs{TComPtr<IJXData>(trackA), TComPtr<IJXData>(trackB)};
        TComPtr<IJXData> result;
        worker->Process(result, inputs);
        return result;
    } catch (...) {
        return nullptr;
    }
}

TComPtr<IJXData> TWorkerEdgesToCount::GetEmptyResult()
{
    TComPtr<TJXDataNumeric> result = CreateNumericData(vtInt8, NoUnitText, 0);
    result->SetFlags(DataFlagEnds | DataFlagContinuous);
    result->SetBase(CreateCustomData(vtIndex32, 0));
    return result;
}

void TWorkerEdgesToCount::DoWork()
{
    if (FInputCount != 2) {
        throw EJXDUnsupportedInputCount();
    }
    const TComPtr<IJXData> a = GetInput(0);
    const TComPtr<IJXData> b = GetInput(1);
    if (!a || !b) {
        const TComPtr<IJXData> &present = a ? a : b;
        if (present && IsIndexData(present->GetBase().Get())) {
            throw EJXDUnsupportedInputCount();
        }
        throw EJXDUnsupportedInputData();
    }
    const TComPtr<IJXData> base = a->GetBase();
    if (!base || base.Get() != b->GetBase().Get() || !IsIndexData(base.Get())) {
        throw EJXDUnsupportedInputData();
    }
    // The kernel reads both tracks element by element: anything but two level arrays of one
    // length would be read past its end.
    const TComPtr<IArrayNew> levelsA = a->GetArray();
    const TComPtr<IArrayNew> levelsB = b->GetArray();
    if (!IsLevelArray(levelsA.Get()) || !IsLevelArray(levelsB.Get())
        || levelsA->GetLength() != levelsB->GetLength()) {
        throw EJXDUnsupportedInputData();
    }

    const std::int64_t n = levelsA->GetLength();
    const std::uint32_t flagsA = a->GetFlags();
    const std::uint32_t flagsB = b->GetFlags();
    // Both tracks have to continue, and a block must have been counted before: the first block of
    // a new worker starts at 0 even when flagged as continuing.
    FCache.bValid = FCache.bValid && (flagsA & DataFlagContinues) != 0 && (flagsB & DataFlagContinues) != 0;
    if (!FCache.bValid) {
        FCache.nCount = 0;
    }

    // A block of n elements moves the count at most n either way. At 1000 before a block of 100,
    // 900 .. 1100 needs 16 bits but -100 .. 100 fits 8, so the block is stored relative with
    // offset 1000; at 10 before a block of 20, both ranges fit 8 bits and the absolute counts are
    // kept.
    const TJXVarType absoluteType = JXVarTypeForRange(FCache.nCount - n, FCache.nCount + n);
    const TJXVarType relativeType = JXVarTypeForRange(-n, n);
    const bool bRelative = JXVarTypeSize(relativeType) < JXVarTypeSize(absoluteType);
    const TJXVarType countType = bRelative ? relativeType : absoluteType;
    const std::int64_t offset = bRelative ? FCache.nCount : 0;

    const TComPtr<IArrayNew> counts =
        TJXArray::CreateForOverwrite(countType, static_cast<std::int32_t>(n), levelsA->GetLow());
    if (n > 0) {
        const TComPtr<IArrayNewAccessor> accessA = levelsA->GetAccessor();
        const TComPtr<IArrayNewAccessor> accessB = levelsB->GetAccessor();
        const TComPtr<IArrayNewAccessor> accessCounts = counts->GetAccessor();
        const auto *levelA = static_cast<const std::uint16_t *>(accessA->GetDataPointer());
        const auto *levelB = static_cast<const std::uint16_t *>(accessB->GetDataPointer());
        const TCountBlock block{levelA,
                                levelB,
                                n,
                                accessCounts->GetDataPointer(),
                                FCache.nCount - offset,
                                FCache.bValid,
                                FCache.bPreviousSigB};
        // The offset goes back on, so the cache holds the absolute count: 1000 before the block
        // and a last stored value of 40 give 1040.
        FCache.nCount = CountEdgesOfType(countType, block) + offset;
        // A's last level is not needed, because a step compares A with the B before it.
        FCache.bPreviousSigB = levelB[n - 1] != 0;
        FCache.bValid = (flagsA & DataFlagEnds) == 0 && (flagsB & DataFlagEnds) == 0;
    }

    TComPtr<TJXDataNumeric> output = CreateNumericData(NoUnitText);
    output->SetArray(counts);
    output->SetFlags(flagsA);
    output->SetBase(base);
    // A nonzero offset goes with relative storage alone, since at count 0 both ranges are the
    // same; the scaled view then adds it to the stored values.
    if (const PIJXData slot = GetOutput(0)) {
        *slot = offset != 0 ? ScaleData(output.Get(), 1, static_cast<double>(offset), u"?")
                            : TComPtr<IJXData>(output);
    }
}

} // namespace kelvara
