/*
 * Reduces a hint to one line for the status bar in a single pass over its long part.
 */
#include "app/mainwindow/logic/StatusHint.h"

namespace kelvara {

WideString StatusBarHintText(std::u16string_view hint)
{
    if (const std::size_t bar = hint.find(u'|'); bar != std::u16string_view::npos) {
        hint.remove_prefix(bar + 1);
    }
    WideString text;
    text.reserve(hint.size());
    for (std::size_t i = 0; i < hint.size(); ++i) {
        // A CR or LF on its own is copied unchanged.
        if (hint[i] == u'\r' && i + 1 < hint.size() && hint[i + 1] == u'\n') {
            text += u", ";
            ++i;
        } else {
            text += hint[i];
        }
    }
    return text;
}

} // namespace kelvara
