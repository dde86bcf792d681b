#pragma once

#include "platform/rtl/WideString.h"

#include <cstdint>
#include <vector>

namespace kelvara {

class ISpecialHW;

// Pictures of the special-function tree, as indexes of the dialog's picture list: the
// function picture, the setting picture, then (for an instrument) one copy of the setting
// picture for the instrument node and one per channel (spfChannel0 + channel index).
enum TSpecialFunctionPicture : std::int32_t {
    spfFunction = 0,
    spfSetting = 1,
    spfInstrument = 2,
    spfChannel0 = 3,
};

// One node of the tree, in depth-first order. Level 0 is a function (Data its identifier);
// level 1 the instrument or a channel (only for instruments) or a setting; level 2 a
// setting under the instrument or a channel. Deeper nodes carry Data 0.
struct TSpecialFunctionNode
{
    std::int32_t Level;
    WideString Caption;
    std::uint16_t Data;
    std::int32_t Picture;
    bool Selected;

    friend bool operator==(const TSpecialFunctionNode &, const TSpecialFunctionNode &) = default;
};

// The function that every instrument offers besides its special ones; listed first.
constexpr std::uint16_t SpecialFunctionStandard = 2;

// The tree of the functions `special` offers, for the choice of one: function 2 first, then
// every offered function with the settings it has (for an instrument under an instrument
// node and one node per channel that has settings for it, channels numbered by position
// from 1). The function nodes whose identifier is `selectedID` are selected. Texts come from
// the text table.
std::vector<TSpecialFunctionNode> BuildSpecialFunctionTree(ISpecialHW &special,
                                                           std::uint16_t selectedID);

// The number of pictures the tree of `special` uses: two, and for an instrument one more
// for itself and one per channel.
std::int32_t SpecialFunctionPictureCount(ISpecialHW &special);

// The current function of `special`; 0 when it has no special-function settings.
std::uint16_t CurrentSpecialFunction(ISpecialHW &special);

// Only functions may be chosen: the top level of the tree.
constexpr bool SpecialFunctionNodeSelectable(std::int32_t level) noexcept
{
    return level == 0;
}

} // namespace kelvara
