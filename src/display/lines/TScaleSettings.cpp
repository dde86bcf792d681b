/*
 * Keeps the colours of a scale and announces each real change. The setters share one pattern:
 * Replace stores the value and reports whether it differed, and Changed passes the news on.
 */
#include "display/lines/TScaleSettings.h"

#include "common/FieldReplace.h"
#include "display/lines/TCustomScale.h"
#include "platform/rtl/PublishedMembers.h"

namespace kelvara {

struct TScaleSettingsTable
{
    using S = TScaleSettings;
    static constexpr TPublishedProperty Properties[] = {
        PublishedColor<&S::FBackGndColor, &S::SetBackGndColor>("BackGndColor"),
        PublishedColor<&S::FDefaultTextColor, &S::SetDefaultTextColor>("DefaultTextColor"),
        PublishedProperty<&S::AlwaysUseDefaultColor, &S::SetAlwaysUseDefaultColor>(
            "AlwaysUseDefaultColor", TypeInfoBoolean),
    };
};

// Constant initialization makes the table ready before any dynamic initializer runs, so start-up
// order does not matter.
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

void TScaleSettings::Changed()
{
    // A free-standing set has no scale to repaint but still fires OnChange. The field is already
    // stored here, so a handler reads the new value.
    if (FScale != nullptr) {
        FScale->Invalidate();
    }
    if (OnChange) {
        OnChange(this);
    }
}

} // namespace kelvara
