/*
 * Carries a generator's settings, window, interface items and chunk storage on top of
 * TCustomDevice. Reads and writes of FCurrentSettings come back through FGCurrentGet and
 * FGCurrentPut, which pass them by the extensions and on to GetFGCurrent or SetFGCurrent. Changed
 * settings travel the other way: FGCurrentChanging tells the extensions, then refreshes the
 * interface items by setting bit. A load runs between BeforeLoad and AfterLoad with changes held,
 * and restores window, settings, samples and extensions in that order, because the samples rely on
 * the settings. FForm is null whenever no window is open.
 */
#include "generator/model/TCustomFG.h"

#include "chunkfiles/DataArrayChunks.h"
#include "chunkfiles/IFFRoutines.h"
#include "chunkfiles/TIFFHelper.h"
#include "chunkfiles/TIFFStream.h"
#include "common/RectRoutines.h"
#include "common/SampleRoutines.h"
#include "common/TextTable.h"
#include "common/UnitTexts.h"
#include "common/UnitTranslation.h"
#include "foundation/AttributeNames.h"
#include "foundation/TJxInterfaceItemListObjectForward.h"
#include "foundation/TJxPropertyObject.h"
#include "generator/extensions/TCustomGeneratorExtension.h"
#include "generator/model/GeneratorTexts_p.h"
#include "instruments/settings/SettingBit.h"
#include "platform/rtl/CategoryLog.h"
#include "platform/rtl/NumberFormat.h"
#include "platform/rtl/PublishedMembers.h"
#include "signals/SignalChunkIDs.h"
#include "signals/TMarkScope.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <limits>

namespace kelvara {

namespace idx = fg_index;

namespace {

constexpr std::uint32_t NameTextID = 0x10003A;
constexpr std::uint32_t NameShortTextID = 0x10003B;
constexpr std::int32_t GeneratorHelpContext = 45;
constexpr TUICategory SettingsCategory = 5500;
constexpr TUICategory ShowControlFormCategory = 10000;
constexpr std::uint32_t ShowControlFormTextID = 0x1000EC;
constexpr std::uint32_t SamplesTextID = 0x100271;

// Load and save options and results.
constexpr std::uint32_t NoSamplesOption = 0x1000;
// Has the value of NoSamplesOption but is reported in the result of SaveData: the container was
// saved without a waveform, whether by request or because none could be written.
constexpr std::uint32_t NoSamplesResult = 0x1000;
// Reported by LoadSettings when the saved generator was running. The load itself does not start it
// again.
constexpr std::uint32_t WasRunningResult = 0x2000000;

// Containers of this type are the generator's own: their samples are taken as stored and their
// length comes from the saved settings. For "SRC " and "WAVE" the length comes from the data chunk
// and the samples are normalized.
constexpr TFourChars AwgTypeID = TFourChars::FromText("AWG ");
constexpr TFourChars SrcTypeID = TFourChars::FromText("SRC ");
constexpr TFourChars WaveTypeID = TFourChars::FromText("WAVE");
constexpr TFourChars RectID = TFourChars::FromText("RECT");
constexpr TFourChars OnTopID = TFourChars::FromText("ATOP");
constexpr TFourChars SettingsID = TFourChars::FromText("FGCU");
constexpr TFourChars FormatID = TFourChars::FromText("FMT ");
constexpr TFourChars DataID = TFourChars::FromText("DATA");
// Chunk identifiers are case-sensitive: wave files use lower case "fmt " and "data", the
// generator's own containers upper case, and the two format records are laid out differently.
constexpr TFourChars WaveFormatID = TFourChars::FromText("fmt ");
constexpr TFourChars WaveDataID = TFourChars::FromText("data");

// Variant element types of the "FMT " record: 16-bit unsigned codes and 32-bit floats.
constexpr std::uint16_t CodesVarType = 0x2012;
constexpr std::uint16_t FloatVarType = 0x2004;
constexpr std::uint32_t FormatRecordSize = 12;

// The settings whose items are registered when natively writable, in registration order,
// with the item's display text.
struct TSettingItem
{
    // Two items may share an index: Frequency and Period are two views of the one frequency
    // setting.
    TSettingIndex Index;
    // Serves as the key of the item. The other tables, the comparisons in RegisterSettingItems and
    // the calls in UpdateInterfaceItems repeat it as text, so a renamed item must be renamed in
    // all of them.
    const char *Name;
    std::uint32_t TextID;
};
constexpr std::array<TSettingItem, 19> SettingItems{{
    {idx::OutputOn, "OutputOn", 0x1002F8},
    {idx::OutputInvert, "OutputInvert", 0x100367},
    {idx::SignalType, "SignalType", 0x1000FF},
    {idx::Mode, "Mode", 0x1002F3},
    {idx::Frequency, "Frequency", 0x100103},
    {idx::Frequency, "Period", 0x100366},
    {idx::Width, "Width", 0x100240},
    {idx::Amplitude, "Amplitude", 0x100100},
    {idx::Offset, "Offset", 0x100101},
    {idx::Symmetry, "Symmetry", 0x1000FE},
    {idx::Phase, "Phase", 0x100104},
    {idx::LeadingEdgeTime, "LeadingEdgeTime", 0x100395},
    {idx::TrailingEdgeTime, "TrailingEdgeTime", 0x100396},
    {idx::DataSizeArbitrary, "DataSizeArbitrary", 0x10006D},
    {idx::BurstMode, "BurstMode", 0x10036A},
    {idx::BurstCount, "BurstCount", 0x1002F6},
    {idx::BurstSampleCount, "BurstSampleCount", 0x10035F},
    {idx::Running, "Start", 0x1000E6},
    {idx::Stop, "Stop", 0x1000E7},
}};

// Items that only report a changed value, by the bit of their setting.
struct TValueItem
{
    TSettingIndex Index;
    std::string_view Name;
};
// Signal type, burst mode, frequency, amplitude and offset are absent because UpdateInterfaceItems
// reports them itself, some along with a new visibility or a second item.
constexpr std::array<TValueItem, 11> ValueItems{{
    {idx::OutputOn, "OutputOn"},
    {idx::OutputInvert, "OutputInvert"},
    {idx::Mode, "Mode"},
    {idx::BurstCount, "BurstCount"},
    {idx::BurstSampleCount, "BurstSampleCount"},
    {idx::Symmetry, "Symmetry"},
    {idx::Phase, "Phase"},
    {idx::DataSizeArbitrary, "DataSizeArbitrary"},
    {idx::LeadingEdgeTime, "LeadingEdgeTime"},
    {idx::TrailingEdgeTime, "TrailingEdgeTime"},
    {idx::Width, "Width"},
}};

// Items whose visibility follows the can-read bit and whose enabled state the can-write
// bit of their setting, with nothing else to consider.
constexpr std::array<TValueItem, 12> PlainItems{{
    {idx::OutputOn, "OutputOn"},
    {idx::OutputInvert, "OutputInvert"},
    {idx::Mode, "Mode"},
    {idx::BurstMode, "BurstMode"},
    {idx::SignalType, "SignalType"},
    {idx::Amplitude, "Amplitude"},
    {idx::Offset, "Offset"},
    {idx::Symmetry, "Symmetry"},
    {idx::Phase, "Phase"},
    {idx::LeadingEdgeTime, "LeadingEdgeTime"},
    {idx::TrailingEdgeTime, "TrailingEdgeTime"},
    {idx::Width, "Width"},
}};

// Attribute changes, by the bit of the limit that changed.
struct TAttributeItem
{
    TSettingIndex Index;
    std::string_view Name;
    std::string_view Attribute;
};
// The index is that of the limit, while the name is that of the item whose attribute it feeds: a
// changed FrequencyMax reports the "max" attribute of Frequency, not a changed frequency.
constexpr std::array<TAttributeItem, 9> AttributeItems{{
    {idx::BurstCountMax, "BurstCount", AttrMax},
    {idx::BurstSampleCountMax, "BurstSampleCount", AttrMax},
    {idx::SignalTypes, "SignalType", AttrAllowedSet},
    {idx::FrequencyMax, "Frequency", AttrMax},
    {idx::FrequencyMin, "Frequency", AttrMin},
    {idx::AmplitudeMax, "Amplitude", AttrMax},
    {idx::OffsetMin, "Offset", AttrMin},
    {idx::OffsetMax, "Offset", AttrMax},
    {idx::DataSizeArbitraryMax, "DataSizeArbitrary", AttrMax},
}};

bool IsSampleCountBurst(TBurstMode mode) noexcept
{
    return mode == TBurstMode::bmSampleCount || mode == TBurstMode::bmSampleCountOutput;
}

// The "FMT " record: four zero bytes, the variant type, two zero bytes, a zero DWORD.
std::array<std::uint8_t, FormatRecordSize> FormatRecord(std::uint16_t varType) noexcept
{
    // The type is stored low byte first, as Word reads it back in LoadSamples: 0x2012 gives 0x12
    // at offset 4 and 0x20 at offset 5. The braces zero all the other bytes.
    std::array<std::uint8_t, FormatRecordSize> record{};
    record[4] = static_cast<std::uint8_t>(varType);
    record[5] = static_cast<std::uint8_t>(varType >> 8);
    return record;
}

std::uint16_t Word(const std::uint8_t *p) noexcept
{
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

// The sample type of a "WAVE" format; 0 for a format the generator does not read.
std::uint32_t WaveSampleType(std::uint16_t formatTag, std::uint16_t bits) noexcept
{
    // Tag 1 is integer PCM, whose 8-bit samples are unsigned while the wider ones are signed; tag
    // 3 is IEEE floating point. Any other tag or width gives 0, which makes LoadSamples read
    // nothing.
    if (formatTag == 1) {
        switch (bits) {
        case 8:
            return dtUInt8;
        case 16:
            return dtInt16;
        case 32:
            return dtInt32;
        case 64:
            return dtInt64;
        default:
            return 0;
        }
    }
    if (formatTag == 3) {
        return bits == 32 ? dtFloat32 : bits == 64 ? dtFloat64 : 0;
    }
    return 0;
}

} // namespace

constexpr TPublishedMethod CustomFGMethods[] = {
    PublishedMethod<&TCustomFG::ShowControlForm>("ShowControlForm"),
    PublishedMethod<&TCustomFG::CloseControlForm>("CloseControlForm"),
};
constinit const TPublishedClass TCustomFG::Published{
    &TCustomDevice::Published, {}, CustomFGMethods};

TCustomFG::TCustomFG(const WideString &path)
    : TCustomDevice(path)
{
    // The settings object holds no device access of its own: it calls back into this generator for
    // reads, writes and the supported masks. The callbacks carry a plain pointer to this, so the
    // settings must not call them once the generator is gone.
    FCurrentSettings = CreateOwned<TFGSettings>(Self(),
                                                TPutFunction(this, &TCustomFG::FGCurrentPut),
                                                TGetFunction(this, &TCustomFG::FGCurrentGet),
                                                TGetSupports(this, &TCustomFG::GetNativeSupports));
    FCurrentSettings->SetCachable(TSettingMask::FromBits(FGSettingsCachable));
    SetNameID(NameTextID);
    SetNameShortID(NameShortTextID);
    SetHelpContext(GeneratorHelpContext);
}

TCustomFG::~TCustomFG()
{
    // Close does not call the closed notification, so FormClosed does not run on an object under
    // destruction and the show/close handlers are not told.
    if (FForm) {
        FForm->Close();
    }
}

bool TCustomFG::GetInterface(const TGUID &iid, void **obj) noexcept
{
    if (iid == IFunctionGenerator::IID) {
        *obj = static_cast<IFunctionGenerator *>(this);
        return true;
    }
    return TCustomDevice::GetInterface(iid, obj);
}

void TCustomFG::GetCurrent(TComPtr<IFGSettings> &settings)
{
    settings = FCurrentSettings.get();
}

float *TCustomFG::LockData(std::int32_t &dwCount)
{
    // A generator without waveform memory: SaveSamples takes the null as nothing to save, and
    // LoadSamples as nowhere to read to. An override must set the count on each path, since
    // callers read it after the call.
    dwCount = 0;
    return nullptr;
}

// LoadSamples also calls this after a LockData whose answer it ignores, so an override must cope
// with an unlock where no samples were handed out.
void TCustomFG::UnlockData(bool) {}

void TCustomFG::AddExtension(std::unique_ptr<TCustomGeneratorExtension> extension)
{
    // The order of adding is the order in which hooks, change notices, loading and saving visit
    // the extensions, so an earlier one can end a settings call before a later one sees it.
    FExtensions.push_back(std::move(extension));
}

TSettingMask TCustomFG::GetNativeSupports(std::uint32_t)
{
    return {};
}

TSettingMask TCustomFG::GetNativeSupportsNext(std::uint32_t)
{
    return {};
}

WideString TCustomFG::GetName(std::int32_t nDepth, TNameFlags options) const
{
    // The base name is asked for without its number so that the number appears once, in this
    // class's own form: a base name "Generator" with number 2 becomes "Generator(2)". With
    // nfNoNumber given by the caller, the suffix is left off as well.
    TNameFlags plain = options;
    plain.Include(TNameFlag::nfNoNumber);
    WideString name = TCustomDevice::GetName(nDepth, plain);
    if (!options.Contains(TNameFlag::nfNoNumber)) {
        name += u'(' + IntToStr(GetNumber()) + u')';
    }
    return name;
}

TFourChars TCustomFG::GetChunkTypeID() const
{
    return AwgTypeID;
}

void TCustomFG::HideNotify() noexcept
{
    // Holders may drop their references while they are being told; this one keeps the object alive
    // until the method returns.
    TComPtr<IInterface> self(Self());
    try {
        if (FCurrentSettings) {
            // The signal is stopped and the output switched off while the settings can still be
            // reached. An exception here is swallowed, since the method is noexcept and the base
            // notification must follow in any case.
            FCurrentSettings->Stop();
            FCurrentSettings->SetOutputOn(false);
        }
    } catch (...) {
        // Holders must still be told.
    }
    TCustomDevice::HideNotify();
}

HRESULT TCustomFG::FGCurrentPut(TSettingIndex aSetting, std::int64_t value)
{
    // Extensions work on this method's own copy of the value: a value they replace is what
    // SetFGCurrent receives, but the caller does not see the replacement.
    return ThroughExtensions(aSetting, value, /*write=*/true);
}

HRESULT TCustomFG::FGCurrentGet(TSettingIndex aSetting, std::int64_t &value)
{
    return ThroughExtensions(aSetting, value, /*write=*/false);
}

HRESULT TCustomFG::ThroughExtensions(TSettingIndex aSetting, std::int64_t &value, bool write)
{
    // Covers reads and writes alike, and comes before the hooks so that no extension is called
    // while the generator is being destroyed.
    if (Destroying()) {
        return E_ACCESSDENIED;
    }
    using TExtension = TCustomGeneratorExtension;
    // The same walk serves both directions; only the pair of hooks and the generator's own method
    // differ.
    const auto before =
        write ? &TExtension::HookBeforeSetFGCurrent : &TExtension::HookBeforeGetFGCurrent;
    const auto after =
        write ? &TExtension::HookAfterSetFGCurrent : &TExtension::HookAfterGetFGCurrent;
    // The starting value is negative, so without a word from a hook the generator's own result
    // replaces it below.
    HRESULT result = E_NOTIMPL;
    for (const auto &extension : FExtensions) {
        // A before hook that returns true has dealt with the call: its result stands, and neither
        // the generator nor any after hook runs.
        if (((*extension).*before)(aSetting, value, result)) {
            return result;
        }
    }
    const HRESULT own = write ? SetFGCurrent(aSetting, value) : GetFGCurrent(aSetting, value);
    // A positive result left by a before hook, such as 1 for an adjusted value, survives only when
    // the generator answers S_OK. Hook 1 and own S_OK give 1; hook 1 and own E_NOTIMPL give
    // E_NOTIMPL; an untouched E_NOTIMPL and own S_OK give S_OK.
    if (own != S_OK || result <= 0) {
        result = own;
    }
    for (const auto &extension : FExtensions) {
        // An after hook sees the generator's value and result; the first one to return true keeps
        // the remaining ones from being asked.
        if (((*extension).*after)(aSetting, value, result)) {
            break;
        }
    }
    return result;
}

HRESULT TCustomFG::GetFGCurrent(TSettingIndex, std::int64_t &value)
{
    if (Destroying()) {
        value = 0;
        return E_ACCESSDENIED;
    }
    return E_NOTIMPL;
}

HRESULT TCustomFG::SetFGCurrent(TSettingIndex, std::int64_t)
{
    return E_NOTIMPL;
}

void TCustomFG::CreateSubObjects()
{
    TCustomDevice::CreateSubObjects();
    FImageIndex = GetDeviceImageIndex(ScopeTypeFromProductID(static_cast<std::int32_t>(FProductID),
                                                             static_cast<std::int32_t>(FSubID)),
                                      TDeviceKinds{TDeviceKind::dkGenerator});
    // Setting items are registered on the settings object, whereas ShowControlForm is registered
    // on the generator itself, which publishes that method.
    RegisterSettingItems();
    InterfaceItems().RegisterInterfaceItem(
        this, "ShowControlForm", ShowControlFormTextID, ShowControlFormCategory);
}

void TCustomFG::RegisterSettingItems()
{
    // Native support decides which items exist at all. What can be read or written at the moment
    // changes later and only shows, hides, enables or disables them in UpdateInterfaceItems.
    const std::uint64_t writable = FCurrentSettings->GetNativeSupportsSet().Bits();
    const bool hasPulse =
        FCurrentSettings->GetSignalTypes().Contains(TGeneratorSignalType::gstPulse);
    for (const TSettingItem &item : SettingItems) {
        const std::string_view name = item.Name;
        // Period exists only on generators that offer pulses. Without this test, every generator
        // with a writable frequency would get a second item for the same setting.
        if ((writable & SettingBit(item.Index)) == 0 || (name == "Period" && !hasPulse)) {
            continue;
        }
        auto *registered = InterfaceItems().RegisterInterfaceItem(
            FCurrentSettings.get(), item.Name, item.TextID, SettingsCategory);
        auto *property = dynamic_cast<TJxPropertyObject *>(registered);
        // An item without a property, such as an action, has no attributes to describe.
        if (!property) {
            continue;
        }
        if (name == "Frequency") {
            property->AddAttributeJxUnit(UnitFrequency, false);
            // Times carry more places because they are short: 9 decimals of a second resolve 1 ns,
            // and the 10 of the edge times 0.1 ns.
            property->AddAttributeIntDecimalCount(hasPulse ? 6 : 3, false);
        } else if (name == "Period" || name == "Width") {
            property->AddAttributeJxUnit(UnitTime, false);
            property->AddAttributeIntDecimalCount(9, false);
        } else if (name == "Amplitude" || name == "Offset") {
            property->AddAttributeJxUnit(GlobalUnitText(VoltTextID), false);
        } else if (name == "LeadingEdgeTime" || name == "TrailingEdgeTime") {
            property->AddAttributeFloatNativeMin(0);
            property->AddAttributeJxUnit(UnitTime, false);
            property->AddAttributeIntDecimalCount(10, false);
        } else if (name == "DataSizeArbitrary") {
            // UpdateInterfaceItems changes only the visibility of this item, never its enabled
            // state, so it keeps the state given here.
            InterfaceItems().SetEnabled(name, false);
            property->AddAttributeIntMin(1);
            property->AddAttributeJxUnit(UnitTextByID(SamplesTextID), false);
        } else if (name == "BurstCount") {
            property->AddAttributeIntMin(1);
            property->AddAttributeUnitPrefixAllowed(false, false);
        } else if (name == "BurstSampleCount") {
            property->AddAttributeIntMin(1);
        }
    }
}

void TCustomFG::InitSubObjects()
{
    SetDescription(GetName(0, {}) + u'\n' + UITexts.GetItem(NameTextID));
    TFGSettings &settings = *FCurrentSettings;
    // The output range starts as the offset range; the amplitude plays no part in it here.
    settings.FOutputValueMin = settings.GetOffsetMin();
    settings.FOutputValueMax = settings.GetOffsetMax();
    // All defaults are written as one batch, so that listeners do not act on half-set
    // combinations. The generator is stopped before anything else changes. The mode precedes the
    // frequency, whose limits a generator description gives per mode. The result is a 1 kHz sine
    // of amplitude 1 V without offset, with the output off.
    WithHeldChanges(static_cast<IFGSettings &>(settings), [&] {
        (void)settings.Put(idx::Stop, 0);
        settings.SetMode(TGeneratorMode::gmSignalFrequency);
        settings.SetBurstCount(1);
        settings.SetBurstSampleCount(1);
        settings.SetSignalType(TGeneratorSignalType::gstSine);
        settings.SetFrequency(1000);
        settings.SetAmplitude(1);
        settings.SetOffset(0);
        settings.SetSymmetry(0.5);
        settings.SetDataSizeArbitrary(0);
        settings.SetOutputOn(false);
    });
    TCustomDevice::InitSubObjects();
}

void TCustomFG::AfterInitialize()
{
    TCustomDevice::AfterInitialize();
    // The first refresh covers every setting and comes before the handler is connected; from then
    // on only the changed bits are processed.
    UpdateInterfaceItems(TSettingMask::All());
    FCurrentSettings->SetOnChanging(TNotifyEvent(this, &TCustomFG::FGCurrentChanging));
}

void TCustomFG::FGCurrentChanging(TObject *)
{
    // Bit n stands for the setting with index n. Extensions are told before the items, so anything
    // they adjust in response is already in place when the items are refreshed.
    const TSettingMask changes = FCurrentSettings->PendingChanges();
    for (const auto &extension : FExtensions) {
        extension->GeneratorChanged(changes.Bits());
    }
    UpdateInterfaceItems(changes);
}

void TCustomFG::UpdateInterfaceItems(TSettingMask changes)
{
    const std::uint64_t m = changes.Bits();
    auto has = [m](TSettingIndex index) { return (m & SettingBit(index)) != 0; };
    TJxInterfaceItemListObjectForward &items = InterfaceItems();
    TFGSettings &settings = *FCurrentSettings;
    // Stays 0 unless the can-read, burst mode or signal type bit is set. The two visibility
    // helpers below use it by reference, so calling them under any other condition would hide
    // their items.
    std::uint64_t canRead = 0;
    auto readable = [&](TSettingIndex index) { return (canRead & SettingBit(index)) != 0; };
    auto burstVisibility = [&] {
        const TBurstMode burstMode = settings.GetBurstMode();
        // The two counts exclude each other: bmCount shows the period count, the two sample count
        // modes show the sample count, and all other burst modes show neither.
        items.SetVisible("BurstCount",
                         readable(idx::BurstCount) && burstMode == TBurstMode::bmCount);
        items.SetVisible("BurstSampleCount",
                         readable(idx::BurstSampleCount) && IsSampleCountBurst(burstMode));
    };
    auto arbitraryVisibility = [&] {
        items.SetVisible("DataSizeArbitrary",
                         readable(idx::DataSizeArbitrary)
                             && settings.GetSignalType() == TGeneratorSignalType::gstArbitrary);
    };
    // The supported mask is fetched only for the three changes that use it.
    if (has(idx::CanRead) || has(idx::BurstMode) || has(idx::SignalType)) {
        canRead = settings.GetSupportsGet().Bits();
    }
    if (has(idx::CanRead)) {
        for (const TValueItem &item : PlainItems) {
            items.SetVisible(item.Name, readable(item.Index));
        }
        burstVisibility();
        const bool pulse = settings.GetSignalType() == TGeneratorSignalType::gstPulse;
        // Frequency and Period have the same can-read bit, so the signal type picks the one to
        // show: a pulse is given by its period, any other signal by its frequency. The enabled
        // states below follow the same split.
        items.SetVisible("Frequency", readable(idx::Frequency) && !pulse);
        items.SetVisible("Period", readable(idx::Frequency) && pulse);
        arbitraryVisibility();
    }
    if (has(idx::CanWrite)) {
        const std::uint64_t canWrite = settings.GetSupportsSet().Bits();
        auto writable = [canWrite](TSettingIndex index) {
            return (canWrite & SettingBit(index)) != 0;
        };
        for (const TValueItem &item : PlainItems) {
            items.SetEnabled(item.Name, writable(item.Index));
        }
        items.SetEnabled("Start", writable(idx::Running));
        items.SetEnabled("Stop", writable(idx::Stop));
        items.SetEnabled("BurstCount", writable(idx::BurstCount));
        items.SetEnabled("BurstSampleCount", writable(idx::BurstSampleCount));
        const bool pulse = settings.GetSignalType() == TGeneratorSignalType::gstPulse;
        items.SetEnabled("Frequency", writable(idx::Frequency) && !pulse);
        items.SetEnabled("Period", writable(idx::Frequency) && pulse);
    }
    for (const TValueItem &item : ValueItems) {
        if (has(item.Index)) {
            items.Changed(item.Name);
        }
    }
    // The burst mode decides which count item applies, so a new mode also needs its visibility
    // worked out again.
    if (has(idx::BurstMode)) {
        items.Changed("BurstMode");
        burstVisibility();
    }
    if (has(idx::SignalType)) {
        items.Changed("SignalType");
        arbitraryVisibility();
    }
    if (has(idx::Frequency)) {
        // Both items display the same setting, so both are reported, even though the visible one
        // depends on the signal type.
        items.Changed("Frequency");
        items.Changed("Period");
    }
    if (has(idx::Amplitude)) {
        items.Changed("Amplitude");
    }
    if (has(idx::Offset)) {
        items.Changed("Offset");
    }
    for (const TAttributeItem &item : AttributeItems) {
        if (has(item.Index)) {
            items.AttributeChanged(item.Name, item.Attribute);
        }
    }
    // The amplitude minimum has no setting index of its own. Where the range is symmetrical it
    // moves with the maximum, so one changed bit reports both attributes.
    if (has(idx::AmplitudeMax) && settings.FHasSymmetricalAmplitudeRange) {
        items.AttributeChanged("Amplitude", AttrMin);
    }
}

void TCustomFG::ShowControlForm()
{
    if (FForm) {
        FForm->BringForward();
    } else {
        CreateControlForm();
    }
}

void TCustomFG::CloseControlForm()
{
    if (!FForm) {
        return;
    }
    // FForm is emptied before anything is called, so a handler that asks to close again finds no
    // window and returns at once. Close sends no closed notification, which is why the event is
    // fired here.
    std::unique_ptr<TGeneratorWindow> form = std::move(FForm);
    form->Close();
    FOnControlFormShowClose.Fire(this, false);
}

void TCustomFG::CreateControlForm()
{
    const TGeneratorWindowFactory &factory = GeneratorWindowFactory();
    if (!factory) {
        return;
    }
    // The callback's plain pointer to the generator holds because the generator owns the window.
    // FForm is set only when the factory returns, and a null answer leaves the generator without a
    // window and fires no event.
    FForm = factory(*this, [this] { FormClosed(); });
    if (FForm) {
        FOnControlFormShowClose.Fire(this, true);
    }
}

void TCustomFG::FormClosed()
{
    // Destroys the window from within its own closed call, so the window must not touch its
    // members after making that call. FForm is already null when the handlers run.
    FForm.reset();
    FOnControlFormShowClose.Fire(this, false);
}

void TCustomFG::BeforeLoad(TIFFStream *aIFF, PChunkItem aChunk, std::uint32_t &dwOptions)
{
    TCustomDevice::BeforeLoad(aIFF, aChunk, dwOptions);
    // Pairs with ReleaseChanges in AfterLoad; the settings written in between are then reported
    // together rather than one by one.
    FCurrentSettings->HoldChanges();
}

void TCustomFG::AfterLoad(TIFFStream *aIFF,
                          PChunkItem aChunk,
                          std::uint32_t dwOptions,
                          std::uint32_t &result)
{
    FCurrentSettings->ReleaseChanges();
    TCustomDevice::AfterLoad(aIFF, aChunk, dwOptions, result);
}

std::uint32_t TCustomFG::LoadData(TIFFStream *aIFF, PChunkItem aChunk, std::uint32_t dwOptions)
{
    std::uint32_t result = TCustomDevice::LoadData(aIFF, aChunk, dwOptions);
    LoadWindow(aIFF, aChunk);
    // Settings must precede the samples: for the generator's own containers they restore the
    // arbitrary length, and with it the size of the buffer that LockData hands to LoadSamples.
    result |= LoadSettings(aIFF, aChunk);
    // Skipping is not the same as failing: with the option set the present waveform stays, while a
    // LoadSamples that finds nothing usable empties it.
    if ((dwOptions & NoSamplesOption) == 0) {
        LoadSamples(aIFF, aChunk);
    }
    for (const auto &extension : FExtensions) {
        extension->LoadFromIFFStream(aIFF, aChunk, dwOptions);
    }
    return result;
}

void TCustomFG::LoadWindow(TIFFStream *aIFF, PChunkItem aChunk)
{
    TIFFHelper helper(aIFF, aChunk);
    // Four 32-bit values in the order left, top, right, bottom, as SaveData writes them. Only a
    // record of exactly 16 bytes opens or moves the window.
    if (helper.GetSize(RectID) == 16) {
        std::array<std::int32_t, 4> bounds{};
        if (!helper.Read(RectID, bounds.data(), 16)) {
            return;
        }
        if (!FForm) {
            CreateControlForm();
        }
        if (FForm) {
            TRect rect{bounds[0], bounds[1], bounds[2], bounds[3]};
            // The stored position may stem from a different screen arrangement, so it is adjusted
            // before use.
            EnsureRectOnDesktop(rect);
            FForm->SetBoundsRect(rect);
            FForm->SetAlwaysOnTop(helper.ReadDWORD(OnTopID, 0) != 0);
        }
        return;
    }
    // A cut window rectangle is noted; without a whole one the window is closed.
    if (helper.Contains(RectID) && helper.GetSize(RectID) < 16) {
        aIFF->NoteShortRecord();
    }
    // In the generator's own container a missing rectangle means the window was closed when
    // saving. Other types say nothing about the window, so it stays as it is.
    if (aChunk && aChunk->sTypeID == AwgTypeID) {
        CloseControlForm();
    }
}

std::uint32_t TCustomFG::LoadSettings(TIFFStream *aIFF, PChunkItem aChunk)
{
    PChunkItem settingsChunk = aIFF->FindChunkIn(aChunk, SettingsID, 1);
    if (!settingsChunk) {
        return 0;
    }
    // Signal type and burst mode first: they decide what the other settings may be.
    (void)FCurrentSettings->LoadFromIFFStream(
        aIFF,
        settingsChunk,
        TSettingMask::FromBits(SettingBit(idx::SignalType) | SettingBit(idx::BurstMode)));
    // Output, running and stop are never loaded.
    (void)FCurrentSettings->LoadFromIFFStream(
        aIFF,
        settingsChunk,
        TSettingMask::FromBits(
            ~(SettingBit(idx::OutputOn) | SettingBit(idx::Running) | SettingBit(idx::Stop))));
    // The running state is read into a separate settings object, since loading it into
    // FCurrentSettings would be a start command. Any value but 0 counts as running, including -1
    // for a run until stopped.
    TOwned<TFGSettingsVirtual> saved = CreateOwned<TFGSettingsVirtual>();
    (void)saved->LoadFromIFFStream(
        aIFF, settingsChunk, TSettingMask::FromBits(SettingBit(idx::Running)));
    std::int64_t running = 0;
    return Succeeded(saved->Get(idx::Running, running)) && running != 0 ? WasRunningResult : 0;
}

void TCustomFG::LoadSamples(TIFFStream *aIFF, PChunkItem aChunk)
{
    const TFourChars type = aChunk ? aChunk->sTypeID : TFourChars{};
    std::uint32_t sampleType = 0;
    std::int32_t gap = 0;
    PChunkItem dataChunk = nullptr;
    std::uint64_t sampleBytes = 0;
    bool normalize = false;
    TIFFHelper helper(aIFF, aChunk);
    if (aChunk && aChunk->sID == kIFFRiffID && (type == AwgTypeID || type == SrcTypeID)) {
        std::array<std::uint8_t, FormatRecordSize> format{};
        if (helper.ReadRecord(FormatID, format.data(), FormatRecordSize, FormatRecordSize)
            == FormatRecordSize) {
            // Without a whole record the sample type stays 0 and the samples are given up below.
            sampleType = VarTypeToDataType(Word(&format[4]));
        }
        // A size of 0 or less becomes 0, which the test before the division rejects.
        sampleBytes = static_cast<std::uint64_t>(std::max(DataTypeSize(sampleType), 0));
        dataChunk = aIFF->FindChunkIn(aChunk, DataID, 1);
        normalize = type == SrcTypeID;
    } else if (aChunk && aChunk->sID == kIFFRiffID && type == WaveTypeID) {
        std::array<std::uint8_t, 16> format{};
        if (helper.ReadRecord(WaveFormatID, format.data(), 16, 16) == 16) {
            const std::uint16_t channels = Word(&format[2]);
            const std::uint16_t bits = Word(&format[14]);
            if (channels >= 1 && channels <= 16) {
                sampleType = WaveSampleType(Word(&format[0]), bits);
                // The gap is the number of samples to skip after each one read, so only the first
                // channel is taken. A 16-bit stereo file has a gap of 1 and 2 * 2 = 4 bytes per
                // step: 4000 data bytes give 1000 samples.
                gap = channels - 1;
                sampleBytes = std::uint64_t{bits} / 8 * channels;
            }
        }
        dataChunk = aIFF->FindChunkIn(aChunk, WaveDataID, 1);
        normalize = true;
    }
    bool read = false;
    if (sampleType != 0 && sampleBytes != 0 && dataChunk) {
        const std::uint64_t count = aIFF->GetChunkSize(dataChunk) / sampleBytes;
        // Counts are passed on as signed 32-bit numbers; a longer chunk is not read at all and
        // ends in an emptied waveform.
        if (count <= static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max())) {
            if (type != AwgTypeID) {
                // Must come before LockData, so that the buffer is sized for the incoming samples.
                // The generator may settle on a different length, hence the separate count and
                // lockedCount in the read.
                WriteLoadedDataSize(static_cast<std::uint32_t>(count));
            }
            std::int32_t lockedCount = 0;
            float *samples = LockData(lockedCount);
            if (samples) {
                aIFF->SetStreamPosition(dataChunk, 0);
                // A data chunk without a whole sample holds nothing to read.
                read = count > 0 && lockedCount > 0
                       && ReadSamplesFromStream(*aIFF->Stream(),
                                                static_cast<std::int32_t>(count),
                                                sampleType,
                                                samples,
                                                lockedCount,
                                                dtFloat32,
                                                -1,
                                                1,
                                                gap);
                if (read && normalize) {
                    // Covers the whole locked buffer and must be done before UnlockData, which
                    // hands the samples over as the new waveform.
                    NormalizeSingles(samples, samples, lockedCount, FResolution);
                }
                UnlockData(true);
            }
        }
    }
    if (read && type != AwgTypeID) {
        // Foreign files carry a waveform but no signal type of their own; the generator's own
        // containers have theirs from LoadSettings.
        FCurrentSettings->SetSignalType(TGeneratorSignalType::gstArbitrary);
    }
    if (!read) {
        // No samples: the waveform is emptied and unlocked as changed.
        WriteLoadedDataSize(0);
        std::int32_t lockedCount = 0;
        (void)LockData(lockedCount);
        UnlockData(true);
    }
}

void TCustomFG::WriteLoadedDataSize(std::uint32_t count)
{
    HRESULT result = E_UNEXPECTED;
    {
        // The mark covers the Put alone and is gone again before the result is looked at.
        const TMarkScope loading(FLoadingDataSize);
        result = FCurrentSettings->Put(idx::DataSizeArbitrary, count);
    }
    // A refusal is logged and the load goes on with whatever length the generator has. An adjusted
    // length, answered with 1, is no failure. The longest text takes 64 characters, so it fits the
    // buffer.
    if (Failed(result)) {
        std::array<char, 80> text{};
        std::snprintf(text.data(),
                      text.size(),
                      "generator load: arbitrary length %u refused (0x%08X)",
                      count,
                      static_cast<unsigned>(result));
        LogLine("devices", text.data());
    }
}

std::uint32_t TCustomFG::SaveData(TIFFStream *aIFF, PChunkItem aChunk, std::uint32_t dwOptions)
{
    std::uint32_t result = TCustomDevice::SaveData(aIFF, aChunk, dwOptions);
    TIFFHelper helper(aIFF, aChunk);
    helper.WriteDWORD(DeviceChunkNumber, GetNumber(), /*replaceIfPresent=*/true);
    // The base class is named on purpose: this class's GetName would append the number in
    // brackets, which is stored separately above.
    helper.WriteWS(DeviceChunkName, TCustomDevice::GetName(), /*replaceIfPresent=*/true);
    helper.WriteGUIDDef(SignalChunkClassID, GetClassGUID(), TCustomFG::ClassGUID());
    const std::array<std::uint32_t, 2> device{FProductID, FSubID};
    helper.Write(DeviceChunkProduct, device.data(), 8, /*replaceIfPresent=*/true);
    if (FForm) {
        const TRect bounds = FForm->BoundsRect();
        const std::array<std::int32_t, 4> rect{
            bounds.Left, bounds.Top, bounds.Right, bounds.Bottom};
        helper.Write(RectID, rect.data(), 16, /*replaceIfPresent=*/true);
        helper.WriteDWORDDef(OnTopID, FForm->AlwaysOnTop() ? 1 : 0, 0);
    } else {
        // A closed window must not open again when the container is loaded.
        helper.Remove(RectID);
        helper.Remove(OnTopID);
    }
    FCurrentSettings->SaveToIFFStream(aIFF, aChunk, /*parentChunk=*/true, SettingsID);
    // The option is tested first, so SaveSamples neither locks nor clamps anything when samples
    // are not wanted.
    const bool samplesWritten = (dwOptions & NoSamplesOption) == 0 && SaveSamples(aIFF, aChunk);
    if (!samplesWritten) {
        // The container may hold samples from an earlier save, or a format record written just
        // before its data failed. Both chunks go, so that old samples are not loaded with new
        // settings.
        helper.Remove(DataID);
        helper.Remove(FormatID);
        result |= NoSamplesResult;
    }
    for (const auto &extension : FExtensions) {
        // Each extension starts from fresh copies of the chunk and the parent flag, so what one
        // does to them does not reach the next.
        PChunkItem chunk = aChunk;
        bool parentChunk = true;
        extension->SaveToIFFStream(aIFF, chunk, parentChunk, dwOptions);
    }
    return result;
}

bool TCustomFG::SaveSamples(TIFFStream *aIFF, PChunkItem aChunk)
{
    std::int32_t count = 0;
    float *samples = LockData(count);
    if (!samples) {
        return false;
    }
    bool written = false;
    if (count > 0) {
        TIFFHelper helper(aIFF, aChunk);
        const auto n = static_cast<std::uint32_t>(count);
        // Up to 16 bits of resolution, 16-bit codes are enough and take two bytes a sample instead
        // of four. Values are clamped first because the codes span exactly -1 to 1.
        if (FResolution <= 16) {
            const auto format = FormatRecord(CodesVarType);
            helper.Write(FormatID, format.data(), FormatRecordSize, /*replaceIfPresent=*/true);
            ClampFloatSamples(samples, dtFloat32, n, -1, 1, 16);
            written =
                WriteDataArrayChunk(aIFF, aChunk, DataID, samples, n, dtFloat32, dtUInt16, -1, 1);
        }
        // Reached for higher resolutions and also when writing the codes failed. The format record
        // is replaced along with the data, since LoadSamples picks the sample type from it.
        if (!written) {
            const auto format = FormatRecord(FloatVarType);
            helper.Write(FormatID, format.data(), FormatRecordSize, /*replaceIfPresent=*/true);
            written =
                WriteDataArrayChunk(aIFF, aChunk, DataID, samples, n, dtFloat32, dtFloat32, -1, 1);
        }
    }
    // Every successful lock is released here, even with a count of 0, which then reports false
    // like a failed write. The false argument tells the generator to keep its present waveform.
    UnlockData(false);
    return written;
}

} // namespace kelvara
