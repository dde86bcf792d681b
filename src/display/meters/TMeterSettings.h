#pragma once

#include "display/meters/TCustomMeterDisplaySettings.h"
#include "foundation/EventMethodTypes.h"
#include "foundation/TAssignablePersistent.h"
#include "platform/rtl/TColor.h"
#include "platform/rtl/WideString.h"

#include <array>

namespace kelvara {

class TSinkMeter;

// The look of the meter columns' captions: the colour around the rounded label, the label's
// fill (also behind the source's picture), outline and text colour, and whether the source's
// short name is shown. A caption owns a copy bound to it (OnChange redraws it); the meter's
// settings hold a free one that is assigned into every caption. Main thread.
class TMeterCaptionSettings : public TAssignablePersistent
{
public:
    KELVARA_PUBLISHED_CLASS

    TColor BackGroundColor() const noexcept { return FBackGroundColor; }
    void SetBackGroundColor(TColor value);
    TColor LabelBackGroundColor() const noexcept { return FLabelBackgroundColor; }
    void SetLabelBackGroundColor(TColor value);
    TColor LabelBorderColor() const noexcept { return FLabelBorderColor; }
    void SetLabelBorderColor(TColor value);
    TColor LabelTextColor() const noexcept { return FLabelTextColor; }
    void SetLabelTextColor(TColor value);
    bool UseShortName() const noexcept { return FUseShortName; }
    void SetUseShortName(bool value);

    // Fired after every effective change.
    TNotifyEvent OnChange;

private:
    void Changed();

    TColor FBackGroundColor = clBlack;
    TColor FLabelBackgroundColor = clWhite;
    TColor FLabelBorderColor = clWhite;
    TColor FLabelTextColor = clBlack;
    bool FUseShortName = true;

    friend struct TMeterCaptionSettingsTable;
};

// The look of a meter window: its background, the displays' default colour, whether the
// captions grow with the window, and the settings of the captions, the seven-segment
// displays and the gauges. Bound to a meter (which owns it), every change reaches the
// meter's window, captions and displays at once; the presets and the global current
// settings are free. Main thread.
class TMeterSettings : public TAssignableComponent
{
public:
    KELVARA_PUBLISHED_CLASS

    explicit TMeterSettings(TSinkMeter *meter = nullptr);
    TMeterSettings(const TMeterSettings &) = delete;
    TMeterSettings &operator=(const TMeterSettings &) = delete;

    // Copies every property through the setters, in this order: BackGroundColor,
    // DisplayColor, ScaleCaption, the five caption properties, the segment settings'
    // BackGroundColor, DefaultColor and AutoDigitCount, the gauge settings' BackGroundColor
    // and DefaultColor.
    void Assign(const TMeterSettings &source);

    TSinkMeter *Meter() const noexcept { return FMeter; }
    void SetMeter(TSinkMeter *meter) noexcept { FMeter = meter; }

    TColor BackGroundColor() const noexcept { return FBackGroundColor; }
    // Also the background of the captions, the segment displays and the gauges.
    void SetBackGroundColor(TColor value);
    TColor DisplayColor() const noexcept { return FDisplayColor; }
    // The default colour of both kinds of display.
    void SetDisplayColor(TColor value);
    bool ScaleCaption() const noexcept { return FScaleCaption; }
    void SetScaleCaption(bool value);
    TMeterCaptionSettings &CaptionSettings() noexcept { return FCaptionSettings; }
    const TMeterCaptionSettings &CaptionSettings() const noexcept { return FCaptionSettings; }
    TMeterDisplaySegmentSettings &SegmentDisplaySettings() noexcept { return FSegmentSettings; }
    const TMeterDisplaySegmentSettings &SegmentDisplaySettings() const noexcept
    {
        return FSegmentSettings;
    }
    TMeterDisplayGaugeSettings &GaugeDisplaySettings() noexcept { return FGaugeSettings; }
    const TMeterDisplayGaugeSettings &GaugeDisplaySettings() const noexcept
    {
        return FGaugeSettings;
    }

private:
    void CaptionSettingsChanged(TObject *sender);
    void SegmentSettingsChanged(TObject *sender);
    void GaugeSettingsChanged(TObject *sender);

    TSinkMeter *FMeter;
    TColor FBackGroundColor = clBlack;
    TColor FDisplayColor = clWhite;
    bool FScaleCaption = false;
    TMeterCaptionSettings FCaptionSettings;
    TMeterDisplaySegmentSettings FSegmentSettings;
    TMeterDisplayGaugeSettings FGaugeSettings;

    friend struct TMeterSettingsTable;
};

// The built-in schemes in preset order: "Night", "Arctic", "Ocean", "Forest", "Fog",
// "Bordeaux".
inline constexpr std::size_t MeterPresetCount = 6;
extern const std::array<const char16_t *, MeterPresetCount> MeterPresetNames;

// Makes whichever of the six presets and the global current settings (a copy of "Night")
// does not exist yet. Start-up; FreeMeterSettingsPresets at shutdown.
void CreateMeterSettingsPresets();
void FreeMeterSettingsPresets() noexcept;
// The preset of that index or scheme name; nullptr before CreateMeterSettingsPresets or for
// an unknown one.
TMeterSettings *MeterSettingsPreset(std::size_t index) noexcept;
TMeterSettings *MeterSettingsPreset(std::u16string_view name) noexcept;
// The settings every new meter copies; nullptr before CreateMeterSettingsPresets.
TMeterSettings *CurrentMeterSettings() noexcept;

} // namespace kelvara
