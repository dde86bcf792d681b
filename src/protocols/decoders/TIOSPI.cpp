/*
 * Connects the settings of an SPI decoder to the block's items and to its stored record. The
 * values live in the worker and its two parts: the mode in TWorkerSPI, the levels in its
 * synchronous data decoder, bit order and word size in its bits-to-word part. Mode, bit order and
 * word size are registered directly on those objects, while the level range passes through this
 * block because it joins two properties. LoadData and SaveData share one byte layout, built by
 * SettingsBytes.
 */
#include "protocols/decoders/TIOSPI.h"

#include "chunkfiles/TIFFHelper.h"
#include "common/RangeVariant.h"
#include "common/UnitTexts.h"
#include "foundation/TJxInterfaceItemListObjectForward.h"
#include "foundation/TJxPropertyObject.h"
#include "foundation/TSourceEventsMultiSink.h"
#include "platform/rtl/PublishedMembers.h"
#include "protocols/decoders/DecoderBlockSettings.h"
#include "protocols/decoders/TWorkerBitsToWord.h"
#include "protocols/decoders/TWorkerSPI.h"
#include "protocols/decoders/TWorkerSynchronousDataDecoder.h"
#include "signals/ISource.h"
#include "signals/SignalFlags.h"
#include "signals/TCustomBaseOutput.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace kelvara {
namespace {

constexpr TFourChars SPIChunkSettings = TFourChars::FromText("SPIS");
constexpr std::uint32_t SPISettingsSize = 28;
constexpr std::uint32_t TextBit = 0x1000A0;
// These levels stand in both for a field the stored record does not reach and for a stored level
// that is not finite.
constexpr double DefaultHighLevel = 2.0;
constexpr double DefaultLowLevel = 0.8;
constexpr std::int32_t ModeValues[] = {0, 1, 2, 3};
constexpr std::int32_t WordSizes[] = {4, 8, 12, 16, 24, 32};

using TSettingsBytes = std::array<std::uint8_t, SPISettingsSize>;

// Serves both directions: SaveData writes the result, and LoadData uses it as the defaults that a
// stored record overlays. The fields lie at 0, 4, 12, 20 and 24 and fill the 28 bytes without a
// gap (24 + 4), so a new field needs a larger SPISettingsSize.
TSettingsBytes SettingsBytes(std::uint32_t mode, double high, double low, std::uint32_t bitOrder, std::int32_t wordSize)
{
    TSettingsBytes bytes{};
    WriteSettingsField(&bytes[0], mode);
    WriteSettingsField(&bytes[4], high);
    WriteSettingsField(&bytes[12], low);
    WriteSettingsField(&bytes[20], bitOrder);
    WriteSettingsField(&bytes[24], wordSize);
    return bytes;
}

} // namespace

constexpr TPublishedProperty IOSPIProperties[] = {
    PublishedProperty<&TIOSPI::GetSignalLevel, &TIOSPI::SetSignalLevel>("SignalLevel", TypeInfoVariant),
};
constexpr TPublishedMethod IOSPIMethods[] = {PublishedMethod<&TIOSPI::SwapInputs>("SwapInputs")};
constinit const TPublishedClass TIOSPI::Published{&TCustomMIMO::Published, IOSPIProperties, IOSPIMethods};

// FWorkerSPI is a typed view of the base's FWorker, which exists by then because bases are built
// before members. The cast is unchecked and relies on NewWorker naming the same class.
TIOSPI::TIOSPI(IInterface *controller)
    : TInterfaced(&NewWorker<TWorkerSPI, TJXDataWorkerMISO>, nullptr, controller)
    , FWorkerSPI(static_cast<TWorkerSPI *>(FWorker.Get()))
{
    FCopyDataDistribution = false;
    FDoSettingsChangedOnPropertyChanged = true;
}

TCustomSignal *TIOSPI::NewInstance() const
{
    return CreateObject<TIOSPI>();
}

void TIOSPI::CreateSubObjects()
{
    TInterfaced::CreateSubObjects();
    if (TCustomBaseOutput *output = GetOutputObj(0)) {
        output->UnregisterColorAndModeProperty();
    }
    SetNameID(0x100461);
    SetDescriptionID(0x18017E);
    SetHelpContext(1247);
    FImageIndex = 74;
    SetMaxSourceCount(2);

    TJxInterfaceItemListObject &items = InterfaceItems();
    // The alias at each index names the mode at that index, so SPIModeAliases and ModeValues need
    // the same order and length. Values outside the list are not allowed for this item.
    if (auto *mode = dynamic_cast<TJxPropertyObject *>(
            items.RegisterInterfaceItem(FWorkerSPI, "Mode", 0x10036A, DecoderSettingsCategory))) {
        mode->AddAttributeAllowedSet(std::span<const std::int32_t>(ModeValues));
        std::array<WideString, SPIModeAliases.size()> aliases;
        std::transform(SPIModeAliases.begin(), SPIModeAliases.end(), aliases.begin(),
                       [](const char16_t *text) { return WideString(text); });
        mode->AddAttributeValueAliases(std::span<const std::int32_t>(ModeValues), std::span<const WideString>(aliases));
        mode->AddAttributeUserDefinedAllowed(false);
    }
    items.RegisterInterfaceItem(
        FWorkerSPI->BitsToWord(), "BitOrder", 0x10045D, DecoderSettingsCategory);
    // The listed sizes are suggestions within the limits 2 and 32. Unlike "Mode", this item does
    // not turn user-defined values off, so a size such as 10 lies within its limits without being
    // in the list.
    if (auto *wordSize = dynamic_cast<TJxPropertyObject *>(items.RegisterInterfaceItem(
            FWorkerSPI->BitsToWord(), "WordSize", 0x100460, DecoderSettingsCategory))) {
        wordSize->AddAttributeIntMin(2);
        wordSize->AddAttributeIntMax(32);
        wordSize->AddAttributeAllowedSet(std::span<const std::int32_t>(WordSizes));
        wordSize->AddAttributeJxUnit(GlobalUnitText(TextBit), /*bReplaceIfPresent=*/false);
    }
    // Registered on the block and not on the worker, since the range is put together by
    // GetSignalLevel and taken apart by SetSignalLevel.
    if (auto *level = dynamic_cast<TJxPropertyObject *>(
            items.RegisterInterfaceItem(this, "SignalLevel", 0x100129, DecoderSettingsCategory))) {
        level->AddAttributeJxUnit(GlobalUnitText(VoltUnitTextID), /*bReplaceIfPresent=*/false);
    }
    items.RegisterInterfaceItem(this, "SwapInputs", 0x100137, DecoderSettingsCategory);
    items.SetEnabled("SwapInputs", false);
}

Variant TIOSPI::GetSignalLevel() const
{
    const TWorkerSynchronousDataDecoder *decoder = FWorkerSPI->SynchronousDataDecoder();
    return VarRangeCreate(decoder->GetLowLevel(), decoder->GetHighLevel());
}

void TIOSPI::SetSignalLevel(const Variant &value)
{
    const Variant range = VarAsRange(value);
    TWorkerSynchronousDataDecoder *decoder = FWorkerSPI->SynchronousDataDecoder();
    TJxInterfaceItemListObject &items = InterfaceItems();
    items.HoldChanges();
    // The hold has to be released on both ways out; a setter that throws would otherwise leave the
    // item changes held for good.
    try {
        decoder->SetLowLevel(VarRangeLow(range));
        decoder->SetHighLevel(VarRangeHigh(range));
    } catch (...) {
        items.ReleaseChanges();
        throw;
    }
    items.ReleaseChanges();
}

void TIOSPI::SwapInputs()
{
    if (!ExchangeTwoInputs()) {
        return;
    }
    // After the exchange, index 0 is the line that carried the data before. Only this source is
    // told of a change, and only if there is one at that index.
    if (const TComPtr<ISource> clock = GetSource(0)) {
        EventSink().PretendChanges(clock.Get(), ChangeName);
    }
}

void TIOSPI::SourceConnected()
{
    UpdateSwapInputs();
    TInterfaced::SourceConnected();
}

void TIOSPI::SourceDisconnected()
{
    UpdateSwapInputs();
    TInterfaced::SourceDisconnected();
}

void TIOSPI::WorkerPropertyChanged(TObject *sender, std::string_view sName)
{
    // Dropped before the base hears of it; CreateSubObjects registers no item for the clock edge.
    if (sName == "ClockEdge") {
        return;
    }
    // The two levels belong to one item of this block, so either change is passed on under that
    // item's name and with the block as sender.
    if (sName == "HighLevel" || sName == "LowLevel") {
        TInterfaced::WorkerPropertyChanged(this, "SignalLevel");
        return;
    }
    TInterfaced::WorkerPropertyChanged(sender, sName);
}

std::uint32_t TIOSPI::LoadData(TIFFStream *aIFF, PChunkItem aChunk, std::uint32_t dwOptions)
{
    const std::uint32_t result = TInterfaced::LoadData(aIFF, aChunk, dwOptions);
    // The stored record is read over these defaults. One of 12 bytes replaces the mode and the
    // high level, while the low level stays 0.8, the bit order 0 and the word size 8. Without a
    // chunk all defaults are applied, so a load replaces the earlier settings in that case too.
    TSettingsBytes bytes = SettingsBytes(0, DefaultHighLevel, DefaultLowLevel, 0, 8);
    if (aChunk) {
        // A record without the mode is short; a longer one keeps the defaults of what it
        // does not reach.
        (void)TIFFHelper(aIFF, aChunk)
            .ReadRecord(SPIChunkSettings, bytes.data(), SPISettingsSize, 4);
    }
    // Each level falls back by itself: a stored NaN as high level gives 2.0, and a finite low
    // level beside it is still taken.
    const auto finiteOr = [](double value, double fallback) { return std::isfinite(value) ? value : fallback; };
    // Five setters follow; holding the settings changes keeps them from taking effect one by one
    // on a half-loaded set. The catch block keeps hold and release in balance.
    HoldSettingsChanges();
    try {
        // The mode and bit order are their fields' low bytes, and a word size outside 2 to 32
        // leaves the word size; a field this decoder does not know is named by the load as
        // damaged.
        (void)StoredInRange(aIFF, ReadSettingsField<std::uint32_t>(&bytes[0]), 0, 3);
        // The range check above only reports and its answer is dropped. A stored 258 (bytes 2, 1,
        // 0, 0) is reported as out of range, yet the mode set is the low byte, 2.
        FWorkerSPI->SetMode(bytes[0]);
        TWorkerSynchronousDataDecoder *decoder = FWorkerSPI->SynchronousDataDecoder();
        decoder->SetHighLevel(finiteOr(ReadSettingsField<double>(&bytes[4]), DefaultHighLevel));
        decoder->SetLowLevel(finiteOr(ReadSettingsField<double>(&bytes[12]), DefaultLowLevel));
        TWorkerBitsToWord *bitsToWord = FWorkerSPI->BitsToWord();
        (void)StoredInRange(aIFF, ReadSettingsField<std::uint32_t>(&bytes[20]), 0, 1);
        bitsToWord->SetBitOrder(static_cast<TWorkerBitsToWordBitOrder>(bytes[20]));
        const auto wordSize = ReadSettingsField<std::int32_t>(&bytes[24]);
        (void)StoredInRange(aIFF, wordSize, 2, 32);
        bitsToWord->SetWordSize(wordSize);
    } catch (...) {
        ReleaseSettingsChanges();
        throw;
    }
    ReleaseSettingsChanges();
    return result;
}

std::uint32_t TIOSPI::SaveData(TIFFStream *aIFF, PChunkItem aChunk, std::uint32_t dwOptions)
{
    // The flag has to be added before the base saves, as the base call receives the options. One
    // connected source is enough here. The settings record further down is written whether or not
    // the flag is set.
    if ((dwOptions & LoadSaveInputsInside) != 0 && GetSourceCount() > 0) {
        dwOptions |= LoadSaveWithoutData;
    }
    const std::uint32_t result = TInterfaced::SaveData(aIFF, aChunk, dwOptions);
    const TWorkerSynchronousDataDecoder *decoder = FWorkerSPI->SynchronousDataDecoder();
    const TWorkerBitsToWord *bitsToWord = FWorkerSPI->BitsToWord();
    const TSettingsBytes bytes = SettingsBytes(FWorkerSPI->GetMode(), decoder->GetHighLevel(), decoder->GetLowLevel(),
                                               static_cast<std::uint32_t>(bitsToWord->GetBitOrder()),
                                               bitsToWord->GetWordSize());
    (void)TIFFHelper(aIFF, aChunk)
        .Write(SPIChunkSettings, bytes.data(), SPISettingsSize, /*replaceIfPresent=*/true);
    return result;
}

} // namespace kelvara
