/*
 * Publishes the grid colour as a property and passes a change of it on to the grid that owns the
 * settings.
 */
#include "display/graph/TGridSettings.h"

#include "common/FieldReplace.h"
#include "display/graph/TGrid.h"
#include "platform/rtl/PublishedMembers.h"

namespace kelvara {

struct TGridSettingsTable
{
    static constexpr TPublishedProperty Properties[] = {
        PublishedColor<&TGridSettings::FColor, &TGridSettings::SetColor>("Color"),
    };
};

constinit const TPublishedClass TGridSettings::Published{
    &TObject::Published, TGridSettingsTable::Properties, {}};

TGridSettings::TGridSettings(TGrid *owner)
    : FGrid(owner)
{}

void TGridSettings::SetColor(TColor value)
{
    // Writing the colour already held ends here and costs no redraw.
    if (!Replace(FColor, value)) {
        return;
    }
    // Settings without a grid only store the colour.
    if (FGrid != nullptr) {
        FGrid->RedrawNeeded();
    }
}

} // namespace kelvara
