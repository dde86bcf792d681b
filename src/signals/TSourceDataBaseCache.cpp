/*
 * Converts a source's sample block into ranged data on a linear axis and remembers, per source,
 * the axis and next index of a running stream. GetSourceData takes data straight from an ISource2
 * source and otherwise runs ConvertSourceData, which picks a sample type, settles the axis, then
 * fills the array. The entries in FSourceBase tie successive calls together, so blocks of a stream
 * must be converted in order and once each. SourceHiding drops an entry when its source goes.
 */
#include "signals/TSourceDataBaseCache.h"

#include "common/SampleRoutines.h"
#include "common/TimeStringRoutines.h"
#include "common/UnitTexts.h"
#include "data/arrays/JXDataExceptions.h"
#include "data/arrays/TJXArray.h"
#include "data/objects/JXDataCreation.h"
#include "data/objects/JXSubData.h"
#include "data/objects/TJXDataLinear.h"
#include "data/objects/TJXDataRanged.h"
#include "data/objects/TJXDataRangedScaled.h"
#include "foundation/TObjectReferences.h"
#include "signals/ISource.h"
#include "signals/ISource2.h"
#include "signals/SampleCompaction.h"
#include "signals/TSourceDataBaseCache_p.h"

#include <cmath>
#include <limits>

namespace kelvara {
namespace {

// The flag code of either code of a type; other values unchanged.
std::uint32_t FlagCodeOf(std::uint32_t code) noexcept
{
    // The code & (code - 1) test is zero only when at most one bit is set, so a combination of
    // several type bits inside the range passes through unchanged.
    if (code >= dtOldInt8 && code <= dtOldUInt32 && (code & (code - 1)) == 0) {
        return code << 10;
    }
    if (code >= dtOldFloat32 && code <= dtOldFloat80 && (code & (code - 1)) == 0) {
        return code << 11;
    }
    return code;
}

template <class T>
void ShiftRight(void *data, std::int32_t count, std::int32_t bits) noexcept
{
    T *samples = static_cast<T *>(data);
    for (std::int32_t i = 0; i < count; ++i) {
        // T is unsigned, so zeros enter from the top: the 8-bit value 0xF0 shifted by 4 becomes
        // 0x0F. The cast narrows the promoted result back to T.
        samples[i] = static_cast<T>(samples[i] >> bits);
    }
}

void ShiftCodes(std::uint32_t type, void *codes, std::int32_t count, std::int32_t shift) noexcept
{
    switch (type) {
    case dtUInt8:
        ShiftRightUInt8(codes, count, shift);
        break;
    case dtUInt16:
        ShiftRightUInt16(codes, count, shift);
        break;
    case dtUInt32:
        ShiftRightUInt32(codes, count, shift);
        break;
    default:
        // Types other than these three unsigned ones are left untouched.
        break;
    }
}

TComPtr<IJXData> SourceDataOf(ISource2 *source, bool bStream)
{
    TComPtr<IJXData> data = source->GetData();
    if (!bStream && data) {
        return DataClearFlags(data.Get(), DataFlagContinues);
    }
    return data;
}

// aBase when it stands for the same axis as base: linear, same time stamp, step, start and
// unit.
bool SameAxis(IJXData *aBase, IJXData *base)
{
    TComPtr<IJXDataLinear> a = Query<IJXDataLinear>(aBase);
    TComPtr<IJXDataLinear> b = Query<IJXDataLinear>(base);
    // The numbers are compared exactly, so even a rounding difference in step or start makes the
    // axes different.
    return a && b && a->GetTimeStamp() == b->GetTimeStamp() && a->GetDelta() == b->GetDelta()
           && a->GetStart() == b->GetStart() && a->GetUnit() == b->GetUnit();
}

} // namespace

TSourceDataBaseCache::TSourceDataBaseCache()
    : FSourceRef(CreateOwned<TObjectReferences>(/*keepAlive=*/false))
{
    FSourceRef->OnObjectHiding = TNotifyIUnknown(this, &TSourceDataBaseCache::SourceHiding);
}

TSourceDataBaseCache::~TSourceDataBaseCache()
{
    // Unhooked before the references go, so that letting them go cannot call SourceHiding on a
    // cache being destroyed.
    FSourceRef->OnObjectHiding = {};
    FSourceRef.reset();
}

TSourceDataBaseCache::TSourceBase *TSourceDataBaseCache::FindSourceBase(ISource *aSource) noexcept
{
    for (TSourceBase &entry : FSourceBase) {
        if (entry.Source == aSource) {
            return &entry;
        }
    }
    return nullptr;
}

TComPtr<IJXData> TSourceDataBaseCache::CreateSourceBase(ISource *aSource)
{
    TComPtr<TJXDataLinear> base = NewData<TJXDataLinear>(/*continuous=*/true);
    base->SetTimeStamp(DateTimeToUnixNanoseconds(aSource->GetDateTime()));
    switch (aSource->GetDomain()) {
    case TDomain::dmTime:
        // The step is the reciprocal of the rate: 1000 samples per second give 0.001. In domains
        // not listed here, step and unit stay as the new object has them.
        base->SetDelta(1 / aSource->GetSampleFrequency());
        base->SetUnit(UnitTime);
        break;
    case TDomain::dmFrequency:
        base->SetDelta(1 / aSource->GetBinsPerHz());
        base->SetUnit(UnitFrequency);
        break;
    default:
        break;
    }
    base->SetStart(aSource->GetStartVal());
    return base;
}

void TSourceDataBaseCache::StoreSourceBase(ISource *aSource,
                                           TComPtr<IJXData> aBase,
                                           std::int64_t nLow)
{
    TSourceBase *entry = FindSourceBase(aSource);
    if (!entry) {
        // Both calls come before the entry is made: if one throws, no entry is left behind that
        // the hide notification could not remove. emplace_back may move the vector, so entry
        // pointers found earlier are void after it.
        TComPtr<IInterface> identity = Identity(aSource);
        FSourceRef->Add(aSource);
        entry = &FSourceBase.emplace_back();
        entry->Source = aSource;
        entry->Identity = identity.Get();
    }
    entry->Base = std::move(aBase);
    entry->Low = nLow;
}

TComPtr<IJXData> TSourceDataBaseCache::GetCachedBase(ISource *aSource) noexcept
{
    TSourceBase *entry = FindSourceBase(aSource);
    // Nil has two meanings: the source has no entry, or its last stream has ended.
    return entry ? entry->Base : nullptr;
}

std::int64_t TSourceDataBaseCache::GetCachedLow(ISource *aSource)
{
    TSourceBase *entry = FindSourceBase(aSource);
    // Without an entry the block starts before zero by its pre-samples: 100 of them give -100.
    return entry ? entry->Low : -aSource->GetPreSamples();
}

void TSourceDataBaseCache::SetCachedBase(ISource *aSource, TComPtr<IJXData> aBase) noexcept
{
    // The setters change an existing entry only and do nothing for an unknown source;
    // StoreSourceBase is what makes entries.
    if (TSourceBase *entry = FindSourceBase(aSource)) {
        entry->Base = std::move(aBase);
    }
}

void TSourceDataBaseCache::SetCachedLow(ISource *aSource, std::int64_t nLow) noexcept
{
    if (TSourceBase *entry = FindSourceBase(aSource)) {
        entry->Low = nLow;
    }
}

void TSourceDataBaseCache::SetCachedFlags(ISource *aSource, std::uint32_t nFlags) noexcept
{
    if (TSourceBase *entry = FindSourceBase(aSource)) {
        entry->Flags = nFlags;
    }
}

void TSourceDataBaseCache::SourceHiding(TObject *, IInterface *object)
{
    for (auto it = FSourceBase.begin(); it != FSourceBase.end(); ++it) {
        // Compared with the stored identity, since the ISource pointer of an object may differ
        // from the pointer the notification names.
        if (it->Identity == object) {
            // Erasing invalidates the iterator, so the loop has to be left at once.
            FSourceBase.erase(it);
            return;
        }
    }
}

TComPtr<IJXData> TSourceDataBaseCache::GetSourceData(
    ISource *aSource, bool bStream, bool bEndStream, IJXData *aBase, bool bForceUseOld)
{
    try {
        TComPtr<ISource2> source2;
        if (!bForceUseOld && Supports<ISource2>(aSource, source2)) {
            return SourceDataOf(source2.Get(), bStream);
        }
        return ConvertSourceData(aSource, bStream, bEndStream, aBase);
    } catch (const std::exception &) {
        return nullptr;
    }
}

TComPtr<IJXData> TSourceDataBaseCache::ConvertSourceData(ISource *aSource,
                                                         bool bStream,
                                                         bool bEndStream,
                                                         IJXData *aBase)
{
    if (!aSource) {
        return nullptr;
    }
    const std::int64_t size = aSource->GetDataSize();
    const void *samples = aSource->GetDataPointer();
    if (size <= 0 || !samples) {
        return nullptr;
    }
    if (size > std::numeric_limits<std::int32_t>::max()) {
        // No array holds the block.
        return nullptr;
    }
    const auto count = static_cast<std::int32_t>(size);
    const std::uint32_t sourceType = FlagCodeOf(aSource->GetDataTypeSI());
    const std::int32_t bits = aSource->GetResolution();
    const double rangeMin = aSource->GetMinVal();
    const double rangeMax = aSource->GetMaxVal();
    // The type the samples take; the codes are decided by one pass over the samples below,
    // which falls back to the type chosen without codes.
    const double noRange = std::numeric_limits<double>::quiet_NaN();
    // Chosen without a range, as the type to use if the samples turn out not to lie on the code
    // grid.
    const std::uint32_t fallback =
        CompactSampleType(samples, sourceType, 0, noRange, noRange, bits);
    // Below one bit of resolution there is no code grid, so both choices are the same.
    const std::uint32_t codes =
        bits >= 1 ? CompactSampleType(samples, sourceType, 0, rangeMin, rangeMax, bits) : fallback;

    TComPtr<TJXDataRanged> data = NewData<TJXDataRanged>();
    const std::uint32_t flags =
        DataFlagContinuous | (bStream ? DataFlagContinues : 0u) | (bEndStream ? DataFlagEnds : 0u);
    data->SetFlags(flags);

    const std::int64_t preSamples = aSource->GetPreSamples();
    // The smallest 64-bit value has no positive counterpart, so negating it would overflow.
    if (preSamples == std::numeric_limits<std::int64_t>::min()) {
        return nullptr;
    }
    std::int64_t nLow = -preSamples;
    std::int64_t next;
    if (__builtin_add_overflow(nLow, size, &next)) {
        return nullptr;
    }
    TComPtr<IJXData> axis;
    // A block said to continue a stream starts a fresh axis if none is kept, as for the first
    // block seen or the one after a stream's end.
    if (bStream && !GetCachedBase(aSource)) {
        bStream = false;
    }
    if (!bStream) {
        axis = CreateSourceBase(aSource);
        if (bEndStream) {
            // The entry is stored even though nothing remains to continue: SetCachedFlags below
            // needs it, and the nil base makes the next block start anew.
            StoreSourceBase(aSource, nullptr, 0);
        } else {
            StoreSourceBase(aSource, axis, size);
        }
    } else {
        axis = GetCachedBase(aSource);
        nLow = GetCachedLow(aSource);
        if (__builtin_add_overflow(nLow, size, &next)) {
            // The stream has run to the end of the index range.
            return nullptr;
        }
        if (bEndStream) {
            SetCachedLow(aSource, 0);
            SetCachedBase(aSource, nullptr);
        } else {
            // The next block begins right after this one: 500 samples from index 1000 fill 1000 to
            // 1499 and leave 1500.
            SetCachedLow(aSource, next);
        }
    }
    // The block's base is its own stretch of the axis; the kept axis itself stays whole for the
    // blocks to come.
    TComPtr<IJXData> base =
        SubData(axis.Get(), nLow, size, sbmCut, ExtendToNeighbour, ExtendToNeighbour);
    SetCachedFlags(aSource, flags);
    if (aBase && SameAxis(aBase, base.Get())) {
        base = aBase;
    }
    data->SetBase(base);

    const WideString unit = aSource->GetUnit();
    std::uint32_t target = codes;
    const std::int32_t width = 8 * DataTypeSize(target);
    // The distance from codes at the top of the type down to its low bits: 12 bits in a 16-bit
    // type give 4, turning 0xFFF0 into 0xFFF. It is 0 when the resolution fills the type.
    const std::int32_t shift = (target & dtUnsignedTypes) != 0 && bits < width ? width - bits : 0;
    TComPtr<IArrayNew> array;
    if (target != sourceType && (target & dtUnsignedTypes) != 0
        && (sourceType & dtFloatTypes) != 0) {
        // Tests and codes in one pass; samples off the grid fall back to the float type.
        array = TJXArray::Create(SourceDataTypeToVarType(target), count, nLow);
        TComPtr<IArrayNewAccessor> access = array->GetAccessor();
        if (!source_data_detail::CompactFloatSamples(samples,
                                                     access->GetDataPointer(),
                                                     sourceType,
                                                     target,
                                                     static_cast<std::uint32_t>(count),
                                                     rangeMin,
                                                     rangeMax,
                                                     shift)) {
            array = nullptr;
            // From here the block is handled as if codes had never been chosen: the fallback is
            // either the source's own type, taken raw, or converted into a new array below.
            target = fallback;
        }
    }
    if (target == sourceType) {
        data->SetArray(
            TJXArray::CreateOfRaw(SourceDataTypeToVarType(sourceType), samples, count, nLow));
    } else if (!array) {
        // Reached when the type changes and no array was filled above, be it for other source
        // types or after the fallback.
        array = TJXArray::Create(SourceDataTypeToVarType(target), count, nLow);
        TComPtr<IArrayNewAccessor> access = array->GetAccessor();
        void *codes = access->GetDataPointer();
        if (!ConvertSamples(samples,
                            codes,
                            sourceType,
                            target,
                            static_cast<std::uint32_t>(count),
                            rangeMin,
                            rangeMax)) {
            throw EJXDUnsupportedData();
        }
        if (shift > 0) {
            ShiftCodes(target, codes, count, shift);
        }
    }
    // Nil if the raw samples were already set on the data above.
    if (array) {
        data->SetArray(array);
    }
    // Samples kept as real values, or left in the source's own type, carry the source's unit and
    // range themselves and need no scaled view.
    if ((target & dtUnsignedTypes) == 0 || target == sourceType) {
        data->SetUnit(unit);
        data->SetMin(rangeMin);
        data->SetMax(rangeMax);
        return data;
    }
    // For 12 bits top is 4095. With a range of -10 to 10 the step is 20 / 4096 = 0.0048828125, so
    // code 0 stands for -10 and code 4095 for 9.9951171875, one step below the maximum.
    const double top = std::ldexp(1.0, bits) - 1;
    data->SetMin(0);
    data->SetMax(top);
    return NewData<TJXDataRangedScaled>(data, (rangeMax - rangeMin) / (top + 1), rangeMin, unit);
}

TComPtr<IJXData> TSourceDataBaseCache::GetSourceBase(ISource *aSource)
{
    TComPtr<ISource2> source2;
    if (Supports<ISource2>(aSource, source2)) {
        TComPtr<IJXData> data = source2->GetData();
        return data ? data->GetBase() : nullptr;
    }
    if (TComPtr<IJXData> base = GetCachedBase(aSource)) {
        return base;
    }
    // Not stored, so asking for the axis does not start a stream.
    return CreateSourceBase(aSource);
}

bool TSourceDataBaseCache::GetSourceFlags(ISource *aSource, std::uint32_t &aFlags)
{
    TComPtr<ISource2> source2;
    if (Supports<ISource2>(aSource, source2)) {
        TComPtr<IJXData> data = source2->GetData();
        if (data) {
            aFlags = data->GetFlags();
        }
        return static_cast<bool>(data);
    }
    // The entry outlives its stream, so the flags of an ending block can still be read when its
    // base is already nil.
    if (TSourceBase *entry = FindSourceBase(aSource)) {
        aFlags = entry->Flags;
        return true;
    }
    return false;
}

namespace {

std::unique_ptr<TSourceDataBaseCache> &SharedCache()
{
    // Being local to the function, the pointer is set up on the first call, whatever the order in
    // which other static objects are built.
    static std::unique_ptr<TSourceDataBaseCache> cache;
    return cache;
}

} // namespace

TSourceDataBaseCache &GetSourceDataBaseCache()
{
    std::unique_ptr<TSourceDataBaseCache> &cache = SharedCache();
    if (!cache) {
        cache = std::make_unique<TSourceDataBaseCache>();
    }
    return *cache;
}

void FreeSourceDataBaseCache() noexcept
{
    // References obtained earlier from GetSourceDataBaseCache dangle after this and must be
    // fetched again.
    SharedCache().reset();
}

void ShiftRightUInt8(void *data, std::int32_t count, std::int32_t bits) noexcept
{
    ShiftRight<std::uint8_t>(data, count, bits);
}

void ShiftRightUInt16(void *data, std::int32_t count, std::int32_t bits) noexcept
{
    ShiftRight<std::uint16_t>(data, count, bits);
}

void ShiftRightUInt32(void *data, std::int32_t count, std::int32_t bits) noexcept
{
    // Here bits must stay below 32: shifting a 32-bit value by its full width is undefined in C++.
    ShiftRight<std::uint32_t>(data, count, bits);
}

} // namespace kelvara
