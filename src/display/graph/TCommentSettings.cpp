/*
 * Publishes two comment colours by name, each tied to its field and its setter. Both setters run
 * through SetCommentColor, with the field and the TCustomComment method to call as the only
 * differences, and a real change ends in OnChange.
 */
#include "display/graph/TCommentSettings.h"

#include "common/FieldReplace.h"
#include "display/graph/TCustomComment.h"
#include "platform/rtl/PublishedMembers.h"

namespace kelvara {

struct TCommentSettingsTable
{
    static constexpr TPublishedProperty Properties[] = {
        PublishedColor<&TCommentSettings::FBackGndColor, &TCommentSettings::SetBackGndColor>(
            "BackGndColor"),
        PublishedColor<&TCommentSettings::FTextColor, &TCommentSettings::SetTextColor>(
            "TextColor")};
};

constinit const TPublishedClass TCommentSettings::Published{
    &TObject::Published, TCommentSettingsTable::Properties, {}};

void TCommentSettings::SetBackGndColor(TColor value)
{
    SetCommentColor(FBackGndColor, value, &TCustomComment::SetColor);
}

void TCommentSettings::SetTextColor(TColor value)
{
    SetCommentColor(FTextColor, value, &TCustomComment::SetFontColor);
}

void TCommentSettings::SetCommentColor(TColor &field,
                                       TColor value,
                                       void (TCustomComment::*apply)(TColor))
{
    // Replace stores the value and tells whether it differed. The comment is recoloured before
    // Changed runs, so an OnChange handler finds settings and comment in step; free settings go
    // straight to Changed.
    if (!Replace(field, value)) {
        return;
    }
    if (FComment) {
        (FComment->*apply)(value);
    }
    Changed();
}

void TCommentSettings::Changed()
{
    if (OnChange) {
        OnChange(this);
    }
}

} // namespace kelvara
