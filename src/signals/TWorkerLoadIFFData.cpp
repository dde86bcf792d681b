/*
 * Loads a saved source's chunk as a block of scaled samples standing on an axis. DoWork runs Load
 * and puts its result, or null, in output 0. Load checks the format record, reads the raw elements
 * into an array, works out the gain and offset that map codes to the saved bounds, and attaches
 * either an axis from LoadIFFDataBase or the base it was given. SetChunk must come before the
 * work, and SetBase decides which axis later loads use.
 */
#include "signals/TWorkerLoadIFFData.h"

#include "chunkfiles/TIFFHelper.h"
#include "chunkfiles/TIFFStream.h"
#include "common/SampleRoutines.h"
#include "common/TimeRoutines.h"
#include "common/TimeStringRoutines.h"
#include "common/UnitRoutines.h"
#include "common/UnitTexts.h"
#include "data/arrays/JXVarTypeRoutines.h"
#include "data/arrays/TJXArray.h"
#include "data/objects/JXDataQueries.h"
#include "data/objects/JXSubData.h"
#include "data/objects/TJXDataLinear.h"
#include "data/objects/TJXDataRanged.h"
#include "data/objects/TJXDataRangedScaled.h"
#include "signals/SignalChunkIDs.h"

#include <cstring>
#include <limits>

namespace kelvara {
namespace {

constexpr TFourChars ChunkSampleFrequency = TFourChars::FromText("SAFR");

// The 12-byte "FMT " record: format version, Variant element type, then bytes not read here.
struct TSampleFormat
{
    std::uint32_t Version;
    std::uint16_t VarType;
};

bool ReadFormat(TIFFHelper &fields, TSampleFormat &format)
{
    // The version lies at byte 0 and the element type at byte 4. Copying them out one by one keeps
    // the record independent of the struct's padding, and a failed read leaves `format` unset.
    unsigned char bytes[12];
    if (!fields.Read(SourceChunkFormat, bytes, sizeof bytes)) {
        return false;
    }
    std::memcpy(&format.Version, bytes, sizeof format.Version);
    std::memcpy(&format.VarType, bytes + 4, sizeof format.VarType);
    return true;
}

// The smallest and largest code of the element types read as numbers from raw bytes.
struct TCodeLimits
{
    TJXVarType Type;
    std::int64_t Min;
    std::uint64_t Max;
    bool Unsigned; // shifted down to the resolution
};

// Load refuses a type without a row here unless it is Float32 or Float64, so unsigned 64-bit
// samples give nil. Each row marked unsigned needs a case in ShiftUnsigned.
constexpr TCodeLimits CodeLimits[] = {
    {vtBool16, 0, 0xFFFF, false},
    {vtInt8, -128, 127, false},
    {vtInt16, -32768, 32767, false},
    {vtInt32, std::numeric_limits<std::int32_t>::min(), 0x7FFFFFFF, false},
    {vtInt64, std::numeric_limits<std::int64_t>::min(), 0x7FFFFFFFFFFFFFFF, false},
    {vtUInt8, 0, 0xFF, true},
    {vtUInt16, 0, 0xFFFF, true},
    {vtUInt32, 0, 0xFFFFFFFF, true},
};

const TCodeLimits *LimitsOf(TJXVarType type) noexcept
{
    for (const TCodeLimits &limits : CodeLimits) {
        if (limits.Type == type) {
            return &limits;
        }
    }
    return nullptr;
}

// Works in place and needs a shift of at least 0 and below the width of T. Narrow elements are
// widened to int for the shift, and the result always fits T again.
template <class T>
void ShiftSamples(void *data, std::int32_t count, int shift) noexcept
{
    T *samples = static_cast<T *>(data);
    for (std::int32_t i = 0; i < count; ++i) {
        samples[i] = static_cast<T>(samples[i] >> shift);
    }
}

void ShiftUnsigned(TJXVarType type, void *data, std::int32_t count, int shift) noexcept
{
    switch (type) {
    case vtUInt8:
        ShiftSamples<std::uint8_t>(data, count, shift);
        break;
    case vtUInt16:
        ShiftSamples<std::uint16_t>(data, count, shift);
        break;
    case vtUInt32:
        ShiftSamples<std::uint32_t>(data, count, shift);
        break;
    default:
        break;
    }
}

// The first index -preSamples and the last index of count samples, when both exist and the
// count fits an array.
bool IndexRange(std::int64_t preSamples, std::int64_t count, std::int64_t &low) noexcept
{
    // The smallest 64-bit value has no positive counterpart, so negating it would overflow.
    if (count < 0 || count > std::numeric_limits<std::int32_t>::max()
        || preSamples == std::numeric_limits<std::int64_t>::min()) {
        return false;
    }
    low = -preSamples;
    std::int64_t high;
    // The sum is one past the last index: 100 pre-samples and 1000 samples give low -100 and high
    // 900, the last sample having index 899.
    return !__builtin_add_overflow(low, count, &high);
}

} // namespace

TWorkerLoadIFFData::TWorkerLoadIFFData() noexcept = default;

// Null is accepted too: later loads then attach no base rather than create one, until
// SetAutoCreateBase(true) is called.
void TWorkerLoadIFFData::SetBase(IJXData *aData)
{
    FBase = aData;
    FAutoCreateBase = false;
}

void TWorkerLoadIFFData::SetChunk(TIFFStream *aStream, PChunkItem aChunk)
{
    FIFF = aStream;
    FChunk = aChunk;
}

void TWorkerLoadIFFData::DoWork()
{
    PIJXData result = GetOutput(0);
    TComPtr<IJXData> data;
    try {
        // An exception derived from std::exception ends here as nil data. The output is assigned
        // even then, so it can't keep the block of an earlier load.
        data = Load();
    } catch (const std::exception &) {
        data = nullptr;
    }
    if (result) {
        *result = std::move(data);
    }
}

TComPtr<IJXData> TWorkerLoadIFFData::Load()
{
    if (!FIFF || !FChunk) {
        return nullptr;
    }
    TIFFHelper fields(FIFF, FChunk);
    const PChunkItem dataChunk = FIFF->FindChunkIn(FChunk, SourceChunkData, 1);
    TSampleFormat format;
    // ReadFormat has to be tested first, because the version holds no value when the read fails.
    if (!ReadFormat(fields, format) || format.Version != 0 || !dataChunk) {
        return nullptr;
    }
    // Keeps the base type of the Variant code and drops the flag bits above it, so 0x2005 becomes
    // 0x005.
    const auto varType = static_cast<std::uint16_t>(format.VarType & 0xFFF);
    const WideString unit = UnitFromStoredTextDef(fields.ReadWS(SourceChunkUnit, u"V"),
                                                  GlobalUnitText(SourceTextDefaultUnit));
    double bounds[2];
    if (!fields.Read(SourceChunkBounds, bounds, sizeof bounds)) {
        return nullptr;
    }
    const TDateTime time = SanitizeDateTime(fields.ReadDouble(SourceChunkTime, 0));
    const std::int32_t elementSize = VarTypeSize(varType);
    const TJXVarType elementType = VarTypeToJXVarType(varType);
    const TCodeLimits *limits = LimitsOf(elementType);
    // Only numbers and Booleans are read from raw bytes.
    if (elementSize <= 0 || (!limits && elementType != vtFloat32 && elementType != vtFloat64)) {
        return nullptr;
    }
    // The size test above must precede this division. A trailing partial element is dropped: 4001
    // bytes of 2-byte samples count as 2000.
    const std::int64_t count = FIFF->GetChunkSize(dataChunk) / std::uint32_t(elementSize);
    std::int64_t low;
    if (!IndexRange(fields.ReadInt64(SourceChunkPreSamples, 0), count, low)) {
        return nullptr;
    }

    TComPtr<TJXDataRanged> data = NewData<TJXDataRanged>();
    data->SetFlags(5);
    data->SetTimeStamp(DateTimeToUnixNanoseconds(time));
    TComPtr<IArrayNew> array = TJXArray::Create(elementType, static_cast<std::int32_t>(count), low);
    {
        TComPtr<IArrayNewAccessor> access = array->GetAccessor();
        const auto bytes = static_cast<std::uint32_t>(count * elementSize);
        // An empty chunk skips the read and goes on with an array of length 0.
        if (bytes > 0 && !FIFF->ReadChunkData(dataChunk, access->GetDataPointer(), bytes, 0)) {
            return nullptr;
        }
        double gain = 1;
        double offset = 0;
        // Float samples already hold physical values, so they keep gain 1 and offset 0 and take
        // the saved bounds as their range.
        if (!limits) {
            data->SetUnit(unit);
            data->SetMin(bounds[0]);
            data->SetMax(bounds[1]);
        } else {
            // With resolution 12, a 16-bit unsigned sample is shifted right by 4, which turns
            // 0xFFF0 into 4095. Signed and Boolean codes are never shifted.
            const std::int32_t resolution = fields.ReadLongInt(SourceChunkResolution, 12);
            int shift = 0;
            if (limits->Unsigned) {
                const std::int32_t bits = 8 * elementSize;
                // A resolution beyond the width (or none) leaves the codes as they are.
                shift = resolution > 0 && resolution < bits ? bits - resolution : 0;
                if (shift > 0) {
                    ShiftUnsigned(
                        elementType, access->GetDataPointer(), std::int32_t(count), shift);
                }
            }
            // The limits shift along with the samples, so the range describes the codes as they
            // now stand in the array.
            const double codeMin = double(limits->Min >> shift);
            const double codeMax = double(limits->Max >> shift);
            data->SetMin(codeMin);
            data->SetMax(codeMax);
            // The added 1 makes the divisor the number of codes, so the top code lies one step
            // below the upper bound. For codes 0..4095 and bounds -10..10 the gain is 20 / 4096 =
            // 0.0048828125 and the offset -10, and code 4095 gives 9.9951171875.
            gain = (bounds[1] - bounds[0]) / (codeMax - codeMin + 1);
            offset = bounds[0] - codeMin * gain;
        }
        data->SetArray(array);
        if (FAutoCreateBase) {
            // Forced, because the format and the data chunk were already checked above.
            TComPtr<IJXData> base = LoadIFFDataBase(FIFF, FChunk, /*bForce=*/true);
            if (!base) {
                return nullptr;
            }
            // Readers size their buffers by the axis: an axis that claims more positions
            // than the chunk has samples is cut to them.
            if (TComPtr<IArrayNew> axis = base->GetArray(); axis->GetLength() > count) {
                base = SubData(base.Get(), axis->GetLow(), count, sbmKeep);
            }
            // SetBase also switches automatic creation off, so later loads take the other branch
            // and share this axis, including any cut made to fit this chunk.
            if (FRememberCreatedBase) {
                SetBase(base.Get());
            }
            data->SetBase(base);
        } else {
            data->SetBase(FBase);
        }
        if (elementType == vtBool16) {
            // No gain/offset array view stands over Booleans: a scaled view does.
            return NewData<TJXDataRangedScaled>(TComPtr<IJXData>(data), gain, offset, unit);
        }
        return ScaleData(data.Get(), gain, offset, unit);
    }
}

// Needs a stream and chunk that are not null when bForce is true, since only HasLoadableData tests
// them.
TComPtr<IJXData> LoadIFFDataBase(TIFFStream *aStream, PChunkItem aChunk, bool bForce)
{
    if (!bForce && !HasLoadableData(aStream, aChunk)) {
        return nullptr;
    }
    TIFFHelper fields(aStream, aChunk);
    TComPtr<TJXDataLinear> base = NewData<TJXDataLinear>(/*continuous=*/true);
    base->SetStart(fields.ReadDouble(SourceChunkStartValue, 0));
    // The saved value is a rate and the axis needs a step: 1000 samples per unit give 0.001.
    base->SetDelta(1 / fields.ReadDouble(ChunkSampleFrequency, 1));
    switch (fields.ReadLongInt(SourceChunkDomain, 0)) {
    case 0:
        base->SetUnit(UnitTime);
        break;
    case 1:
        base->SetUnit(UnitFrequency);
        break;
    default:
        break;
    }
    base->SetTimeStamp(
        DateTimeToUnixNanoseconds(SanitizeDateTime(fields.ReadDouble(SourceChunkTime, 0))));
    std::int64_t low;
    // This count is stored apart from the sample data and may differ from it, which is why Load
    // compares the two lengths.
    const std::int64_t count = fields.ReadInt64(SourceChunkDataSize, 0);
    if (!IndexRange(fields.ReadInt64(SourceChunkPreSamples, 0), count, low)) {
        return nullptr;
    }
    // IndexRange has limited the count to 32 bits, so the cast loses nothing.
    base->SetArray(base->GetArray()->Slice(low, static_cast<std::int32_t>(count)));
    return base;
}

// True does not promise that Load succeeds: the bounds, element type and index range are not
// looked at here.
bool HasLoadableData(TIFFStream *aStream, PChunkItem aChunk)
{
    if (!aStream || !aChunk) {
        return false;
    }
    TIFFHelper fields(aStream, aChunk);
    TSampleFormat format;
    return ReadFormat(fields, format) && format.Version == 0
           && aStream->FindChunkIn(aChunk, SourceChunkData, 1) != nullptr;
}

} // namespace kelvara
