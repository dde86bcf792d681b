/*
 * Folds the successive 64-bit float blocks of one source into a held trace, either as a mean or as
 * a per-sample minimum or maximum. A change of the source enters SourceChanged, which adapts the
 * output's size and range, passes the flags to the base, clears the trace if a new accumulation is
 * due, advances the count and then calls the derived block's NewData. NewData relies on that
 * order: a count of 1 tells it that the held samples carry nothing yet. FAcceptData closes the
 * path once a limited accumulation is full, and FResetBeforeNewData postpones a restart until the
 * next block arrives, so that the finished trace stays in place until then. On load and save each
 * class handles its own settings record after its base has handled its part.
 */
#include "processing/blocks/TIOAccumulators.h"

#include "chunkfiles/TIFFHelper.h"
#include "chunkfiles/TIFFStream.h"
#include "common/FieldReplace.h"
#include "common/SampleRoutines.h"
#include "foundation/TJxInterfaceItemListObjectForward.h"
#include "foundation/TJxPropertyObject.h"
#include "foundation/TSourceEventsMultiSink.h"
#include "platform/rtl/PublishedMembers.h"
#include "processing/blocks/BlockMarkers.h"
#include "signals/ISource.h"
#include "signals/SignalFlags.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace kelvara {

namespace {

// These tags name the records in stored setups, so a changed tag no longer finds the settings
// saved under the old one. Shorter names are padded with a space to four characters. ChunkFormat
// is only looked for here, to tell whether samples were saved.
constexpr TFourChars ChunkSaver = TFourChars::FromText("SAIO");
constexpr TFourChars ChunkAverage = TFourChars::FromText("AVG ");
constexpr TFourChars ChunkMinMax = TFourChars::FromText("MIMA");
constexpr TFourChars ChunkFormat = TFourChars::FromText("FMT ");
// Limits both SetCount and the range shown for the "Count" item, which have to agree.
constexpr std::uint32_t MaxCount = 100000;
// The colour and connection flags that pass while data is not accepted.
constexpr std::uint32_t PassingFlags = ChangeColor | ChangeName;
// What is kept while data is not accepted: all but "stream continues" and the colour.
constexpr std::uint32_t KeptFlags = 0xB7FFFFFFU;
// Changes of the output that start a new accumulation, by domain.
constexpr std::uint32_t TimeResetFlags = 0x1E;
constexpr std::uint32_t FrequencyResetFlags = 0x3C;

// A record of four 32-bit words, little-endian.
using TWords = std::array<std::uint32_t, 4>;

// A record without its first word is noted as short; a shorter one of whole words keeps the
// defaults of the words it lacks.
TWords ReadWords(
    TIFFStream *aIFF,
    PChunkItem aChunk,
    TFourChars id,
    TWords defaults,
    void (*read)(TIFFStream *, PChunkItem, TFourChars, std::span<std::uint8_t>, std::uint32_t))
{
    // The defaults are laid into the buffer before the read, so bytes the record does not supply
    // come back as defaults.
    std::array<std::uint8_t, 16> bytes{};
    std::memcpy(bytes.data(), defaults.data(), bytes.size());
    read(aIFF, aChunk, id, bytes, 4);
    std::memcpy(defaults.data(), bytes.data(), bytes.size());
    return defaults;
}

// The counterpart of the copy in ReadWords: the order of the words here is the order in which
// LoadData indexes them.
std::array<std::uint8_t, 16> WordBytes(const TWords &words)
{
    std::array<std::uint8_t, 16> bytes{};
    std::memcpy(bytes.data(), words.data(), bytes.size());
    return bytes;
}

// True is written with all bits set, while the loading code takes any value other than 0 as true.
constexpr std::uint32_t LongBool(bool value) noexcept
{
    return value ? 0xFFFFFFFFU : 0;
}

} // namespace

// Accumulation base

constexpr TPublishedProperty SaverProperties[] = {
    PublishedProperty<&TCustomSaverMIMO::CountValue, &TCustomSaverMIMO::SetCount>("Count",
                                                                                TypeInfoCardinal),
    PublishedProperty<&TCustomSaverMIMO::GetCurrentCount, &TCustomSaverMIMO::SetCurrentCount>(
        "CurrentCount", TypeInfoCardinal),
    PublishedProperty<&TCustomSaverMIMO::GetStopAfterCount, &TCustomSaverMIMO::SetStopAfterCount>(
        "StopAfterCount", TypeInfoBoolean),
    PublishedProperty<&TCustomSaverMIMO::GetOnlyExpand, &TCustomSaverMIMO::SetOnlyExpand>(
        "OnlyExpand", TypeInfoBoolean),
};
constexpr TPublishedMethod SaverMethods[] = {
    PublishedMethod<&TCustomSaverMIMO::Clear>("Clear")};
// The first entry links to the base class's table, which is how inherited properties are reached.
// constinit demands constant initialization, so tables that refer to each other do not depend on
// the start-up order of their source files.
constinit const TPublishedClass TCustomSaverMIMO::Published{
    &TCustomMIMO::Published, SaverProperties, SaverMethods};

TCustomSaverMIMO::TCustomSaverMIMO(IInterface *controller)
    : TCustomFloatBlock(controller)
{
    FSetUpOutputItems = false;
    EventSink().SetWaitOnAll(false);
}

void TCustomSaverMIMO::CreateSubObjects()
{
    TCustomFloatBlock::CreateSubObjects();
    // A choice offered to the user, not a rule: SetCount takes any value in its range, such as
    // 100.
    static constexpr std::uint32_t Counts[] = {1, 2, 4, 8, 16, 32, 64, 128, 256, 4096, 65536};
    auto &items = InterfaceItems();
    if (auto *item = dynamic_cast<TJxPropertyObject *>(
            items.RegisterInterfaceItem(this, "Count", 0x10028C, 5500))) {
        item->AddAttributeIntMin(1);
        item->AddAttributeIntMax(MaxCount);
        item->AddAttributeAllowedSet(std::span<const std::uint32_t>(Counts));
    }
    items.RegisterInterfaceItem(this, "StopAfterCount", 0x10023C, 5500);
    items.RegisterInterfaceItem(this, "OnlyExpand", 0x10025F, 5500);
    items.RegisterInterfaceItem(this, "Clear", 0x1000D7, 5500);
}

// The limits apply before the comparison, so 0 counts as 1 and gives no notification if Count is
// already 1. With CurrentCount at 6, lowering Count from 8 to 4 brings CurrentCount to 4, while
// raising it to 16 leaves 6 and the accumulation goes on.
void TCustomSaverMIMO::SetCount(std::uint32_t value)
{
    value = std::clamp<std::uint32_t>(value, 1, MaxCount);
    if (value == FCount) {
        return;
    }
    FCount = value;
    FCurrentCount = std::min(FCurrentCount, FCount);
    InterfaceItems().Changed("Count");
}

void TCustomSaverMIMO::SetCurrentCount(std::uint32_t value) noexcept
{
    FCurrentCount = std::min(value, FCount);
}

void TCustomSaverMIMO::SetStopAfterCount(bool value)
{
    if (value == FStopAfterCount) {
        return;
    }
    FStopAfterCount = value;
    // Switching the limit on with a full accumulation closes the input at once. Switching it off
    // while closed opens the input again, but the finished trace must not be mixed with later
    // blocks, so the next one starts afresh.
    if (value && FCurrentCount == FCount) {
        FAcceptData = false;
    } else if (!value && !FAcceptData) {
        FResetBeforeNewData = true;
        FAcceptData = true;
    }
    InterfaceItems().Changed("StopAfterCount");
}

void TCustomSaverMIMO::SetOnlyExpand(bool value)
{
    if (value == FOnlyExpand) {
        return;
    }
    FOnlyExpand = value;
    // While only expanding, the held trace may have become longer than the source's record.
    // Leaving that mode brings it back to the source's length at once, if a source is connected.
    if (!value) {
        if (const TComPtr<ISource> input = GetSource(0)) {
            Output()->SetDataSize(input->GetDataSize());
        }
    }
    InterfaceItems().Changed("OnlyExpand");
}

// The span is limited by both lengths, so the loops in NewData can index the input and FData with
// the same counter. A null source, missing samples or another sample type gives an empty span, and
// those loops then do nothing.
std::span<const double> TCustomSaverMIMO::FloatSamples(ISource *aSource) const
{
    const std::uint32_t type = aSource != nullptr ? aSource->GetDataTypeSI() : 0;
    if ((type & dtFloat64) == 0 || (type & dtUInt16) != 0) {
        return {};
    }
    const auto *samples = static_cast<const double *>(aSource->GetDataPointer());
    const std::int64_t size = aSource->GetDataSize();
    if (samples == nullptr || size <= 0) {
        return {};
    }
    return {samples, std::min(FData.size(), static_cast<std::size_t>(size))};
}

// The size is set before the zeros are written, so they cover the new length; this also shortens a
// trace that OnlyExpand had kept longer than the source. Without a source the present length
// stays. The count of 0 makes the next block the first of its accumulation.
void TCustomSaverMIMO::Clear()
{
    FResetBeforeNewData = false;
    {
        const TOutputChangeHold hold(*this);
        if (const TComPtr<ISource> input = GetSource(0)) {
            Output()->SetDataSize(input->GetDataSize());
            Output()->SetMinMaxVal(input->GetMinVal(), input->GetMaxVal(), false);
        }
        if (!FData.empty()) {
            ZeroData();
            Output()->Changed(ChangeNewData);
        }
        FDataLoaded = false;
    }
    FCurrentCount = 0;
    FAcceptData = true;
}

void TCustomSaverMIMO::SourceConnected()
{
    const std::int32_t count = GetSourceCount();
    {
        const TOutputChangeHold hold(*this);
        if (count > 0) {
            // The last input is the one just added. Its properties are taken over without the
            // new-data flag, so that connecting alone does not count a block.
            const TComPtr<ISource> input = GetSource(count - 1);
            Output()->SetDomain(input->GetDomain());
            PretendInputChanges(ChangeAllButNewData, input.Get());
            // The setup was saved with a count of 1 but without samples, so the source's block is
            // taken again. NewData is called directly and the count stays 1, with which both
            // derived blocks simply take over the input.
            if (FLoadSourceDataOnConnect) {
                NewData(input.Get());
                FLoadSourceDataOnConnect = false;
            }
        }
        TCustomMIMO::SourceConnected();
    }
    // Set last, because a Clear during the steps above would have reset it.
    FResetBeforeNewData = true;
}

void TCustomSaverMIMO::SourceChanged(ISource *aSource, std::uint32_t dwChanges)
{
    TCustomOutput *output = Output();
    // While closed, the block only collects flags, over as many calls as it takes. They are merged
    // into the first change after reopening, so a change of size or timing in between is not lost.
    if (!FAcceptData) {
        FSavedChanges |= dwChanges & KeptFlags;
        TCustomMIMO::SourceChanged(aSource, dwChanges & PassingFlags);
        return;
    }
    // Remembered so that the flags this call adds to the output can be told from those already
    // pending.
    const std::uint32_t before = output->GetPendingChanges();
    std::uint32_t flags = (dwChanges | FSavedChanges) & ~ChangeStreamContinues;
    FSavedChanges = 0;
    if ((flags & ChangeNewData) != 0) {
        flags |= ChangeStreamEnds;
    }
    // A narrower input range is not taken over while held samples lie outside it. With an output
    // range of -5 to 5, an input range of -1 to 1 and a held peak of 3, the flag is dropped
    // because 3 > 1. The scan of the held samples runs only if the new range is narrower on at
    // least one side; an empty trace never blocks the change.
    if ((flags & ChangeOutputRange) != 0) {
        const double low = aSource->GetMinVal();
        const double high = aSource->GetMaxVal();
        if (low > output->GetMinVal() || high < output->GetMaxVal()) {
            double heldLow = 1e10;
            double heldHigh = -1e10;
            for (const double value : FData) {
                heldLow = std::min(heldLow, value);
                heldHigh = std::max(heldHigh, value);
            }
            if (low > heldLow || heldHigh > high) {
                flags &= ~ChangeOutputRange;
            }
        }
    }
    // With OnlyExpand the output never shrinks here, and the size flag is removed so that growth
    // does not restart the accumulation.
    if ((flags & ChangeDataSize) != 0) {
        const auto held = static_cast<std::int64_t>(FData.size());
        const std::int64_t size = aSource->GetDataSize();
        if (FOnlyExpand || size == held) {
            flags &= ~ChangeDataSize;
        }
        if (!FOnlyExpand || size > held) {
            output->SetDataSize(size);
        }
        // The added positions have no history and start with the source's own samples. Growing
        // from 100 to 150 copies samples 100 to 149; the averaging that follows leaves them at the
        // input's value, apart from rounding, instead of mixing them with other contents.
        if (FOnlyExpand && size > held && held >= 0) {
            const std::span<const double> samples = FloatSamples(aSource);
            for (auto i = static_cast<std::size_t>(held); i < samples.size(); ++i) {
                FData[i] = samples[i];
            }
        }
    }
    TCustomMIMO::SourceChanged(aSource, flags);
    // The size flag comes from `flags` alone: the SetDataSize above may mark the output as resized
    // even where OnlyExpand must not cause a restart. This is worked out before Clear, whose own
    // new-data notification therefore does not count as a block.
    const std::uint32_t changes =
        (flags & ChangeDataSize) | ((output->GetPendingChanges() & ~before) & ~ChangeDataSize);
    const TDomain domain = output->GetDomain();
    if (((changes & ChangeNewData) != 0 && FResetBeforeNewData)
        || (domain == TDomain::dmTime && (changes & TimeResetFlags) != 0)
        || (domain == TDomain::dmFrequency && (changes & FrequencyResetFlags) != 0)) {
        Clear();
    }
    // The count rises before NewData, which derives its weights from it. Closing the input here
    // still lets the current block in, since FAcceptData is tested only on entry: with Count 8 the
    // eighth block is folded and the ninth is ignored.
    if ((changes & ChangeNewData) != 0) {
        if (FCurrentCount < FCount) {
            ++FCurrentCount;
            if (FStopAfterCount && FCurrentCount == FCount) {
                FAcceptData = false;
            }
        }
        NewData(aSource);
        FDataLoaded = false;
    }
}

std::uint32_t
TCustomSaverMIMO::LoadData(TIFFStream *aIFF, PChunkItem aChunk, std::uint32_t dwOptions)
{
    // Whether the output's container brings samples (its format record).
    const PChunkItem container = FirstOutputChunk(aChunk);
    // The null test must come before the container is searched. AfterLoad uses the result to
    // decide where the held samples come from.
    FNoDataLoaded = (dwOptions & LoadSaveWithoutData) != 0 || container == nullptr
                 || !TIFFHelper(aIFF, container).Contains(ChunkFormat);
    const std::uint32_t result = TCustomFloatBlock::LoadData(aIFF, aChunk, dwOptions);
    const TWords words = ReadWords(aIFF, aChunk, ChunkSaver, {0, 8, 0, 0}, &ReadRecord);
    SetOnlyExpand(words[0] != 0);
    // Count goes before CurrentCount, which is cut to Count: a stored 20 of 32 would otherwise
    // become 8 of 32 under the default Count. StopAfterCount follows both because its setter
    // compares them.
    SetCount(words[1]);
    SetCurrentCount(words[2]);
    SetStopAfterCount(words[3] != 0);
    return result;
}

void TCustomSaverMIMO::AfterLoad(TIFFStream *aIFF,
                                 PChunkItem aChunk,
                                 std::uint32_t dwOptions,
                                 std::uint32_t &result)
{
    // Without stored samples and with a count of 1, the block is fetched from the source in
    // SourceConnected.
    FDataLoaded = !FNoDataLoaded;
    FLoadSourceDataOnConnect = FNoDataLoaded && FCurrentCount == 1;
    FAcceptData = true;
    TCustomFloatBlock::AfterLoad(aIFF, aChunk, dwOptions, result);
}

// A setup saved this way with a count of 1 relies on AfterLoad and SourceConnected to take the
// block from the source again, so the three have to be changed together.
bool TCustomSaverMIMO::SavesOutputsWithoutData(std::uint32_t dwOptions)
{
    return FCurrentCount == 0
           || ((dwOptions & LoadSaveInputsInside) != 0 && FCurrentCount == 1
               && GetSourceCount() > 0);
}

std::uint32_t
TCustomSaverMIMO::SaveData(TIFFStream *aIFF, PChunkItem aChunk, std::uint32_t dwOptions)
{
    const std::uint32_t result = TCustomFloatBlock::SaveData(aIFF, aChunk, dwOptions);
    // The order of the words must match the indices used in LoadData.
    WriteRecord(aIFF,
                aChunk,
                ChunkSaver,
                WordBytes({LongBool(FOnlyExpand), FCount, FCurrentCount, LongBool(FStopAfterCount)}));
    return result;
}

// Average

constexpr TPublishedProperty AverageProperties[] = {
    PublishedProperty<&TIOAverage::RunningAverageValue, &TIOAverage::SetRunningAverage>(
        "RunningAverage", TypeInfoBoolean),
};
constinit const TPublishedClass TIOAverage::Published{
    &TCustomSaverMIMO::Published, AverageProperties, {}};

TIOAverage::TIOAverage(IInterface *controller)
    : TInterfaced(controller)
{
    SetCatalogueEntry(0x100047, 0x1003E0, 659, 24);
}

TCustomSignal *TIOAverage::NewInstance() const
{
    return CreateObject<TIOAverage>();
}

void TIOAverage::CreateSubObjects()
{
    TInterfaced::CreateSubObjects();
    InterfaceItems().RegisterInterfaceItem(this, "RunningAverage", 0x1000EF, 5700);
}

// The held mean and the count stay as they are. If the running average is switched off with a full
// count, the next block is still mixed in and only the one after it starts afresh.
void TIOAverage::SetRunningAverage(bool value)
{
    if (Replace(FRunningAverage, value)) {
        InterfaceItems().Changed("RunningAverage");
    }
}

void TIOAverage::NewData(ISource *aSource)
{
    // The count already includes this block, so the weights are (n-1)/n and 1/n. Blocks of 3, 5
    // and 10 give 3, then 4, then 4 * 2/3 + 10/3 = 6, their mean. At Count the number stops
    // rising, so a running average keeps weighting each block with 1/Count.
    const std::uint32_t n = std::max<std::uint32_t>(TCustomSaverMIMO::GetCurrentCount(), 1);
    // The request is set while the last block is being folded in, so the finished mean stays until
    // the next block makes SourceChanged call Clear.
    if (TCustomSaverMIMO::GetCurrentCount() == CountValue() && !FRunningAverage) {
        FResetBeforeNewData = true;
    }
    const std::span<const double> x = FloatSamples(aSource);
    const double keep = static_cast<double>(n - 1) / n;
    const double take = 1.0 / n;
    const double *input = x.data();
    double *held = FData.data();
    const std::size_t m = x.size();
    for (std::size_t i = 0; i < m; ++i) {
        held[i] = keep * held[i] + take * input[i];
    }
}

std::uint32_t TIOAverage::LoadData(TIFFStream *aIFF, PChunkItem aChunk, std::uint32_t dwOptions)
{
    const std::uint32_t result = TInterfaced::LoadData(aIFF, aChunk, dwOptions);
    // Count, CurrentCount and StopAfterCount are also in "SAIO", which the base has just read; the
    // values here win, including the default for a word this record lacks.
    const TWords words = ReadWords(aIFF, aChunk, ChunkAverage, {8, 0, 0xFFFFFFFFU, 0}, &ReadRecord);
    TCustomSaverMIMO::SetCount(words[0]);
    TCustomSaverMIMO::SetCurrentCount(words[1]);
    SetRunningAverage(words[2] != 0);
    SetStopAfterCount(words[3] != 0);
    return result;
}

std::uint32_t TIOAverage::SaveData(TIFFStream *aIFF, PChunkItem aChunk, std::uint32_t dwOptions)
{
    const std::uint32_t result = TInterfaced::SaveData(aIFF, aChunk, dwOptions);
    WriteRecord(aIFF,
                aChunk,
                ChunkAverage,
                WordBytes({CountValue(),
                           TCustomSaverMIMO::GetCurrentCount(),
                           LongBool(FRunningAverage),
                           LongBool(GetStopAfterCount())}));
    return result;
}

// Minimum / maximum

constexpr TPublishedProperty MinMaxProperties[] = {
    PublishedProperty<&TIOMinimumMaximum::GetMode, &TIOMinimumMaximum::SetMode>(
        "Mode", TypeInfoMinimumMaximum),
    PublishedProperty<&TIOMinimumMaximum::GetFallOffFactor, &TIOMinimumMaximum::SetFallOffFactor>(
        "FallOffFactor", TypeInfoDouble),
};
constinit const TPublishedClass TIOMinimumMaximum::Published{
    &TCustomSaverMIMO::Published, MinMaxProperties, {}};

TIOMinimumMaximum::TIOMinimumMaximum(IInterface *controller)
    : TCustomSaverMIMO(controller)
{
    SetCatalogueEntry(0x1001A4, 0x1003ED, 660, 59);
}

TCustomSignal *TIOMinimumMaximum::NewInstance() const
{
    return CreateObject<TIOMinimumMaximum>();
}

void TIOMinimumMaximum::CreateSubObjects()
{
    TCustomSaverMIMO::CreateSubObjects();
    // Offered values only; SetFallOffFactor accepts others between them, such as 0.3.
    static constexpr double Factors[] = {0, 0.005, 0.01, 0.02, 0.05, 0.1, 0.2, 0.5, 1};
    auto &items = InterfaceItems();
    items.RegisterInterfaceItem(this, "Mode", 0x10036A, 5700);
    if (auto *item = dynamic_cast<TJxPropertyObject *>(
            items.RegisterInterfaceItem(this, "FallOffFactor", 0x100185, 5700))) {
        item->AddAttributeAllowedSet(std::span<const double>(Factors));
    }
}

// Held maxima are no starting point for a minimum, nor the reverse. Clear also sets the count to
// 0, so the next block is copied in whole.
void TIOMinimumMaximum::SetMode(TMinimumMaximum value)
{
    if (Replace(FMode, value)) {
        InterfaceItems().Changed("Mode");
        Clear();
    }
}

void TIOMinimumMaximum::SetFallOffFactor(double value)
{
    value = std::clamp(value, 0.0, 1.0);
    // std::clamp passes NaN through, hence the separate test; the old factor then stays. 1.5
    // becomes 1 and -0.2 becomes 0.
    if (!std::isnan(value) && Replace(FFallOffFactor, value)) {
        InterfaceItems().Changed("FallOffFactor");
    }
}

void TIOMinimumMaximum::NewData(ISource *aSource)
{
    const std::span<const double> x = FloatSamples(aSource);
    const std::size_t m = x.size();
    double *h = FData.data();
    const double f = FFallOffFactor;
    // One loop per case, so that each runs without tests of the settings.
    if (GetCurrentCount() == 1) {
        // The first block replaces the zeros left by Clear. Compared with them, a signal that is
        // negative throughout would give a maximum of 0. With Count 1 the count stays at 1, so
        // every block is copied.
        std::copy(x.begin(), x.end(), h);
    } else if (FMode == TMinimumMaximum::mmMax && f == 0) {
        // A NaN in the input compares false and leaves the held sample as it is; the minimum below
        // does the same.
        for (std::size_t i = 0; i < m; ++i) {
            h[i] = x[i] > h[i] ? x[i] : h[i];
        }
    } else if (f == 0) {
        for (std::size_t i = 0; i < m; ++i) {
            h[i] = x[i] < h[i] ? x[i] : h[i];
        }
    } else if (FMode == TMinimumMaximum::mmMax) {
        // A higher input is taken at once, a lower one pulls the held value down by a share of the
        // distance: held 10, input 4 and f = 0.1 give 10 - 0.6 = 9.4. With f = 1 the trace follows
        // the input.
        for (std::size_t i = 0; i < m; ++i) {
            const double d = x[i] - h[i];
            h[i] = d > 0 ? x[i] : h[i] + f * d;
        }
    } else {
        // The mirror image: held 2, input 6 and f = 0.1 give 2.4.
        for (std::size_t i = 0; i < m; ++i) {
            const double d = x[i] - h[i];
            h[i] = d < 0 ? x[i] : h[i] + f * d;
        }
    }
}

std::uint32_t
TIOMinimumMaximum::LoadData(TIFFStream *aIFF, PChunkItem aChunk, std::uint32_t dwOptions)
{
    const std::uint32_t result = TCustomSaverMIMO::LoadData(aIFF, aChunk, dwOptions);
    // The mode takes bytes 0 to 3 and the factor bytes 8 to 15; the four between stay zero when
    // saved. SaveData uses the same offsets.
    std::array<std::uint8_t, 16> record{};
    const std::int32_t mode = 1;
    const double factor = 0;
    std::memcpy(record.data(), &mode, 4);
    std::memcpy(record.data() + 8, &factor, 8);
    ReadRecord(aIFF, aChunk, ChunkMinMax, record, 4);
    std::int32_t storedMode;
    double storedFactor;
    std::memcpy(&storedMode, record.data(), 4);
    std::memcpy(&storedFactor, record.data() + 8, 8);
    // The held data just restored stays. A mode this block does not know loads as the
    // default, the maximum, and the load names it as damaged.
    const TMinimumMaximum loaded = StoredInRange(aIFF, storedMode, 0, 1) && storedMode == 0
                                       ? TMinimumMaximum::mmMin
                                       : TMinimumMaximum::mmMax;
    // FMode is assigned directly because SetMode would call Clear, which zeroes the restored trace
    // and its count.
    if (loaded != FMode) {
        FMode = loaded;
        InterfaceItems().Changed("Mode");
    }
    SetFallOffFactor(storedFactor);
    return result;
}

std::uint32_t
TIOMinimumMaximum::SaveData(TIFFStream *aIFF, PChunkItem aChunk, std::uint32_t dwOptions)
{
    const std::uint32_t result = TCustomSaverMIMO::SaveData(aIFF, aChunk, dwOptions);
    std::array<std::uint8_t, 16> record{};
    // Written as a 32-bit number with the values LoadData tests for, independent of the one-byte
    // size of the enumeration.
    const std::int32_t mode = FMode == TMinimumMaximum::mmMax ? 1 : 0;
    std::memcpy(record.data(), &mode, 4);
    std::memcpy(record.data() + 8, &FFallOffFactor, 8);
    WriteRecord(aIFF, aChunk, ChunkMinMax, record);
    return result;
}

} // namespace kelvara
