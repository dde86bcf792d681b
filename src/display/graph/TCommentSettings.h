#pragma once

#include "foundation/EventMethodTypes.h"
#include "foundation/TAssignablePersistent.h"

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

    // Colours are published as 32-bit signed values, like every published colour.
    static constexpr std::int32_t DefaultBackGndColor = 0x60FFFF;
    static constexpr std::int32_t DefaultTextColor = 0x000000;

    explicit TCommentSettings(TCustomComment *comment = nullptr) noexcept
        : FComment(comment)
    {}

    std::int32_t GetBackGndColor() const noexcept { return FBackGndColor; }
    // A new colour is stored, becomes the comment's colour and fires OnChange.
    void SetBackGndColor(std::int32_t value);
    std::int32_t GetTextColor() const noexcept { return FTextColor; }
    // A new colour is stored, becomes the comment's text colour and fires OnChange.
    void SetTextColor(std::int32_t value);

    TNotifyEvent OnChange;

private:
    TCustomComment *FComment;
    std::int32_t FBackGndColor = DefaultBackGndColor;
    std::int32_t FTextColor = DefaultTextColor;
};

} // namespace kelvara
