#pragma once

#include "display/meters/TCustomMeterDisplaySettings.h"
#include "platform/rtl/TColor.h"
#include "platform/rtl/WideString.h"

#include <cstdint>
#include <functional>
#include <memory>

namespace kelvara {

// A colour that is not set: the display follows its source or the default colour.
constexpr TColor NoDisplayColor = 0xFFFFFFFF;

// What a meter display shows and decides, without its window: the value with its range,
// unit, resolution and colours, and the settings bound to it. The window of the display
// (a tile in a meter column) owns one and hears through the hooks when it must measure its
// minimum size again or redraw. Main thread.
class TCustomMeterDisplayModel
{
public:
    virtual ~TCustomMeterDisplayModel();
    TCustomMeterDisplayModel(const TCustomMeterDisplayModel &) = delete;
    TCustomMeterDisplayModel &operator=(const TCustomMeterDisplayModel &) = delete;

    // 0 for the seven-segment readout, 1 for the needle gauge.
    std::uint32_t DisplayType() const noexcept { return FDisplayType; }
    TCustomMeterDisplaySettings &Settings() const noexcept { return *FSettings; }

    virtual double Value() const = 0;
    // Widens the automatic range to a new value, then shows it.
    virtual void SetValue(double value) = 0;
    double MinValue() const noexcept { return FMinValue; }
    double MaxValue() const noexcept { return FMaxValue; }
    // The other bound moves by 1e-12 where it would equal the new one.
    void SetMinValue(double value);
    void SetMaxValue(double value);
    // Stores a new range and shows the value again for it; equal bounds keep the range.
    virtual void SetMinMaxValue(double minValue, double maxValue);
    // Bits of the source's resolution; 0 when the value is not shown at a resolution.
    std::int32_t Resolution() const noexcept { return FResolution; }
    virtual void SetResolution(std::int32_t value);
    bool AutoPrefix() const noexcept { return FAutoPrefix; }
    virtual void SetAutoPrefix(bool value);
    bool AutoRange() const noexcept { return FAutoRange; }
    virtual void SetAutoRange(bool value);
    const WideString &Caption() const noexcept { return FCaption; }
    void SetCaption(const WideString &value);
    const WideString &ValueUnit() const noexcept { return FValueUnit; }
    virtual void SetValueUnit(const WideString &value);
    TColor SourceColor() const noexcept { return FSourceColor; }
    void SetSourceColor(TColor value);
    // The display's own colour; NoDisplayColor follows the source or the default.
    TColor DisplayColor() const noexcept { return FDisplayColor; }
    void SetDisplayColor(TColor value);
    // The colour of the frame, the texts, the lit segments and the needle.
    TColor EffectiveColor() const;

    // The window measures its minimum size again.
    std::function<void()> OnUpdateMinSize;
    // The window redraws.
    std::function<void()> OnInvalidate;

    void UpdateMinSize() const;
    void Invalidate() const;

protected:
    explicit TCustomMeterDisplayModel(std::uint32_t displayType) noexcept;
    // Called once by the constructor of the subclass with settings bound to it.
    void BindSettings(std::unique_ptr<TCustomMeterDisplaySettings> settings) noexcept;
    // The first step of setting a value: a value beyond the automatic range widens it.
    void ApplyAutoRange(double value);
    // Runs the value setter with the current value after the stored one was made to differ,
    // so that everything that depends on the value is rebuilt.
    void ShowValueAgain();
    // Makes the stored value differ from every value (NaN for the readout).
    virtual void ForgetValue() = 0;
    // A new display colour was stored; the window redraws after this.
    virtual void DisplayColorChanged() {}

private:
    std::unique_ptr<TCustomMeterDisplaySettings> FSettings;
    double FMinValue = 0;
    double FMaxValue = 0;
    std::int32_t FResolution = 0;
    WideString FCaption;
    WideString FValueUnit;
    TColor FSourceColor = NoDisplayColor;
    TColor FDisplayColor = NoDisplayColor;
    std::uint32_t FDisplayType;
    bool FAutoPrefix = false;
    bool FAutoRange = true;
};

} // namespace kelvara
