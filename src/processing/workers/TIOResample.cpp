/*
 * Lets the user set up a resampling worker and saves its settings. Mode, ratio and output sample
 * frequency are registered as items of the worker itself, while the method goes through the block,
 * which translates between a text identifier and a method class. The worker's change notices
 * arrive in WorkerPropertyChanged, which refreshes the block's copy of the method identifier and
 * enables the item that fits the mode. For the file, the settings pass through a plain struct and
 * a fixed byte layout, with small numeric codes standing for the method classes.
 */
#include "processing/workers/TIOResample.h"

#include "chunkfiles/TIFFHelper.h"
#include "common/UnitTexts.h"
#include "foundation/TJxInterfaceItemListObjectForward.h"
#include "foundation/TJxPropertyObject.h"
#include "platform/rtl/PublishedMembers.h"
#include "processing/workers/TWorkerResample.h"
#include "processing/workers/TWorkerResamplingMethodAverage.h"
#include "processing/workers/TWorkerResamplingMethodConstant.h"
#include "processing/workers/TWorkerResamplingMethodLinear.h"
#include "signals/SignalFlags.h"
#include "signals/TCustomBaseOutput.h"

#include <array>
#include <bit>
#include <cstring>

namespace kelvara {

namespace {

constexpr TFourChars ChunkResampleSettings = TFourChars::FromText("RSET");
constexpr TUICategory SettingsCategory = 5500;
constexpr std::uint32_t FrequencyUnitID = 0x1000A3;

constexpr double Ratios[] = {0.001, 0.01, 0.1, 1, 10, 100};
// Steps of 1, 2 and 5 per decade. The entries are Int32, so the series could go on to 2000000000
// but not to 5000000000.
constexpr std::int32_t OutputSampleFrequencies[] = {
    100,     200,      500,      1000,     2000,      5000,      10000,
    20000,   50000,    100000,   200000,   500000,    1000000,   2000000,
    5000000, 10000000, 20000000, 50000000, 100000000, 200000000, 500000000};

// The settings chunk: 32 bytes, little-endian.
struct TResampleSettings
{
    std::int32_t nMode = 0; // 0 rmRatio, 1 rmSampleFrequency, 2 rmLinearBase
    double dRatio = 1;
    double dOutputSampleFrequency = 1000;
    std::int32_t nMethod = 0; // 0 sample-and-hold, 1 linear, 2 average
};
// Each value starts on an 8-byte boundary: nMode at 0, dRatio at 8, dOutputSampleFrequency at 16,
// nMethod at 24. Bytes 4 to 7 and 28 to 31 are unused and written as zero.
constexpr std::uint32_t ResampleSettingsSize = 32;

// Puts the value together from its bytes, lowest first, so the result does not depend on the
// host's byte order: E8 03 00 00 gives 232 + 3·256 = 1000. T must be 4 or 8 bytes long, as
// bit_cast does not compile for a size that differs from TBits.
template <class T>
T ReadLE(const std::uint8_t *bytes)
{
    using TBits = std::conditional_t<sizeof(T) == 8, std::uint64_t, std::uint32_t>;
    TBits bits = 0;
    for (std::size_t i = 0; i < sizeof(T); ++i) {
        // The cast comes before the shift: a plain byte would be promoted to int, too narrow for
        // the shifts of up to 56 bits that a double needs.
        bits |= static_cast<TBits>(bytes[i]) << (8 * i);
    }
    return std::bit_cast<T>(bits);
}

// The reverse of ReadLE, with the same limit on T: 1000 as an Int32 becomes E8 03 00 00.
template <class T>
void WriteLE(std::uint8_t *bytes, T value)
{
    using TBits = std::conditional_t<sizeof(T) == 8, std::uint64_t, std::uint32_t>;
    const auto bits = std::bit_cast<TBits>(value);
    for (std::size_t i = 0; i < sizeof(T); ++i) {
        bytes[i] = static_cast<std::uint8_t>(bits >> (8 * i));
    }
}

// The chunk's settings, the defaults for a missing or short chunk.
TResampleSettings ReadSettings(TIFFStream *aIFF, PChunkItem aChunk)
{
    TResampleSettings settings;
    // The minimum length passed below equals the full size, so the chunk counts whole or not at
    // all. Otherwise the struct's defaults remain: ratio mode, ratio 1, sample-and-hold.
    std::array<std::uint8_t, ResampleSettingsSize> bytes{};
    if (aChunk
        && TIFFHelper(aIFF, aChunk)
                   .ReadRecord(ChunkResampleSettings, bytes.data(), bytes.size(), bytes.size())
               == bytes.size()) {
        settings.nMode = ReadLE<std::int32_t>(&bytes[0]);
        settings.dRatio = ReadLE<double>(&bytes[8]);
        settings.dOutputSampleFrequency = ReadLE<double>(&bytes[16]);
        settings.nMethod = ReadLE<std::int32_t>(&bytes[24]);
    }
    return settings;
}

std::array<std::uint8_t, ResampleSettingsSize> SettingsBytes(const TResampleSettings &settings)
{
    std::array<std::uint8_t, ResampleSettingsSize> bytes{};
    WriteLE(&bytes[0], settings.nMode);
    WriteLE(&bytes[8], settings.dRatio);
    WriteLE(&bytes[16], settings.dOutputSampleFrequency);
    WriteLE(&bytes[24], settings.nMethod);
    return bytes;
}

// These codes are part of the file format. No method, or a class not tested here, is saved as 0,
// so a new method needs a code here, a case in MethodClassOfCode and a wider range check in
// LoadData.
std::int32_t MethodCode(const TCustomWorkerResamplingMethod *method)
{
    if (!method) {
        return 0;
    }
    const TGUID guid = method->GetClassGUID();
    if (guid == TWorkerResamplingMethodLinear::ClassGUID()) {
        return 1;
    }
    if (guid == TWorkerResamplingMethodAverage::ClassGUID()) {
        return 2;
    }
    return 0;
}

TWorkerResamplingMethodClass MethodClassOfCode(std::int32_t code)
{
    switch (code) {
    case 1:
        return ResamplingMethodClassOf<TWorkerResamplingMethodLinear>();
    case 2:
        return ResamplingMethodClassOf<TWorkerResamplingMethodAverage>();
    default:
        return ResamplingMethodClassOf<TWorkerResamplingMethodConstant>();
    }
}

constexpr TTypeInfo TypeInfoResampleModes = SetTypeInfo("TResampleModes", TypeInfoResampleMode);

} // namespace

constexpr TPublishedProperty IOResampleProperties[] = {
    PublishedProperty<&TIOResample::GetMethodUp, &TIOResample::SetMethodUp>("MethodUp",
                                                                            TypeInfoCardinal),
    PublishedProperty<&TIOResample::GetModes>("Modes", TypeInfoResampleModes),
};
constinit const TPublishedClass TIOResample::Published{
    &TCustomMIMO::Published, IOResampleProperties, {}};

// The factory given to the base makes a TWorkerResample, which is what the static_cast relies on;
// the two must change together.
TIOResample::TIOResample(IInterface *controller)
    : TCustomWorkerSISO(&NewWorker<TWorkerResample, TJXDataWorkerSISO>, nullptr, controller)
    , FWorkerResample(static_cast<TWorkerResample *>(FWorker.Get()))
{}

TCustomSignal *TIOResample::NewInstance() const
{
    return CreateObject<TIOResample>();
}

void TIOResample::CreateSubObjects()
{
    TCustomWorkerSISO::CreateSubObjects();
    SetCatalogueEntry(0x100233, 0x1003F1, 673, 72);

    TJxInterfaceItemListObject &items = InterfaceItems();
    // Yields null when the registered item is not a property object. The item then stays
    // registered and only its attributes are left out.
    auto property = [](TJxInterfaceItemObject *item) {
        return dynamic_cast<TJxPropertyObject *>(item);
    };
    if (TJxPropertyObject *mode = property(
            items.RegisterInterfaceItem(FWorkerResample, "Mode", 0x10036A, SettingsCategory))) {
        // Modes holds rmRatio and rmSampleFrequency but not rmLinearBase, although a saved chunk
        // may carry that mode.
        mode->RegisterAttribute(this, "Modes");
    }
    if (TJxPropertyObject *ratio = property(
            items.RegisterInterfaceItem(FWorkerResample, "Ratio", 0x100234, SettingsCategory))) {
        ratio->AddAttributeAllowedSet(std::span<const double>(Ratios));
        ratio->AddAttributeUnitPrefixAllowed(false, /*bReplaceIfPresent=*/false);
    }
    if (TJxPropertyObject *frequency = property(items.RegisterInterfaceItem(
            FWorkerResample, "OutputSampleFrequency", 0x10006B, SettingsCategory))) {
        frequency->AddAttributeFloatMin(1e-6, /*bReplaceIfPresent=*/false);
        frequency->AddAttributeAllowedSet(std::span<const std::int32_t>(OutputSampleFrequencies));
        frequency->AddAttributeJxUnit(GlobalUnitText(FrequencyUnitID), /*bReplaceIfPresent=*/false);
    }
    if (TJxPropertyObject *method =
            property(items.RegisterInterfaceItem(this, "MethodUp", 0x100235, SettingsCategory))) {
        // The value of MethodUp is itself the identifier of a display name, so one list serves
        // both as the allowed values and as their aliases.
        const TCustomWorkerResamplingMethodList &methods = TWorkerResample::AvailableMethods();
        std::vector<std::uint32_t> names;
        for (std::int32_t i = 0; i < methods.GetCount(); ++i) {
            names.push_back(methods.GetItems(i)->dwNameID);
        }
        method->AddAttributeAllowedSet(std::span<const std::uint32_t>(names));
        method->AddAttributeValueAliases(std::span<const std::uint32_t>(names),
                                         std::span<const std::uint32_t>(names));
        method->AddAttributeUserDefinedAllowed(false);
    }
    // Both calls read the state the worker has now, for which no change notice may have come;
    // FMethodUp would otherwise still be 0. They follow the registrations because UpdateModeItems
    // addresses the items by name.
    UpdateMethodUp();
    UpdateModeItems();
}

void TIOResample::SetMethodUp(std::uint32_t value)
{
    if (value == FMethodUp) {
        return;
    }
    const TCustomWorkerResamplingMethodList &methods = TWorkerResample::AvailableMethods();
    for (std::int32_t i = 0; i < methods.GetCount(); ++i) {
        const TCustomWorkerResamplingMethodListItem *item = methods.GetItems(i);
        if (item->dwNameID == value) {
            // FMethodUp is not set here. It follows when the worker's "MethodUp" notice reaches
            // WorkerPropertyChanged, so it also stays right when the method is changed directly on
            // the worker, as LoadData does.
            FWorkerResample->SetMethodUp(TWorkerResample::NewMethod(item->ClassType));
            return;
        }
    }
}

// Finds the registered entry with the class identifier of the worker's method and takes over its
// name. Without a method, or with one that is not registered, FMethodUp keeps its former value.
void TIOResample::UpdateMethodUp()
{
    const TCustomWorkerResamplingMethod *current = FWorkerResample->GetMethodUp();
    if (!current) {
        return;
    }
    const TCustomWorkerResamplingMethodList &methods = TWorkerResample::AvailableMethods();
    for (std::int32_t i = 0; i < methods.GetCount(); ++i) {
        const TCustomWorkerResamplingMethodListItem *item = methods.GetItems(i);
        if (item->ClassType.ClassGUID == current->GetClassGUID()) {
            FMethodUp = item->dwNameID;
            return;
        }
    }
}

void TIOResample::UpdateModeItems()
{
    // At most one of the two items is enabled; in rmLinearBase both are disabled.
    const TResampleMode mode = FWorkerResample->GetMode();
    InterfaceItems().SetEnabled("Ratio", mode == rmRatio);
    InterfaceItems().SetEnabled("OutputSampleFrequency", mode == rmSampleFrequency);
}

void TIOResample::WorkerPropertyChanged(TObject *sender, std::string_view sName)
{
    // The block's own state is brought up to date before the inherited handler runs, so whatever
    // that sets off already sees the new method and enabled items. The inherited call is made for
    // every property.
    if (sName == "MethodUp") {
        UpdateMethodUp();
    } else if (sName == "Mode") {
        UpdateModeItems();
    }
    TCustomWorkerSISO::WorkerPropertyChanged(sender, sName);
}

std::uint32_t TIOResample::LoadData(TIFFStream *aIFF, PChunkItem aChunk, std::uint32_t dwOptions)
{
    const std::uint32_t result = TCustomWorkerSISO::LoadData(aIFF, aChunk, dwOptions);
    TResampleSettings settings = ReadSettings(aIFF, aChunk);
    // A mode or method this block does not know loads as the default, and the load names
    // the record as damaged.
    if (!StoredInRange(aIFF, settings.nMode, 0, 2)) {
        settings.nMode = TResampleSettings{}.nMode;
    }
    if (!StoredInRange(aIFF, settings.nMethod, 0, 2)) {
        settings.nMethod = TResampleSettings{}.nMethod;
    }
    // Only the value that leads in the stored mode is applied, since the other follows from the
    // input. With nMode 1 and a stored frequency of 48000, the worker gets 48000 and the stored
    // ratio is ignored; modes 0 and 2 both take the ratio.
    if (settings.nMode == 1) {
        FWorkerResample->SetOutputSampleFrequency(settings.dOutputSampleFrequency);
    } else {
        FWorkerResample->SetRatio(settings.dRatio);
    }
    const TWorkerResamplingMethodClass wanted = MethodClassOfCode(settings.nMethod);
    const TCustomWorkerResamplingMethod *current = FWorkerResample->GetMethodUp();
    // A method of the wanted class is left in place; a new one is made only when there is none or
    // the class differs.
    if (!current || current->GetClassGUID() != wanted.ClassGUID) {
        FWorkerResample->SetMethodUp(TWorkerResample::NewMethod(wanted));
    }
    return result;
}

std::uint32_t TIOResample::SaveData(TIFFStream *aIFF, PChunkItem aChunk, std::uint32_t dwOptions)
{
    // When the inputs are saved along and there is a source, the output can be computed again from
    // it, so its data is left out. The flag must be set before the inherited call that receives
    // the options; the caller's value is not touched.
    if ((dwOptions & LoadSaveInputsInside) != 0 && GetSourceCount() > 0 && GetSource(0)) {
        dwOptions |= LoadSaveWithoutData;
    }
    const std::uint32_t result = TCustomWorkerSISO::SaveData(aIFF, aChunk, dwOptions);
    TResampleSettings settings;
    // The enum's own number goes into the file, so the order of TResampleMode must stay as the
    // struct's comment lists it. Ratio and frequency are both written, whichever mode is set.
    settings.nMode = static_cast<std::int32_t>(FWorkerResample->GetMode());
    settings.dRatio = FWorkerResample->GetRatio();
    settings.dOutputSampleFrequency = FWorkerResample->GetOutputSampleFrequency();
    settings.nMethod = MethodCode(FWorkerResample->GetMethodUp());
    const auto bytes = SettingsBytes(settings);
    (void)TIFFHelper(aIFF, aChunk)
        .Write(
            ChunkResampleSettings, bytes.data(), ResampleSettingsSize, /*replaceIfPresent=*/true);
    return result;
}

void TIOResample::SourceChanged(ISource *aSource, std::uint32_t dwChanges)
{
    TCustomWorkerSISO::SourceChanged(aSource, dwChanges);
    constexpr std::uint32_t StreamBits = ChangeNewData | ChangeStreamContinues | ChangeStreamEnds;
    // True only if the end of the stream is the sole one of the three bits set. If new data or a
    // continuing stream is reported as well, no separate notice is sent from here. Other bits in
    // dwChanges do not matter.
    if ((dwChanges & StreamBits) == ChangeStreamEnds) {
        if (TCustomBaseOutput *output = GetOutputObj(0)) {
            output->Changed(ChangeStreamEnds);
        }
    }
}

} // namespace kelvara
