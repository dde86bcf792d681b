#pragma once

#include "platform/com/TComPtr.h"
#include "ui/settings/ui/TAppearanceSchemesFrame.h"

namespace kelvara {

class ISink;
class ISource;
class TMeterSettings;
class TSinkMeter;

// The settings page of the look of meter windows, as schemes (section "MeterSchemes", the
// choice under [MeterAppearance] "SchemeUsed", default "Night"), with a live meter fed by a
// demonstration signal as preview: every change of the scheme shows in it at once. Apply
// gives the scheme to the program-wide meter look and every open meter. Main thread.
class TMeterAppearanceFrame : public TAppearanceSchemesFrame
{
public:
    explicit TMeterAppearanceFrame(QWidget *owner = nullptr);
    ~TMeterAppearanceFrame() override;

    // The preview meter.
    TSinkMeter &Meter() const noexcept { return *FMeter; }

protected:
    void ApplyScheme(const TAssignableComponent &scheme) override;
    void LoadPreset(TAssignableComponent &scheme, std::u16string_view name) override;
    TColor GetItemColor(std::int32_t index) override;
    void SetItemColor(std::int32_t index, TColor color) override;
    bool GetItemBool(std::int32_t index) override;
    void SetItemBool(std::int32_t index, bool value) override;

private:
    TMeterSettings &Scheme() const;

    TSinkMeter *FMeter = nullptr;
    TComPtr<ISink> FMeterRef;
    TComPtr<ISource> FSource;
};

} // namespace kelvara
