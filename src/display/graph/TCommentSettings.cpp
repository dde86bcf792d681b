#include "display/graph/TCommentSettings.h"

#include "display/graph/TCustomComment.h"
#include "platform/rtl/PublishedMembers.h"

namespace kelvara {

namespace {

constexpr TPublishedProperty CommentSettingsProperties[] = {
    PublishedProperty<&TCommentSettings::GetBackGndColor, &TCommentSettings::SetBackGndColor>(
        "BackGndColor", TypeInfoColor),
    PublishedProperty<&TCommentSettings::GetTextColor, &TCommentSettings::SetTextColor>(
        "TextColor", TypeInfoColor)};

} // namespace

constinit const TPublishedClass TCommentSettings::Published{
    &TObject::Published, CommentSettingsProperties, {}};

void TCommentSettings::SetBackGndColor(std::int32_t value)
{
    if (value == FBackGndColor) {
        return;
    }
    FBackGndColor = value;
    if (FComment) {
        FComment->SetColor(static_cast<TColor>(value));
    }
    if (OnChange) {
        OnChange(this);
    }
}

void TCommentSettings::SetTextColor(std::int32_t value)
{
    if (value == FTextColor) {
        return;
    }
    FTextColor = value;
    if (FComment) {
        FComment->SetFontColor(static_cast<TColor>(value));
    }
    if (OnChange) {
        OnChange(this);
    }
}

} // namespace kelvara
