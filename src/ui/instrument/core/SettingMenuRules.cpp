/*
 * Holds the calculations behind setting menus and a panel that shows how trigger sources are
 * combined; no function here touches a setting or keeps state. Menu tags are packed into and
 * unpacked from one integer, or turned into the source masks and input flags to write. For the
 * panel, PortPanelLayout places an OR box, an AND box and, when both exist, a box that combines
 * them, and PortPanelLines then draws the connections from that layout. TriggerSourceOkMasks
 * finally reduces the selected masks to the groups that are switched on.
 */
#include "ui/instrument/core/SettingMenuRules.h"

#include <algorithm>
#include <cmath>

namespace kelvara {

namespace {

// Space around the boxes and also between the OR box and the AND box below it.
constexpr int PanelMargin = 10;
// Room for the connections to the combining box, whose vertical parts run in the middle of it.
constexpr int CombineGap = 30;
// Equal to the margin, so the stubs on the left end at x = 0 and the stub of the rightmost box
// ends at the required width.
constexpr int StubLength = 10;

} // namespace

double MenuTimeTagValue(std::int64_t tag) noexcept
{
    // The low 16 bits hold the exponent in two's complement, and the cast to a signed 16-bit type
    // brings its sign back. Tag 393213 is 5 x 65536 + 65533: the exponent is -3, the mantissa 5
    // and the value 0.005.
    const auto exponent = static_cast<std::int16_t>(static_cast<std::uint16_t>(tag & 0xFFFF));
    const std::int64_t mantissa = tag >> 16;
    return static_cast<double>(mantissa) * std::pow(10.0, exponent);
}

std::int64_t MenuTimeTag(std::int32_t mantissa, std::int32_t exponent) noexcept
{
    // The mask cuts the sign extension off a negative exponent, whose upper ones would otherwise
    // overwrite the mantissa. The exponent must fit in 16 signed bits to be read back unchanged.
    return (static_cast<std::int64_t>(mantissa) << 16) | (exponent & 0xFFFF);
}

std::optional<TTriggerSourceWrite> TriggerSourceWrite(std::int64_t tag,
                                                      std::int32_t inputCount,
                                                      std::int64_t presentOR,
                                                      std::int64_t presentAND)
{
    namespace t = trigger_source_tag;
    TTriggerSourceWrite write;
    // A negative count becomes an empty list here instead of wrapping to a huge size.
    const auto inputs = static_cast<std::size_t>(std::max(inputCount, 0));
    if (tag < 0) {
        return std::nullopt;
    }
    // Tags below None are bit numbers of a single source: tag 3 gives the OR mask 8. Above 63 the
    // shift would be undefined, so such a tag is refused.
    if (tag < t::None) {
        if (tag > 63) {
            return std::nullopt;
        }
        write.SourceOR = static_cast<std::int64_t>(std::uint64_t{1} << tag);
        write.InputsUsed.assign(inputs, false);
        return write;
    }
    if (tag < t::FirstInput) {
        switch (tag) {
        case t::AllChannelsAND:
            write.SourceAND = ChannelSourceBits;
            break;
        case t::AllChannelsOR:
            write.SourceOR = ChannelSourceBits;
            break;
        case t::AllAND:
            // -1 has all 64 bits set, so it selects every source.
            write.SourceAND = -1;
            break;
        case t::AllOR:
            write.SourceOR = -1;
            break;
        // None arrives here and leaves both masks as TTriggerSourceWrite starts them.
        default:
            break;
        }
        // Only the choice of all sources by OR marks the inputs as used; the other fixed choices
        // clear them.
        write.InputsUsed.assign(inputs, tag == t::AllOR);
        return write;
    }
    if (inputCount < 0) {
        return std::nullopt;
    }
    write.InputsUsed.assign(inputs, false);
    // A tag beyond the last input marks none, but a write is still returned.
    if (const std::int64_t input = tag - t::FirstInput; input < inputCount) {
        write.InputsUsed[static_cast<std::size_t>(input)] = true;
    }
    // An input replaces the channels as source, so the channel bits are cleared from both present
    // masks and the other bits stay.
    write.SourceOR = presentOR & ~ChannelSourceBits;
    write.SourceAND = presentAND & ~ChannelSourceBits;
    return write;
}

// The positions come in ascending order: the mask 10 (binary 1010) gives 1 and 3.
std::vector<int> SourceBits(std::uint64_t sources)
{
    std::vector<int> bits;
    for (int bit = 0; bit < 64; ++bit) {
        if ((sources >> bit) & 1U) {
            bits.push_back(bit);
        }
    }
    return bits;
}

int MaskSelectorCheckTop(int index) noexcept
{
    using namespace mask_selector;
    return CheckGap + index * (CheckSize + CheckGap);
}

int MaskSelectorInputHeight(int index, int count) noexcept
{
    if (index < 0 || index >= count) {
        return -1;
    }
    // The middle of the check box, measured from the top of the selector.
    return MaskSelectorCheckTop(index) + mask_selector::CheckSize / 2;
}

std::optional<int> MaskSelectorHeight(int count) noexcept
{
    if (count <= 0) {
        return std::nullopt;
    }
    // The gap below the last box equals the one above the first: two boxes take two sizes and
    // three gaps.
    return MaskSelectorCheckTop(count - 1) + mask_selector::CheckSize + mask_selector::CheckGap;
}

int MaskSelectorWidth(int labelWidth, int captionWidth, int height) noexcept
{
    using namespace mask_selector;
    const int content = captionWidth + CheckSize + labelWidth + WidthMargin;
    // At least one and a half times as wide as high: a height of 100 gives 150 or more, whatever
    // the texts need.
    return std::max(content, static_cast<int>(std::nearbyint(height * 1.5)));
}

int MaskSelectorCornerDiameter(int height) noexcept
{
    // The full height up to 60, then 60 until three quarters of the height exceed it at 80:
    // heights of 40, 70 and 100 give 40, 60 and 75.
    return std::max(std::min(height, 60), static_cast<int>(std::nearbyint(height * 0.75)));
}

TPortPanelLayout PortPanelLayout(const std::optional<TPanelRect> &orSize,
                                 const std::optional<TPanelRect> &andSize,
                                 const TPanelRect &combineSize)
{
    TPortPanelLayout layout;
    int orRight = 0;
    int orBottom = 0;
    int andRight = 0;
    int andBottom = 0;
    if (orSize) {
        layout.OrRect = TPanelRect{PanelMargin, PanelMargin, orSize->Width, orSize->Height};
        orRight = layout.OrRect->Right();
        orBottom = layout.OrRect->Bottom();
    }
    if (andSize) {
        // Without an OR box its bottom is still 0, so the AND box moves up to the top margin.
        layout.AndRect =
            TPanelRect{PanelMargin, orBottom + PanelMargin, andSize->Width, andSize->Height};
        andRight = layout.AndRect->Right();
        andBottom = layout.AndRect->Bottom();
    }
    int right = std::max(orRight, andRight);
    if (orSize && andSize) {
        // Centred on the gap between the two boxes. With the OR box ending at 90 and a height of
        // 40, the top is (10 - 40) / 2 + 90 = 75 and the centre 95, midway between 90 and 100.
        layout.CombineRect = TPanelRect{right + CombineGap,
                                        (PanelMargin - combineSize.Height) / 2 + orBottom,
                                        combineSize.Width,
                                        combineSize.Height};
        right = layout.CombineRect->Right();
    }
    layout.RequiredWidth = right + PanelMargin;
    layout.RequiredHeight = std::max(orBottom, andBottom) + PanelMargin;
    return layout;
}

std::vector<TPanelLine> PortPanelLines(const TPortPanelLayout &layout,
                                       const std::vector<int> &orInputs,
                                       const std::vector<int> &andInputs,
                                       const std::vector<int> &combineInputs)
{
    std::vector<TPanelLine> lines;
    const auto inputStubs = [&](const std::optional<TPanelRect> &rect,
                                const std::vector<int> &inputs) {
        if (!rect) {
            return;
        }
        for (const int input : inputs) {
            // The inputs are offsets from the top of their box, not positions in the panel.
            const int y = rect->Top + input;
            lines.push_back({rect->Left, y, rect->Left - StubLength, y});
        }
    };
    const auto outputStub = [&](const TPanelRect &rect) {
        const int y = rect.Top + rect.Height / 2;
        lines.push_back({rect.Right(), y, rect.Right() + StubLength, y});
    };
    inputStubs(layout.OrRect, orInputs);
    inputStubs(layout.AndRect, andInputs);
    // With nothing to combine, the box that exists carries the output itself.
    if (!layout.CombineRect) {
        for (const auto *rect : {&layout.OrRect, &layout.AndRect}) {
            if (*rect) {
                outputStub(**rect);
            }
        }
        return lines;
    }
    const TPanelRect &combine = *layout.CombineRect;
    outputStub(combine);
    const int right = std::max(layout.OrRect ? layout.OrRect->Right() : 0,
                               layout.AndRect ? layout.AndRect->Right() : 0);
    const int middle = (right + combine.Left) / 2;
    // Joins a box to its input of the combining box in three parts: across, up or down, across. An
    // OR box from 10 to 90 ending at x = 110 and an input at height 85 of a box at x = 140 give
    // (110, 50), (125, 50), (125, 85), (140, 85). Where the list of inputs is too short, no
    // connection is drawn.
    const auto joint = [&](const std::optional<TPanelRect> &rect, std::size_t input) {
        if (!rect || input >= combineInputs.size()) {
            return;
        }
        const int y = rect->Top + rect->Height / 2;
        const int target = combine.Top + combineInputs[input];
        lines.push_back({rect->Right(), y, middle, y});
        lines.push_back({middle, y, middle, target});
        lines.push_back({middle, target, combine.Left, target});
    };
    joint(layout.OrRect, 0);
    joint(layout.AndRect, 1);
    return lines;
}

TSourceMasks TriggerSourceOkMasks(const std::optional<std::int64_t> &orMask,
                                  const std::optional<std::int64_t> &andMask,
                                  const std::optional<std::int64_t> &combineMask) noexcept
{
    // Bit 0 stands for the OR group and bit 1 for the AND group; without a combining mask both
    // count as on. A mask of 2 therefore takes over only the AND sources, and the OR mask keeps
    // its initial value.
    const auto groupOn = [&](int bit) { return !combineMask || ((*combineMask >> bit) & 1) != 0; };
    TSourceMasks masks;
    if (orMask && groupOn(0)) {
        masks.SourceOR = *orMask;
    }
    if (andMask && groupOn(1)) {
        masks.SourceAND = *andMask;
    }
    return masks;
}

} // namespace kelvara
