/*
 * Wraps a gain/offset worker as a processing block. The settings live in the worker: setters pass
 * them on and getters read them back, so the block has no copies to keep in step. Changes in the
 * worker come back through WorkerPropertyChanged, which updates the interface items. Source events
 * first bring the worker in line with the source, by dropping an automatic gain it cannot serve or
 * passing on a locked output unit, and then go to the base class. Loading applies the saved field
 * setting by setting while settings changes are held.
 */
#include "processing/workers/TIOGainOffset2.h"

#include "chunkfiles/TIFFHelper.h"
#include "common/UnitRoutines.h"
#include "common/UnitTexts.h"
#include "data/objects/JXDataQueries.h"
#include "foundation/TJxInterfaceItemListObjectForward.h"
#include "platform/rtl/PublishedMembers.h"
#include "processing/workers/FloatValuePrompt.h"
#include "signals/ISource.h"
#include "signals/SignalFlags.h"
#include "signals/TCustomBaseOutput.h"

#include <array>
#include <bit>
#include <cstring>

namespace kelvara {
namespace {

constexpr TFourChars ChunkGainOffset = TFourChars::FromText("GAOF");
// InputOffset, Gain and OutputOffset as doubles, the automatic gain as Int32, 4 reserved
// bytes and the count of neutralising runs as UInt32: all little-endian.
constexpr std::uint32_t GainOffsetFieldSize = 36;
// LoadData and SaveData copy the values with memcpy, so the byte order in memory becomes the order
// in the file. On a big-endian host this stops the build instead of letting swapped bytes go out.
static_assert(std::endian::native == std::endian::little);

// The unit of force: the mass asked for makes it an acceleration.
constexpr std::uint32_t TextNewton = 0x100125;

constexpr TTypeInfo TypeInfoDoubleArray = DynArrayTypeInfo("TDoubleDynArray", TypeInfoDouble);

// Ends the hold of the block's settings changes, also when loading raises.
class TSettingsHold
{
public:
    // The hold starts here, so the guard must be declared before the first setter call it is to
    // cover. The block is kept by reference and has to outlive the guard.
    explicit TSettingsHold(TCustomWorkerIO &block) noexcept
        : FBlock(block)
    {
        FBlock.HoldSettingsChanges();
    }
    ~TSettingsHold()
    {
        // A destructor is noexcept by default, so an exception leaving it would end the program.
        try {
            FBlock.ReleaseSettingsChanges();
        } catch (...) {
            // The rerun of a worker block reports nothing; its output keeps its data.
        }
    }
    // A copy would release a second time for a single hold.
    TSettingsHold(const TSettingsHold &) = delete;
    TSettingsHold &operator=(const TSettingsHold &) = delete;

private:
    TCustomWorkerIO &FBlock;
};

} // namespace

// An entry with one accessor can only be read, one with two can also be set. Gain has no limits of
// its own: GainMin and GainMax reuse the offsets' −1e9 … 1e9.
constexpr TPublishedProperty IOGainOffset2Properties[] = {
    PublishedProperty<&TIOGainOffset2::InputOffsetValue, &TIOGainOffset2::SetInputOffset>(
        "InputOffset", TypeInfoDouble),
    PublishedProperty<&TIOGainOffset2::OffsetMin>("InputOffsetMin", TypeInfoDouble),
    PublishedProperty<&TIOGainOffset2::OffsetMax>("InputOffsetMax", TypeInfoDouble),
    PublishedProperty<&TIOGainOffset2::OffsetValues>("InputOffsets", TypeInfoDoubleArray),
    PublishedProperty<&TIOGainOffset2::GetInputOffsetUnit>("InputOffsetUnit", TypeInfoWideString),
    PublishedProperty<&TIOGainOffset2::GetAutoNeutralizeInputOffset,
                      &TIOGainOffset2::SetAutoNeutralizeInputOffset>("AutoNeutralizeInputOffset",
                                                                     TypeInfoBoolean),
    PublishedProperty<&TIOGainOffset2::GainValue, &TIOGainOffset2::SetGain>("Gain", TypeInfoDouble),
    PublishedProperty<&TIOGainOffset2::OffsetMin>("GainMin", TypeInfoDouble),
    PublishedProperty<&TIOGainOffset2::OffsetMax>("GainMax", TypeInfoDouble),
    PublishedProperty<&TIOGainOffset2::GainValues>("Gains", TypeInfoDoubleArray),
    PublishedProperty<&TIOGainOffset2::GetAutoGain, &TIOGainOffset2::SetAutoGain>(
        "AutoGain", TypeInfoAutoGainSetting),
    PublishedProperty<&TIOGainOffset2::OutputOffsetValue, &TIOGainOffset2::SetOutputOffset>(
        "OutputOffset", TypeInfoDouble),
    PublishedProperty<&TIOGainOffset2::OffsetMin>("OutputOffsetMin", TypeInfoDouble),
    PublishedProperty<&TIOGainOffset2::OffsetMax>("OutputOffsetMax", TypeInfoDouble),
    PublishedProperty<&TIOGainOffset2::OffsetValues>("OutputOffsets", TypeInfoDoubleArray),
    PublishedProperty<&TIOGainOffset2::GetOutputOffsetUnit>("OutputOffsetUnit", TypeInfoWideString),
};
constexpr TPublishedMethod IOGainOffset2Methods[] = {
    PublishedMethod<&TIOGainOffset2::NeutralizeInputOffset>("NeutralizeInputOffset")};
constinit const TPublishedClass TIOGainOffset2::Published{
    &TCustomMIMO::Published, IOGainOffset2Properties, IOGainOffset2Methods};

// FWorkerGainOffset is a typed pointer to the worker the base holds in FWorker. The static_cast
// holds because the factory passed to the base makes a TWorkerGainOffset; another factory needs
// another cast.
TIOGainOffset2::TIOGainOffset2(IInterface *controller)
    : TInterfaced(&NewWorker<TWorkerGainOffset, TJXDataWorkerSISO>, nullptr, controller)
    , FWorkerGainOffset(static_cast<TWorkerGainOffset *>(FWorker.Get()))
{}

TCustomSignal *TIOGainOffset2::NewInstance() const
{
    return CreateObject<TIOGainOffset2>();
}

void TIOGainOffset2::CreateSubObjects()
{
    TInterfaced::CreateSubObjects();
    SetCatalogueEntry(0x10004C, 0x1003E7, 663, 44);
    if (TCustomBaseOutput *output = GetOutputObj(0)) {
        output->InterfaceItems().SetVisible(
            {"OutputRange", "OutputRangeFixed", "OutputRangeSnapToStd"}, true);
        output->SetOutputRangeSnapToStd(true);
    }
    // The items are registered under the names of the published members above, and SetEnabled and
    // Changed below find them by the same names. A rename has to reach all three places.
    auto &items = InterfaceItems();
    items.RegisterInterfaceItem(this, "InputOffset", 0x1000FA, 5500);
    items.RegisterInterfaceItem(this, "NeutralizeInputOffset", 0x10025B, 5500);
    items.RegisterInterfaceItem(this, "AutoNeutralizeInputOffset", 0x100269, 5500);
    items.RegisterInterfaceItem(this, "Gain", 0x100102, 5500);
    items.RegisterInterfaceItem(this, "AutoGain", 0x10036B, 5500);
    items.RegisterInterfaceItem(this, "OutputOffset", 0x1000FB, 5500);
}

std::vector<double> TIOGainOffset2::OffsetValues() const
{
    return {0, 0.1, 0.2, 0.4, 0.5, 1, 2, 4, 5, 10, 20, 40, 50};
}

std::vector<double> TIOGainOffset2::GainValues() const
{
    // Zero is left out: with a gain of 0 the input drops out and the output is OutputOffset
    // throughout.
    return {-100, -50, -10, -5, -1, -0.5, -0.1, 0.1, 0.5, 1, 5, 10, 50, 100};
}

void TIOGainOffset2::SetInputOffset(double value)
{
    FWorkerGainOffset->SetInputOffset(value);
}

void TIOGainOffset2::SetOutputOffset(double value)
{
    FWorkerGainOffset->SetOutputOffset(value);
}

void TIOGainOffset2::SetGain(double value)
{
    FWorkerGainOffset->SetGain(value);
}

void TIOGainOffset2::SetAutoGain(TAutoGainSetting value)
{
    // The check uses the source's data as it is now. A refused density is not remembered, so it
    // does not return by itself when a spectrum is connected later.
    FWorkerGainOffset->SetAutoGain(CanAutoGain(value) ? value : TAutoGainSetting::agOff);
}

bool TIOGainOffset2::GetAutoNeutralizeInputOffset() const noexcept
{
    return FWorkerGainOffset->GetAutoNeutralizeCount() != 0;
}

void TIOGainOffset2::SetAutoNeutralizeInputOffset(bool value)
{
    // Only a change between zero and non-zero is passed on. With a count of 5, setting true leaves
    // the 5 alone instead of cutting it to 1, while setting false makes it 0.
    if (value != GetAutoNeutralizeInputOffset()) {
        FWorkerGainOffset->SetAutoNeutralizeCount(value ? 1 : 0);
    }
}

std::uint32_t TIOGainOffset2::GetAutoNeutralizeInputOffsetCount() const noexcept
{
    return FWorkerGainOffset->GetAutoNeutralizeCount();
}

void TIOGainOffset2::SetAutoNeutralizeInputOffsetCount(std::uint32_t value)
{
    FWorkerGainOffset->SetAutoNeutralizeCount(value);
}

WideString TIOGainOffset2::GetInputOffsetUnit() const
{
    const TComPtr<ISource> source = const_cast<TIOGainOffset2 *>(this)->GetSource(0);
    return source ? source->GetUnit() : GetOutputOffsetUnit();
}

WideString TIOGainOffset2::GetOutputOffsetUnit() const
{
    TCustomBaseOutput *output = GetOutputObj(0);
    return output ? output->GetUnit() : WideString();
}

TComPtr<IJXData> TIOGainOffset2::SourceData()
{
    // The count is tested first, so GetSource(0) is not asked for an input that is not there.
    const TComPtr<ISource> source = GetSourceCount() > 0 ? GetSource(0) : TComPtr<ISource>();
    if (!source) {
        return nullptr;
    }
    return FWorkAroundCache.GetSourceData(
        source.Get(), /*bStream=*/false, /*bEndStream=*/true, nullptr, /*bForceUseOld=*/false);
}

void TIOGainOffset2::NeutralizeInputOffset()
{
    if (const TComPtr<IJXData> data = SourceData()) {
        FWorkerGainOffset->NeutralizeInputOffset(data.Get());
    }
}

bool TIOGainOffset2::CanAutoGain(TAutoGainSetting value)
{
    // Only the density depends on the source, so other settings are accepted without fetching
    // data.
    if (value != TAutoGainSetting::agSpec2Dens) {
        return true;
    }
    // Just the end of the base unit's text is compared below, so a frequency unit with a prefix in
    // front passes too.
    const TComPtr<IJXData> data = SourceData();
    // Without data there is no axis to refuse yet.
    return !data || EndsWithText(GetBaseUnit(data.Get()), UnitFrequency);
}

void TIOGainOffset2::SourceConnected()
{
    // A density may have been accepted while there was no data, for instance during loading, so it
    // is tested again here. This comes before the inherited call, which then meets the corrected
    // setting.
    const bool enabled = CanAutoGain(GetAutoGain());
    if (!enabled) {
        FWorkerGainOffset->SetAutoGain(TAutoGainSetting::agOff);
    }
    InterfaceItems().SetEnabled("AutoGain", enabled);
    TInterfaced::SourceConnected();
}

void TIOGainOffset2::SourceChanged(ISource *aSource, std::uint32_t dwChanges)
{
    // The worker gets the unit before the inherited handling of the change, so a run started there
    // already uses it. Only a locked output unit is handed over; in the other cases, a missing
    // output included, the worker gets "?".
    const TComPtr<ISourceInternal> output = Query<ISourceInternal>(GetOutput(0));
    FWorkerGainOffset->SetUnit_(output && output->GetUnitLocked() ? output->GetUnit()
                                                                  : WideString(u"?"));
    TInterfaced::SourceChanged(aSource, dwChanges);
}

void TIOGainOffset2::WorkerPropertyChanged(TObject *sender, std::string_view sName)
{
    if (sName == "AutoNeutralizeCount") {
        // The worker counts down while it works: no second run for that.
        InterfaceItems().Changed("AutoNeutralizeInputOffset");
        return;
    }
    // Gain can be entered only while the automatic gain is off. Unlike the count above, this
    // change goes on to the inherited handler.
    if (sName == "AutoGain") {
        InterfaceItems().SetEnabled("Gain", GetAutoGain() == TAutoGainSetting::agOff);
    }
    TInterfaced::WorkerPropertyChanged(sender, sName);
}

std::uint32_t TIOGainOffset2::LoadData(TIFFStream *aIFF, PChunkItem aChunk, std::uint32_t dwOptions)
{
    // Declared first and so destroyed last: the inherited load, the setters and the mass prompt
    // all run under the hold, which also ends if one of them throws.
    TSettingsHold hold(*this);
    const std::uint32_t result = TInterfaced::LoadData(aIFF, aChunk, dwOptions);
    // An older field ends after the output offset and keeps the defaults for what it does
    // not reach; a field shorter than that is noted and read as missing.
    std::array<unsigned char, GainOffsetFieldSize> bytes{};
    // The zeroed buffer already holds the right defaults for the other values, but a gain of 0
    // would wipe out the signal. Bytes 8 to 15 are therefore preset to 1.
    const double defaultGain = 1;
    std::memcpy(bytes.data() + 8, &defaultGain, sizeof defaultGain);
    (void)TIFFHelper(aIFF, aChunk)
        .ReadRecord(ChunkGainOffset, bytes.data(), GainOffsetFieldSize, 24);
    double inputOffset = 0;
    double gain = 0;
    double outputOffset = 0;
    std::int32_t autoGain = 0;
    std::uint32_t count = 0;
    std::memcpy(&inputOffset, bytes.data(), 8);
    std::memcpy(&gain, bytes.data() + 8, 8);
    std::memcpy(&outputOffset, bytes.data() + 16, 8);
    // A 24-byte field ends just before this value, so the automatic gain and the count both stay
    // 0: off, and no neutralising. The reserved bytes 28 to 31 are skipped, which puts the count
    // at 32.
    std::memcpy(&autoGain, bytes.data() + 24, 4);
    std::memcpy(&count, bytes.data() + 32, 4);
    SetInputOffset(inputOffset);
    SetGain(gain);
    SetOutputOffset(outputOffset);
    // Any stored number other than 1 becomes agOff, and SetAutoGain may still refuse the density
    // if the source already has data.
    SetAutoGain(autoGain == 1 ? TAutoGainSetting::agSpec2Dens : TAutoGainSetting::agOff);
    SetAutoNeutralizeInputOffsetCount(count);
    if ((dwOptions & LoadSaveAskMass) != 0 && GetOutputOffsetUnit() == GlobalUnitText(TextNewton)) {
        // Force is mass times acceleration, so the gain is the mass: with offsets of 0, a gain of
        // 2.5 turns 4 m/s² into 10 N. The prompt starts from the gain just loaded, which stays if
        // the prompt returns false.
        double mass = GainValue();
        if (PromptFloatValue(u"Enter mass [kg]", 0.01, 100000, mass)) {
            SetGain(mass);
        }
    }
    return result;
}

std::uint32_t TIOGainOffset2::SaveData(TIFFStream *aIFF, PChunkItem aChunk, std::uint32_t dwOptions)
{
    const std::uint32_t result = TInterfaced::SaveData(aIFF, aChunk, dwOptions);
    std::array<unsigned char, GainOffsetFieldSize> bytes{};
    const double inputOffset = InputOffsetValue();
    const double gain = GainValue();
    const double outputOffset = OutputOffsetValue();
    // Written as a fixed 0 or 1 and not as the enum's own number, so the file does not depend on
    // the order of TAutoGainSetting.
    const std::int32_t autoGain = GetAutoGain() == TAutoGainSetting::agSpec2Dens ? 1 : 0;
    const std::uint32_t count = GetAutoNeutralizeInputOffsetCount();
    std::memcpy(bytes.data(), &inputOffset, 8);
    std::memcpy(bytes.data() + 8, &gain, 8);
    std::memcpy(bytes.data() + 16, &outputOffset, 8);
    std::memcpy(bytes.data() + 24, &autoGain, 4);
    // Bytes 28 to 31 are never filled and go out as the zeros of the initialiser.
    std::memcpy(bytes.data() + 32, &count, 4);
    TIFFHelper(aIFF, aChunk)
        .Write(ChunkGainOffset, bytes.data(), GainOffsetFieldSize, /*replaceIfPresent=*/true);
    return result;
}

} // namespace kelvara
