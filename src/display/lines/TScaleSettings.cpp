#include "display/lines/TScaleSettings.h"

#include "common/FieldReplace.h"
#include "display/lines/TCustomScale.h"
#include "platform/rtl/PublishedMembers.h"

namespace kelvara {

struct TScaleSettingsTable
{
    using S = TScaleSettings;
    static constexpr TPublishedProperty Properties[] = {
        PublishedProperty<&S::GetBackGndColorValue, &S::SetBackGndColorValue>("BackGndColor",
                                                                              TypeInfoColor),
        PublishedProperty<&S::GetDefaultTextColorValue, &S::SetDefaultTextColorValue>(
            "DefaultTextColor", TypeInfoColor),
        PublishedProperty<&S::AlwaysUseDefaultColor, &S::SetAlwaysUseDefaultColor>(
            "AlwaysUseDefaultColor", TypeInfoBoolean),
    };
};

constinit const TPublishedClass TScaleSettings::Published{
    &TObject::Published, TScaleSettingsTable::Properties, {}};

TScaleSettings::TScaleSettings(TCustomScale *owner)
    : FScale(owner)
{}

void TScaleSettings::SetBackGndColor(TColor value)
{
    if (Replace(FBackGndColor, value)) {
        Changed();
    }
}

void TScaleSettings::SetDefaultTextColor(TColor value)
{
    if (Replace(FDefaultTextColor, value)) {
        Changed();
    }
}

void TScaleSettings::SetAlwaysUseDefaultColor(bool value)
{
    if (Replace(FAlwaysUseDefaultColor, value)) {
        Changed();
    }
}

std::int32_t TScaleSettings::GetBackGndColorValue() const noexcept
{
    return static_cast<std::int32_t>(FBackGndColor);
}

void TScaleSettings::SetBackGndColorValue(std::int32_t value)
{
    SetBackGndColor(static_cast<TColor>(value));
}

std::int32_t TScaleSettings::GetDefaultTextColorValue() const noexcept
{
    return static_cast<std::int32_t>(FDefaultTextColor);
}

void TScaleSettings::SetDefaultTextColorValue(std::int32_t value)
{
    SetDefaultTextColor(static_cast<TColor>(value));
}

void TScaleSettings::Changed()
{
    if (FScale != nullptr) {
        FScale->Invalidate();
    }
    if (OnChange) {
        OnChange(this);
    }
}

} // namespace kelvara
