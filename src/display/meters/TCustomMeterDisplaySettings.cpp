/*
 * Publishes the settings' properties through static tables and applies a changed setting to the
 * bound display before OnChange is raised. A setter given the value it already holds raises
 * nothing, and without a bound display it only stores and notifies. Colour changes redraw the
 * display, while the digit switch goes through the segment model's own count setters.
 */
#include "display/meters/TCustomMeterDisplaySettings.h"

#include "common/FieldReplace.h"
#include "display/meters/TCustomMeterDisplayModel.h"
#include "display/meters/TMeterSegmentModel.h"
#include "platform/rtl/PublishedMembers.h"

namespace kelvara {

// A friend of the settings class, so that the table can name its private colour fields.
struct TCustomMeterDisplaySettingsTable
{
    static constexpr TPublishedProperty Properties[] = {
        PublishedColor<&TCustomMeterDisplaySettings::FBackgroundColor,
                       &TCustomMeterDisplaySettings::SetBackGroundColor>("BackGroundColor"),
        PublishedColor<&TCustomMeterDisplaySettings::FDefaultColor,
                       &TCustomMeterDisplaySettings::SetDefaultColor>("DefaultColor")};
};

struct TMeterDisplaySegmentSettingsTable
{
    static constexpr TPublishedProperty Properties[] = {
        PublishedProperty<&TMeterDisplaySegmentSettings::AutoDigitCount,
                          &TMeterDisplaySegmentSettings::SetAutoDigitCount>("AutoDigitCount",
                                                                            TypeInfoBoolean)};
};

// The entry links to the parent class's entry; constinit enforces constant initialisation, so it
// is ready before dynamic initialisers run.
constinit const TPublishedClass TCustomMeterDisplaySettings::Published{
    &TObject::Published, TCustomMeterDisplaySettingsTable::Properties, {}};
constinit const TPublishedClass TMeterDisplaySegmentSettings::Published{
    &TCustomMeterDisplaySettings::Published, TMeterDisplaySegmentSettingsTable::Properties, {}};
constinit const TPublishedClass TMeterDisplayGaugeSettings::Published{
    &TCustomMeterDisplaySettings::Published, {}, {}};

void TCustomMeterDisplaySettings::SetBackGroundColor(TColor value)
{
    if (!Replace(FBackgroundColor, value)) {
        return;
    }
    if (FDisplay) {
        FDisplay->Invalidate();
    }
    Changed();
}

void TCustomMeterDisplaySettings::SetDefaultColor(TColor value)
{
    // Compared before Replace overwrites the old default. With a white default, a display set to
    // white turns red along with a new red default; one at NoDisplayColor keeps that and reaches
    // the default through EffectiveColor.
    if (FDisplay && FDisplay->DisplayColor() == FDefaultColor) {
        FDisplay->SetDisplayColor(value);
    }
    if (!Replace(FDefaultColor, value)) {
        return;
    }
    if (FDisplay) {
        FDisplay->Invalidate();
    }
    Changed();
}

void TCustomMeterDisplaySettings::Changed()
{
    if (OnChange) {
        OnChange(this);
    }
}

void TMeterDisplaySegmentSettings::SetAutoDigitCount(bool value)
{
    if (!Replace(FAutoDigitCount, value)) {
        return;
    }
    // The cast gives null without a display or for another display type, and then only the switch
    // is stored. Both counts must match: 6 and 3 become -1 and -1, but 5 and 3 stay.
    if (auto *display = dynamic_cast<TMeterSegmentModel *>(Display())) {
        if (value && display->DigitCount() == 6 && display->DecimalCount() == 3) {
            display->SetDigitCount(-1);
            display->SetDecimalCount(-1);
        } else if (!value && display->DigitCount() == -1 && display->DecimalCount() == -1) {
            display->SetDigitCount(6);
            display->SetDecimalCount(3);
        }
    }
    Changed();
}

} // namespace kelvara
