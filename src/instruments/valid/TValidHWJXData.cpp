/*
 * Gives the validated instrument and its channels their sample blocks. The instrument keeps one
 * time axis per run and cuts from it the common base that the channels' blocks share; the channels
 * take blocks through SetNewData, which may step the range and applies the probe gain, or build
 * empty ones in ClearData. SetDataKnown then installs the block and brings the channel's source
 * description into line, while GetDataPointer copies samples only on request. Changed settings
 * drop the base or the copies, which are rebuilt when next needed. When loading, the saved base is
 * read first, then the channels' blocks, which AfterLoad installs.
 */
#include "instruments/valid/TValidHWJXData.h"

#include "chunkfiles/TIFFStream.h"
#include "common/TimeStringRoutines.h"
#include "common/UnitRoutines.h"
#include "common/UnitTexts.h"
#include "data/arrays/TArrayLinear.h"
#include "data/objects/DataValueRange.h"
#include "data/objects/IJXDataFactory.h"
#include "data/objects/JXDataCreation.h"
#include "data/objects/JXDataQueries.h"
#include "data/objects/JXDataRoutines.h"
#include "data/objects/JXSubData.h"
#include "data/objects/TJXDataLinear.h"
#include "data/objects/TJXDataRanged.h"
#include "instruments/hw/CouplingUnitTexts.h"
#include "instruments/settings/FixedPoint.h"
#include "instruments/valid/ChangeHolds_p.h"
#include "instruments/valid/SampleClock.h"
#include "instruments/valid/ValidIndices_p.h"
#include "signals/SetSourceFromData.h"
#include "signals/SignalFlags.h"
#include "signals/TJXDataWorker.h"
#include "synthesis/TWorkerSignalGenerator.h"

#include <bit>
#include <cmath>
#include <limits>
#include <typeinfo>

namespace kelvara {

namespace {

// Bits of a block's flags. Complete alone marks a block that stands by itself, continues alone a
// middle part of a stream, and both together the last part of one.
constexpr std::uint32_t BlockComplete = 4;
constexpr std::uint32_t BlockContinues = 2;

// The channel flags of a block: new data, a block that continues a stream, one that is
// complete or ends a stream.
std::uint32_t NewDataChanges(IJXData *data)
{
    const std::uint32_t flags = data->GetFlags();
    std::uint32_t changes = ChangeNewData;
    if ((flags & BlockContinues) != 0) {
        changes |= ChangeStreamContinues;
    }
    if ((flags & BlockComplete) != 0) {
        changes |= ChangeStreamEnds;
    }
    return changes;
}

// Removes the small error a decimal range picks up in fixed point: 0.19999999996 becomes 0.2.
double RoundToNano(double value)
{
    return std::nearbyint(value * 1e9) / 1e9;
}

// A block without a single sample: the empty block of a channel that does not measure.
bool HoldsNoSamples(IJXData *data)
{
    // A block without an array does not count as empty here; only an array whose high index lies
    // below its low index does.
    const TComPtr<IArrayNew> array = data->GetArray();
    return array && array->GetHigh() < array->GetLow();
}

} // namespace

// ---- instrument ----

TValidHWJXData::TValidHWJXData(const WideString &description,
                               TValidChannelClass channelClass,
                               TDescriptionHooks *hooks)
    : TValidHW(description, channelClass, hooks)
{}

TValidHWJXData::~TValidHWJXData() = default;

void TValidHWJXData::MarkNewMeasurement()
{
    using namespace valid_detail;
    TValidHW::MarkNewMeasurement();
    // The new block was measured with the device group's settings, so the group must be switched
    // before BuildCommonBase reads the record length, frequency and trigger position from it.
    FBaseSourceSettings = Device;
    BuildCommonBase();
}

// The same axis as cutting the part from the run's axis data and then changing its flags
// gives, built in one step: a linear axis over a slice of the unbounded array, in seconds,
// with the run's time stamp and no base.
void TValidHWJXData::SetRunAxisPart(std::int64_t first,
                                    std::int64_t count,
                                    std::uint32_t clear,
                                    std::uint32_t set,
                                    TComPtr<IArrayNew> slice)
{
    IArrayNew *array = FRunAxis.Get();
    std::int64_t last = 0;
    // The last index is first + count - 1, computed with an overflow check because `first` may lie
    // anywhere in the 64-bit range. The count must fit 32 bits since Slice takes no more. A count
    // of 0 is accepted and gives last = first - 1.
    if (!array || count < 0 || count > std::numeric_limits<std::int32_t>::max()
        || __builtin_add_overflow(first, count - 1, &last) || first < array->GetLow()
        || last > array->GetHigh()) {
        // A part the axis does not hold: the cutting routine raises its error.
        SetCommonBase(
            DataChangeFlags(SubData(CommonBaseInfinite().Get(), first, count).Get(), clear, set));
        return;
    }
    // The run's axis data is continuous (flag bit 0) and has no other flags.
    std::uint32_t flags = DataFlagContinuous;
    if (array->GetLow() != first) {
        flags |= DataFlagContinues;
    }
    if (array->GetHigh() != last) {
        flags &= ~DataFlagEnds;
    }
    if (!slice) {
        slice = array->Slice(first, static_cast<std::int32_t>(count));
    }
    // Read before the move below empties `slice`.
    IArrayNew *sliceArray = slice.Get();
    auto part = NewData<TJXDataLinear>(std::move(slice), /*continuous=*/true);
    part->SetUnit(UnitTime);
    // A bit named in both `clear` and `set` ends up set. BuildCommonBase relies on this: it clears
    // both block bits and passes the ones it wants in `set`.
    part->SetFlags(set | (flags & ~clear));
    part->SetTimeStamp(FRunAxisStamp);
    TKnownBlockParts parts;
    parts.Base = part.Get();
    parts.Lin = part.Get();
    // The axis data keeps the slice as its array and is not changed once built.
    parts.BaseArray = sliceArray;
    SetCommonBase(std::move(part));
    // Must follow SetCommonBase, which resets the parts. They are plain pointers into the base
    // just stored and are valid only as long as it is.
    FCommonBaseParts = parts;
}

void TValidHWJXData::SetCommonBase(TComPtr<IJXData> base) noexcept
{
    // The parts point into the old base, so they are reset before it is released.
    FCommonBaseParts = {};
    FCommonBase = std::move(base);
}

// The whole axis as a data object, made on first request and then kept. It carries the run's time
// stamp, so whoever changes the axis or the stamp must drop it. Null while there is no run axis.
const TComPtr<IJXData> &TValidHWJXData::CommonBaseInfinite()
{
    if (!FCommonBaseInfinite && FRunAxis) {
        auto axis = NewData<TJXDataLinear>(FRunAxis, /*continuous=*/true);
        axis->SetTimeStamp(FRunAxisStamp);
        axis->SetUnit(UnitTime);
        FCommonBaseInfinite = std::move(axis);
    }
    return FCommonBaseInfinite;
}

void TValidHWJXData::ForgetRunAxis() noexcept
{
    FRunAxis = nullptr;
    FRunAxisStamp = 0;
    FCommonBaseInfinite = nullptr;
}

// ValidateChange and BeforeLoad may leave the base empty; it is rebuilt here from the group that
// FBaseSourceSettings names at that moment.
void TValidHWJXData::EnsureCommonBase()
{
    if (!FCommonBase) {
        BuildCommonBase();
    }
}

void TValidHWJXData::BuildCommonBase()
{
    using namespace valid_detail;
    const TSettingsGroupEx g = FBaseSourceSettings;
    const bool stream = GroupMode(FStore, g) == TMeasuringMode::mmStream;
    const std::int64_t count = Value(0, HW, Cur, ins::MeasureCount);
    // A block counts as complete unless it comes from a running stream with more to follow. In a
    // device-group stream, a measure count of 5 leaves the bit clear, while 1, the last block,
    // sets it.
    FDataFlagsExtra = g == Cur || !stream || count == 0 || count == 1 ? BlockComplete : 0;
    const std::int64_t n = Value(0, HW, g, ins::DataSize);
    // A later part of a running stream stays on the run's axis and keeps its time stamp; only the
    // low index moves on by one record. With 1000 samples the first part covers 0 to 999 and the
    // next 1000 to 1999.
    if (stream && !FNewStart && FRunAxis) {
        FDataLowIndex += n;
        FDataFlagsExtra |= BlockContinues;
        SetRunAxisPart(FDataLowIndex, n, BlockContinues | BlockComplete, FDataFlagsExtra);
        return;
    }
    const double frequency =
        FixedToDouble(Value(0, HW, g, ins::SampleFrequency), FixedFrequencyBits);
    const double delta = frequency > 0 ? 1 / frequency : 0;
    // The delay converted from seconds to whole samples: 0.002 s at 1 MHz gives 2000. A result
    // that cannot be represented counts as 0, and a stream has no delay.
    const std::int64_t delay =
        stream ? 0
               : FixedFromDouble(
                     FixedToDouble(Value(0, TR, g, tr::Delay), FixedTimeBits) * frequency, 0)
                     .value_or(0);
    const double preSamples = FixedToDouble(Value(0, TR, g, tr::PreSamples), FixedFineBits);
    const bool preTrigger = !stream && preSamples > 0;
    // PreSamples is a fraction of the record. With 1000 samples, a fraction of 0.25 and no delay,
    // m is 250 and the block covers -250 to 749, so time zero stays at index 0.
    const std::int64_t m =
        preTrigger ? FixedFromDouble(preSamples * static_cast<double>(n), 0).value_or(0) : 0;
    const std::int64_t first = delay - m;
    // Holds its own reference, so the slice survives when the old base is dropped below. On a hit
    // the axis is kept, but its whole-axis object still has the old time stamp and must go.
    TComPtr<IArrayNew> slice = stream ? nullptr : SamePartOfSameAxis(delta, first, n);
    if (slice) {
        FCommonBaseInfinite = nullptr;
    } else {
        TComPtr<TJXVirtualArrayLinearFloat64> axis = TJXVirtualArrayLinearFloat64::Create();
        axis->SetStart(0);
        axis->SetDelta(delta);
        ForgetRunAxis();
        FRunAxis = TComPtr<IArrayNew>::Attach(static_cast<IArrayNew *>(axis.Detach()));
        FRunAxisDelta = delta;
    }
    // Set after the branch above because ForgetRunAxis resets the stamp to 0.
    FRunAxisStamp = DateTimeToUnixNanoseconds(GetLastMeasurementTime());
    SetCommonBase(nullptr);
    if (preTrigger) {
        SetRunAxisPart(first, n, BlockContinues, BlockComplete, std::move(slice));
        // The base covers the full record either way; FDataLowIndex tells where valid samples
        // begin. If the hold-off is -1 or the pre-samples fit into delay plus hold-off, that is
        // the start of the record. With m = 250 and no delay, a hold-off of 250 gives -250, while
        // one of 100 makes ValidPreSamples decide.
        const std::int64_t holdOff = Value(0, TR, g, tr::HoldOff);
        FDataLowIndex =
            holdOff == -1 || m <= delay + holdOff ? delay - m : delay - ValidPreSamples();
        return;
    }
    FDataLowIndex = delay;
    SetRunAxisPart(first, n, BlockContinues | BlockComplete, FDataFlagsExtra, std::move(slice));
}

TComPtr<IArrayNew>
TValidHWJXData::SamePartOfSameAxis(double delta, std::int64_t first, std::int64_t count)
{
    // The present base is a part of the run's axis while its parts are known. An empty part
    // is left out: two empty parts at the same place join, two of different axes do not.
    IArrayNew *part = FCommonBaseParts.BaseArray;
    // The sample intervals are compared bit for bit, so even the smallest difference leads to a
    // new axis. FRunAxis is tested first because ForgetRunAxis leaves the old FRunAxisDelta in
    // place.
    if (!FRunAxis || !part || count <= 0
        || std::bit_cast<std::uint64_t>(FRunAxisDelta) != std::bit_cast<std::uint64_t>(delta)
        || part->GetLow() != first || part->GetHigh() - part->GetLow() + 1 != count) {
        return nullptr;
    }
    return TComPtr<IArrayNew>(part);
}

void TValidHWJXData::ValidateChange(THWTR kind,
                                    TSettingsGroupEx group,
                                    TSettingIndex setting,
                                    std::int32_t channel,
                                    std::int64_t value)
{
    using namespace valid_detail;
    // Runs first because it adjusts dependent settings; the change masks tested below then include
    // those adjustments, not just the written setting.
    TValidHW::ValidateChange(kind, group, setting, channel, value);
    if (kind != HW || group != Cur) {
        return;
    }
    // A new record length makes the copied samples and the common base the wrong size. Only the
    // copies of channels whose own length changed are dropped; GetDataPointer would otherwise go
    // on returning the old buffer, as it reuses any that is not empty.
    if ((FStore.Changed(0, HW, Cur) & Bit(ins::DataSize)) != 0) {
        for (std::int32_t c = 0; c < GetChannelCount(); ++c) {
            if ((FStore.Changed(c + 1, HW, Cur) & Bit(ch::DataSize)) != 0) {
                JXDataChannel(c)->FDataArray.clear();
            }
        }
        SetCommonBase(nullptr);
    } else if (channel >= 0 && (FStore.Changed(channel + 1, HW, Cur) & Bit(ch::DataSize)) != 0) {
        JXDataChannel(channel)->FDataArray.clear();
    }
    // The axis step is 1 / frequency, so a new frequency invalidates axis and base. In the
    // initialising state both are kept, so a frequency restored from a file does not throw away
    // the base loaded with it.
    if (InitState() == 0 && (FStore.Changed(0, HW, Cur) & Bit(ins::SampleFrequency)) != 0) {
        ForgetRunAxis();
        SetCommonBase(nullptr);
    }
}

void TValidHWJXData::BeforeLoad(TIFFStream *aIFF, PChunkItem aChunk, std::uint32_t &dwOptions)
{
    using namespace valid_detail;
    TValidHW::BeforeLoad(aIFF, aChunk, dwOptions);
    if ((dwOptions & instrument_load::SettingsOnly) != 0) {
        return;
    }
    FOldDataLoader = nullptr;
    // Should the base have to be rebuilt after loading, it must follow the restored current
    // settings, not what the device group last held.
    FBaseSourceSettings = Cur;
    ForgetRunAxis();
    SetCommonBase(nullptr);
    // Looks through the forms directly inside the chunk and stops at the first one that yields a
    // base. If none does, the base stays empty.
    for (PChunkItem form = aChunk ? aChunk->pDeeper : nullptr; form && !FCommonBase;
         form = form->pLower) {
        if (form->sID == TFourChars::FromText("RIFF")
            && form->sTypeID == TFourChars::FromText("SRC ")) {
            SetCommonBase(LoadIFFDataBase(aIFF, form, false));
        }
    }
}

void TValidHWJXData::AfterLoad(TIFFStream *aIFF,
                               PChunkItem aChunk,
                               std::uint32_t dwOptions,
                               std::uint32_t &result)
{
    // The blocks are installed before the base class's AfterLoad, which ends the initialising
    // state. The loader is released once the channels have their blocks.
    if ((dwOptions & instrument_load::SettingsOnly) == 0) {
        for (std::int32_t c = 0; c < GetChannelCount(); ++c) {
            JXDataChannel(c)->TakeLoadedBlock();
        }
        FOldDataLoader = nullptr;
    }
    TValidHW::AfterLoad(aIFF, aChunk, dwOptions, result);
}

// One loader serves all channels of a load so that their blocks share a base: the one BeforeLoad
// found or, failing that, the one the loader creates and remembers.
IWorkerLoadIFFData &TValidHWJXData::OldDataLoader()
{
    if (!FOldDataLoader) {
        FOldDataLoader = TComPtr<IWorkerLoadIFFData>(CreateObject<TWorkerLoadIFFData>());
        if (FCommonBase) {
            FOldDataLoader->SetBase(FCommonBase.Get());
        } else {
            FOldDataLoader->SetRememberCreatedBase(true);
        }
    }
    return *FOldDataLoader;
}

// ---- channel ----

TValidChannelJXData::TValidChannelJXData(TValidHW *owner, std::int32_t channel)
    : TSignalInterfaced(owner, channel)
{
    SetDataTypeSI(0x80000);
}

TValidChannelJXData::~TValidChannelJXData() = default;

TValidHWJXData *TValidChannelJXData::OwnerJXData() const noexcept
{
    // Unchecked cast: these channels may only be created for a TValidHWJXData.
    return static_cast<TValidHWJXData *>(OwnerHW());
}

void TValidChannelJXData::InitSubObjects()
{
    TValidChannel::InitSubObjects();
    ClearData();
}

void TValidChannelJXData::SetData(IJXData *aData)
{
    SetDataKnown(aData, nullptr);
}

void TValidChannelJXData::SetDataKnown(IJXData *aData, const TKnownBlockParts *known)
{
    using namespace valid_detail;
    // Setting the block already held does nothing, not even a notification. ReplaceData gets round
    // this by emptying FData first.
    if (aData == FData.Get()) {
        return;
    }
    TChangeHolds hold;
    hold.HoldSignal(*this);
    FData = TComPtr<IJXData>(aData);
    FDataArray.clear();
    if (aData) {
        Changed(NewDataChanges(aData));
        // SetSourceFromData sets the source's length from the block. With the flag off that length
        // is not taken as a record length the user chose, which would alter the next measurement.
        FDataSizeIsSetting = false;
        TKnownBlockParts parts = known ? *known : TKnownBlockParts{};
        // The channel answers the channel-trigger interface through its trigger object.
        parts.Trigger = Trigger() != nullptr;
        parts.SourceHeld = true;
        // The empty block of a channel that a measurement left switched off describes the
        // axis, unit and range of the channel, but no value on that axis: readers of the older
        // interface get no samples rather than an axis's worth of zeros that nothing measured.
        // Its start is described without pre-samples, as the time of the axis's first index.
        // Any other empty block (a new or loaded instrument's) keeps the record length.
        const bool noSamples = FSwitchedOff && HoldsNoSamples(aData);
        try {
            if (noSamples) {
                SetDataSize(0);
            }
            SetSourceFromData(
                this, aData, /*bSetSize=*/true, /*bCopyData=*/false, FLastValue, parts);
            if (noSamples) {
                // Repeated because SetSourceFromData was asked to set the size and has replaced
                // the 0 given before it.
                SetDataSize(0);
            }
        } catch (...) {
            // Without this reset a failed block would leave the flag off, and later record-length
            // writes would be taken for block lengths.
            FDataSizeIsSetting = true;
            throw;
        }
        FDataSizeIsSetting = true;
    } else {
        SetDateTime(0);
        // Calls the source's method directly, past TValidChannel::SetDataSize, so that having no
        // block does not set a next record length of 0.
        TCustomSource::SetDataSize(0);
        Changed(ChangeNewData);
    }
    hold.Release();
}

void TValidChannelJXData::SetNewData(IJXData *aData, bool bIsEmpty, const TKnownBlockParts *known)
{
    TValidHWJXData *owner = OwnerJXData();
    // Auto-ranging sees the block before the probe gain is applied, since the ranges in the store
    // do not include the gain. Empty blocks are left out because they hold nothing measured.
    if (!bIsEmpty && owner && owner->FPerformAutoRanging) {
        AutoRangeStep(aData);
    }
    const double gain = GetProbeGain();
    if (gain != 1 && aData) {
        // Scaling makes a new object that the known parts do not describe, so they are not passed
        // on. FDataGain records the gain contained in the block, from which ProbeGainChanged works
        // out its correction.
        const TComPtr<IJXData> scaled = ScaleData(aData, gain, 0, GetDataUnit(aData));
        FDataGain = gain;
        SetData(scaled.Get());
    } else {
        FDataGain = gain;
        SetDataKnown(aData, known);
    }
}

// Installs an empty block that still carries the unit, range and time axis of the current
// settings. The generator runs only when those settings differ from the last ones; otherwise the
// block is put together from remembered parts on the present base.
void TValidChannelJXData::ClearData()
{
    using namespace valid_detail;
    TValidHWJXData *owner = OwnerJXData();
    if (!owner) {
        SetData(nullptr);
        return;
    }
    owner->EnsureCommonBase();
    const TValidSettingsStore &store = owner->Store();
    const std::int32_t position = GetChannelNr() + 1;
    TEmptyBlockSettings settings;
    settings.Unit = GetUnitLocked() ? GetUnit()
                                    : WideString(ValueKindUnitText(static_cast<std::uint32_t>(
                                        store.Value(position, HW, Cur, ch::Coupling))));
    settings.Reachable = IsRangeMaxReachable();
    std::int64_t rawMid = 0;
    std::int64_t rawMax = 0;
    GetRawLimits(Cur, settings.RawMin, rawMid, rawMax);
    // When the range maximum is not reachable, full scale lies one code above the highest. With
    // codes -128 to 127 around 0 and a range of 1, RawMax becomes 128 and RangeMin exactly -1; a
    // reachable maximum keeps 127 and gives -128 / 127, about -1.008.
    settings.RawMax = settings.Reachable ? rawMax : rawMax + 1;
    settings.RangeMax =
        RoundToNano(FixedToDouble(store.Value(position, HW, Cur, ch::Range), FixedRangeBits));
    const double span = static_cast<double>(settings.RawMax - rawMid);
    settings.RangeMin =
        span != 0 ? settings.RangeMax * static_cast<double>(settings.RawMin - rawMid) / span : 0;
    // Only the axis changes from block to block in most runs: the empty block of the same
    // settings is put on the new axis without being generated again.
    if (!FEmptyBlock || !(settings == FEmptyBlockSettings)) {
        TComPtr<TWorkerSignalGenerator> worker = NewWorker<TWorkerSignalGenerator>();
        worker->SetUnit_(settings.Unit);
        worker->SetIsRangeMaxReachable(settings.Reachable);
        worker->SetRawMin(settings.RawMin);
        worker->SetRawMax(settings.RawMax);
        worker->SetRangeMax(settings.RangeMax);
        worker->SetRangeMin(settings.RangeMin);
        worker->SetDataLength(0);
        TComPtr<IJXDataFactory> block = CreateDataFactory(worker->GetEmptyResult().Get());
        // Stored only after the generator has succeeded, so an exception leaves the previous block
        // and its settings matching. The remembered parts belong to the old settings and are
        // dropped.
        FEmptyBlock = std::move(block);
        FEmptyBlockSettings = std::move(settings);
        FEmptyBlockParts.reset();
    }
    TComPtr<IJXData> empty;
    TKnownBlockParts known;
    bool isKnown = false;
    if (FEmptyBlockParts) {
        // The object the factory builds, made directly with the parts it gave last time.
        auto ranged = NewData<TJXDataRanged>();
        ranged->SetMin(FEmptyBlockParts->Min);
        ranged->SetMax(FEmptyBlockParts->Max);
        ranged->SetUnit(FEmptyBlockParts->Unit);
        ranged->SetArray(FEmptyBlockParts->Array);
        ranged->SetBase(owner->CommonBase());
        ranged->SetFlags(FEmptyBlockParts->Flags);
        ranged->SetTimeStamp(FEmptyBlockParts->TimeStamp);
        // Made here: on the common base, and its codes are the parts'.
        known = owner->CommonBaseParts();
        if (FEmptyBlockParts->Codes) {
            known.Ranged = ranged.Get();
            known.Codes = FEmptyBlockParts->Codes.Get();
            known.RawCodes = FEmptyBlockParts->RawCodes.Get();
        }
        isKnown = true;
        empty = std::move(ranged);
    } else {
        FEmptyBlock->SetBase(owner->CommonBase());
        empty = FEmptyBlock->Build();
        // Exactly this class, not a descendant: the shortcut above creates a plain TJXDataRanged
        // and would lose anything a derived class adds.
        if (empty && typeid(*empty.Get()) == typeid(TJXDataRanged)) {
            auto *ranged = dynamic_cast<TJXDataRanged *>(empty.Get());
            FEmptyBlockParts = TEmptyBlockParts{ranged->GetMin(),
                                                ranged->GetMax(),
                                                ranged->GetUnit(),
                                                ranged->GetArray(),
                                                ranged->GetFlags(),
                                                ranged->GetTimeStamp(),
                                                nullptr,
                                                nullptr};
            // A plain gain/offset view over raw codes, as the block's reading takes it.
            if (auto codes = Query<IArrayNewGainOffset>(FEmptyBlockParts->Array)) {
                TComPtr<IArrayNew> raw = codes->GetSource();
                // A view over another gain/offset view is not remembered, as its source would not
                // be raw codes; the shortcut then passes on no code parts.
                if (raw && !Supports<IArrayNewGainOffset>(raw.Get())) {
                    FEmptyBlockParts->Codes = std::move(codes);
                    FEmptyBlockParts->RawCodes = std::move(raw);
                }
            }
            // The factory is not run again for these settings: it keeps no old axis alive.
            FEmptyBlock->SetBase(nullptr);
        }
    }
    // The block must be complete and continue nothing, even when the base is part of a stream.
    // Changing the flags may give a different object, so the known parts no longer apply.
    if (empty && (empty->GetFlags() & (BlockContinues | BlockComplete)) != BlockComplete) {
        empty = DataChangeFlags(empty.Get(), BlockContinues, BlockComplete);
        isKnown = false;
    }
    SetNewData(empty.Get(), true, isKnown ? &known : nullptr);
}

std::uint32_t
TValidChannelJXData::LoadData(TIFFStream *aIFF, PChunkItem aChunk, std::uint32_t dwOptions)
{
    const bool settingsOnly = (dwOptions & instrument_load::SettingsOnly) != 0;
    if (!settingsOnly) {
        FDataArray.clear();
    }
    // The saved source description holds the length of the saved block; the record length
    // to measure with comes from the saved settings and stays as they set it.
    FDataSizeIsSetting = false;
    std::uint32_t result = 0;
    try {
        result = TSignalInterfaced::LoadData(aIFF, aChunk, dwOptions);
    } catch (...) {
        FDataSizeIsSetting = true;
        throw;
    }
    FDataSizeIsSetting = true;
    FLoadedData = nullptr;
    TValidHWJXData *owner = OwnerJXData();
    if (!settingsOnly && (dwOptions & instrument_load::NoData) == 0 && owner) {
        IWorkerLoadIFFData &loader = owner->OldDataLoader();
        loader.SetChunk(aIFF, aChunk);
        // The block is only parked in FLoadedData; TakeLoadedBlock installs it from AfterLoad,
        // when all settings have been read. Clearing the NoData bit in the result reports that
        // samples were found.
        loader.Process(FLoadedData);
        if (FLoadedData) {
            result &= ~instrument_load::NoData;
        }
    }
    return result;
}

// A channel for which the file held no block gets an empty one, so nothing measured before the
// load remains.
void TValidChannelJXData::TakeLoadedBlock()
{
    if (FLoadedData) {
        const TComPtr<IJXData> loaded = std::move(FLoadedData);
        FLoadedData = nullptr;
        SetData(loaded.Get());
    } else {
        ClearData();
    }
}

bool TValidChannelJXData::IsRangeMaxReachable()
{
    return OwnerHW()
        ->Description()
        .FChannelLimits[static_cast<std::size_t>(GetChannelNr())]
        .bIsRangeMaxReachable;
}

// Moves the next range by at most one step, judging the block's extremes against the range it was
// measured with, hence the device group. It stays out when the next group's range list has a
// pending change, since the present list may no longer apply. The list must be in ascending order.
void TValidChannelJXData::AutoRangeStep(IJXData *aData)
{
    using namespace valid_detail;
    TValidHW *owner = OwnerHW();
    TValidSettingsStore &store = owner->Store();
    const std::int32_t c = GetChannelNr();
    const std::int32_t position = c + 1;
    if (store.Value(position, HW, Device, ch::AutoRanging) == 0
        || (store.Changed(position, HW, Next) & Bit(ch::Ranges)) != 0) {
        return;
    }
    const std::vector<std::int64_t> &ranges = owner->Ranges(c, Device);
    if (ranges.empty()) {
        return;
    }
    const std::int64_t range = store.Value(position, HW, Device, ch::Range);
    const double rounded = RoundToNano(FixedToDouble(range, FixedRangeBits));
    const bool ohm = store.Value(position, HW, Device, ch::Coupling) == EnumBit(TCoupling::clOhm);
    double low = 0;
    double high = 0;
    // One pass over the block's array, not an accessor per sample: this runs on every block.
    if (!GetDataValueExtremes(aData, low, high)) {
        return;
    }
    // Resistance ranges run from 0 to f, all others from -f to f.
    const auto inside = [&](double f) { return high <= f && low >= (ohm ? 0 : -f); };
    std::int64_t chosen = range;
    // With ranges 0.2, 0.4, 0.8 and 2 and a present range of 0.8, the limits are 0.74 and 0.296. A
    // peak of 0.75 moves up to 2, 0.5 stays and 0.29 moves down to 0.4. There the upper limit is
    // 0.37, so the same signal does not switch straight back.
    if (range < ranges.back() && !inside(0.925 * rounded)) {
        for (std::size_t i = 1; i < ranges.size(); ++i) {
            if (ranges[i] > range) {
                chosen = ranges[i];
                break;
            }
        }
    } else if (range > ranges.front() && inside(0.37 * rounded)) {
        for (std::size_t i = ranges.size() - 1; i-- > 0;) {
            if (ranges[i] < range) {
                chosen = ranges[i];
                break;
            }
        }
    }
    if (chosen == range) {
        return;
    }
    // Written straight into the store, without the checks of the put methods, because the value
    // comes from the instrument's own range list. The change bit must therefore be set here and
    // the settings object told.
    store.Value(position, HW, Next, ch::Range) = chosen;
    store.ChangeSet(position, HW, Next) |= Bit(ch::Range);
    ChannelSettingsObject(TSettingsGroup::sgNext)->Changed(TSettingMask::FromBits(Bit(ch::Range)));
}

// True for a block that stands alone and has as many samples as the source reports. Parts of a
// stream fail on their flags, so a new unit or probe gain does not rewrite them.
bool TValidChannelJXData::HasCompleteBlock()
{
    const TComPtr<IArrayNew> array = FData ? FData->GetArray() : nullptr;
    return array && (FData->GetFlags() & (BlockContinues | BlockComplete)) == BlockComplete
           && array->GetHigh() - array->GetLow() + 1 == GetDataSize();
}

void TValidChannelJXData::ReplaceData(TComPtr<IJXData> data)
{
    FData = nullptr;
    SetData(data.Get());
}

void TValidChannelJXData::SetUnitEx(const WideString &aUnit, bool bForce)
{
    using namespace valid_detail;
    // The unit each block sets again: nothing changes and no earlier change waits for the
    // block to be relabelled.
    if (((GetUnitLocked() && !bForce) || !DifferentUnit(aUnit, GetUnit()))
        && (GetPendingChanges() & ChangeUnit) == 0 && !GetIsChanging()) {
        return;
    }
    if (!FData || !HasCompleteBlock()) {
        TValidChannel::SetUnitEx(aUnit, bForce);
        return;
    }
    TChangeHolds hold;
    hold.HoldSignal(*this);
    TValidChannel::SetUnitEx(aUnit, bForce);
    // The relabelled block sets the unit once more while the change is still held: a block
    // already in the unit stays.
    if ((GetPendingChanges() & ChangeUnit) != 0 && !SameUnit(GetDataUnit(FData.Get()), GetUnit())) {
        // A gain of 1 and an offset of 0 leave the values alone; only the unit changes.
        ReplaceData(ScaleData(FData.Get(), 1, 0, GetUnit()));
    }
    hold.Release();
}

void TValidChannelJXData::ProbeGainChanged()
{
    using namespace valid_detail;
    const double gain = GetProbeGain();
    // The block already contains FDataGain, so only the ratio is applied: going from 10 to 1
    // scales by 0.1. A recorded gain of 0 would divide by zero and is excluded.
    if (HasCompleteBlock() && FDataGain != 0 && gain != FDataGain) {
        TChangeHolds hold;
        hold.HoldSignal(*this);
        ReplaceData(ScaleData(FData.Get(), gain / FDataGain, 0, GetDataUnit(FData.Get())));
        FDataGain = gain;
        double rangeMin = 0;
        double rangeMax = 0;
        if (GetRangeBounds(TSettingsGroup::sgCur, rangeMin, rangeMax)) {
            SetMinMaxVal(rangeMin, rangeMax, false);
        }
        hold.Release();
    }
    TValidChannel::ProbeGainChanged();
}

// Copies the block into a plain buffer on first use. The pointer holds only until the buffer is
// cleared by a new block, a changed record length or a load.
void *TValidChannelJXData::GetDataPointer()
{
    if (!FDataArray.empty()) {
        return FDataArray.data();
    }
    const std::int64_t size = GetDataSize();
    if (IsLoading() || size <= 0) {
        return nullptr;
    }
    // Filled with the last known value first, so samples the block does not supply continue at
    // that level. The size is above 0 here, which back() below needs.
    FDataArray.assign(static_cast<std::size_t>(size), FLastValue);
    if (FData) {
        SetSourceFromData(this, FData.Get(), /*bSetSize=*/false, /*bCopyData=*/true, FLastValue);
    }
    FLastValue = FDataArray.back();
    return FDataArray.data();
}

} // namespace kelvara
