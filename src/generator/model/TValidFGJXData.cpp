/*
 * Keeps the user's arbitrary waveform and derives two things from it: the prepared waveform in the
 * generator's own sample type and length, and a 32-bit float working copy for raw access.
 * SetDataArbitrary stores the waveform and its length, and SetData prepares it, either at once or
 * when FGCurrentChanging sees the signal type switch to arbitrary. LockData builds the working
 * copy on demand, and UnlockData feeds changed samples back through SetDataArbitrary, so both ways
 * of loading end in the same place. The two free functions at the end load data into a generator
 * through whichever waveform interface it offers and tell whether a generator can be loaded.
 */
#include "generator/model/TValidFGJXData.h"

#include "chunkfiles/IIFFLoadSave.h"
#include "common/SampleRoutines.h"
#include "common/UnitTexts.h"
#include "data/arrays/JXArrayRoutines.h"
#include "data/arrays/TJXArray.h"
#include "data/objects/IJXDataFactory.h"
#include "data/objects/JXDataCreation.h"
#include "data/objects/JXDataIndexRoutines.h"
#include "data/objects/JXDataQueries.h"
#include "data/objects/JXResample.h"
#include "data/objects/JXSubData.h"
#include "data/objects/TJXDataRanged.h"
#include "generator/model/GeneratorTexts_p.h"
#include "instruments/settings/TCustomSettings.h"
#include "processing/workers/MeasureRoutines.h"
#include "processing/workers/TWorkerResamplingMethodConstant.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace kelvara {

namespace idx = fg_index;

namespace {

// The signal type setting holds a one-bit mask, not the enumerator's number, so stored values must
// be compared with this shifted form.
constexpr std::uint64_t ArbitraryBit = std::uint64_t{1}
                                       << static_cast<int>(TGeneratorSignalType::gstArbitrary);
// Signal type, frequency, amplitude, offset and symmetry.
constexpr std::uint64_t LoadableSettings = 0x25500;

// Samples of data: its array's length (data on an unbounded linear axis reaches as far as
// its array), else the length of its index range; 0 without either.
std::int64_t IndexCount(IJXData *data)
{
    if (!data) {
        return 0;
    }
    if (TComPtr<IArrayNew> array = data->GetArray()) {
        return array->GetLength();
    }
    TIndexRange range;
    // Both ends of the range belong to it: First 0 and Last 999 give 1000 samples.
    return GetDataIndexRange(data, range) ? range.Last - range.First + 1 : 0;
}

// Relies on the order of TJXVarType: the integer types lie together from vtInt8 to vtUInt64, and
// IntegerLimits further expects the signed ones to come first, up to vtInt64.
bool IsIntegerType(TJXVarType type) noexcept
{
    return type >= vtInt8 && type <= vtUInt64;
}

// The smallest and largest value of an integer element type.
void IntegerLimits(TJXVarType type, double &low, double &high) noexcept
{
    // For 8 bits this gives -128 to 127 signed and 0 to 255 unsigned.
    const int bits = JXVarTypeSize(type) * 8;
    const bool isSigned = type >= vtInt8 && type <= vtInt64;
    low = isSigned ? -std::ldexp(1.0, bits - 1) : 0;
    high = isSigned ? std::ldexp(1.0, bits - 1) - 1 : std::ldexp(1.0, bits) - 1;
}

// The sample data-type code of an element type; 0 for types without one.
std::uint32_t SampleTypeCode(TJXVarType type) noexcept
{
    // Doubling the code visits each candidate only if the codes from dtInt8 to dtFloat64 are
    // successive single bits; a new code in between has to keep to that.
    for (std::uint32_t code = dtInt8; code <= dtFloat64; code <<= 1) {
        if (SourceDataTypeToVarType(static_cast<std::int32_t>(code)) == type) {
            return code;
        }
    }
    return 0;
}

// Data without a base, and null, pass through unchanged, so a failed resampling in
// BuildWorkingCopy can be handed in directly.
TComPtr<IJXData> WithoutBase(IJXData *data)
{
    return data && data->GetBase() ? DataWithBase(data, nullptr) : TComPtr<IJXData>(data);
}

} // namespace

TValidFGJXData::TValidFGJXData(const WideString &wsText)
    : TValidFG(wsText)
{}

TValidFGJXData::~TValidFGJXData() = default;

// The casts matter because obj is untyped: with several base classes, the address of an interface
// part can differ from this.
bool TValidFGJXData::GetInterface(const TGUID &iid, void **obj) noexcept
{
    if (iid == IAWG::IID) {
        *obj = static_cast<IAWG *>(this);
        return true;
    }
    if (iid == IAwgOld::IID) {
        *obj = static_cast<IAwgOld *>(this);
        return true;
    }
    return TValidFG::GetInterface(iid, obj);
}

bool TValidFGJXData::SignalTypeIsArbitrary() const noexcept
{
    return CurrentSignalType() == TGeneratorSignalType::gstArbitrary;
}

void TValidFGJXData::SetDataArbitrary(IJXData *data)
{
    // Cleared even when the same object comes again: the user's waveform then takes precedence
    // over a waiting sweep at the next switch to arbitrary.
    FInternalDataAboutToBeUsed = false;
    if (FDataArbitrary.Get() == data) {
        return;
    }
    FDataArbitrary = TComPtr<IJXData>(data);
    // The working copy belongs to the old waveform; without this reset LockData could hand out the
    // old samples when the length stays the same.
    FDataArbitrarySingle = nullptr;
    // An empty object is refused by the validation and leaves the length.
    (void)CurrentSettings().Put(idx::DataSizeArbitrary, IndexCount(data));
    DataArbitraryChanged();
    // With any other signal type the preparation waits for FGCurrentChanging.
    if (SignalTypeIsArbitrary()) {
        SetData(FDataArbitrary.Get());
    }
}

void TValidFGJXData::DropDataArbitrary()
{
    FDataArbitrarySingle = nullptr;
    if (!FDataArbitrary) {
        return;
    }
    // Data the generator was handed otherwise (a sweep) is not the user's waveform and stays.
    const bool prepared = FDataWeakRef == FDataArbitrary.Get();
    // Must follow the comparison above, which needs the old pointer, and precede SetData: with
    // both pointers null, SetData does not take the null for sweep data and leaves the
    // internal-data flag alone.
    FDataArbitrary = nullptr;
    DataArbitraryChanged();
    if (prepared) {
        SetData(nullptr);
    }
}

void TValidFGJXData::DataArbitraryChanged()
{
    ReportChanged(std::uint64_t{1} << static_cast<int>(idx::ArbitraryDataChanged));
}

void TValidFGJXData::DataSizeArbitraryChanged(std::int64_t value)
{
    // LockData and BuildWorkingCopy size the working copy by this value, not by the length of the
    // stored waveform.
    FDataArbitrarySize = value;
}

void TValidFGJXData::SetData(IJXData *data)
{
    // Tested before the early return below, so handing in the same sweep a second time marks it
    // for the next switch again.
    if (data != FDataArbitrary.Get() && !SignalTypeIsArbitrary()) {
        FInternalDataAboutToBeUsed = true;
    }
    // Only the address is compared, so samples altered inside the same object go unnoticed; a
    // changed waveform has to arrive as a new object, as UnlockData does it.
    if (data == FDataWeakRef) {
        return;
    }
    FDataWeakRef = data;
    // Must be set before PreparedData, which reads it as the length on entry and may adjust it.
    FDataSize = IndexCount(data);
    FData = data ? PreparedData(data) : nullptr;
    ReportChanged(std::uint64_t{1} << static_cast<int>(idx::WaveformDataChanged));
}

TComPtr<IJXData> TValidFGJXData::PreparedData(IJXData *data)
{
    // Picks the allowed type with the fewest bytes, the first one on a tie. The list must not be
    // empty, since the result is dereferenced unchecked.
    const TJXVarType elementType = *std::min_element(
        FDataTypesAllowed.begin(), FDataTypesAllowed.end(), [](TJXVarType a, TJXVarType b) {
            return JXVarTypeSize(a) < JXVarTypeSize(b);
        });
    // An integer memory gets its peak at the top code, which is one step below half the
    // code range.
    const bool integer = IsIntegerType(elementType);
    TComPtr<IJXData> prepared = NormalizeToPeak(data, integer ? JXVarTypeSize(elementType) * 8 : 0);
    if (prepared && integer) {
        double low = 0;
        double high = 0;
        IntegerLimits(elementType, low, high);
        // Maps -1..1 onto the codes. For 8 bits the factor is 128, with offset 0 signed and 128
        // unsigned; a peak of 127/128 thus lands on 127 or 255, the top code.
        prepared = ScaleData(prepared.Get(), (high - low + 1) / 2, (low + high + 1) / 2, u"?");
    }
    prepared = ResampleToLinearBase(prepared.Get(), 0, {roPlace, roKeepUnbased});
    // ValidateDataSize overwrites FDataSize, so the old length is kept for the ratio. If 1000
    // samples are raised to 1024, the data is resampled by 1.024.
    const std::int64_t oldSize = FDataSize;
    if (prepared && FDataSize > 0 && !FIsDataSizeModeDependent
        && ValidateDataSize(FDataSize, CurrentMode()) != 0) {
        prepared = TWorkerResamplingMethodConstant::Perform(
            prepared.Get(), static_cast<double>(FDataSize) / static_cast<double>(oldSize));
    }
    return prepared ? BuildGeneratorData(prepared.Get(), elementType) : nullptr;
}

void TValidFGJXData::FGCurrentChanging(TObject *sender)
{
    if (CurrentSettings().PendingChanges().Contains(idx::SignalType)) {
        const std::int64_t type = Value(idx::SignalType);
        // Acts only on a real change to arbitrary; a repeated report of the same type leaves the
        // waveform in use alone.
        if (type == static_cast<std::int64_t>(ArbitraryBit)
            && FSignalTypePrevious != static_cast<std::int64_t>(ArbitraryBit)) {
            // The data handed in earlier, such as a sweep, is already prepared and stays in use.
            // The flag counts for one switch only; the next one brings back the user's waveform.
            if (FInternalDataAboutToBeUsed) {
                FInternalDataAboutToBeUsed = false;
            } else {
                SetData(FDataArbitrary.Get());
            }
        }
        FSignalTypePrevious = type;
    }
    // Comes last, so the new waveform is in place when the base class handles the change.
    TValidFG::FGCurrentChanging(sender);
}

void TValidFGJXData::BuildWorkingCopy()
{
    TComPtr<IJXData> copy;
    if (FDataArbitrary) {
        TComPtr<IJXData> data = NormalizeToPeak(FDataArbitrary.Get(), 0);
        data = ResampleToLinearBase(data.Get(), 0, {roPlace, roKeepUnbased});
        data = data ? BuildGeneratorData(data.Get(), vtFloat32) : nullptr;
        const std::int64_t length = IndexCount(data.Get());
        // Leaves the working copy null, as it was on entry, and LockData then answers null with a
        // count of 0.
        if (!data || !data->GetArray() || length == 0) {
            return;
        }
        if (FIsDataSizeModeDependent || length == FDataArbitrarySize) {
            TComPtr<IJXDataFactory> factory = CreateDataFactory(data.Get());
            // The samples are copied because the caller of LockData writes into them, which must
            // not reach the array they came from.
            factory->SetArray(CopyArrayWithExtra(data->GetArray().Get(), 0));
            copy = factory->Build();
        } else {
            copy = TWorkerResamplingMethodConstant::Perform(
                data.Get(), static_cast<double>(FDataArbitrarySize) / static_cast<double>(length));
        }
        copy = WithoutBase(copy.Get());
    } else {
        // The array length is a 32-bit number, so a longer stretch of zeros cannot be created.
        if (FDataArbitrarySize > std::numeric_limits<std::int32_t>::max()) {
            return;
        }
        TComPtr<TJXDataRanged> zeros =
            CreateRangedData(vtFloat32, -1, 1, GlobalUnitText(VoltTextID), 0);
        zeros->SetArray(
            TJXArray::Create(vtFloat32, static_cast<std::int32_t>(FDataArbitrarySize), 0));
        copy = zeros;
    }
    FDataArbitrarySingle = copy ? DataChangeFlags(copy.Get(), ~std::uint32_t{0}, 5) : nullptr;
}

float *TValidFGJXData::LockData(std::int32_t &dwCount)
{
    dwCount = 0;
    if (FDataArbitrarySingle && FDataArbitrarySingle->GetArray()) {
        const std::int64_t length = FDataArbitrarySingle->GetArray()->GetLength();
        // A copy that is too long is cut to its first samples, 1200 to 1000 for example. One that
        // is too short, or any copy at length 0, is dropped, and it is rebuilt below only for a
        // length above 0.
        if (length > FDataArbitrarySize && FDataArbitrarySize > 0) {
            FDataArbitrarySingle = SubData(FDataArbitrarySingle.Get(),
                                           FDataArbitrarySingle->GetArray()->GetLow(),
                                           FDataArbitrarySize);
        } else if (length != FDataArbitrarySize) {
            FDataArbitrarySingle = nullptr;
        }
    }
    if (!FDataArbitrarySingle && FDataArbitrarySize > 0) {
        BuildWorkingCopy();
    }
    TComPtr<IArrayNew> array = FDataArbitrarySingle ? FDataArbitrarySingle->GetArray() : nullptr;
    if (!array) {
        return nullptr;
    }
    // Held as a member so that access lasts beyond this call; UnlockData also takes it as the sign
    // that samples were locked.
    FLockAccess = array->GetAccessor();
    dwCount = array->GetLength();
    return static_cast<float *>(FLockAccess->GetDataPointer());
}

void TValidFGJXData::UnlockData(bool bDataWasChanged)
{
    TComPtr<IArrayNew> array = FDataArbitrarySingle ? FDataArbitrarySingle->GetArray() : nullptr;
    if (!array) {
        FLockAccess = nullptr;
        if (bDataWasChanged && FDataArbitrarySize == 0) {
            DropDataArbitrary();
        }
        return;
    }
    if (bDataWasChanged && FLockAccess) {
        auto *samples = static_cast<float *>(FLockAccess->GetDataPointer());
        NormalizeSingles(samples, samples, array->GetLength(), 0);
    }
    FLockAccess = nullptr;
    if (bDataWasChanged) {
        // Building a new object with its own array gets past the identity checks in
        // SetDataArbitrary and SetData and keeps the waveform apart from the working copy.
        TComPtr<IJXDataFactory> factory = CreateDataFactory(FDataArbitrarySingle.Get());
        factory->SetArray(CopyArrayWithExtra(array.Get(), 0));
        TComPtr<IJXData> data = factory->Build();
        SetDataArbitrary(data.Get());
    }
}

bool LoadDataIntoGenerator(IFunctionGenerator *generator, IJXData *data)
{
    if (TComPtr<IAWG> awg = Query<IAWG>(generator)) {
        awg->SetDataArbitrary(data);
        return true;
    }
    TComPtr<IAwgOld> old = Query<IAwgOld>(generator);
    if (!old) {
        return false;
    }
    TComPtr<IFGSettings> settings;
    old->GetCurrent(settings);
    WithHeldChanges(*settings, [&] {
        TComPtr<IJXData> placed = ResampleToLinearBase(data, 0, {roPlace, roKeepUnbased});
        TComPtr<IJXData> plain;
        double gain = 1;
        double offset = 0;
        // This return leaves only the lambda: the generator's settings are untouched, yet the
        // function still answers true.
        if (!TryGetDataScalingWithArray(placed.Get(), plain, gain, offset)) {
            return;
        }
        TComPtr<IArrayNew> source = plain->GetArray();
        const TJXVarType type = source->GetElementType();
        (void)settings->Put(idx::DataSizeArbitrary, source->GetLength());
        // The length has to be written before locking, since it decides the size of the buffer.
        // The generator may clamp it, so count can differ from the source length, and the
        // conversion below takes both.
        std::int32_t count = 0;
        float *destination = old->LockData(count);
        {
            TComPtr<IArrayNewAccessor> access = source->GetAccessor();
            const std::uint32_t code = SampleTypeCode(type);
            if (destination && code != 0) {
                double rangeMin = -1;
                double rangeMax = 1;
                if (IsIntegerType(type)) {
                    double low = 0;
                    double high = 0;
                    IntegerLimits(type, low, high);
                    rangeMin = offset;
                    rangeMax = offset + gain * high;
                }
                if (ResampleConvertSamples(access->GetDataPointer(),
                                           destination,
                                           code,
                                           dtFloat32,
                                           source->GetLength(),
                                           count,
                                           rangeMin,
                                           rangeMax,
                                           rmNearest)) {
                    NormalizeSingles(destination,
                                     destination,
                                     count,
                                     static_cast<std::int32_t>(settings->GetResolution()));
                }
            }
        }
        old->UnlockData(true);
        settings->SetSignalType(TGeneratorSignalType::gstArbitrary);
    });
    return true;
}

bool CanLoadGenerator(IFunctionGenerator *generator)
{
    if (!Query<IIFFLoadSave>(generator)) {
        return false;
    }
    TComPtr<IFGSettings> settings;
    generator->GetCurrent(settings);
    // The mask has bits 8, 10, 12, 14 and 17 set, and one supported setting among them is enough.
    return settings && (settings->GetSupportsSet().Bits() & LoadableSettings) != 0;
}

} // namespace kelvara
