/*
 * Connects a worker that computes an angle from a tooth signal to its settings panel and to its
 * stored record. The settings live in the worker alone: the interface items are registered on it,
 * LoadData pushes a record into it, and SaveData reads it back out. The block itself supplies only
 * the units of the two level settings, through published properties that the items bind to by
 * name, and SourceChanged tells those items when the source's unit changes. LoadData and SaveData
 * share one fixed byte layout, so a change to one needs the same change in the other.
 */
#include "protocols/decoders/TIOCrankshaftAngle.h"

#include "chunkfiles/TIFFHelper.h"
#include "common/UnitTexts.h"
#include "foundation/TJxInterfaceItemListObjectForward.h"
#include "foundation/TJxPropertyObject.h"
#include "platform/rtl/PublishedMembers.h"
#include "protocols/decoders/DecoderBlockSettings.h"
#include "protocols/decoders/TWorkerCrankshaftAngle.h"
#include "signals/ISource.h"
#include "signals/SignalFlags.h"
#include "signals/TCustomBaseOutput.h"

#include <array>
#include <cmath>
#include <cstring>
#include <span>

namespace kelvara {
namespace {

constexpr TFourChars ChunkAngle = TFourChars::FromText("ANGL");

} // namespace

// CreateSubObjects binds to these entries by their text, so a name changed here must be changed in
// its RegisterAttribute calls as well.
constexpr TPublishedProperty IOCrankshaftAngleProperties[] = {
    PublishedProperty<&TIOCrankshaftAngle::GetMidLevelUnit>("MidLevelUnit", TypeInfoWideString),
    PublishedProperty<&TIOCrankshaftAngle::GetHysteresisUnit>("HysteresisUnit",
                                                              TypeInfoWideString),
};
constinit const TPublishedClass TIOCrankshaftAngle::Published{
    &TCustomMIMO::Published, IOCrankshaftAngleProperties, {}};

// The base class makes the worker through the factory passed here and holds it in FWorker. The
// typed member is a second pointer to that same object, and the static_cast holds only as long as
// the factory creates a TWorkerCrankshaftAngle.
TIOCrankshaftAngle::TIOCrankshaftAngle(IInterface *controller)
    : TInterfaced(&NewWorker<TWorkerCrankshaftAngle, TJXDataWorkerSISO>, nullptr, controller)
    , FWorkerCrankshaftAngle(static_cast<TWorkerCrankshaftAngle *>(FWorker.Get()))
{
    SetNameID(0x100433);
    SetDescriptionID(0x100434);
    SetHelpContext(1226);
    FImageIndex = 29;
    FDoSettingsChangedOnPropertyChanged = true;
}

TCustomSignal *TIOCrankshaftAngle::NewInstance() const
{
    return CreateObject<TIOCrankshaftAngle>();
}

void TIOCrankshaftAngle::CreateSubObjects()
{
    TInterfaced::CreateSubObjects();
    // These three values are repeated in LoadData for a chunk without a record, so keep both
    // places equal. Mid level, hysteresis and TDC are not set here and keep what the worker starts
    // with, whereas LoadData sets them too.
    FWorkerCrankshaftAngle->SetPulsesPerRevolution(60);
    FWorkerCrankshaftAngle->SetPulsesPerGap(2);
    FWorkerCrankshaftAngle->SetAngleModulo(720);

    // The arrays are static, so the spans handed to the attributes still point at valid memory
    // after this method returns.
    static constexpr double Levels[] = {0, 2.5};
    static constexpr double Hystereses[] = {0.1, 0.2, 0.4, 1, 2, 4};
    static constexpr double Pulses[] = {
        0.5, 1, 2, 3, 6, 18, 30, 36, 60, 113, 151, 153, 156, 180, 183, 360};
    static constexpr std::int32_t GapCounts[] = {0, 1, 2, 3};
    static constexpr double Modulos[] = {0, 360, 720};
    static constexpr double NoCycle[] = {0};
    static constexpr std::uint32_t NoCycleText[] = {0x100010};
    const WideString degree = GlobalUnitText(DegreeUnitTextID);

    TJxInterfaceItemListObjectForward &items = InterfaceItems();
    // Registers one worker property under its name. The cast gives null when the registered item
    // is not a property object, which is why each use below tests the pointer before adding
    // attributes.
    const auto item = [&](const char *name, std::uint32_t textID) {
        return dynamic_cast<TJxPropertyObject *>(items.RegisterInterfaceItem(
            FWorkerCrankshaftAngle, name, textID, DecoderSettingsCategory));
    };
    if (TJxPropertyObject *level = item("MidLevel", 0x1001DD)) {
        level->AddAttributeFloatMin(-100000, false);
        level->AddAttributeFloatMax(100000, false);
        level->AddAttributeAllowedSet(std::span<const double>(Levels));
        // Bound to a property instead of a fixed text, because the level is measured in whatever
        // unit the source has. The angle settings further down get the constant degree text.
        level->RegisterAttribute(this, "MidLevelUnit");
    }
    if (TJxPropertyObject *hysteresis = item("Hysteresis", 0x10025C)) {
        hysteresis->AddAttributeFloatMin(0, false);
        hysteresis->AddAttributeFloatMax(100000, false);
        hysteresis->AddAttributeAllowedSet(std::span<const double>(Hystereses));
        hysteresis->RegisterAttribute(this, "HysteresisUnit");
    }
    if (TJxPropertyObject *pulses = item("PulsesPerRevolution", 0x100107)) {
        pulses->AddAttributeFloatMin(0.01, false);
        pulses->AddAttributeFloatMax(100000, false);
        pulses->AddAttributeAllowedSet(std::span<const double>(Pulses));
        pulses->AddAttributeUnitPrefixAllowed(false, false);
    }
    if (TJxPropertyObject *gap = item("PulsesPerGap", 0x100435)) {
        gap->AddAttributeIntMin(0);
        gap->AddAttributeAllowedSet(std::span<const std::int32_t>(GapCounts));
        gap->AddAttributeUnitPrefixAllowed(false, false);
    }
    if (TJxPropertyObject *offset = item("TDCOffset", 0x100449)) {
        offset->AddAttributeJxUnit(degree, false);
        offset->AddAttributeFloatMin(0, false);
        offset->AddAttributeUnitPrefixAllowed(false, false);
    }
    (void)item("TDC", 0x10044A);
    if (TJxPropertyObject *modulo = item("AngleModulo", 0x100437)) {
        modulo->AddAttributeJxUnit(degree, false);
        modulo->AddAttributeFloatMin(0, false);
        modulo->AddAttributeAllowedSet(std::span<const double>(Modulos));
        // The two spans run in parallel, one text for one value: a modulo of 0 is shown as a text
        // instead of as a number of degrees.
        modulo->AddAttributeValueAliases(std::span<const double>(NoCycle),
                                         std::span<const std::uint32_t>(NoCycleText));
        modulo->AddAttributeUnitPrefixAllowed(false, false);
    }
    if (TCustomBaseOutput *output = GetOutputObj(0)) {
        output->InterfaceItems().SetVisible(
            {"OutputRange", "OutputRangeFixed", "OutputRangeSnapToStd"}, true);
    }
}

WideString TIOCrankshaftAngle::GetMidLevelUnit() const
{
    // GetSource is not callable on a const object, hence the cast; the method itself changes
    // nothing.
    const TComPtr<ISource> input = const_cast<TIOCrankshaftAngle *>(this)->GetSource(0);
    return input ? input->GetUnit() : GlobalUnitText(VoltUnitTextID);
}

void TIOCrankshaftAngle::SourceChanged(ISource *aSource, std::uint32_t dwChanges)
{
    // Mid level and hysteresis both show the source's unit, so both are announced. Without this
    // the panel could go on showing the unit of the earlier source state. The base class still
    // receives every change, whatever its flags.
    if ((dwChanges & ChangeUnit) != 0) {
        InterfaceItems().AttributeChanged("MidLevel", "Unit");
        InterfaceItems().AttributeChanged("Hysteresis", "Unit");
    }
    TInterfaced::SourceChanged(aSource, dwChanges);
}

std::uint32_t
TIOCrankshaftAngle::LoadData(TIFFStream *aIFF, PChunkItem aChunk, std::uint32_t dwOptions)
{
    const std::uint32_t result = TInterfaced::LoadData(aIFF, aChunk, dwOptions);
    // Zero-filled, so a shorter record leaves defined bytes behind its end.
    std::array<std::uint8_t, SettingsSize> bytes{};
    int version = 0;
    if (aChunk) {
        const std::uint32_t stored =
            TIFFHelper(aIFF, aChunk)
                .ReadRecord(ChunkAngle, bytes.data(), SettingsSize, SettingsSizeWithoutTDC);
        // The length alone tells the layouts apart: 48 bytes include the TDC field, any other
        // non-zero length is read as the older layout, and 0 means that there is no record.
        if (stored == SettingsSize) {
            version = 2;
        } else if (stored > 0) {
            version = 1;
        }
    }
    TWorkerCrankshaftAngle &worker = *FWorkerCrankshaftAngle;
    // A block that is already in use may be loaded again, so a missing record sets every field
    // explicitly; otherwise the earlier settings would survive the load.
    if (version == 0) {
        worker.SetMidLevel(0);
        worker.SetHysteresis(2);
        worker.SetPulsesPerRevolution(60);
        worker.SetPulsesPerGap(2);
        worker.SetTDCOffset(0);
        worker.SetAngleModulo(720);
        worker.SetTDC(TTDC::ATDC);
        return result;
    }
    // Fields lie packed at fixed offsets: three doubles at 0, 8 and 16, a 32-bit integer at 24,
    // doubles at 28 and 36, and the TDC at 44, which ends at 48. The doubles after the integer are
    // not on 8-byte boundaries, so an ordinary struct laid over the bytes would usually expect the
    // first of them at 32.
    worker.SetMidLevel(ReadSettingsField<double>(&bytes[0]));
    worker.SetHysteresis(ReadSettingsField<double>(&bytes[8]));
    // A wheel without a positive, finite number of teeth has no angle step: kept as it is.
    const auto pulses = ReadSettingsField<double>(&bytes[16]);
    if (std::isfinite(pulses) && pulses > 0) {
        worker.SetPulsesPerRevolution(pulses);
    }
    const auto gap = ReadSettingsField<std::int32_t>(&bytes[24]);
    if (gap >= 0) {
        worker.SetPulsesPerGap(gap);
    }
    worker.SetTDCOffset(ReadSettingsField<double>(&bytes[28]));
    worker.SetAngleModulo(ReadSettingsField<double>(&bytes[36]));
    // Only 1 counts before top dead centre; any value but 0 and 1 reads as a chunk without
    // it, and the load names the record as damaged.
    const std::uint32_t tdc = version == 2 ? ReadSettingsField<std::uint32_t>(&bytes[44]) : 0;
    worker.SetTDC(StoredInRange(aIFF, tdc, 0, 1) && tdc == 1 ? TTDC::BTDC : TTDC::ATDC);
    return result;
}

std::uint32_t
TIOCrankshaftAngle::SaveData(TIFFStream *aIFF, PChunkItem aChunk, std::uint32_t dwOptions)
{
    // The flag is added to the caller's options for the base class only, which keeps the output
    // data out of the chunk.
    const std::uint32_t result = TInterfaced::SaveData(aIFF, aChunk, dwOptions | LoadSaveWithoutData);
    const TWorkerCrankshaftAngle &worker = *FWorkerCrankshaftAngle;
    std::array<std::uint8_t, SettingsSize> bytes{};
    // The offsets and field widths must match those that LoadData reads. The full 48 bytes are
    // written each time, so a record loaded in the older layout is saved in the newer one.
    WriteSettingsField(&bytes[0], worker.GetMidLevel());
    WriteSettingsField(&bytes[8], worker.GetHysteresis());
    WriteSettingsField(&bytes[16], worker.GetPulsesPerRevolution());
    WriteSettingsField(&bytes[24], worker.GetPulsesPerGap());
    WriteSettingsField(&bytes[28], worker.GetTDCOffset());
    WriteSettingsField(&bytes[36], worker.GetAngleModulo());
    // Stored as a 32-bit number. LoadData takes 1 as BTDC and 0 as ATDC, so the enumeration's
    // values are part of the stored format.
    WriteSettingsField(&bytes[44], static_cast<std::uint32_t>(worker.GetTDC()));
    (void)TIFFHelper(aIFF, aChunk).Write(ChunkAngle, bytes.data(), SettingsSize, /*replaceIfPresent=*/true);
    return result;
}

} // namespace kelvara
