#pragma once

#include "foundation/EventMethodTypes.h"
#include "foundation/TAssignablePersistent.h"
#include "platform/rtl/TColor.h"

#include <cstdint>

namespace kelvara {

class TCustomComment;

// The colours of comment boxes: background (light yellow by default) and text (black). The
// settings of a comment recolour it when they change; free ones (of the graph looks) are
// assigned into comments. Owned by their comment or looks; main thread.
class TCommentSettings : public TAssignablePersistent
{
public:
    KELVARA_PUBLISHED_CLASS

    static constexpr TColor DefaultBackGndColor = 0x60FFFF;
    static constexpr TColor DefaultTextColor = 0x000000;

    explicit TCommentSettings(TCustomComment *comment = nullptr) noexcept
        : FComment(comment)
    {}

    TColor BackGndColor() const noexcept { return FBackGndColor; }
    // A new colour is stored, becomes the comment's colour and fires OnChange.
    void SetBackGndColor(TColor value);
    TColor TextColor() const noexcept { return FTextColor; }
    // A new colour is stored, becomes the comment's text colour and fires OnChange.
    void SetTextColor(TColor value);

    TNotifyEvent OnChange;

private:
    // Stores a new colour in `field`, hands it to the comment through `apply` and fires
    // OnChange; the same colour changes nothing.
    void SetCommentColor(TColor &field, TColor value, void (TCustomComment::*apply)(TColor));
    void Changed();

    TCustomComment *FComment;
    TColor FBackGndColor = DefaultBackGndColor;
    TColor FTextColor = DefaultTextColor;

    friend struct TCommentSettingsTable;
};

} // namespace kelvara
