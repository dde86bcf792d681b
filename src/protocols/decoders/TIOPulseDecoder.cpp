/*
 * Puts the user's settings in front of a counting worker that holds the only copy of the two
 * levels. SetSignalLevel, LoadData and the first preset write them into the worker, while
 * GetSignalLevel and SaveData read them back, so the block has no level field to keep in step.
 * Changes the worker reports come back through WorkerPropertyChanged, which folds both levels into
 * the one item "SignalLevel". Connecting or disconnecting a source refreshes whether the swap is
 * offered.
 */
#include "protocols/decoders/TIOPulseDecoder.h"

#include "chunkfiles/TIFFHelper.h"
#include "common/RangeVariant.h"
#include "common/UnitRoutines.h"
#include "common/UnitTexts.h"
#include "foundation/TJxInterfaceItemListObjectForward.h"
#include "foundation/TJxPropertyObject.h"
#include "foundation/TSourceEventsMultiSink.h"
#include "platform/rtl/NumberFormat.h"
#include "platform/rtl/PublishedMembers.h"
#include "protocols/decoders/DecoderBlockSettings.h"
#include "protocols/decoders/TWorkerPulseDecoder.h"
#include "signals/SignalFlags.h"
#include "signals/TCustomBaseOutput.h"

#include <bit>
#include <vector>

namespace kelvara {
namespace {

constexpr TFourChars ChunkLevels = TFourChars::FromText("PLSD");
constexpr std::uint32_t LevelsSize = 24;
constexpr std::int32_t LevelsVersion = 3;
// The changes a swap of the tracks makes both sources report: new data of a new stream, the
// names and colours, every property.
constexpr std::uint32_t ChangeSwappedInput = 0x980000FF;

} // namespace

constexpr TPublishedProperty IOPulseDecoderProperties[] = {
    PublishedProperty<&TIOPulseDecoder::GetSignalLevel, &TIOPulseDecoder::SetSignalLevel>(
        "SignalLevel", TypeInfoVariant),
};
constexpr TPublishedMethod IOPulseDecoderMethods[] = {
    PublishedMethod<&TIOPulseDecoder::SwapInputs>("SwapInputs"),
};
constinit const TPublishedClass TIOPulseDecoder::Published{
    &TCustomMIMO::Published, IOPulseDecoderProperties, IOPulseDecoderMethods};

// The base is built before FWorkerPulseDecoder, so FWorker is there to be cast. The static_cast
// checks nothing: the type given to NewWorker and the type cast to have to stay the same.
TIOPulseDecoder::TIOPulseDecoder(IInterface *controller)
    : TCustomWorkerMISO(&NewWorker<TWorkerPulseDecoder, TJXDataWorkerMISO>, nullptr, controller)
    , FWorkerPulseDecoder(static_cast<TWorkerPulseDecoder *>(FWorker.Get()))
{
    FCopyDataDistribution = false;
}

TCustomSignal *TIOPulseDecoder::NewInstance() const
{
    return CreateObject<TIOPulseDecoder>();
}

void TIOPulseDecoder::CreateSubObjects()
{
    TCustomWorkerMISO::CreateSubObjects();
    SetNameID(0x1002BE);
    SetDescriptionID(0x1003EF);
    SetHelpContext(652);
    FImageIndex = 66;
    SetMaxSourceCount(2);
    if (TCustomBaseOutput *output = GetOutputObj(0)) {
        output->InterfaceItems().SetVisible(
            {"OutputRange", "OutputRangeFixed", "OutputRangeSnapToStd"}, true);
        output->SetOutputRangeSnapToStd(true);
    }

    const WideString volt = GlobalUnitText(VoltUnitTextID);
    const WideString voltText = UnitToDisplayText(volt);
    std::vector<Variant> presets;
    std::vector<WideString> aliases;
    // Both lists are filled in step, as an alias belongs to the preset at the same index. 3.3 V
    // gives the range 0.99 to 2.31, 5 V gives 1.5 to 3.5 and 24 V gives 7.2 to 16.8.
    for (const double v : PresetVoltages) {
        presets.push_back(VarRangeCreate(v * 0.3, v * 0.7));
        aliases.push_back(FloatToStr(v) + u" " + voltText);
    }
    TJxInterfaceItemListObject &items = InterfaceItems();
    if (auto *level = dynamic_cast<TJxPropertyObject *>(
            items.RegisterInterfaceItem(this, "SignalLevel", 0x100129, DecoderSettingsCategory))) {
        level->AddAttributeAllowedSetVariant(presets);
        level->AddAttributeValueAliasesVariant(presets, aliases);
        level->AddAttributeJxUnit(volt, /*bReplaceIfPresent=*/false);
    }
    items.RegisterInterfaceItem(this, "SwapInputs", 0x100137, DecoderSettingsCategory);
    // Off until UpdateSwapInputs, run at each connection and disconnection, decides anew.
    items.SetEnabled("SwapInputs", false);
    SetSignalLevel(presets.front());
}

Variant TIOPulseDecoder::GetSignalLevel() const
{
    return VarRangeCreate(FWorkerPulseDecoder->GetLowLevel(), FWorkerPulseDecoder->GetHighLevel());
}

void TIOPulseDecoder::SetSignalLevel(const Variant &value)
{
    // Converted before anything is held, so a conversion that throws leaves both levels as they
    // were.
    const Variant range = VarAsRange(value);
    // Both levels change before the tracks are counted again, once.
    struct THold
    {
        TIOPulseDecoder &Block;
        explicit THold(TIOPulseDecoder &block)
            : Block(block)
        {
            Block.InterfaceItems().HoldChanges();
            Block.HoldSettingsChanges();
        }
        // Runs on an exception too, so neither hold can stay behind. The holds are undone in
        // reverse order: the settings are released while the item changes are still held.
        ~THold()
        {
            Block.ReleaseSettingsChanges();
            Block.InterfaceItems().ReleaseChanges();
        }
    } hold(*this);
    // Between the two calls the levels can be a mixed pair: going from the 3.3 V to the 24 V
    // preset, low is already 7.2 while high is still 2.31. The hold keeps the count from running
    // on such a pair.
    FWorkerPulseDecoder->SetLowLevel(VarRangeLow(range));
    FWorkerPulseDecoder->SetHighLevel(VarRangeHigh(range));
}

void TIOPulseDecoder::SwapInputs()
{
    if (!ExchangeTwoInputs()) {
        return;
    }
    // Every source tells its change so the decoder runs again over the present blocks.
    for (std::int32_t i = 0, count = GetSourceCount(); i < count; ++i) {
        const TComPtr<ISource> source = GetSource(i);
        EventSink().PretendChanges(source.Get(), ChangeSwappedInput);
    }
}

void TIOPulseDecoder::SourceConnected()
{
    UpdateSwapInputs();
    TCustomWorkerMISO::SourceConnected();
}

void TIOPulseDecoder::SourceDisconnected()
{
    UpdateSwapInputs();
    TCustomWorkerMISO::SourceDisconnected();
}

void TIOPulseDecoder::WorkerPropertyChanged(TObject *sender, std::string_view sName)
{
    // The block registers one item for both levels, on itself, so the worker's two names are
    // reported as that item with the block as sender.
    if (sName == "HighLevel" || sName == "LowLevel") {
        TCustomWorkerMISO::WorkerPropertyChanged(this, "SignalLevel");
        return;
    }
    TCustomWorkerMISO::WorkerPropertyChanged(sender, sName);
}

std::uint32_t TIOPulseDecoder::LoadData(TIFFStream *aIFF, PChunkItem aChunk, std::uint32_t dwOptions)
{
    const std::uint32_t result = TCustomWorkerMISO::LoadData(aIFF, aChunk, dwOptions);
    std::uint8_t bytes[LevelsSize]{};
    // The smallest accepted size equals the full size, so the levels are taken from a whole record
    // or not at all.
    if (aChunk
        && TIFFHelper(aIFF, aChunk).ReadRecord(ChunkLevels, bytes, LevelsSize, LevelsSize)
               == LevelsSize) {
        FWorkerPulseDecoder->SetHighLevel(ReadSettingsField<double>(&bytes[4]));
        FWorkerPulseDecoder->SetLowLevel(ReadSettingsField<double>(&bytes[12]));
    }
    return result;
}

bool TIOPulseDecoder::SavesOutputsWithoutData(std::uint32_t dwOptions)
{
    return (dwOptions & LoadSaveInputsInside) != 0 && GetSourceCount() == 2;
}

std::uint32_t TIOPulseDecoder::SaveData(TIFFStream *aIFF, PChunkItem aChunk, std::uint32_t dwOptions)
{
    const std::uint32_t result = TCustomWorkerMISO::SaveData(aIFF, aChunk, dwOptions);
    std::uint8_t bytes[LevelsSize]{};
    // Version in bytes 0 to 3, high level in 4 to 11, low level in 12 to 19; bytes 20 to 23 stay
    // zero. LoadData reads the levels at the same offsets, so both have to change together.
    WriteSettingsField(&bytes[0], static_cast<std::uint32_t>(LevelsVersion));
    WriteSettingsField(&bytes[4], FWorkerPulseDecoder->GetHighLevel());
    WriteSettingsField(&bytes[12], FWorkerPulseDecoder->GetLowLevel());
    (void)TIFFHelper(aIFF, aChunk).Write(ChunkLevels, bytes, LevelsSize, /*replaceIfPresent=*/true);
    return result;
}

} // namespace kelvara
