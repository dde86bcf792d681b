/*
 * Turns a channel's tri-state test result and the window's measurements into looks, colours, sizes
 * and names. It keeps no state, so applying each result is left to the caller.
 */
#include "ui/instrument/core/ConnectionTestRules.h"

#include "instruments/settings/ConnectionTestInterfaces.h"

#include <string>

namespace kelvara {

bool ConnectionTestWritable(ISettings &settings)
{
    return settings.GetSupportsSet().Contains(contest_index::Interval);
}

TChannelConnectionLook ChannelConnectionLook(TTriState state) noexcept
{
    switch (state) {
    case TTriState::tsTrue:
        return {ConnectedTextID, true, ImageConnected};
    case TTriState::tsFalse:
        return {NotConnectedTextID, true, ImageNotConnected};
    // Neither connected nor not connected: the indicator is disabled with the neutral caption.
    default:
        return {ConnectionTestTextID, false, std::nullopt};
    }
}

std::optional<TTileColours> TileColours(bool enabled, TTriState state) noexcept
{
    // Tested before the state, so a disabled tile gets no colours even when its state is true.
    if (!enabled) {
        return std::nullopt;
    }
    switch (state) {
    case TTriState::tsTrue:
        return ConnectedTileColours;
    case TTriState::tsFalse:
        return NotConnectedTileColours;
    default:
        return std::nullopt;
    }
}

std::optional<int> ResizedTileWidth(int clientWidth, int count) noexcept
{
    // Guards the division against a count of 0. The remainder is dropped: 100 over 3 tiles gives
    // 33.
    if (count <= 0) {
        return std::nullopt;
    }
    return clientWidth / count;
}

WideString TileCaption(int index)
{
    return u"Ch" + Utf8ToWide(std::to_string(index));
}

WideString TileName(int index)
{
    return u"Frame" + Utf8ToWide(std::to_string(index));
}

} // namespace kelvara
