/*
 * Holds the look of a meter and its captions, and hands out ready-made colour schemes. A setter
 * that finds a different value stores it, copies it into dependent settings where there are some,
 * and informs the bound meter, directly or through the OnChange handlers the constructor attaches.
 * Free settings run the same path and stop at the null meter. The presets and the current settings
 * live in one store, which CreateMeterSettingsPresets has to fill before the lookups return
 * anything.
 */
#include "display/meters/TMeterSettings.h"

#include "common/FieldReplace.h"
#include "display/meters/TSinkMeter.h"
#include "platform/rtl/PublishedMembers.h"

#include <memory>

namespace kelvara {

// A friend of the settings class, because PublishedColor takes pointers to its private colour
// fields.
struct TMeterCaptionSettingsTable
{
    static constexpr TPublishedProperty Properties[] = {
        PublishedColor<&TMeterCaptionSettings::FBackGroundColor,
                       &TMeterCaptionSettings::SetBackGroundColor>("BackGroundColor"),
        PublishedColor<&TMeterCaptionSettings::FLabelBackgroundColor,
                       &TMeterCaptionSettings::SetLabelBackGroundColor>("LabelBackGroundColor"),
        PublishedColor<&TMeterCaptionSettings::FLabelBorderColor,
                       &TMeterCaptionSettings::SetLabelBorderColor>("LabelBorderColor"),
        PublishedColor<&TMeterCaptionSettings::FLabelTextColor,
                       &TMeterCaptionSettings::SetLabelTextColor>("LabelTextColor"),
        PublishedProperty<&TMeterCaptionSettings::UseShortName,
                          &TMeterCaptionSettings::SetUseShortName>("UseShortName",
                                                                   TypeInfoBoolean)};
};

struct TMeterSettingsTable
{
    // The caption, segment and gauge settings are not listed here; Assign copies them by hand.
    static constexpr TPublishedProperty Properties[] = {
        PublishedColor<&TMeterSettings::FBackGroundColor, &TMeterSettings::SetBackGroundColor>(
            "BackGroundColor"),
        PublishedColor<&TMeterSettings::FDisplayColor, &TMeterSettings::SetDisplayColor>(
            "DisplayColor"),
        PublishedProperty<&TMeterSettings::ScaleCaption, &TMeterSettings::SetScaleCaption>(
            "ScaleCaption", TypeInfoBoolean)};
};

// constinit makes the compiler reject the table unless it can be built before run-time
// initialisation, so start-up code in other units can already use it.
constinit const TPublishedClass TMeterCaptionSettings::Published{
    &TObject::Published, TMeterCaptionSettingsTable::Properties, {}};
constinit const TPublishedClass TMeterSettings::Published{
    &TObject::Published, TMeterSettingsTable::Properties, {}};

void TMeterCaptionSettings::Changed()
{
    if (OnChange) {
        OnChange(this);
    }
}

// The field holds the new colour before Changed runs, so a handler that reads the getter sees it.
// Setting the same colour again fires nothing.
void TMeterCaptionSettings::SetBackGroundColor(TColor value)
{
    if (Replace(FBackGroundColor, value)) {
        Changed();
    }
}

void TMeterCaptionSettings::SetLabelBackGroundColor(TColor value)
{
    if (Replace(FLabelBackgroundColor, value)) {
        Changed();
    }
}

void TMeterCaptionSettings::SetLabelBorderColor(TColor value)
{
    if (Replace(FLabelBorderColor, value)) {
        Changed();
    }
}

void TMeterCaptionSettings::SetLabelTextColor(TColor value)
{
    if (Replace(FLabelTextColor, value)) {
        Changed();
    }
}

void TMeterCaptionSettings::SetUseShortName(bool value)
{
    if (Replace(FUseShortName, value)) {
        Changed();
    }
}

// The three handlers hold this object's address, so the settings must stay where they were
// constructed.
TMeterSettings::TMeterSettings(TSinkMeter *meter)
    : FMeter(meter)
{
    FCaptionSettings.OnChange = TNotifyEvent(this, &TMeterSettings::CaptionSettingsChanged);
    FSegmentSettings.OnChange = TNotifyEvent(this, &TMeterSettings::SegmentSettingsChanged);
    FGaugeSettings.OnChange = TNotifyEvent(this, &TMeterSettings::GaugeSettingsChanged);
}

// The two broad setters come first because they overwrite the sub-settings. If the source has a
// black background but white caption backgrounds, SetBackGroundColor turns the captions black and
// the caption Assign then makes them white; the other way round the white would be lost. The bound
// meter stays as it is.
void TMeterSettings::Assign(const TMeterSettings &source)
{
    SetBackGroundColor(source.BackGroundColor());
    SetDisplayColor(source.DisplayColor());
    SetScaleCaption(source.ScaleCaption());
    FCaptionSettings.Assign(source.FCaptionSettings);
    FSegmentSettings.SetBackGroundColor(source.FSegmentSettings.BackGroundColor());
    FSegmentSettings.SetDefaultColor(source.FSegmentSettings.DefaultColor());
    FSegmentSettings.SetAutoDigitCount(source.FSegmentSettings.AutoDigitCount());
    FGaugeSettings.SetBackGroundColor(source.FGaugeSettings.BackGroundColor());
    FGaugeSettings.SetDefaultColor(source.FGaugeSettings.DefaultColor());
}

void TMeterSettings::SetBackGroundColor(TColor value)
{
    // An unchanged colour ends here, so sub-settings that were given a background of their own
    // keep it.
    if (!Replace(FBackGroundColor, value)) {
        return;
    }
    FCaptionSettings.SetBackGroundColor(value);
    FSegmentSettings.SetBackGroundColor(value);
    FGaugeSettings.SetBackGroundColor(value);
    if (FMeter != nullptr) {
        FMeter->ApplyBackGroundColor();
    }
}

// Makes no call to the meter itself: the displays hear of the colour through the change handlers
// of the segment and gauge settings.
void TMeterSettings::SetDisplayColor(TColor value)
{
    if (!Replace(FDisplayColor, value)) {
        return;
    }
    FSegmentSettings.SetDefaultColor(value);
    FGaugeSettings.SetDefaultColor(value);
}

void TMeterSettings::SetScaleCaption(bool value)
{
    if (!Replace(FScaleCaption, value)) {
        return;
    }
    if (FMeter != nullptr) {
        FMeter->LayoutRows();
    }
}

void TMeterSettings::CaptionSettingsChanged(TObject * /*sender*/)
{
    if (FMeter != nullptr) {
        FMeter->ApplyCaptionSettings();
    }
}

void TMeterSettings::SegmentSettingsChanged(TObject * /*sender*/)
{
    if (FMeter != nullptr) {
        // 0 selects the segment displays and 1, in GaugeSettingsChanged, the gauges.
        FMeter->ApplyDisplaySettings(0);
    }
}

void TMeterSettings::GaugeSettingsChanged(TObject * /*sender*/)
{
    if (FMeter != nullptr) {
        FMeter->ApplyDisplaySettings(1);
    }
}

const std::array<const char16_t *, MeterPresetCount> MeterPresetNames{
    u"Night", u"Arctic", u"Ocean", u"Forest", u"Fog", u"Bordeaux"};

namespace {

struct TPresetColors
{
    TColor Background;
    TColor LabelBackground;
    TColor LabelBorder;
    TColor LabelText;
    TColor Display;
};

// Row i belongs to MeterPresetNames[i], and the values follow the field order of TPresetColors.
// Reordering either table alone would give a scheme another one's colours.
constexpr std::array<TPresetColors, MeterPresetCount> PresetColors{{
    {0x000000, 0xFFFFFF, 0xFFFFFF, 0x000000, 0xFFFFFF},
    {0xFFFFFF, 0xFFFFFF, 0x808080, 0x000000, 0x000000},
    {0x600000, 0xFF8F8F, 0xFF8F8F, 0x600000, 0xFFDDDD},
    {0x004000, 0x8FFF8F, 0x8FFF8F, 0x004000, 0xDDFDDD},
    {0xF1F1F1, 0xF1F1F1, 0x404040, 0x404040, 0x7F7F7F},
    {0x000060, 0x8F8FFF, 0x8F8FFF, 0x000060, 0xDDDDFF},
}};

struct TPresetStore
{
    std::array<std::unique_ptr<TMeterSettings>, MeterPresetCount> Presets;
    std::unique_ptr<TMeterSettings> Current;
};

// Constructed on the first call, so it does not depend on the order in which units are
// initialised.
TPresetStore &Store()
{
    static TPresetStore store;
    return store;
}

} // namespace

void CreateMeterSettingsPresets()
{
    TPresetStore &store = Store();
    for (std::size_t i = 0; i < MeterPresetCount; ++i) {
        if (store.Presets[i]) {
            continue;
        }
        auto preset = std::make_unique<TMeterSettings>();
        const TPresetColors &colors = PresetColors[i];
        preset->SetBackGroundColor(colors.Background);
        preset->CaptionSettings().SetBackGroundColor(colors.Background);
        preset->CaptionSettings().SetLabelBackGroundColor(colors.LabelBackground);
        preset->CaptionSettings().SetLabelBorderColor(colors.LabelBorder);
        preset->CaptionSettings().SetLabelTextColor(colors.LabelText);
        preset->SetDisplayColor(colors.Display);
        // Stored only when fully coloured: if a step above throws, the slot stays empty and a
        // later call makes the preset again.
        store.Presets[i] = std::move(preset);
    }
    // Runs after the loop, which guarantees Presets[0]. Being a copy, it can be changed without
    // altering the preset.
    if (!store.Current) {
        store.Current = std::make_unique<TMeterSettings>();
        store.Current->Assign(*store.Presets[0]);
    }
}

// Pointers obtained from the lookups below dangle afterwards. Meters are unaffected, since they
// hold their own copies.
void FreeMeterSettingsPresets() noexcept
{
    TPresetStore &store = Store();
    store.Current.reset();
    for (auto &preset : store.Presets) {
        preset.reset();
    }
}

TMeterSettings *MeterSettingsPreset(std::size_t index) noexcept
{
    return index < MeterPresetCount ? Store().Presets[index].get() : nullptr;
}

// The whole name must match, including case: "Ocean" gives index 2, "ocean" gives nullptr.
TMeterSettings *MeterSettingsPreset(std::u16string_view name) noexcept
{
    for (std::size_t i = 0; i < MeterPresetCount; ++i) {
        if (name == MeterPresetNames[i]) {
            return MeterSettingsPreset(i);
        }
    }
    return nullptr;
}

TMeterSettings *CurrentMeterSettings() noexcept
{
    return Store().Current.get();
}

} // namespace kelvara
