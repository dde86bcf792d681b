/*
 * Wraps the CAN decoding worker as a signal block with a bit rate and one threshold. The worker
 * knows a high and a low level, while the user sees their middle as MidLevel, so setters, change
 * reports and the unit are translated between the two views. The settings live in the worker and
 * are stored as a fixed binary record. Both loading and creation start from DefaultSettings, whose
 * order is bit rate, high level, low level.
 */
#include "protocols/decoders/TIOCANDecoder.h"

#include "chunkfiles/TIFFHelper.h"
#include "common/UnitTexts.h"
#include "foundation/TJxInterfaceItemListObjectForward.h"
#include "foundation/TJxPropertyObject.h"
#include "platform/rtl/PublishedMembers.h"
#include "protocols/decoders/DecoderBlockSettings.h"
#include "protocols/decoders/TWorkerCANDecoder.h"
#include "signals/ISource.h"
#include "signals/SignalFlags.h"
#include "signals/TCustomBaseOutput.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace kelvara {
namespace {

constexpr TFourChars CANChunkSettings = TFourChars::FromText("CAND");
// Three doubles of 8 bytes: bit rate at offset 0, high level at 8, low level at 16.
constexpr std::uint32_t CANSettingsSize = 24;
constexpr std::int32_t BitRates[] = {10000, 125000, 250000, 500000, 1000000};

} // namespace

// MidLevel belongs to the block and not to the worker, so it needs its own published entry. The
// unit has no setter, as it follows the input.
constexpr TPublishedProperty IOCANDecoderProperties[] = {
    PublishedProperty<&TIOCANDecoder::GetMidLevel, &TIOCANDecoder::SetMidLevel>("MidLevel",
                                                                              TypeInfoDouble),
    PublishedProperty<&TIOCANDecoder::GetMidLevelUnit>("MidLevelUnit", TypeInfoWideString),
};
constinit const TPublishedClass TIOCANDecoder::Published{
    &TCustomMIMO::Published, IOCANDecoderProperties, {}};

TIOCANDecoder::TIOCANDecoder(IInterface *controller)
    : TInterfaced(&NewWorker<TWorkerCANDecoder, TJXDataWorkerSISO>, nullptr, controller)
    , FWorkerCANDecoder(static_cast<TWorkerCANDecoder *>(FWorker.Get()))
{
    FCopyDataDistribution = false;
}

TCustomSignal *TIOCANDecoder::NewInstance() const
{
    return CreateObject<TIOCANDecoder>();
}

void TIOCANDecoder::CreateSubObjects()
{
    TInterfaced::CreateSubObjects();
    // The output may be missing, hence the test; its colour and mode item is withdrawn from the
    // user.
    if (TCustomBaseOutput *output = GetOutputObj(0)) {
        output->UnregisterColorAndModeProperty();
    }
    SetNameID(0x1001C4);
    FImageIndex = 28;
    SetDescriptionID(0x1003E2);
    SetHelpContext(676);

    TJxInterfaceItemListObject &items = InterfaceItems();
    // The bit rate is registered on the worker, whereas MidLevel below is registered on this
    // block, which computes it.
    if (auto *bitRate = dynamic_cast<TJxPropertyObject *>(items.RegisterInterfaceItem(
            FWorkerCANDecoder, "BitRate", 0x1001C3, DecoderSettingsCategory))) {
        bitRate->AddAttributeFloatMin(0.001, /*bReplaceIfPresent=*/false);
        bitRate->AddAttributeAllowedSet(std::span<const std::int32_t>(BitRates));
        bitRate->AddAttributeJxUnit(UnitBitRate, /*bReplaceIfPresent=*/false);
    }
    items.RegisterInterfaceItem(this, "MidLevel", 0x1001DD, DecoderSettingsCategory);
    // Written into the worker here so that a new block and one loaded without a record begin with
    // the same three values.
    FWorkerCANDecoder->SetBitRate(DefaultSettings[0]);
    FWorkerCANDecoder->SetHighLevel(DefaultSettings[1]);
    FWorkerCANDecoder->SetLowLevel(DefaultSettings[2]);
}

// Levels of 3.5 and 1.5 give 2.5. Writing 2.5 back through SetMidLevel sets both levels to 2.5, so
// the distance between them is lost.
double TIOCANDecoder::GetMidLevel() const
{
    return (FWorkerCANDecoder->GetHighLevel() + FWorkerCANDecoder->GetLowLevel()) * 0.5;
}

void TIOCANDecoder::SetMidLevel(double value)
{
    // Both levels change before the input is decoded again, once.
    struct THold
    {
        TIOCANDecoder &Block;
        explicit THold(TIOCANDecoder &block)
            : Block(block)
        {
            Block.HoldSettingsChanges();
        }
        // Releasing in the destructor covers an exception from either setter too. As the hold is
        // declared before the setters run, it ends after both.
        ~THold() { Block.ReleaseSettingsChanges(); }
    } hold(*this);
    FWorkerCANDecoder->SetHighLevel(value);
    FWorkerCANDecoder->SetLowLevel(value);
}

WideString TIOCANDecoder::GetMidLevelUnit() const
{
    // GetSource is not const, so the cast is needed to ask for the input from a const getter;
    // nothing is changed through it here.
    const TComPtr<ISource> input = const_cast<TIOCANDecoder *>(this)->GetSource(0);
    // With no input connected the threshold is shown in volts.
    return input ? input->GetUnit() : GlobalUnitText(VoltUnitTextID);
}

void TIOCANDecoder::WorkerPropertyChanged(TObject *sender, std::string_view sName)
{
    // No interface item exists for the worker's two levels; under their own names the change would
    // not reach the MidLevel item. Other names, such as BitRate, pass unchanged.
    if (sName == "HighLevel" || sName == "LowLevel") {
        sName = "MidLevel";
    }
    TInterfaced::WorkerPropertyChanged(sender, sName);
}

void TIOCANDecoder::SourceChanged(ISource *aSource, std::uint32_t dwChanges)
{
    if ((dwChanges & ChangeUnit) != 0) {
        // The unit of MidLevel is taken from the source on each request, so its display has to be
        // told when the source's unit changes.
        InterfaceItems().AttributeChanged("MidLevel", "Unit");
    }
    TInterfaced::SourceChanged(aSource, dwChanges);
}

void TIOCANDecoder::SourceConnected()
{
    TInterfaced::SourceConnected();
    // A new source may bring another unit without reporting a change of it, so the display is
    // refreshed here as well.
    InterfaceItems().AttributeChanged("MidLevel", "Unit");
}

std::uint32_t TIOCANDecoder::LoadData(TIFFStream *aIFF, PChunkItem aChunk, std::uint32_t dwOptions)
{
    const std::uint32_t result = TInterfaced::LoadData(aIFF, aChunk, dwOptions);
    std::array<std::uint8_t, CANSettingsSize> bytes{};
    // The buffer is filled with defaults in the record's own layout before reading. A 16-byte
    // record thus brings bit rate and high level, while bytes 16 to 23 still hold the default low
    // level. Without a chunk all three defaults are applied, replacing the worker's present
    // settings.
    for (std::size_t i = 0; i < DefaultSettings.size(); ++i) {
        WriteSettingsField<double>(&bytes[8 * i], DefaultSettings[i]);
    }
    if (aChunk) {
        // A record without the bit rate is short; a longer one keeps the defaults of what it
        // does not reach.
        (void)TIFFHelper(aIFF, aChunk)
            .ReadRecord(CANChunkSettings, bytes.data(), CANSettingsSize, 8);
    }
    // A stored level that is no finite number loads as the default rather than failing the
    // whole load.
    FWorkerCANDecoder->SetBitRate(ReadSettingsField<double>(&bytes[0]));
    // Field numbers serve both as index into DefaultSettings and, times 8, as offset into the
    // record: 1 is the high level at 8, 2 the low level at 16.
    for (const std::size_t field : {std::size_t{1}, std::size_t{2}}) {
        double level = ReadSettingsField<double>(&bytes[8 * field]);
        if (!std::isfinite(level)) {
            level = DefaultSettings[field];
        }
        if (field == 1) {
            FWorkerCANDecoder->SetHighLevel(level);
        } else {
            FWorkerCANDecoder->SetLowLevel(level);
        }
    }
    return result;
}

std::uint32_t TIOCANDecoder::SaveData(TIFFStream *aIFF, PChunkItem aChunk, std::uint32_t dwOptions)
{
    const std::uint32_t result = TInterfaced::SaveData(aIFF, aChunk, dwOptions | LoadSaveWithoutData);
    // Stores the two levels separately and not their middle, so a worker with different levels
    // comes back unchanged. The offsets must match those in LoadData.
    std::array<std::uint8_t, CANSettingsSize> bytes{};
    WriteSettingsField<double>(&bytes[0], FWorkerCANDecoder->GetBitRate());
    WriteSettingsField<double>(&bytes[8], FWorkerCANDecoder->GetHighLevel());
    WriteSettingsField<double>(&bytes[16], FWorkerCANDecoder->GetLowLevel());
    (void)TIFFHelper(aIFF, aChunk)
        .Write(CANChunkSettings, bytes.data(), CANSettingsSize, /*replaceIfPresent=*/true);
    return result;
}

} // namespace kelvara
