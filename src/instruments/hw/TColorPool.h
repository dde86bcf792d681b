#pragma once

#include "foundation/TMultiCastEvent.h"
#include "platform/rtl/WideString.h"

#include <cstdint>
#include <vector>

namespace kelvara {

class TObject;

// An ordered list of colours (0x00BBGGRR) from which objects take their colour by position.
// A plain object; main thread only.
class TColorPool
{
public:
    std::int32_t Count() const noexcept { return static_cast<std::int32_t>(FColors.size()); }
    // Colour `index` modulo the count; colour 0 for a negative index; 0x00FF00 for an empty
    // pool.
    std::uint32_t Get(std::int32_t index) const noexcept;
    // The colours as "$" and at least six upper-case hexadecimal digits each, joined by ";".
    WideString ColorsString() const;
    // Replaces the colours with those of a text of ColorsString's form; a text with a piece
    // that is no number keeps the old colours (when there were any). Fires OnChanged once.
    void SetColorsString(std::u16string_view text);

    // Fired with nil as sender after every change.
    TMultiCastEvent<TObject *> OnChanged;

private:
    std::vector<std::uint32_t> FColors;
};

// The program-wide pool of channel colours, made with its twelve colours on first use.
TColorPool &ChannelColorPool();

} // namespace kelvara
