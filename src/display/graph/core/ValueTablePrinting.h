#pragma once

#include "platform/rtl/TColor.h"
#include "platform/rtl/TRect.h"
#include "platform/rtl/WideString.h"

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

namespace kelvara {

class TValueCollection;

// The table of a value collection as it is printed above a graph: its texts, the size it
// needs and where every text, frame and line goes in a rectangle. Pure geometry over text
// widths that the caller measures; the window routine draws the result on a canvas.
//
// Font heights follow the printing convention: negative for a character height in pixels
// (the canvas's height h is -h here); the printed height comes out positive and is the
// character height to draw with.

// Width in pixels of text drawn with a font of the given height.
using TTextWidth = std::function<std::int32_t(const WideString &text, std::int32_t fontHeight)>;

struct TValueTableTexts
{
    // Row 0 is the header (text 0x100037, then the source names); every further row holds
    // the measurement's caption and one value text per source. Column 0 is the captions.
    std::vector<std::vector<WideString>> Cells;
    // The base information: domain, left and right cursor, their distance and its
    // reciprocal. Values are what is printed; SizeValues what the size estimate measures.
    std::array<WideString, 5> BaseLabels;
    std::array<WideString, 5> BaseValues;
    std::array<WideString, 5> SizeValues;

    std::int32_t Rows() const noexcept { return static_cast<std::int32_t>(Cells.size()) - 1; }
};

// The widest text of each column of the cells, with a font of height fontHeight.
std::vector<std::int32_t> ValueTableColumnWidths(const TValueTableTexts &texts,
                                                 std::int32_t fontHeight,
                                                 const TTextWidth &width);

// The texts of the collection's table now (printing shows disabled cells too, as "-" with
// their unit).
TValueTableTexts ValueTableTexts(TValueCollection &collection);

// Width (X) and height (Y) the table needs with a font of height fontHeight.
TPoint ValueTableRequiredSize(const TValueTableTexts &texts,
                              std::int32_t fontHeight,
                              bool showBaseInfo,
                              const TTextWidth &width);

struct TValueTableText
{
    std::int32_t X = 0;
    std::int32_t Y = 0;
    WideString Text;
};

// The colours a value table is drawn in: the background, the fill of the title rows, and the
// texts, frames and lines.
struct TValueTableColors
{
    TColor Background = 0;
    TColor TitleBackground = 0;
    TColor Text = 0;
    // The title rows get a fill of their own only in a colour other than the background.
    bool FillTitles() const noexcept { return TitleBackground != Background; }
};

struct TValueTableLine
{
    TPoint From;
    TPoint To;
    std::int32_t PenWidth = 1;
};

// What PrintTo draws, in this order: the background over Rect, the title fills, the texts
// with FontHeight, the frames, then the lines.
struct TValueTableLayout
{
    // False when the table needs no room (nothing measured): nothing is drawn.
    bool Valid = false;
    TRect Rect;
    std::vector<TRect> TitleFills;
    std::int32_t FontHeight = 0;
    std::vector<TValueTableText> Texts;
    std::vector<TRect> Frames;
    std::vector<TValueTableLine> Lines;
};

// Adds the frame of a table over `rect` whose heading and `rows` rows are `rowHeight` high,
// and its rules: a line under the heading and under every row but the last, and one at
// rect.Left + columnX[c] for every column after the first; the first line of each kind is 2
// pixels wide.
void AddValueTableRules(TValueTableLayout &layout,
                        const TRect &rect,
                        std::int32_t rows,
                        double rowHeight,
                        const std::vector<std::int32_t> &columnX);

// The table fitted into rect with its proportions kept, filling the limiting direction from
// the top left corner. fillTitles: the title background differs from the background.
TValueTableLayout ValueTableLayout(const TValueTableTexts &texts,
                                   const TRect &rect,
                                   std::int32_t fontHeight,
                                   bool showBaseInfo,
                                   bool fillTitles,
                                   const TTextWidth &width);

} // namespace kelvara
