#include "protocols/decoders/TIOCANDecoder.h"

#include "chunkfiles/TIFFHelper.h"
#include "common/UnitTexts.h"
#include "foundation/TJxInterfaceItemListObjectForward.h"
#include "foundation/TJxPropertyObject.h"
#include "platform/rtl/PublishedMembers.h"
#include "protocols/decoders/TWorkerCANDecoder.h"
#include "signals/ISource.h"
#include "signals/SignalFlags.h"
#include "signals/TCustomBaseOutput.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace kelvara {
namespace {

constexpr TFourChars ChunkSettings = TFourChars::FromText("CAND");
constexpr std::uint32_t SettingsSize = 24;
constexpr TUICategory SettingsCategory = 5500;
constexpr std::uint32_t TextVolt = 0x1000A4;
constexpr std::int32_t BitRates[] = {10000, 125000, 250000, 500000, 1000000};

double ReadDouble(const std::uint8_t *bytes) noexcept
{
    std::uint64_t bits = 0;
    for (int i = 0; i < 8; ++i) {
        bits |= static_cast<std::uint64_t>(bytes[i]) << (8 * i);
    }
    return std::bit_cast<double>(bits);
}

void WriteDouble(std::uint8_t *bytes, double value) noexcept
{
    const auto bits = std::bit_cast<std::uint64_t>(value);
    for (int i = 0; i < 8; ++i) {
        bytes[i] = static_cast<std::uint8_t>(bits >> (8 * i));
    }
}

} // namespace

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
    if (TCustomBaseOutput *output = GetOutputObj(0)) {
        output->UnregisterColorAndModeProperty();
    }
    SetNameID(0x1001C4);
    FImageIndex = 28;
    SetDescriptionID(0x1003E2);
    SetHelpContext(676);

    TJxInterfaceItemListObject &items = InterfaceItems();
    if (auto *bitRate = dynamic_cast<TJxPropertyObject *>(
            items.RegisterInterfaceItem(FWorkerCANDecoder, "BitRate", 0x1001C3, SettingsCategory))) {
        bitRate->AddAttributeFloatMin(0.001, /*bReplaceIfPresent=*/false);
        bitRate->AddAttributeAllowedSet(std::span<const std::int32_t>(BitRates));
        bitRate->AddAttributeJxUnit(UnitBitRate, /*bReplaceIfPresent=*/false);
    }
    items.RegisterInterfaceItem(this, "MidLevel", 0x1001DD, SettingsCategory);
    FWorkerCANDecoder->SetBitRate(DefaultSettings[0]);
    FWorkerCANDecoder->SetHighLevel(DefaultSettings[1]);
    FWorkerCANDecoder->SetLowLevel(DefaultSettings[2]);
}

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
        ~THold() { Block.ReleaseSettingsChanges(); }
    } hold(*this);
    FWorkerCANDecoder->SetHighLevel(value);
    FWorkerCANDecoder->SetLowLevel(value);
}

WideString TIOCANDecoder::GetMidLevelUnit() const
{
    const TComPtr<ISource> input = const_cast<TIOCANDecoder *>(this)->GetSource(0);
    return input ? input->GetUnit() : GlobalUnitText(TextVolt);
}

void TIOCANDecoder::WorkerPropertyChanged(TObject *sender, std::string_view sName)
{
    if (sName == "HighLevel" || sName == "LowLevel") {
        sName = "MidLevel";
    }
    TInterfaced::WorkerPropertyChanged(sender, sName);
}

void TIOCANDecoder::SourceChanged(ISource *aSource, std::uint32_t dwChanges)
{
    if ((dwChanges & ChangeUnit) != 0) {
        InterfaceItems().AttributeChanged("MidLevel", "Unit");
    }
    TInterfaced::SourceChanged(aSource, dwChanges);
}

void TIOCANDecoder::SourceConnected()
{
    TInterfaced::SourceConnected();
    InterfaceItems().AttributeChanged("MidLevel", "Unit");
}

std::uint32_t TIOCANDecoder::LoadData(TIFFStream *aIFF, PChunkItem aChunk, std::uint32_t dwOptions)
{
    const std::uint32_t result = TInterfaced::LoadData(aIFF, aChunk, dwOptions);
    std::array<std::uint8_t, SettingsSize> bytes{};
    for (std::size_t i = 0; i < DefaultSettings.size(); ++i) {
        WriteDouble(&bytes[8 * i], DefaultSettings[i]);
    }
    if (aChunk) {
        TIFFHelper(aIFF, aChunk).ReadFront(ChunkSettings, bytes.data(), SettingsSize);
    }
    // A stored level that is no finite number loads as the default rather than failing the
    // whole load.
    FWorkerCANDecoder->SetBitRate(ReadDouble(&bytes[0]));
    for (const std::size_t field : {std::size_t{1}, std::size_t{2}}) {
        double level = ReadDouble(&bytes[8 * field]);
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
    std::array<std::uint8_t, SettingsSize> bytes{};
    WriteDouble(&bytes[0], FWorkerCANDecoder->GetBitRate());
    WriteDouble(&bytes[8], FWorkerCANDecoder->GetHighLevel());
    WriteDouble(&bytes[16], FWorkerCANDecoder->GetLowLevel());
    (void)TIFFHelper(aIFF, aChunk).Write(ChunkSettings, bytes.data(), SettingsSize, /*replaceIfPresent=*/true);
    return result;
}

} // namespace kelvara
