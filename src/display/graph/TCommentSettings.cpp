#include "display/graph/TCommentSettings.h"

#include "common/FieldReplace.h"
#include "display/graph/TCustomComment.h"
#include "platform/rtl/PublishedMembers.h"

namespace kelvara {

struct TCommentSettingsTable
{
    static constexpr TPublishedProperty Properties[] = {
        PublishedProperty<&TCommentSettings::GetBackGndColorValue,
                          &TCommentSettings::SetBackGndColorValue>("BackGndColor", TypeInfoColor),
        PublishedProperty<&TCommentSettings::GetTextColorValue,
                          &TCommentSettings::SetTextColorValue>("TextColor", TypeInfoColor)};
};

constinit const TPublishedClass TCommentSettings::Published{
    &TObject::Published, TCommentSettingsTable::Properties, {}};

void TCommentSettings::SetBackGndColor(TColor value)
{
    if (!Replace(FBackGndColor, value)) {
        return;
    }
    if (FComment) {
        FComment->SetColor(value);
    }
    Changed();
}

void TCommentSettings::SetTextColor(TColor value)
{
    if (!Replace(FTextColor, value)) {
        return;
    }
    if (FComment) {
        FComment->SetFontColor(value);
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
