#pragma once

#include "chunkfiles/IIFFStream.h"
#include "foundation/UIEnumerations.h"
#include "platform/rtl/TRect.h"

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace kelvara {

class TIFFStream;

// The rules of a scale container (the strip holding the axis scales of one side of a
// graph), without the control: its client area, the spaces it passes to its scales, where
// its tabs lie and which tab a click hits, and its chunk fields. W and H are the container's
// width and height in pixels. "Begin" is the low end of the axis: the bottom of a vertical
// container, the left of a horizontal one; "end" is the top or the right.

// The depth of the tab strip and the corner cut of a tab, in pixels.
constexpr std::int32_t ScaleTabSize = 15;
constexpr std::int32_t ScaleTabCut = 3;

// Any set other than exactly [tpNone] loses tpNone.
TTabPosSet NormalTabPosition(TTabPosSet value) noexcept;

// The client area the scales are laid out in, from the control's client rectangle: the tab
// sides give up the tab depth, the others a pixel or two of frame.
TRect ScaleContainerClientRect(TRect client,
                               TObjectOrientation orientation,
                               TTabPosSet tabs,
                               std::int32_t tabSize = ScaleTabSize) noexcept;

// What a scale's spaces lie short of the container's: (BeginSpace - Begin, EndSpace - End).
struct TScaleSpaceInsets
{
    std::int32_t Begin = 0;
    std::int32_t End = 0;
    friend constexpr bool operator==(const TScaleSpaceInsets &,
                                     const TScaleSpaceInsets &) noexcept = default;
};
TScaleSpaceInsets ScaleSpaceInsets(TObjectOrientation orientation,
                                   TTabPosSet tabs,
                                   std::int32_t tabSize = ScaleTabSize) noexcept;

// The rectangle the raised frame is drawn on: the client area less the tab strips.
TRect ScaleContainerFrameRect(TRect client,
                              TObjectOrientation orientation,
                              TTabPosSet tabs,
                              std::int32_t tabSize = ScaleTabSize) noexcept;

// A scale as the tab rules see it: its bounds in the container and whether it is shown.
struct TScaleBox
{
    TRect Bounds;
    bool Visible = true;
};

// The side of the container a tab stands on; its cut corners face outwards.
enum class TTabSide : std::uint8_t { tsTop, tsBottom, tsLeft, tsRight };

struct TTabRect
{
    std::int32_t Index = 0;
    TRect Rect;
    TTabSide Side = TTabSide::tsTop;
    friend constexpr bool operator==(const TTabRect &, const TTabRect &) noexcept = default;
};

// What the tabs of a container depend on: its orientation, tabbed mode and tab sides, its
// scales, and its size in pixels.
struct TScaleContainerShape
{
    TObjectOrientation Orientation{};
    bool Tabbed = false;
    TTabPosSet Tabs;
    std::span<const TScaleBox> Scales;
    std::int32_t Width = 0;
    std::int32_t Height = 0;
};

// The tabs to draw, in drawing order: in tabbed mode one row per tab side (with both sides
// the first half, rounded up, on the end side), the tab of the shown scale standing out;
// untabbed, one tab per scale beside it on the end side. None for [tpNone] and, in tabbed
// mode, for a set without tab sides.
std::vector<TTabRect> ScaleContainerTabs(const TScaleContainerShape &shape,
                                         std::int32_t tabSize = ScaleTabSize);

// The scale whose tab a left click at (x, y) hits; nothing for fewer than two scales, for
// a click beside every tab, and untabbed while tpBegin is in the set.
std::optional<std::int32_t>
ScaleContainerTabAt(const TScaleContainerShape &shape, std::int32_t x, std::int32_t y);

// The colour stripes of a tab `length` pixels long with `colors` colours: stripe i covers
// the offsets [First, Last) from the tab's leading edge.
struct TTabStripe
{
    std::int32_t First = 0;
    std::int32_t Last = 0;
    friend constexpr bool operator==(const TTabStripe &, const TTabStripe &) noexcept = default;
};
std::vector<TTabStripe> TabStripes(std::int32_t length, std::int32_t colors);
// How far a stripe line at `offset` starts inside the tab's outer side, so that it stops at
// the diagonal of a cut corner; 0 outside the corners.
std::int32_t
TabStripeInset(std::int32_t offset, std::int32_t length, std::int32_t cut = ScaleTabCut) noexcept;

// The fields of a container's ("RIFF", "AXCO") group besides its ("RIFF", "AXIS") scale
// groups: "ALIG" (4 bytes: 1 bottom, 3 right, 2 otherwise; always written), "SCLA" (4
// bytes, 1 tabbed; absent when 0) and "FOCI" (4 bytes, the current tab; absent when 0).
inline constexpr TFourChars ScaleContainerGroupTypeID = TFourChars::FromText("AXCO");

enum class TContainerSide : std::uint8_t { csBottom = 1, csLeft = 2, csRight = 3 };

struct TScaleContainerFields
{
    TContainerSide Side = TContainerSide::csLeft;
    bool Tabbed = false;
    std::int32_t CurrentTab = 0;
};
// Read: a side other than 1 or 3 is the left; tabbed only for exactly 1.
TScaleContainerFields ReadScaleContainerFields(TIFFStream *iff, PChunkItem group);
// "ALIG" and "SCLA" (before any scale group), replacing old ones.
void WriteScaleContainerHead(TIFFStream *iff,
                             PChunkItem group,
                             const TScaleContainerFields &fields);
// "FOCI" (after the scale groups).
void WriteScaleContainerTail(TIFFStream *iff,
                             PChunkItem group,
                             const TScaleContainerFields &fields);
// The ("RIFF", "AXIS") groups directly inside the container's group, in order.
std::vector<PChunkItem> ScaleGroupsOf(PChunkItem group);

} // namespace kelvara
