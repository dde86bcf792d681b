#pragma once

#include "platform/com/TComPtr.h"
#include "ui/settings/ui/TAppearanceSchemesFrame.h"

namespace kelvara {

class IFunctionGenerator;
class TGeneratorDisplayFrame;
class TGeneratorDisplaySettings;

// The settings page of the colours of the generator window's display, as schemes (section
// "Schemes.GeneratorDisplay", the choice under [Schemes] "GeneratorDisplay", default
// "Ocean"), with a disabled display of a demonstration generator as preview that shows the
// selected scheme after every change. Apply gives the colours to every generator window.
// Main thread.
class TGeneratorAppearanceFrame : public TAppearanceSchemesFrame
{
public:
    explicit TGeneratorAppearanceFrame(QWidget *owner = nullptr);
    ~TGeneratorAppearanceFrame() override;

    TGeneratorDisplayFrame *GeneratorDisplay = nullptr;

protected:
    void ApplyScheme(const TAssignableComponent &scheme) override;
    void LoadPreset(TAssignableComponent &scheme, std::u16string_view name) override;
    void SchemeChanged(TAssignableComponent &scheme) override;
    TColor GetItemColor(std::int32_t index) override;
    void SetItemColor(std::int32_t index, TColor color) override;

private:
    TGeneratorDisplaySettings &Scheme() const;

    TComPtr<IFunctionGenerator> FGenerator;
};

} // namespace kelvara
