#pragma once

#include "display/graph/core/ValueTablePrinting.h"
#include "foundation/UIEnumerations.h"
#include "foundation/ValueRecords.h"
#include "platform/com/TComPtr.h"
#include "platform/rtl/WideString.h"
#include "signals/ISource.h"

#include <cstdint>
#include <vector>

namespace kelvara {

// One pair of an XY graph's line (Y drawn against X) and the visible relative range of the
// axis scale that shows each source; both start as (0, 1).
struct TSourceInfo
{
    TComPtr<ISource> SourceX;
    TBounds BoundsX{0, 1};
    TComPtr<ISource> SourceY;
    TBounds BoundsY{0, 1};
};

// Cursor positions as fractions of the visible part of the axes; Left <= Right and
// Top >= Bottom.
struct TXYCursorPos
{
    double Left = 0;
    double Right = 0;
    double Top = 0;
    double Bottom = 0;
};

// The table of the XY value window: a column per source pair, a row per chosen cursor
// measurement (smLeft .. smTopMinBottom) in the order they were chosen. Values are read off
// the axes: a cursor at p reads lo + p x (hi - lo) over the visible part lo..hi of the
// source's value range, never the samples. A reading whose cursors are hidden shows "- "
// and the source's unit. Holds references to the sources of its pairs. Main thread.
class TXYCursorReadings
{
public:
    const std::vector<TSourceInfo> &Sources() const noexcept { return FSources; }
    const std::vector<TStdMeasurement> &Measurements() const noexcept { return FMeasurements; }
    // [row][pair]
    const std::vector<std::vector<WideString>> &Cells() const noexcept { return FCells; }
    const TXYCursorPos &CursorPos() const noexcept { return FCursorPos; }

    TStdMeasurements StdMeasurements() const noexcept { return FStdMeasurements; }
    // Rows of members that leave go, rows of new members are appended; members above
    // smTopMinBottom stay in the set without a row. False when the set did not change.
    bool SetStdMeasurements(TStdMeasurements value);

    // False, and nothing done, when either source is null.
    bool Add(ISource *sourceY, ISource *sourceX);
    // Removes the first pair of exactly these two objects and computes the other columns
    // again. False, and nothing done, when either source is null.
    bool Remove(ISource *sourceY, ISource *sourceX);

    void SetHorizontalCursorPositions(double pos1, double pos2);
    void SetVerticalCursorPositions(double pos1, double pos2);
    bool HorizontalCursorEnabled() const noexcept { return FHorizontalCursorEnabled; }
    void SetHorizontalCursorEnabled(bool value);
    bool VerticalCursorEnabled() const noexcept { return FVerticalCursorEnabled; }
    void SetVerticalCursorEnabled(bool value);

    // A vertical scale showing `source` now shows `bounds` of its range: every pair whose Y
    // source it is reads it from there; a horizontal scale likewise for the X sources.
    void ScaleChanged(ISource *source, bool vertical, const TBounds &bounds);

    // The Y name, text 0x1000B2 and the X name.
    WideString ColumnCaption(std::size_t pair) const;

    // value(S, B, p) over the source's value range.
    static double Value(ISource *source, const TBounds &bounds, double p);

private:
    void UpdateValues(ISource *source, bool x, bool y);
    // The cell's text: the value and `unit`, "- " and the unit for NaN.
    void WriteValue(std::size_t row, std::size_t pair, double value, const WideString &unit);

    std::vector<TSourceInfo> FSources;
    std::vector<TStdMeasurement> FMeasurements;
    std::vector<std::vector<WideString>> FCells;
    TXYCursorPos FCursorPos;
    bool FHorizontalCursorEnabled = false;
    bool FVerticalCursorEnabled = false;
    TStdMeasurements FStdMeasurements;
};

// The printed XY table: row 0 the header (text 0x100037 and the column captions), then a row
// per measurement (its caption and the cells). Font heights follow the printing convention
// of ValueTablePrinting.h (negative for a character height).
TValueTableTexts XYCursorTableTexts(const TXYCursorReadings &readings);
TPoint XYCursorTableRequiredSize(const TValueTableTexts &texts,
                                 std::int32_t fontHeight,
                                 const TTextWidth &width);
// The table fitted into rect with its proportions kept; not Valid when the table needs no
// room. FontHeight is the character height to draw with.
TValueTableLayout XYCursorTableLayout(const TValueTableTexts &texts,
                                      const TRect &rect,
                                      std::int32_t fontHeight,
                                      bool fillTitle,
                                      const TTextWidth &width);

} // namespace kelvara
