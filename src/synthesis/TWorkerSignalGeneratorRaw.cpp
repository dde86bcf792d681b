/*
 * Generates one block of waveform samples per run and remembers where it stopped. A run first
 * reads the input, which may be a base itself, linear data or numeric data, and settles the
 * block's first index and length from it. Then it adopts the base, builds the result with its
 * flags and time stamp, and has a routine chosen by element type fill the array. Phase, last index
 * and, on request, the next start index are stored only after that routine returns, and the
 * following run picks them up.
 */
#include "synthesis/TWorkerSignalGeneratorRaw.h"

#include "data/arrays/JXDataExceptions.h"
#include "data/arrays/TJXArray.h"
#include "data/objects/JXDataCreation.h"
#include "data/objects/JXDataIndexRoutines.h"
#include "data/objects/JXDataQueries.h"
#include "data/objects/TJXDataRanged.h"
#include "platform/rtl/CheckedMath.h"
#include "synthesis/DoGenerate.h"

#include <algorithm>
#include <cstddef>
#include <limits>

namespace kelvara {

namespace {

// The 128-bit integer is a compiler extension; the prefix keeps pedantic builds from warning about
// it.
__extension__ typedef __int128 TWideIndex;

// The block's first index and length while it is placed; wide so that no bound of an
// unbounded axis can overflow.
struct TPlacement
{
    TWideIndex Low;
    TWideIndex Count;
};

// Places the block within first..last: from first or from the later of the two starts, as
// long as the span or no longer than it, and never beyond last.
void PlaceWithin(
    TPlacement &block, std::int64_t first, std::int64_t last, bool useLow, bool useLength)
{
    block.Low = useLow ? TWideIndex(first) : std::max(block.Low, TWideIndex(first));
    // For an axis covering all 64-bit indices the span is 2^64, which only the wide type can hold.
    const TWideIndex span = TWideIndex(last) - first + 1;
    block.Count = useLength ? span : std::min(block.Count, span);
    // With first 0 and last 99, a block of 20 starting at 90 would end at 109 and is cut to 10. A
    // start beyond last gives length 0, not a negative one.
    if (block.Low + block.Count - 1 > last) {
        block.Count = std::max(TWideIndex(last) - block.Low + 1, TWideIndex(0));
    }
}

bool HasRange(double rangeMin, double rangeMax) noexcept
{
    // A NaN counts as a range.
    return !(rangeMin == 0) || !(rangeMax == 0);
}

constexpr double TwoPi = 6.283185307179586;

} // namespace

TWorkerSignalGeneratorRaw::TWorkerSignalGeneratorRaw() noexcept = default;

TComPtr<IJXData> TWorkerSignalGeneratorRaw::GetEmptyResult()
{
    // The array comes from the factory, which refuses vtUndefined as a run does; the data
    // routines would make data without array for it.
    TComPtr<TJXDataNumeric> result;
    if (HasRange(FRangeMin, FRangeMax)) {
        result = CreateRangedData(vtUndefined, FRangeMin, FRangeMax, FUnit_, 0);
    } else {
        result = CreateNumericData(vtUndefined, FUnit_, 0);
    }
    result->SetArray(TJXArray::Create(FDataType, 0, 0));
    result->SetBase(DefaultLinearBase());
    return result;
}

void TWorkerSignalGeneratorRaw::SetBase(IJXData *base)
{
    // Setting the same base again must change nothing, because a new linear base resets the last
    // index and would break the continuity between blocks.
    if (SameObject(base, FBase.Get())) {
        return;
    }
    TComPtr<IJXDataLinear> linear;
    // The linear view is obtained before any field changes, so a refused base leaves the old one
    // in place.
    if (!Supports<IJXDataLinear>(base, linear)) {
        throw EJXDUnsupportedInputBase();
    }
    FBase = base;
    SetBaseLinear(std::move(linear));
}

void TWorkerSignalGeneratorRaw::SetBaseLinear(TComPtr<IJXDataLinear> baseLinear)
{
    if (SameObject(baseLinear.Get(), FBaseLinear.Get())) {
        return;
    }
    FBaseLinear = std::move(baseLinear);
    // Delta and time stamp are cached here and used by each run; later changes inside the base
    // object are not picked up until another base is set. The last index belonged to the old axis,
    // so it restarts.
    FBaseDelta = FBaseLinear->GetDelta();
    FBaseTimeStamp = FBaseLinear->GetTimeStamp();
    FLastIndex = 0;
}

void TWorkerSignalGeneratorRaw::DoWork()
{
    if (FDataLength < 0) {
        throw EJXDNegativeLength();
    }
    const bool modulation = FInputMode == gimFrequencyModulation;
    TPlacement block{FLowIndex, FDataLength};
    double slope = 0;
    double frequency = FFrequency;
    TComPtr<IJXData> modulating;
    TComPtr<IArrayNew> modulatingArray;

    // Everything that can refuse the input is decided before the worker changes.
    const TComPtr<IJXData> input = GetInput(0);
    const TComPtr<IJXData> inputBase = input->GetBase();
    TComPtr<IJXDataLinear> linear;
    if (inputBase && Supports<IJXDataLinear>(input.Get(), linear)) {
        // Linear input has no samples to read: its delta and start stand for the modulation and
        // replace the set frequency.
        if (modulation) {
            slope = linear->GetDelta();
            frequency = linear->GetStart();
        }
    } else if (inputBase && IsNumericData(input.Get())) {
        if (modulation) {
            TryGetDataScaling(input.Get(), modulating, slope, frequency);
        } else {
            TryGetData(input.Get(), modulating);
        }
        modulatingArray = modulating->GetArray();
        if (!modulatingArray) {
            throw EJXDUnsupportedInputData();
        }
        const TJXVarType elementType = modulatingArray->GetElementType();
        // Checked against a Float64 output, so this test concerns the input type alone; the real
        // output type is tested further down.
        if (modulation && !DoGenerateProc(elementType, vtFloat64)) {
            throw EJXDUnsupportedInputDataType(elementType, modulatingArray->GetRecordInfo().Get());
        }
        PlaceWithin(block,
                    modulatingArray->GetLow(),
                    modulatingArray->GetHigh(),
                    FUseInputBaseLow,
                    FUseInputBaseLength);
    }
    TIndexRange range;
    if (inputBase && GetDataIndexRange(input.Get(), range)) {
        PlaceWithin(block, range.First, range.Last, FUseInputBaseLow, FUseInputBaseLength);
    }
    // Modulating samples pair with output samples by index: the block ends where the
    // modulating array does, and holds nothing when it starts before that array.
    const bool readsModulation = modulation && modulatingArray;
    if (readsModulation) {
        const TWideIndex available = block.Low < modulatingArray->GetLow()
                                         ? 0
                                         : TWideIndex(modulatingArray->GetHigh()) - block.Low + 1;
        block.Count = std::clamp(block.Count, TWideIndex(0), available);
    }
    // For an empty block this is one less than its start. The upper limit is exclusive so that the
    // last index plus 1, the next start when auto-increment is on, still fits in 64 bits.
    const TWideIndex lastIndex = block.Low + block.Count - 1;
    if (block.Count > std::numeric_limits<std::int32_t>::max()
        || lastIndex < std::numeric_limits<std::int64_t>::min()
        || lastIndex >= std::numeric_limits<std::int64_t>::max()) {
        throw ERangeError();
    }
    const auto low = static_cast<std::int64_t>(block.Low);
    const auto count = static_cast<std::int32_t>(block.Count);

    // An input without a base serves as the base itself; linear or numeric input contributes the
    // base it refers to.
    if (!inputBase) {
        SetBase(input.Get());
    } else if (linear || modulating) {
        SetBase(inputBase.Get());
    }

    // This must follow the base change, which refreshes the delta. Frequency becomes cycles per
    // sample: 50 with a delta of 0.001 gives 0.05.
    slope *= FBaseDelta;
    frequency *= FBaseDelta;

    const bool ranged = HasRange(FRangeMin, FRangeMax);
    TComPtr<TJXDataRanged> rangedResult;
    TComPtr<TJXDataNumeric> result;
    if (ranged) {
        rangedResult = NewData<TJXDataRanged>();
        // Both pointers refer to one object, so the common settings go through result and the
        // range can be added at the end.
        result = rangedResult;
    } else {
        result = NewData<TJXDataNumeric>();
    }
    result->SetBase(FBase);
    std::uint32_t flags = FDataFlagsExtra | DataFlagContinuous;
    // Numeric input passes on its own continue and end marks. Otherwise a block continues the
    // previous one when its indices adjoin: after a block ending at 99, a start at 100 sets the
    // flag.
    if (modulating) {
        flags |= modulating->GetFlags() & (DataFlagContinues | DataFlagEnds);
    } else if (TWideIndex(low) == TWideIndex(FLastIndex) + 1) {
        flags |= DataFlagContinues;
    }
    result->SetFlags(flags);
    std::int64_t timeStamp = 0;
    // The block's start on the base axis is scaled by 1e9 before the base's stamp is added: index
    // 5 with delta 0.001 adds 5000000. A sum beyond 64 bits raises instead of wrapping.
    if (__builtin_add_overflow(
            Round(static_cast<double>(low) * FBaseDelta * 1e9), FBaseTimeStamp, &timeStamp)) {
        throw EIntOverflow();
    }
    result->SetTimeStamp(timeStamp);
    const TComPtr<IArrayNew> array = TJXArray::Create(FDataType, count, low);
    result->SetArray(array);
    result->SetUnit(FUnit_);

    double rangeMin = FRangeMin;
    double rangeMax = FRangeMax;
    // The phase of the block's first sample, in cycles: index 10 at 0.05 cycles per sample gives
    // 0.5, which the sine takes as about 3.14 radians. In a stream the cached phase replaces this,
    // already in the waveform's own unit, so it must not be multiplied again.
    double phase = FPhase + static_cast<double>(low) * frequency;
    if (FInStream) {
        phase = FCache.dPhase;
    } else if (FSignalType == sgstSine) {
        phase *= TwoPi;
    }

    const TJXVarType inputType = readsModulation ? modulatingArray->GetElementType() : vtUndefined;
    const TDoGenerateProc generate = DoGenerateProc(inputType, FDataType);
    // A refusal here comes before the cached phase and the start index are touched.
    if (!generate) {
        throw EJXDUnsupportedOutputDataType(FDataType, nullptr);
    }
    TComPtr<IArrayNewAccessor> inputAccess;
    const void *samplesIn = nullptr;
    // The pointer is moved only for a block with samples, since an empty one may start outside the
    // array. With an array starting at 4, a block at 10 and 8-byte elements, reading begins 48
    // bytes in. The accessor is declared outside so that it outlives the generating call.
    if (readsModulation && count > 0) {
        inputAccess = modulatingArray->GetAccessor();
        samplesIn = static_cast<const std::byte *>(inputAccess->GetDataPointer())
                    + static_cast<std::size_t>(low - modulatingArray->GetLow())
                          * static_cast<std::size_t>(modulatingArray->GetElementSize());
    }
    const TComPtr<IArrayNewAccessor> outputAccess = array->GetAccessor();
    generate(samplesIn,
             outputAccess->GetDataPointer(),
             count,
             rangeMin,
             rangeMax,
             FSignalType,
             slope,
             frequency,
             phase,
             FAmplitude,
             FOffset,
             FSymmetry,
             FNoiseAmplitude);
    FCache.dPhase = phase;
    FLastIndex = static_cast<std::int64_t>(lastIndex);
    // Without auto-increment the next run starts from the same set index again.
    if (FAutoIncrementLow) {
        FLowIndex = FLastIndex + 1;
    }

    // The range is taken from the local copies after generating; the worker's own range settings
    // stay as they were.
    if (rangedResult) {
        rangedResult->SetMin(rangeMin);
        rangedResult->SetMax(rangeMax);
    }
    if (const PIJXData slot = GetOutput(0)) {
        *slot = result;
    }
}

} // namespace kelvara
