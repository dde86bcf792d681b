/*
 * Copies the raw samples of up to three sources into byte arrays and serves them from there, so
 * that the outputs stand still while the sources go on. SourceChanged gathers change bits per port
 * in FChanges; Sample later plays them to the base class port by port and then copies the samples,
 * with the outputs' own notifications held back meanwhile. The arrays get their length through
 * SetOutputDataSize, so a port must have been sized before Sample can fill it. bEmpty decides
 * whether new data is taken at once or waits for the next Sample; a successful copy or a load
 * clears it.
 */
#include "processing/blocks/TIOMemHold.h"

#include "chunkfiles/TIFFHelper.h"
#include "chunkfiles/TIFFStream.h"
#include "common/SampleRoutines.h"
#include "common/TextTable.h"
#include "foundation/IJXObject.h"
#include "foundation/TJxInterfaceItemListObjectForward.h"
#include "foundation/TJxInterfaceItemObject.h"
#include "foundation/TSourceEventsMultiSink.h"
#include "platform/rtl/PublishedMembers.h"
#include "processing/blocks/TCustomFloatBlock.h"
#include "signals/ISource.h"
#include "signals/SignalChunkIDs.h"
#include "signals/SignalFlags.h"
#include "signals/TCustomBaseOutput.h"
#include "signals/TCustomOutput.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace kelvara {

namespace {

constexpr TFourChars ChunkSourceLineColor = TFourChars::FromText("COLR");
constexpr std::uint32_t TextSampleOf = 0x1000EB;
constexpr std::uint32_t TextVersus = 0x1000B2;

// Holds the changes of the outputs for a scope and releases them on every way out.
class TOutputsHold
{
public:
    // Each output found is also kept by a reference in FKeep, because a listener told of a change
    // may let go of an output before the destructor reaches it.
    explicit TOutputsHold(TCustomMIMO &block)
    {
        for (std::int32_t i = 0; i < block.GetOutputCount(); ++i) {
            if (TCustomBaseOutput *output = block.GetOutputObj(i)) {
                FKeep.emplace_back(output->Self());
                FOutputs.push_back(output);
                output->HoldChanges(false);
            }
        }
    }
    ~TOutputsHold()
    {
        // The body runs before the members are destroyed, so the references in FKeep still cover
        // the plain pointers used here.
        for (TCustomBaseOutput *output : FOutputs) {
            output->ReleaseChanges();
        }
    }
    TOutputsHold(const TOutputsHold &) = delete;
    TOutputsHold &operator=(const TOutputsHold &) = delete;

private:
    std::vector<TComPtr<IInterface>> FKeep;
    std::vector<TCustomBaseOutput *> FOutputs;
};

WideString SourceDisplayName(ISource *source)
{
    const TComPtr<IJXObject> named = Query<IJXObject>(source);
    if (!named) {
        return {};
    }
    return named->GetName(0, {TNameFlag::nfAliasIfAvailable, TNameFlag::nfShort});
}

} // namespace

constexpr TPublishedMethod MemHoldMethods[] = {
    PublishedMethod<&TCustomMemHold::Sample>("Sample")};
constinit const TPublishedClass TCustomMemHold::Published{
    &TCustomMIMO::Published, {}, MemHoldMethods};

// The clamp to 1..3 keeps every port number a valid index into FData, bEmpty and FChanges, which
// have three elements each.
TCustomMemHold::TCustomMemHold(IInterface *controller, std::int32_t numPorts)
    : TInterfaced(controller)
    , FNumPorts(std::clamp(numPorts, 1, 3))
{
    FMode = TMimoMode::mmOneToOne;
    EventSink().SetWaitOnAll(false);
    SetCatalogueEntry(0x10016E, 0x1003F0, 0, 71);
    FSupportedDataTypesSI = AllDataTypes;
    if (FNumPorts > 1) {
        SetMaxSourceCount(FNumPorts);
    }
}

void TCustomMemHold::CreateSubObjects()
{
    TInterfaced::CreateSubObjects();
    for (std::int32_t i = 0; i < FNumPorts; ++i) {
        (void)AddOutput(0, nullptr, -1);
    }
    auto &items = InterfaceItems();
    items.UnRegisterInterfaceItem("Duplicate");
    items.RegisterInterfaceItem(this, "Sample", WideString(u"Sample"), 5500);
    // Disabled until UpdateSampleAction finds as many sources as ports; it runs on each connection
    // and disconnection.
    items.SetEnabled("Sample", false);
}

// An output's port is its place among the outputs. For an object that is none of them the result
// is -1, and the callers then answer with 0, false or null.
std::int32_t TCustomMemHold::PortOf(TObject *output) const noexcept
{
    for (std::int32_t i = 0; i < FNumPorts; ++i) {
        if (static_cast<TObject *>(GetOutputObj(i)) == output) {
            return i;
        }
    }
    return -1;
}

std::int32_t TCustomMemHold::PortElementSize(std::int32_t port) const noexcept
{
    const TCustomBaseOutput *output = GetOutputObj(port);
    return output != nullptr
               ? DataTypeSize(const_cast<TCustomBaseOutput *>(output)->GetDataTypeSI())
               : 0;
}

std::int64_t TCustomMemHold::GetOutputDataSize(TObject *sender)
{
    const std::int32_t port = PortOf(sender);
    const std::int32_t size = port >= 0 ? PortElementSize(port) : 0;
    // Counts samples, not bytes: 8000 bytes of an 8-byte type give 1000. The test for a positive
    // size also keeps a type of unknown size from dividing by zero.
    return size > 0 ? static_cast<std::int64_t>(FData[port].size()) / size : 0;
}

bool TCustomMemHold::SetOutputDataSize(TObject *sender, std::int64_t nDataSize)
{
    const std::int32_t port = PortOf(sender);
    const std::int32_t size = port >= 0 ? PortElementSize(port) : 0;
    // Dividing the limit, rather than multiplying the request, keeps a huge nDataSize from
    // overflowing before it is compared.
    if (size <= 0 || nDataSize > MaxBlockOutputBytes / size) {
        return false;
    }
    const auto count = static_cast<std::size_t>(std::max<std::int64_t>(nDataSize, 0));
    if (count * static_cast<std::size_t>(size) != FData[port].size()) {
        // The bytes that remain keep their values and added ones are zero. The array may move, so
        // a pointer fetched earlier through GetOutputDataPointer must not be used after this.
        FData[port].resize(count * static_cast<std::size_t>(size), 0);
        if (TCustomBaseOutput *first = GetOutputObj(0)) {
            first->Changed(ChangeDataSize);
        }
        Changed(ChangeDataSize);
    }
    return true;
}

void *TCustomMemHold::GetOutputDataPointer(TObject *sender)
{
    const std::int32_t port = PortOf(sender);
    return port >= 0 && !FData[port].empty() ? FData[port].data() : nullptr;
}

void TCustomMemHold::UpdateSampleAction()
{
    auto &items = InterfaceItems();
    items.SetEnabled("Sample", GetSourceCount() == FNumPorts);
    TJxInterfaceItemObject *action = items.InterfaceItemObjectOf("Sample");
    if (action == nullptr) {
        return;
    }
    WideString caption(u"Sample");
    // Without a source the caption stays the plain "Sample". A second source adds its name after a
    // joining text; a third one is not named.
    if (GetSourceCount() > 0) {
        caption = UITexts.GetItem(TextSampleOf);
        caption += u' ';
        caption += SourceDisplayName(GetSource(0).Get());
        if (GetSourceCount() > 1) {
            caption += UITexts.GetItem(TextVersus);
            caption += SourceDisplayName(GetSource(1).Get());
        }
    }
    action->SetItemDisplayName(caption);
}

void TCustomMemHold::SourceConnected()
{
    const std::int32_t count = GetSourceCount();
    if (count == 1) {
        const TComPtr<ISource> first = GetSource(0);
        std::uint32_t mask = first->GetDataTypeSI() & FSupportedDataTypesSI & 0x7FFFFFFFU;
        FElementSize = DataTypeSize(mask);
        // A mask with bits but no size of its own is reduced to its lowest set bit, so that one
        // sample type remains: 0b0110 becomes 0b0010.
        if (FElementSize <= 0 && mask != 0) {
            mask = std::uint32_t{1} << std::countr_zero(mask);
            FElementSize = DataTypeSize(mask);
        }
        // Later sources are checked against this narrowed mask, and the outputs get the same type,
        // from which PortElementSize derives the bytes per sample.
        FSupportedDataTypesSI = mask;
        for (std::int32_t i = 0; i < GetOutputCount(); ++i) {
            GetOutputObj(i)->SetDataTypeSI(mask);
        }
        FDomain = first->GetDomain();
        GetOutputObj(0)->SetDomain(FDomain);
    }
    if (count > 0) {
        // Reports the last source in the list as changed in everything, so that its properties and
        // data pass through the usual change handling without waiting for its next block.
        EventSink().PretendChanges(GetSource(count - 1).Get(), ChangeAllButStreamContinues);
    }
    UpdateSampleAction();
    TInterfaced::SourceConnected();
}

void TCustomMemHold::SourceDisconnected()
{
    FSupportedDataTypesSI = AllDataTypes;
    UpdateSampleAction();
    TInterfaced::SourceDisconnected();
}

bool TCustomMemHold::Compatible(ISource *aSource)
{
    // The holds of two and three sources copy XY traces: time-domain sources only.
    if (aSource == nullptr || (FNumPorts > 1 && aSource->GetDomain() != TDomain::dmTime)) {
        return false;
    }
    return TInterfaced::Compatible(aSource);
}

// Both announcements of a coming change are swallowed: the held copy does not change along with
// its source, so the outputs have nothing to announce.
void TCustomMemHold::SourceChanging(TObject * /*sender*/, IInterface * /*aSource*/) {}

void TCustomMemHold::SourcesChanging(TObject * /*sender*/) {}

void TCustomMemHold::SourceChanged(ISource *aSource, std::uint32_t dwChanges)
{
    const std::int32_t port = IndexOfSource(aSource);
    if (port < 0 || port >= FNumPorts) {
        return;
    }
    dwChanges &= ~ChangeStreamContinues;
    if ((dwChanges & ChangeName) != 0) {
        UpdateSampleAction();
    }
    // The held copy is a single block, so the bit for a continued stream is dropped and the one
    // for its end is set. Bits pile up until Sample clears them.
    FChanges[port] |= dwChanges | ChangeStreamEnds;
    // With two ports, data of the first source may come before the second is connected. Sample
    // then returns at once and the bits stay in FChanges; the data of the second source calls
    // Sample again, which copies both.
    if (bEmpty[port] && (FChanges[port] & ChangeNewData) != 0) {
        Sample();
        return;
    }
    // A name change is passed on at once, since it does not touch the samples, and is then cleared
    // so that Sample does not report it twice. The other collected bits stay.
    const std::uint32_t connections = FChanges[port] & ChangeName;
    FChanges[port] &= ~ChangeName;
    TInterfaced::SourceChanged(aSource, connections);
}

void TCustomMemHold::Sample()
{
    if (GetSourceCount() < FNumPorts) {
        return;
    }
    // Declared before the hold and therefore released after it: the block outlives the
    // notifications that the hold's destructor lets out.
    const TComPtr<IInterface> keepAlive(Self());
    const TOutputsHold hold(*this);
    for (std::int32_t i = 0; i < FNumPorts; ++i) {
        const TComPtr<ISource> source = GetSource(i);
        const std::uint32_t changes = FChanges[i];
        // Calls the base class directly, since the override in this class would only collect the
        // bits again. It must come before the copy, which relies on the size of FData.
        TInterfaced::SourceChanged(source.Get(), changes);
        // A port without new data keeps its old samples, while its other collected changes have
        // already gone through.
        if ((changes & ChangeNewData) != 0 && source->GetDataSize() > 0) {
            const void *samples = source->GetDataPointer();
            const std::int32_t size = DataTypeSize(source->GetDataTypeSI());
            if (samples != nullptr && size > 0 && !FData[i].empty()) {
                // Never more bytes than the source holds.
                const std::size_t available =
                    static_cast<std::size_t>(source->GetDataSize()) * static_cast<std::size_t>(size);
                std::memcpy(FData[i].data(), samples, std::min(FData[i].size(), available));
                // Cleared only after a real copy, so a port that got no samples still takes the
                // next new data at once.
                bEmpty[i] = false;
            }
        }
        FChanges[i] = 0;
    }
}

std::uint32_t
TCustomMemHold::LoadData(TIFFStream *aIFF, PChunkItem aChunk, std::uint32_t dwOptions)
{
    // Reads the sample type stored with the first output before the base class loads. Without that
    // field FElementSize keeps its value.
    if (const PChunkItem container = FirstOutputChunk(aChunk)) {
        TIFFHelper fields(aIFF, container);
        if (fields.Contains(SourceChunkDataType)) {
            FElementSize = DataTypeSize(VarTypeToDataType(fields.ReadWord(SourceChunkDataType, 0)));
        }
    }
    const std::uint32_t result = TInterfaced::LoadData(aIFF, aChunk, dwOptions);
    TIFFHelper fields(aIFF, aChunk);
    if (fields.Contains(ChunkSourceLineColor)) {
        FSourceLineColor = fields.ReadLongInt(ChunkSourceLineColor, FSourceLineColor);
    }
    // Loaded ports count as filled, even without samples, so data from a source connected later
    // waits for an explicit Sample and does not replace the loaded copy.
    bEmpty.fill(false);
    return result;
}

bool TCustomMemHold::SavesOutputsWithoutData(std::uint32_t /*dwOptions*/)
{
    return false;
}

std::uint32_t
TCustomMemHold::SaveData(TIFFStream *aIFF, PChunkItem aChunk, std::uint32_t dwOptions)
{
    const std::uint32_t result = TInterfaced::SaveData(aIFF, aChunk, dwOptions);
    TIFFHelper fields(aIFF, aChunk);
    // The value -1 stands for no colour. The chunk is then removed, so that a colour written
    // earlier does not come back on loading.
    if (FSourceLineColor != -1) {
        (void)fields.WriteLongInt(ChunkSourceLineColor, FSourceLineColor, true);
    } else {
        fields.Remove(ChunkSourceLineColor);
    }
    return result;
}

} // namespace kelvara
