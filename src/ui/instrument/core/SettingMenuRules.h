#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace kelvara {

// What the setting menus and the trigger source window compute without a window: the time
// values kept in an entry's Tag, the source masks a trigger source entry writes, and the
// geometry of the source selectors and their panel (pixels).

// The time of a measurement-time or time-per-division entry: the Tag holds the mantissa in
// its bits 16 and up and the decimal exponent as a signed 16-bit number in its low bits,
// e.g. (5 shl 16) or $FFFA for 5 us.
double MenuTimeTagValue(std::int64_t tag) noexcept;
std::int64_t MenuTimeTag(std::int32_t mantissa, std::int32_t exponent) noexcept;

// The trigger source entries' Tags beside the source bits 0 to 99 and the inputs from 200.
namespace trigger_source_tag {
inline constexpr std::int64_t Dialog = -1;
inline constexpr std::int64_t None = 100;
inline constexpr std::int64_t AllChannelsAND = 101;
inline constexpr std::int64_t AllChannelsOR = 102;
inline constexpr std::int64_t AllAND = 103;
inline constexpr std::int64_t AllOR = 104;
inline constexpr std::int64_t FirstInput = 200;
} // namespace trigger_source_tag

// The channel bits (0 to 31) of a trigger source mask.
inline constexpr std::int64_t ChannelSourceBits = 0xFFFFFFFF;

// The write of a trigger source entry: the OR and AND masks and, per trigger input, whether
// it is used. For the input entries the masks are the present ones with their channel bits
// (0 to 31) cleared.
struct TTriggerSourceWrite
{
    std::int64_t SourceOR = 0;
    std::int64_t SourceAND = 0;
    std::vector<bool> InputsUsed;
};

// The write of the entry with `tag` on a trigger with `inputCount` inputs (-1: the trigger
// has no inputs at all) whose present masks are `presentOR` and `presentAND`; nothing for
// the dialog entry and other negative Tags, for source bits above 63, and for input
// entries on a trigger without inputs.
std::optional<TTriggerSourceWrite> TriggerSourceWrite(std::int64_t tag,
                                                      std::int32_t inputCount,
                                                      std::int64_t presentOR,
                                                      std::int64_t presentAND);

// The source bits the trigger source window offers: channels 0 to 31 and the external and
// generator sources 57 to 63.
inline constexpr std::uint64_t TriggerSourceWindowBits = 0xFE000000FFFFFFFF;

// The check boxes of a source selector, one per set bit of the sources in ascending bit
// order, in a column from the top.
namespace mask_selector {
inline constexpr int CheckSize = 13;
inline constexpr int CheckGap = 3;
inline constexpr int LabelGap = 1;
inline constexpr int FrameIndent = 5;
inline constexpr int WidthMargin = 16;
inline constexpr int CaptionMargin = 5;
inline constexpr int CaptionPointSize = 14;
} // namespace mask_selector

// The bit numbers of the set bits of `sources`, ascending.
std::vector<int> SourceBits(std::uint64_t sources);
// The top of check box `index`.
int MaskSelectorCheckTop(int index) noexcept;
// The vertical centre of check box `index`; -1 outside 0 .. count - 1.
int MaskSelectorInputHeight(int index, int count) noexcept;
// The height with `count` boxes; nothing without boxes (the selector keeps its size).
std::optional<int> MaskSelectorHeight(int count) noexcept;
// The width for boxes with the widest label `labelWidth` and a caption `captionWidth`
// wide (0 before a caption is set) at the given height.
int MaskSelectorWidth(int labelWidth, int captionWidth, int height) noexcept;
// The corner diameter of the frame: the larger of min(height, 60) and Round(height x 0.75).
int MaskSelectorCornerDiameter(int height) noexcept;

// A rectangle by its edges, right and bottom exclusive.
struct TPanelRect
{
    int Left = 0;
    int Top = 0;
    int Width = 0;
    int Height = 0;
    int Right() const noexcept { return Left + Width; }
    int Bottom() const noexcept { return Top + Height; }
};

// The places of the selectors of a source panel: the OR selector, below it the AND
// selector, and when both exist the combining selector to their right at the OR
// selector's foot. Sizes come in, places go out; the combining selector's height is its
// own size.
struct TPortPanelLayout
{
    std::optional<TPanelRect> OrRect;
    std::optional<TPanelRect> AndRect;
    std::optional<TPanelRect> CombineRect;
    int RequiredWidth = 0;
    int RequiredHeight = 0;
};

// `orSize`, `andSize` and `combineSize` hold width and height in a rectangle whose place
// is ignored; a missing selector is nothing.
TPortPanelLayout PortPanelLayout(const std::optional<TPanelRect> &orSize,
                                 const std::optional<TPanelRect> &andSize,
                                 const TPanelRect &combineSize);

// A line of the panel's drawing from (X1, Y1) to (X2, Y2).
struct TPanelLine
{
    int X1 = 0;
    int Y1 = 0;
    int X2 = 0;
    int Y2 = 0;
    bool operator==(const TPanelLine &) const = default;
};

// The lines the panel draws: input stubs of 10 pixels left of each OR and AND box (their
// centres relative to the selector's top in `orInputs`, `andInputs`), and either the lines
// into the combining selector (its first two input centres in `combineInputs`) with its
// output stub, or an output stub per selector.
std::vector<TPanelLine> PortPanelLines(const TPortPanelLayout &layout,
                                       const std::vector<int> &orInputs,
                                       const std::vector<int> &andInputs,
                                       const std::vector<int> &combineInputs);

// The masks OK writes: a group switched off by the combining selector or without its
// selector writes 0.
struct TSourceMasks
{
    std::int64_t SourceOR = 0;
    std::int64_t SourceAND = 0;
};
TSourceMasks TriggerSourceOkMasks(const std::optional<std::int64_t> &orMask,
                                  const std::optional<std::int64_t> &andMask,
                                  const std::optional<std::int64_t> &combineMask) noexcept;

} // namespace kelvara
