/*
 * Keeps one array of doubles as the output's samples and turns input events into recomputations of
 * it. Connecting an input or changing a setting goes through PretendInputChanges into the event
 * sink, and a derived block then reads InputSamples and writes FData. Resizing through
 * SetOutputDataSize also announces the new size, whereas ResizeData leaves that to its caller. The
 * record helpers load and store fixed-size settings over defaults.
 */
#include "processing/blocks/TCustomFloatBlock.h"

#include "chunkfiles/TIFFHelper.h"
#include "common/SampleRoutines.h"
#include "common/UnitTexts.h"
#include "foundation/TJxInterfaceItemListObjectForward.h"
#include "foundation/TJxPropertyObject.h"
#include "foundation/TSourceEventsMultiSink.h"
#include "platform/rtl/Exception.h"
#include "processing/blocks/StoredSamples.h"
#include "signals/ISource.h"
#include "signals/SignalChunkIDs.h"
#include "signals/SignalFlags.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

namespace kelvara {

// The extra reference keeps the output alive until the destructor has released the changes, even
// if the block drops it meanwhile. Before CreateSubObjects has run there is no output, and the
// hold does nothing.
TCustomFloatBlock::TOutputChangeHold::TOutputChangeHold(TCustomFloatBlock &block)
    : FOutput(block.Output())
{
    if (FOutput != nullptr) {
        FKeep = TComPtr<IInterface>(FOutput->Self());
        FOutput->HoldChanges(false);
    }
}

TCustomFloatBlock::TOutputChangeHold::~TOutputChangeHold()
{
    // This body runs before the members are destroyed, so FKeep still holds the output during the
    // call.
    if (FOutput != nullptr) {
        FOutput->ReleaseChanges();
    }
}

TCustomFloatBlock::TCustomFloatBlock(IInterface *controller)
    : TCustomMIMO(controller)
{
    FSupportedDataTypesSI = dtFloat64;
}

TCustomFloatBlock::~TCustomFloatBlock() = default;

void TCustomFloatBlock::CreateSubObjects()
{
    TCustomMIMO::CreateSubObjects();
    FOutput = AddOutput(dtFloat64, nullptr, -1);
    // Derived classes must set this flag, FSnapRangeToStd and FShowUnitItem before this method
    // runs, because they are read just once, here.
    if (!FSetUpOutputItems) {
        return;
    }
    FOutput->SetOutputRangeSnapToStd(FSnapRangeToStd);
    auto &items = FOutput->InterfaceItems();
    items.SetVisible({"OutputRange", "OutputRangeFixed", "OutputRangeSnapToStd"}, true);
    items.SetVisible("UnitUI", FShowUnitItem);
}

TCustomOutput *TCustomFloatBlock::Output() const noexcept
{
    return FOutput;
}

std::int64_t TCustomFloatBlock::GetOutputDataSize(TObject * /*sender*/)
{
    return static_cast<std::int64_t>(FData.size());
}

bool TCustomFloatBlock::SetOutputDataSize(TObject * /*sender*/, std::int64_t nDataSize)
{
    // A limit of 0 counts as a limit: a sized load without stored samples empties the array. The
    // test is therefore against negative values, with -1 meaning no limit.
    if (FLoadSizeLimit >= 0) {
        nDataSize = std::min(nDataSize, FLoadSizeLimit);
    }
    // Sinks hear nothing when the length stays or ResizeData refuses it, yet the result is true in
    // those cases too.
    if (ResizeData(nDataSize)) {
        if (FOutput != nullptr) {
            FOutput->Changed(ChangeDataSize);
        }
        Changed(ChangeDataSize);
    }
    return true;
}

std::uint32_t TCustomFloatBlock::LoadDataSizedByStoredSamples(TIFFStream *aIFF,
                                                              PChunkItem aChunk,
                                                              std::uint32_t dwOptions)
{
    // The limit must stand before the base loads, since SetOutputDataSize consults it during that
    // call. Both ways out reset it; a limit left behind by a failed load would go on capping later
    // resizes.
    FLoadSizeLimit = StoredSampleBytes(aIFF, aChunk);
    std::uint32_t result = 0;
    try {
        result = TCustomMIMO::LoadData(aIFF, aChunk, dwOptions);
    } catch (...) {
        FLoadSizeLimit = -1;
        throw;
    }
    FLoadSizeLimit = -1;
    return result;
}

void *TCustomFloatBlock::GetOutputDataPointer(TObject * /*sender*/)
{
    // The data pointer of an empty container need not be null, so the empty case is answered
    // explicitly.
    return FData.empty() ? nullptr : FData.data();
}

bool TCustomFloatBlock::ResizeData(std::int64_t length)
{
    const auto wanted = static_cast<std::size_t>(std::max<std::int64_t>(length, 0));
    // The limit is compared in samples, 2^31 / 8 = 268435456, so no product can overflow. A
    // negative length counts as 0. A successful resize may move the samples, which makes pointers
    // and spans taken earlier invalid.
    if (wanted == FData.size()
        || length > MaxBlockOutputBytes / static_cast<std::int64_t>(sizeof(double))) {
        return false;
    }
    FData.resize(wanted, 0.0);
    return true;
}

void TCustomFloatBlock::ZeroData() noexcept
{
    std::fill(FData.begin(), FData.end(), 0.0);
}

std::span<const double> TCustomFloatBlock::InputSamples(ISource *aSource) const
{
    if (aSource == nullptr || aSource->GetDataTypeSI() != dtFloat64) {
        return {};
    }
    const auto *samples = static_cast<const double *>(aSource->GetDataPointer());
    const std::int64_t size = aSource->GetDataSize();
    if (samples == nullptr || size <= 0) {
        return {};
    }
    // The shorter side decides: an array of 1000 and an input of 800 samples give 800, so a loop
    // over the span stays inside both. The span views the input's own memory and must not outlive
    // it.
    const auto n = std::min(FData.size(), static_cast<std::size_t>(size));
    return {samples, n};
}

TJxPropertyObject *TCustomFloatBlock::AddFloatItem(const char *name,
                                                   std::uint32_t textID,
                                                   double min,
                                                   double max,
                                                   std::span<const double> offered,
                                                   const WideString &unit)
{
    auto *item = dynamic_cast<TJxPropertyObject *>(
        InterfaceItems().RegisterInterfaceItem(this, name, textID, 5500));
    // The cast gives null when the registered item is of another class; the attributes are then
    // skipped and the caller receives null.
    if (item != nullptr) {
        item->AddAttributeFloatMin(min, true);
        item->AddAttributeFloatMax(max, true);
        item->AddAttributeAllowedSet(offered);
        if (!unit.empty()) {
            item->AddAttributeJxUnit(unit, true);
        }
    }
    return item;
}

void TCustomFloatBlock::ReadRecord(TIFFStream *aIFF,
                                   PChunkItem aChunk,
                                   TFourChars id,
                                   std::span<std::uint8_t> record,
                                   std::uint32_t minimum)
{
    // Reading into a scratch buffer leaves the defaults in place beyond the stored bytes. If 8
    // bytes of a 16-byte record are stored and the minimum allows it, the first 8 are replaced and
    // the last 8 stay.
    std::vector<std::uint8_t> bytes(record.size());
    const std::uint32_t stored =
        TIFFHelper(aIFF, aChunk)
            .ReadRecord(id, bytes.data(), static_cast<std::uint32_t>(bytes.size()), minimum);
    std::copy_n(bytes.begin(), stored, record.begin());
}

void TCustomFloatBlock::WriteRecord(TIFFStream *aIFF,
                                    PChunkItem aChunk,
                                    TFourChars id,
                                    std::span<const std::uint8_t> record)
{
    (void)TIFFHelper(aIFF, aChunk)
        .Write(id, record.data(), static_cast<std::uint32_t>(record.size()), true);
}

namespace {

// Lays the pair out as first value at byte 0 and second at byte 8, in the machine's byte order.
// ReadDoublePair relies on the same layout, both for its defaults and for taking the values back
// out.
std::array<std::uint8_t, 16> DoublePairRecord(const std::pair<double, double> &values) noexcept
{
    std::array<std::uint8_t, 16> record{};
    std::memcpy(record.data(), &values.first, 8);
    std::memcpy(record.data() + 8, &values.second, 8);
    return record;
}

} // namespace

TCustomFloatBlock::TDoublePair TCustomFloatBlock::ReadDoublePair(
    TIFFStream *aIFF, PChunkItem aChunk, TFourChars id, TDoublePair defaults, std::uint32_t minimum)
{
    std::array<std::uint8_t, 16> record = DoublePairRecord(defaults);
    ReadRecord(aIFF, aChunk, id, record, minimum);
    std::memcpy(&defaults.first, record.data(), 8);
    std::memcpy(&defaults.second, record.data() + 8, 8);
    return defaults;
}

void TCustomFloatBlock::WriteDoublePair(TIFFStream *aIFF,
                                        PChunkItem aChunk,
                                        TFourChars id,
                                        TDoublePair values)
{
    WriteRecord(aIFF, aChunk, id, DoublePairRecord(values));
}

void TCustomFloatBlock::SourceConnected()
{
    const std::int32_t count = GetSourceCount();
    if (count > 0) {
        // The newest input sits at the last index. The output takes its domain before the
        // pretended change, so that the computation this triggers already works in the right
        // domain.
        const TComPtr<ISource> input = GetSource(count - 1);
        if (FTakeInputDomain && count == 1 && FOutput != nullptr) {
            FOutput->SetDomain(input->GetDomain());
        }
        PretendInputChanges(ChangeAllButStreamContinues, input.Get());
    }
    TCustomMIMO::SourceConnected();
}

void TCustomFloatBlock::SourceChangedEvent(TObject *sender,
                                           IInterface *aSource,
                                           std::uint32_t dwChanges)
{
    // Other exceptions than the floating-point fault pass through to the caller.
    try {
        TCustomMIMO::SourceChangedEvent(sender, aSource, dwChanges);
    } catch (const EMathError &) {
        // A floating-point fault ends this block's handling only (held changes released).
    }
}

void TCustomFloatBlock::PretendInputChanges(std::uint32_t changes, ISource *source)
{
    // The reference held here keeps the input alive while the sink runs the computation.
    TComPtr<ISource> input(source);
    if (!input) {
        input = GetSource(0);
    }
    if (!input) {
        return;
    }
    try {
        EventSink().PretendChanges(input.Get(), changes);
    } catch (const EMathError &) {
        // As for a reported change: the fault ends the recomputation only.
    }
}

bool TCustomFloatBlock::ContinuesSameStream(std::uint32_t dwChanges) noexcept
{
    constexpr std::uint32_t restart = ChangeOutputRange | ChangeSampleFrequency | ChangeUnit;
    // New data flagged as continuing gives true; the same flags with a unit change added give
    // false, since earlier samples no longer match the new ones.
    return (dwChanges & ChangeStreamContinues) != 0 && (dwChanges & restart) == 0;
}

WideString TCustomFloatBlock::FirstInputUnit() const
{
    // GetSource is not a const method, hence the cast; nothing is changed through it.
    const TComPtr<ISource> input = const_cast<TCustomFloatBlock *>(this)->GetSource(0);
    return input ? input->GetUnit() : GlobalUnitText(SourceTextDefaultUnit);
}

} // namespace kelvara
