#pragma once

#include "foundation/CommonInterfaces.h"
#include "foundation/UIEnumerations.h"
#include "platform/rtl/TColor.h"
#include "platform/rtl/WideString.h"
#include "ui/instrument/core/InstrumentResourceIDs.h"

#include <cstdint>
#include <optional>
#include <string_view>

namespace kelvara {

// What the connection-test commands of the dock bars and the connection-test window decide:
// the enabled, checked, caption and picture rules of the actions, the colours of a channel's
// tile and the arithmetic of the window's layout. Main thread.

// The trace of the answer to the demonstration's question.
inline constexpr std::u16string_view ViewConnectionTestVideoTrace = u"ShowViewConnectionTestVideo";
// The page that explains the test, in the help folder beside the program.
inline constexpr std::u16string_view ConnectionTestHelpPage = u"help/connection-test.html";

// The modal result of the connection-test window when its instrument went away while it
// was shown.
inline constexpr std::int32_t InstrumentGoneModalResult = 3;

// The instrument actions follow the writable mask (setting 1): enabled while the interval
// (setting 2) can be written.
bool ConnectionTestWritable(ISettings &settings);
// The interval the enable action writes: 0 switches a running test off, 1 switches it on.
constexpr std::int32_t ToggledTestInterval(bool checked) noexcept
{
    return checked ? 0 : 1;
}

// Caption, enabled state and picture of the channel's connection indicator.
struct TChannelConnectionLook
{
    std::uint32_t CaptionID;
    bool Enabled;
    // Nothing: the picture stays as it was.
    std::optional<std::int32_t> ImageIndex;
    friend bool operator==(const TChannelConnectionLook &,
                           const TChannelConnectionLook &) = default;
};
TChannelConnectionLook ChannelConnectionLook(TTriState state) noexcept;

// The colours of a channel's tile in the connection-test window.
struct TTileColours
{
    TColor Fill;
    TColor Text;
    friend bool operator==(const TTileColours &, const TTileColours &) = default;
};
inline constexpr TTileColours ConnectedTileColours{ColorFromRGB(0, 255, 0),
                                                   ColorFromRGB(0, 128, 0)};
inline constexpr TTileColours NotConnectedTileColours{ColorFromRGB(255, 0, 0),
                                                      ColorFromRGB(128, 0, 0)};
// Nothing for a tile without a test or with an unknown state: it takes the window's button
// face with the button shadow as text colour.
std::optional<TTileColours> TileColours(bool enabled, TTriState state) noexcept;

// The layout of the window: tile `index` starts at index x (tile width + 1); the client
// area is as wide as `count` square tiles of its height; after a resize every tile is the
// client width div count wide (nothing without tiles); the caption's font height is the
// tile width div 4.
constexpr int TileLeft(int index, int tileWidth) noexcept
{
    return index * (tileWidth + 1);
}
constexpr int SquareTilesClientWidth(int count, int clientHeight) noexcept
{
    return count * clientHeight;
}
std::optional<int> ResizedTileWidth(int clientWidth, int count) noexcept;
constexpr int TileFontHeight(int tileWidth) noexcept
{
    return tileWidth / 4;
}
// "Ch" + index and "Frame" + index, counted from 0.
WideString TileCaption(int index);
WideString TileName(int index);

// Escape, "C" and "c" close the window.
constexpr bool ClosesConnectionTestWindow(char16_t key) noexcept
{
    return key == 27 || key == u'C' || key == u'c';
}

} // namespace kelvara
