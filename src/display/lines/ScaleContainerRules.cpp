/*
 * Works out the pixel geometry of a container of scales and its tabs, and reads and writes the
 * container's settings. Strips for the tabs are cut off the client rectangle, the tabs are laid
 * out in them, and hit testing goes the opposite way, from a point to a scale index. Layout and
 * hit testing each compute the split of the scales over the sides, so a change to one needs the
 * same change in the other. The begin side is the bottom of a vertical container and the left of a
 * horizontal one; the end side is the top or the right. Nothing is remembered between calls.
 */
#include "display/lines/ScaleContainerRules.h"

#include "chunkfiles/IFFRoutines.h"
#include "chunkfiles/TIFFHelper.h"
#include "chunkfiles/TIFFStream.h"
#include "display/lines/ScaleChunks.h"
#include "platform/rtl/CheckedMath.h"

#include <algorithm>

namespace kelvara {

namespace {

constexpr TFourChars AlignID = TFourChars::FromText("ALIG");
constexpr TFourChars TabbedID = TFourChars::FromText("SCLA");
constexpr TFourChars CurrentTabID = TFourChars::FromText("FOCI");

// These are compared as whole sets, so a set with tabs at both ends matches neither of the
// single-sided ones.
const TTabPosSet OnlyBegin{TTabPos::tpBegin};
const TTabPosSet OnlyEnd{TTabPos::tpEnd};
const TTabPosSet BothEnds{TTabPos::tpBegin, TTabPos::tpEnd};

bool Vertical(TObjectOrientation orientation) noexcept
{
    return orientation == TObjectOrientation::ooVertical;
}

// Rounds a pixel position that fits in 32 bits by construction.
std::int32_t RoundPixel(double value)
{
    return static_cast<std::int32_t>(Round(value));
}

// The untabbed tabs are spread by (size + 3) / size over the scales, which the frame leaves
// 3 pixels short of the container.
double UntabbedStretch(std::int32_t size) noexcept
{
    // With a size of 297 the factor is 300 / 297, which moves a scale border at 99 to 100 and one
    // at 198 to 200. A size of 0 would divide by zero and gets no stretch.
    return size > 0 ? (size + 3.0) / size : 1.0;
}

// The row of tabs of scales first .. last on one side.
void AddTabRow(std::vector<TTabRect> &out,
               TTabSide side,
               std::int32_t first,
               std::int32_t last,
               std::span<const TScaleBox> scales,
               std::int32_t width,
               std::int32_t height,
               std::int32_t tabSize)
{
    const std::int32_t n = last - first + 1;
    // An empty row is normal: a single scale with tabs at both ends leaves nothing for the begin
    // side.
    if (n <= 0) {
        return;
    }
    const bool alongX = side == TTabSide::tsTop || side == TTabSide::tsBottom;
    const double step = static_cast<double>(alongX ? width : height) / n;
    for (std::int32_t index = first; index <= last; ++index) {
        const std::int32_t k = index - first;
        // Both edges are rounded from the whole product, not by adding a rounded width, so one tab
        // ends exactly where the next starts and no error builds up: 100 pixels for 3 tabs give
        // the edges 0, 33, 67 and 100.
        const std::int32_t from = RoundPixel(step * k);
        const std::int32_t to = RoundPixel(step * (k + 1));
        const bool current = scales[static_cast<std::size_t>(index)].Visible;
        std::int32_t inner = current ? 0 : 2;
        // With a tab size of 20 the current tab runs from 0 to 21 and the others from 2 to 19. The
        // frame starts at 19, so the others just touch it while the current tab reaches over its
        // edge.
        std::int32_t outer = current ? tabSize + 1 : tabSize - 1;
        TRect r;
        switch (side) {
        case TTabSide::tsTop:
            r = {from, inner, to, outer};
            break;
        case TTabSide::tsLeft:
            r = {inner, from, outer, to};
            break;
        case TTabSide::tsBottom:
            // The far sides mirror the near ones, measured from the far edge: with height 200 and
            // tab size 20 the current tab runs from 179 to 200, the others from 181 to 198.
            inner = current ? height - tabSize - 1 : height - tabSize + 1;
            outer = current ? height : height - 2;
            r = {from, inner, to, outer};
            break;
        case TTabSide::tsRight:
            inner = current ? width - tabSize - 1 : width - tabSize + 1;
            outer = current ? width : width - 2;
            r = {inner, from, outer, to};
            break;
        }
        out.push_back({index, r, side});
    }
}

// The tab at `position` of a row `length` pixels long split evenly among `n` tabs.
std::optional<std::int32_t> RowHit(double position, double length, std::int32_t n)
{
    for (std::int32_t i = 0; i < n; ++i) {
        // The interval is half open, so a border belongs to the later tab alone: with length 90
        // and 3 tabs, position 30 is tab 1. Positions below 0 or from the length on hit nothing.
        if (i * length / n <= position && position < (i + 1) * length / n) {
            return i;
        }
    }
    return std::nullopt;
}

} // namespace

TTabPosSet NormalTabPosition(TTabPosSet value) noexcept
{
    const TTabPosSet none{TTabPos::tpNone};
    // Takes tpNone out of a mixed set, so {tpNone, tpEnd} becomes {tpEnd}, and keeps it only when
    // it stands alone. An empty set stays empty.
    return value == none ? value : value - none;
}

TRect ScaleContainerClientRect(TRect client,
                               TObjectOrientation orientation,
                               TTabPosSet tabs,
                               std::int32_t tabSize) noexcept
{
    const bool begin = tabs.Contains(TTabPos::tpBegin);
    const bool end = tabs.Contains(TTabPos::tpEnd);
    if (Vertical(orientation)) {
        // Vertical positions count downwards, so the begin side takes from the bottom and the end
        // side from the top. A side without tabs keeps only a margin of 1 or 2 pixels.
        client.Bottom -= begin ? tabSize : 2;
        client.Top += end ? tabSize : 1;
        client.Left += 1;
        client.Right -= 2;
    } else {
        client.Left += begin ? tabSize : 1;
        client.Right -= end ? tabSize : 1;
        client.Top += 1;
        client.Bottom -= 2;
    }
    return client;
}

TScaleSpaceInsets
ScaleSpaceInsets(TObjectOrientation orientation, TTabPosSet tabs, std::int32_t tabSize) noexcept
{
    const bool vertical = Vertical(orientation);
    // The exact comparison expects a set that went through NormalTabPosition: {tpNone, tpBegin}
    // would match none of the cases and get the narrow margins despite its tabs.
    if (tabs == OnlyBegin) {
        return {tabSize, vertical ? 1 : 2};
    }
    if (tabs == OnlyEnd) {
        return {vertical ? 2 : 1, tabSize};
    }
    if (tabs == BothEnds) {
        return {tabSize, tabSize};
    }
    return vertical ? TScaleSpaceInsets{2, 1} : TScaleSpaceInsets{1, 2};
}

TRect ScaleContainerFrameRect(TRect client,
                              TObjectOrientation orientation,
                              TTabPosSet tabs,
                              std::int32_t tabSize) noexcept
{
    // One pixel less than the strip that ScaleContainerClientRect cuts off, which leaves the frame
    // line just outside the area of the scales.
    const std::int32_t strip = tabSize - 1;
    if (Vertical(orientation)) {
        if (tabs.Contains(TTabPos::tpBegin)) {
            client.Bottom -= strip;
        }
        if (tabs.Contains(TTabPos::tpEnd)) {
            client.Top += strip;
        }
    } else {
        if (tabs.Contains(TTabPos::tpBegin)) {
            client.Left += strip;
        }
        if (tabs.Contains(TTabPos::tpEnd)) {
            client.Right -= strip;
        }
    }
    return client;
}

std::vector<TTabRect> ScaleContainerTabs(const TScaleContainerShape &shape, std::int32_t tabSize)
{
    // The names bind by position, so they must follow the member order of TScaleContainerShape;
    // swapping two members of one type there would swap them here without an error.
    const auto &[orientation, tabbed, tabs, scales, width, height] = shape;
    std::vector<TTabRect> out;
    const auto count = static_cast<std::int32_t>(scales.size());
    if (count == 0 || tabs == TTabPosSet{TTabPos::tpNone}) {
        return out;
    }
    const bool vertical = Vertical(orientation);
    const TTabSide beginSide = vertical ? TTabSide::tsBottom : TTabSide::tsLeft;
    const TTabSide endSide = vertical ? TTabSide::tsTop : TTabSide::tsRight;
    if (tabbed) {
        if (tabs == OnlyBegin) {
            AddTabRow(out, beginSide, 0, count - 1, scales, width, height, tabSize);
        } else if (tabs == OnlyEnd) {
            AddTabRow(out, endSide, 0, count - 1, scales, width, height, tabSize);
        } else if (tabs == BothEnds) {
            // The end side gets the odd scale: of 5 scales, 0 to 2 go there and 3 and 4 to the
            // begin side.
            const std::int32_t h = count / 2 + count % 2;
            AddTabRow(out, endSide, 0, h - 1, scales, width, height, tabSize);
            AddTabRow(out, beginSide, h, count - 1, scales, width, height, tabSize);
        }
        return out;
    }
    // Untabbed scales are not split evenly: each tab follows the bounds of its own scale, and all
    // of them lie on the end side.
    const double f = UntabbedStretch(vertical ? width : height);
    for (std::int32_t i = 0; i < count; ++i) {
        const TRect &b = scales[static_cast<std::size_t>(i)].Bounds;
        if (vertical) {
            out.push_back(
                {i,
                 {RoundPixel(f * b.Left) - 1, 0, RoundPixel(f * b.Right) - 1, tabSize + 1},
                 TTabSide::tsTop});
        } else {
            out.push_back({i,
                           {width - tabSize - 1,
                            RoundPixel(f * b.Top) - 1,
                            width,
                            RoundPixel(f * b.Bottom) - 1},
                           TTabSide::tsRight});
        }
    }
    return out;
}

std::optional<std::int32_t>
ScaleContainerTabAt(const TScaleContainerShape &shape, std::int32_t x, std::int32_t y)
{
    const auto &[orientation, tabbed, tabs, scales, width, height] = shape;
    const auto count = static_cast<std::int32_t>(scales.size());
    // A single scale gets a tab from ScaleContainerTabs, yet no point hits it.
    if (count < 2) {
        return std::nullopt;
    }
    const bool vertical = Vertical(orientation);
    const double length = vertical ? width : height;
    const double position = vertical ? x : y;
    // The sides are told apart at the middle of the container, not at the edge of the strip, so a
    // hit does not prove that the point lies on a tab.
    const bool endSide = vertical ? y < height / 2 : x > width / 2;
    if (tabbed) {
        if ((tabs == OnlyEnd && endSide) || (tabs == OnlyBegin && !endSide)) {
            return RowHit(position, length, count);
        }
        if (tabs == BothEnds) {
            const std::int32_t h = count / 2 + count % 2;
            if (endSide) {
                return RowHit(position, length, h);
            }
            if (const auto hit = RowHit(position, length, count - h)) {
                // The row counts from its own start, so the scales of the end side are added: with
                // 5 scales, hit 1 on the begin side is scale 4.
                return h + *hit;
            }
        }
        return std::nullopt;
    }
    if (tabs.Contains(TTabPos::tpBegin)) {
        return std::nullopt;
    }
    // Needs the same stretch as the drawn tabs, otherwise points near a border would name the
    // neighbour.
    const double f = UntabbedStretch(vertical ? width : height);
    for (std::int32_t i = 0; i < count; ++i) {
        const TRect &b = scales[static_cast<std::size_t>(i)].Bounds;
        const std::int32_t from = RoundPixel(f * (vertical ? b.Left : b.Top));
        const std::int32_t to = RoundPixel(f * (vertical ? b.Right : b.Bottom));
        const std::int32_t at = vertical ? x : y;
        if (from <= at && at < to) {
            return i;
        }
    }
    return std::nullopt;
}

std::vector<TTabStripe> TabStripes(std::int32_t length, std::int32_t colors)
{
    std::vector<TTabStripe> stripes;
    if (colors <= 0) {
        return stripes;
    }
    const double step = static_cast<double>(length - ScaleTabCut) / colors;
    for (std::int32_t i = 0; i < colors; ++i) {
        // Neighbouring stripes share an edge. If 40 pixels remain after the cut, 3 colours give 1
        // to 14, 14 to 28 and 28 to 41.
        stripes.push_back({RoundPixel(i * step) + 1, RoundPixel((i + 1) * step) + 1});
    }
    return stripes;
}

std::int32_t TabStripeInset(std::int32_t offset, std::int32_t length, std::int32_t cut) noexcept
{
    // For length 20 and cut 3, offsets 0, 1, 2 give 3, 2, 1 and offsets 17, 18, 19 give 0, 1, 2;
    // between them the inset is 0.
    if (offset < cut) {
        return cut - offset;
    }
    if (offset >= length - cut) {
        return offset - (length - cut);
    }
    return 0;
}

TScaleContainerFields ReadScaleContainerFields(TIFFStream *iff, PChunkItem group)
{
    TIFFHelper fields(iff, group);
    TScaleContainerFields result;
    // A missing or unknown number means left. WriteScaleContainerHead stores the enumerator's own
    // number, so a round trip needs csBottom to be 1 and csRight to be 3.
    switch (fields.ReadDWORD(AlignID, 2)) {
    case 1:
        result.Side = TContainerSide::csBottom;
        break;
    case 3:
        result.Side = TContainerSide::csRight;
        break;
    default:
        result.Side = TContainerSide::csLeft;
        break;
    }
    result.Tabbed = fields.ReadDWORD(TabbedID, 0) == 1;
    // Taken as stored, without a comparison with the number of scales, so it can be negative or
    // past the last one.
    result.CurrentTab = static_cast<std::int32_t>(fields.ReadDWORD(CurrentTabID, 0));
    return result;
}

// Leaves out the current tab, which WriteScaleContainerTail stores; a full save needs both calls.
void WriteScaleContainerHead(TIFFStream *iff, PChunkItem group, const TScaleContainerFields &fields)
{
    TIFFHelper writer(iff, group);
    writer.WriteDWORD(AlignID, static_cast<std::uint32_t>(fields.Side), /*replaceIfPresent=*/true);
    writer.WriteDWORDDef(TabbedID, fields.Tabbed ? 1 : 0, 0);
}

void WriteScaleContainerTail(TIFFStream *iff, PChunkItem group, const TScaleContainerFields &fields)
{
    TIFFHelper(iff, group)
        .WriteDWORDDef(CurrentTabID, static_cast<std::uint32_t>(fields.CurrentTab), 0);
}

std::vector<PChunkItem> ScaleGroupsOf(PChunkItem group)
{
    std::vector<PChunkItem> groups;
    if (group == nullptr) {
        return groups;
    }
    for (PChunkItem child = group->pDeeper; child != nullptr; child = child->pLower) {
        // Both tests are needed, because the container ID is shared by groups of other types. Only
        // direct children are looked at, in their order in the tree, and scales nested deeper are
        // not found.
        if (child->sID == kIFFRiffID && child->sTypeID == ScaleGroupTypeID) {
            groups.push_back(child);
        }
    }
    return groups;
}

} // namespace kelvara
