/*
 * Turns the stored connection result into three states; a failed read, or a number that is neither
 * tsFalse nor tsTrue, counts as tsUndefined.
 */
#include "instruments/settings/TConTestChan.h"

namespace kelvara {

TTriState TConTestChan::GetConnectionState()
{
    std::int64_t value = 0;
    if (Failed(Get(contest_channel_index::Connected, value))) {
        return TTriState::tsUndefined;
    }
    if (value == static_cast<std::int64_t>(TTriState::tsFalse)
        || value == static_cast<std::int64_t>(TTriState::tsTrue)) {
        return static_cast<TTriState>(value);
    }
    return TTriState::tsUndefined;
}

} // namespace kelvara
