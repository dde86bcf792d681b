/*
 * Turns a block of samples into one span of rows per screen column. CalculateDrawArray clears the
 * array, lets ComputeColumnGeometry map the visible part of the data to samples, columns and rows,
 * and picks the element type. TColumnFill then chooses a drawing method by density and style:
 * extremes per column for dense data, dots, stairs or straight segments for sparse data, and a
 * separate path for a logarithmic X axis. All writes go through TColumns, which clips them to the
 * array, so the drawing code may compute with columns outside it.
 */
#include "display/lines/kernels/LineColumns.h"

#include "common/SampleRoutines.h"
#include "display/lines/kernels/LineColumnScan_p.h"
#include "display/lines/kernels/SampleTypeVisit_p.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <type_traits>

namespace kelvara {

namespace {

// Lies outside the 16-bit range of real rows, so it cannot be mistaken for one.
constexpr std::int32_t NoRow = std::numeric_limits<std::int32_t>::min();

// v truncated toward zero and limited to +-2^62: far beyond any block, and leaves room for
// the +-1 of the index arithmetic.
std::int64_t TruncSaturated64(double v) noexcept
{
    constexpr double limit = 4611686018427387904.0;
    if (std::isnan(v)) {
        return 0;
    }
    // Clamped before the cast, because converting a double outside the integer's range is
    // undefined.
    return static_cast<std::int64_t>(std::clamp(v, -limit, limit));
}

// v limited to the 32-bit range; NaN (a geometry that draws nothing) gives 0.
double Limit32(double v) noexcept
{
    return std::isnan(v) ? 0 : std::clamp(v, -2147483648.0, 2147483647.0);
}

std::int16_t SaturatedAdd(std::int32_t row, double delta) noexcept
{
    return RowFromDouble(static_cast<double>(row) + static_cast<double>(RowFromDouble(delta)));
}

// Writes of one computation, limited to the data's columns inside the array.
class TColumns
{
public:
    // With LastColumn at -1 or an array of width 0 the high end falls below the low end; then no
    // column counts as inside and each write is dropped.
    TColumns(TMinMax *columns, const TColumnGeometry &g) noexcept
        : FColumns(columns)
        , FLow(std::max(g.FirstColumn, 0))
        , FHigh(std::min(g.LastColumn, g.W - 1))
    {}

    bool Inside(std::int64_t c) const noexcept { return c >= FLow && c <= FHigh; }
    std::int32_t Low() const noexcept { return FLow; }
    std::int32_t High() const noexcept { return FHigh; }

    // A column outside the array reads as EmptyColumn, so callers may look at a left neighbour
    // without checking the edge first.
    TMinMax Get(std::int64_t c) const noexcept { return Inside(c) ? FColumns[c] : EmptyColumn; }
    void Put(std::int64_t c, TMinMax v) noexcept
    {
        if (Inside(c)) {
            FColumns[c] = v;
        }
    }
    void SetMin(std::int64_t c, std::int32_t row) noexcept
    {
        if (Inside(c)) {
            FColumns[c].Min = static_cast<std::int16_t>(row);
        }
    }
    void SetMax(std::int64_t c, std::int32_t row) noexcept
    {
        if (Inside(c)) {
            FColumns[c].Max = static_cast<std::int16_t>(row);
        }
    }
    // The upper (Max) or the lower (Min) end of column c.
    template <bool Upper>
    std::int16_t End(std::int64_t c) const noexcept
    {
        return Upper ? Get(c).Max : Get(c).Min;
    }
    template <bool Upper>
    void SetEnd(std::int64_t c, std::int32_t row) noexcept
    {
        if constexpr (Upper) {
            SetMax(c, row);
        } else {
            SetMin(c, row);
        }
    }
    // Sets columns from..to to the single row; NoRow leaves them as they are.
    void Fill(std::int64_t from, std::int64_t to, std::int32_t row) noexcept
    {
        if (row == NoRow) {
            return;
        }
        const auto r = static_cast<std::int16_t>(row);
        // The bounds are cut to the array before the loop, so a fill from far outside costs no
        // more than the visible columns.
        for (std::int64_t c = std::max<std::int64_t>(from, FLow),
                          e = std::min<std::int64_t>(to, FHigh);
             c <= e;
             ++c) {
            FColumns[c] = {r, r};
        }
    }
    // Draws the riser of a stair: the column spans the old and the new row, so 9 followed by 5
    // gives {5, 9}. After a missing row it becomes a single point, and a missing new row leaves
    // the column untouched.
    void Step(std::int64_t c, std::int32_t prev, std::int32_t cur) noexcept
    {
        if (cur == NoRow) {
            return;
        }
        if (prev == NoRow) {
            prev = cur;
        }
        Put(c,
            {static_cast<std::int16_t>(std::min(prev, cur)),
             static_cast<std::int16_t>(std::max(prev, cur))});
    }

private:
    TMinMax *FColumns;
    std::int32_t FLow;
    std::int32_t FHigh;
};

// The column kernel for one element type.
template <class T>
class TColumnFill
{
public:
    TColumnFill(const T *data, const TColumnGeometry &g, TMinMax *columns) noexcept
        : FData(data)
        , G(g)
        , FCols(columns, g)
    {}

    // The order of the tests matters. An empty sample span is drawn as a flat line first, since
    // the later methods divide the span over columns. Dots come before the density test because
    // they handle both densities themselves; from one sample per column upward the other styles
    // share the extremes.
    void Run() noexcept
    {
        if (G.StartSample >= G.EndSample) {
            FCols.Fill(G.FirstColumn, G.LastColumn, RowAt(G.LastSample));
        } else if (G.Style == dsDot) {
            Dots();
        } else if (G.SamplesPerColumn >= 1) {
            MinMax();
        } else if (G.Style == dsNoInterpolation) {
            Staircase();
        } else {
            Linear();
        }
    }

    // Splits the sample positions a..b into m columns of equal width in the logarithm. With a = 1,
    // b = 1000 and m = 2, column 0 runs from exp(0) = 1 to 31.6: it takes sample 1 and scans
    // samples 2 to 31. Column 1 starts again at 31, so neighbours overlap.
    void LogX() noexcept
    {
        const double a = G.VisibleLow > G.DataStart
                             ? N() * (G.VisibleLow - G.DataStart) / (G.DataEnd - G.DataStart) + 1
                             : 1;
        const double b = G.DataEnd > G.VisibleHigh
                             ? N() * (G.VisibleHigh - G.DataStart) / (G.DataEnd - G.DataStart)
                             : N();
        // Computed in 64 bits, since the two column numbers can lie at opposite ends of the 32-bit
        // range.
        const std::int64_t m = std::int64_t{G.LastColumn} - G.FirstColumn + 1;
        const double la = std::log(a);
        const double lb = std::log(b);
        bool previous = false;
        for (std::int64_t c = FCols.Low(); c <= FCols.High(); ++c) {
            // Counted from the first data column, not from the first one in the array, so clipping
            // does not shift the curve.
            const std::int64_t i = c - G.FirstColumn;
            const double jd = std::floor(std::exp(la + (double(i) / m) * (lb - la)));
            const double ed = std::ceil(std::exp(la + (double(i + 1) / m) * (lb - la)));
            TExtremes<T> x;
            // NaN fails the first comparison, so neither cast below sees a NaN or an index outside
            // the block.
            if (jd >= 0 && jd < N() && !std::isnan(ed)) {
                const auto j = static_cast<std::int64_t>(jd);
                const std::int64_t e = static_cast<std::int64_t>(std::min(ed, N() - 1.0));
                x.Add(FData[j]);
                if (e > j + 1) {
                    ScanColumn(FData + j + 1, e - j - 1, x);
                }
            }
            if (!x.Any()) {
                // A gap breaks the line: the next column must not be stretched towards one that
                // was not drawn.
                previous = false;
                continue;
            }
            // With a positive RowScale rows grow downward, so the highest value supplies the
            // smallest row.
            TMinMax col{RowOf(x.Hi), RowOf(x.Lo)};
            if (previous) {
                const TMinMax before = FCols.Get(c - 1);
                // Closes the gap between spans that do not touch: {3, 8} followed by {12, 15}
                // turns the latter into {8, 15}.
                if (col.Min > before.Max) {
                    col.Min = before.Max;
                } else if (col.Max < before.Min) {
                    col.Max = before.Min;
                }
            }
            FCols.Put(c, col);
            previous = true;
        }
    }

private:
    double N() const noexcept { return static_cast<double>(G.N); }

    std::int16_t RowOf(T v) const noexcept
    {
        return RowFromDouble(G.RowOffset - static_cast<double>(v) * G.RowScale);
    }

    // The row of sample i; NoRow for NaN or an index outside the block.
    std::int32_t RowAt(std::int64_t i) const noexcept
    {
        if (i < 0 || i >= G.N) {
            return NoRow;
        }
        const T v = FData[i];
        if constexpr (std::is_floating_point_v<T>) {
            if (std::isnan(v)) {
                return NoRow;
            }
        }
        return RowOf(v);
    }

    // Column position where sample position s begins.
    double PixelOf(double s) const noexcept
    {
        // With StartPixel 0, StartSample 2.5 and 4 columns per sample, sample 3 begins at position
        // 2 and sample 2 at -2, left of the view.
        return G.StartPixel + (s - G.StartSample) * G.ColumnsPerSample;
    }

    // The last sample that falls into column c.
    std::int64_t LastSampleOf(std::int64_t c) const noexcept
    {
        // Takes the sample position at the column's right edge and steps back one. At 2.5 samples
        // per column from 0, column 0 ends with sample 1 (2.5 cut to 2, less 1) and column 1 with
        // sample 4.
        return TruncSaturated64(G.StartSample
                                + (static_cast<double>(c) - G.StartPixel + 1) * G.SamplesPerColumn)
               - 1;
    }

    std::int64_t ColumnOf(double pixel) const noexcept
    {
        // The cast cuts toward zero, so positions between -1 and 0 fall into column 0 as well.
        return static_cast<std::int64_t>(Limit32(pixel));
    }

    void Dots() noexcept
    {
        if (G.SamplesPerColumn < 1) {
            for (std::int64_t i = std::max<std::int64_t>(G.FirstSample, 0);
                 i < std::min(G.LastSample, G.N);
                 ++i) {
                // The dot sits in the last column before the next sample begins: at 4 columns per
                // sample, sample 0 is drawn in column 3.
                FCols.Fill(ColumnOf(PixelOf(double(i) + 1)) - 1,
                           ColumnOf(PixelOf(double(i) + 1)) - 1,
                           RowAt(i));
            }
            return;
        }
        // When the data covers one pixel or less, only its last column gets a dot.
        const bool inner = G.EndPixel - G.StartPixel > 1;
        for (std::int64_t c = FCols.Low(); c <= FCols.High(); ++c) {
            std::int64_t j = LastSampleOf(c);
            if (c == G.LastColumn) {
                // The last column may reach past the visible samples, so its dot is held at the
                // last of them.
                j = std::min(j, G.LastSample);
            } else if (!inner) {
                continue;
            }
            if (j >= G.FirstSample) {
                FCols.Fill(c, c, RowAt(j));
            }
        }
    }

    // Each column spans its own samples and, so that neighbouring spans join, the last
    // sample of the column before (`carry`). A column whose own samples are all NaN stays
    // empty.
    void MinMax() noexcept
    {
        TExtremes<T> carry;
        // The first sample serves as the carry of the first column, which has no column before it.
        // From here on k is the first sample not yet given to a column.
        AddSample(carry, G.FirstSample);
        std::int64_t k = G.FirstSample;
        const std::int64_t low = FCols.Low();
        if (G.EndPixel - G.StartPixel > 1 && low > G.FirstColumn) {
            // Columns before the array only hand on their last sample.
            const std::int64_t e = LastSampleOf(low - 1);
            if (e >= 0) {
                carry = TExtremes<T>{};
                AddSample(carry, e);
            }
            k = e + 1;
        }
        if (G.EndPixel - G.StartPixel > 1) {
            // The last column is left to the code below the loop, because its samples end at
            // LastSample and not at the column's edge. The subtraction is done in 64 bits, as
            // LastColumn can be the smallest 32-bit number.
            const std::int64_t last =
                std::min<std::int64_t>(std::int64_t{G.LastColumn} - 1, FCols.High());
            for (std::int64_t c = low; c <= last; ++c) {
                const std::int64_t e = LastSampleOf(c);
                PutColumn(c, k, e, carry);
                // A column that ends before the block has no sample to hand on, so the carry stays
                // as it was.
                if (e >= 0) {
                    carry = TExtremes<T>{};
                    AddSample(carry, e);
                }
                k = e + 1;
            }
        }
        if (FCols.Inside(G.LastColumn)) {
            PutColumn(G.LastColumn, k, std::min(LastSampleOf(G.LastColumn), G.LastSample), carry);
        }
    }

    // Scans the column's own samples, cut to the block, and then widens the result by the carry.
    // Values 7 and 8 after a carry of 3 give a span from 3 to 8, which meets the column before.
    // Without samples of its own the column shows just the carry.
    void PutColumn(std::int64_t c,
                   std::int64_t from,
                   std::int64_t to,
                   const TExtremes<T> &carry) noexcept
    {
        from = std::max<std::int64_t>(from, 0);
        to = std::min(to, G.N - 1);
        TExtremes<T> x;
        if (to >= from) {
            ScanColumn(FData + from, to - from + 1, x);
            // Tested before the merge; afterwards the carry would hide that all the samples here
            // are NaN, and the gap would be drawn over.
            if (!x.Any()) {
                return;
            }
        }
        x.Merge(carry);
        if (x.Any()) {
            FCols.Put(c, {RowOf(x.Hi), RowOf(x.Lo)});
        }
    }

    void AddSample(TExtremes<T> &x, std::int64_t i) const noexcept
    {
        if (i >= 0 && i < G.N) {
            x.Add(FData[i]);
        }
    }

    void Staircase() noexcept
    {
        // Starting with the first sample's own row makes the first step a point instead of a
        // riser.
        std::int32_t cur = RowAt(G.FirstSample);
        std::int64_t end = std::int64_t{G.FirstColumn} - 1;
        std::int64_t i = G.FirstSample;
        if (i < 0 && i < G.LastSample) {
            // Positions before the block draw nothing; only where they end counts.
            i = std::min<std::int64_t>(G.LastSample, 0);
            end = ColumnOf(PixelOf(double(i))) - 1;
            cur = NoRow;
        }
        // Each sample fills the columns up to where the next begins. At 4 columns per sample from
        // column 0, sample 0 fills columns 0 to 3; column 4 joins both rows and columns 5 to 7
        // show sample 1 alone.
        for (; i < G.LastSample; ++i) {
            const std::int64_t c = end + 1;
            end = ColumnOf(PixelOf(double(i) + 1)) - 1;
            const std::int32_t prev = cur;
            cur = RowAt(i);
            FCols.Step(c, prev, cur);
            FCols.Fill(c + 1, end, cur);
        }
        // The last visible sample has no successor to end it, so it runs on to the last column.
        const std::int64_t c = end + 1;
        const std::int32_t prev = cur;
        cur = RowAt(G.LastSample);
        if (c <= G.LastColumn) {
            FCols.Step(c, prev, cur);
            FCols.Fill(c + 1, G.LastColumn, cur);
        }
    }

    // A straight segment from column x0 (row prev) to column x1 (row cur).
    struct TSegment
    {
        std::int64_t X0 = 0;
        std::int32_t Prev = 0;
        float Slope = 0;
        float Half = 0;

        // Gives the row where the line passes from column c to c + 1, half a step beyond the
        // column's own position. With Prev 10, Slope 2 and Half 1, column 3 gives 10 + 7 = 17.
        std::int16_t At(std::int64_t c) const noexcept
        {
            return SaturatedAdd(Prev, double(c - X0) * double(Slope) + double(Half));
        }
    };

    static float SlopeOf(std::int32_t prev, std::int32_t cur, std::int64_t x0, std::int64_t x1)
    {
        // Both ends in one column would divide by zero; such a segment counts as flat. Callers
        // rule out NoRow beforehand, since its difference to a real row could overflow.
        if (x1 == x0) {
            return 0;
        }
        return static_cast<float>(double(cur - prev) / double(x1 - x0));
    }

    // Fills columns x0 + 1..w of a segment that ends with row cur in column w; the column x0
    // holds the end of the segment before, whose slope was previousSlope.
    void Segment(const TSegment &s, std::int64_t w, std::int32_t cur, float previousSlope) noexcept
    {
        if (s.Slope == 0) {
            FCols.Fill(s.X0 + 1, w, cur);
        } else if (s.Slope > 0) {
            SlopedSegment<true>(s, w, cur, previousSlope >= 0);
        } else {
            SlopedSegment<false>(s, w, cur, previousSlope <= 0);
        }
    }

    // A rising segment leads with the tops of its columns, a falling one with their bottoms;
    // the other end of each column starts where the column before led. `sameWay`: the
    // segment before went the same way or was flat, so column x0 leads on by half a step.
    template <bool Rising>
    void SlopedSegment(const TSegment &s, std::int64_t w, std::int32_t cur, bool sameWay) noexcept
    {
        // Example of a rise from row 10 in column 0 to row 18 in column 4 after a flat part: slope
        // 2 and half 1 give the columns {10, 11}, {11, 13}, {13, 15}, {15, 17} and {17, 18}. Each
        // column starts on the row where its neighbour ended, so the line has no holes.
        const std::int64_t x0 = s.X0;
        // Columns beyond the array change nothing inside it.
        const std::int64_t from = std::max<std::int64_t>(x0 + 1, FCols.Low() - 1);
        const std::int64_t to = std::min<std::int64_t>(w - 1, FCols.High());
        if (sameWay) {
            FCols.SetEnd<Rising>(x0, SaturatedAdd(FCols.End<Rising>(x0), double(s.Half)));
            FCols.SetEnd<!Rising>(x0 + 1, FCols.End<Rising>(x0));
        } else {
            // At a turning point the new segment starts from the end where the old one stopped,
            // and column x0 is not extended.
            FCols.SetEnd<!Rising>(x0 + 1, FCols.End<!Rising>(x0));
        }
        for (std::int64_t c = from; c <= to; ++c) {
            const std::int16_t r = s.At(c);
            FCols.SetEnd<Rising>(c, r);
            FCols.SetEnd<!Rising>(c + 1, r);
        }
        FCols.SetEnd<Rising>(w, cur);
    }

    // Joins column x0 (row prev) to column w (row cur): nothing joins a missing row, and a
    // row after a missing one starts afresh as a point.
    void Join(std::int64_t x0,
              std::int32_t prev,
              std::int64_t w,
              std::int64_t limit,
              std::int32_t cur,
              float &slope) noexcept
    {
        const float previousSlope = slope;
        if (cur == NoRow || prev == NoRow) {
            // A slope of 0 makes the segment after the gap treat its start as flat.
            slope = 0;
            FCols.Fill(std::min(w, limit), std::min(w, limit), cur);
            return;
        }
        // Uses the true end w and not the limited one, so cutting the segment at the view's edge
        // does not change its steepness.
        slope = SlopeOf(prev, cur, x0, w);
        TSegment s{x0, prev, slope, static_cast<float>(slope / 2)};
        Segment(s, std::min(w, limit), cur, previousSlope);
    }

    // Draws segment by segment: w is the column reached so far and cur the row there. From sample
    // 0 at 4 columns per sample, the segments end in columns 3, 7 and so on. Each Join needs the
    // slope the one before left behind, so the samples must be visited in order.
    void Linear() noexcept
    {
        const std::int64_t fc = G.FirstColumn;
        std::int32_t cur = RowAt(G.FirstSample);
        float slope = 0;
        std::int64_t w = fc;
        std::int64_t next = G.FirstSample + 1;
        // A whole start sample sits in the first column as a point. Otherwise the view opens in
        // the middle of a segment whose left end lies before the first column, and the loop starts
        // one sample later because that segment is handled here.
        if (G.StartSample == std::trunc(G.StartSample)) {
            FCols.Fill(fc, fc, cur);
        } else {
            next = G.FirstSample + 2;
            const std::int64_t x0 = ColumnOf(PixelOf(double(G.FirstSample)));
            std::int64_t x1 = ColumnOf(PixelOf(double(G.FirstSample) + 1));
            const std::int32_t prev = cur;
            w = x1;
            if (G.FirstSample + 1 < G.N) {
                cur = RowAt(G.FirstSample + 1);
                if (x1 <= 0 || cur == NoRow || prev == NoRow) {
                    FCols.Fill(x1 <= 0 ? fc : std::min<std::int64_t>(x1, G.LastColumn),
                               x1 <= 0 ? fc : std::min<std::int64_t>(x1, G.LastColumn),
                               cur);
                    w = x1 <= 0 ? x1 : std::min<std::int64_t>(x1, G.LastColumn);
                } else {
                    slope = SlopeOf(prev, cur, x0, x1);
                    const TSegment s{x0, prev, slope, static_cast<float>(slope / 2)};
                    // The row at which the line enters the view, taken from the segment's true
                    // left end.
                    const std::int16_t first = s.At(fc);
                    FCols.Put(fc, {first, first});
                    x1 = std::min<std::int64_t>(x1, G.LastColumn);
                    FirstSegment(s, fc, x1, cur);
                    w = x1;
                }
            }
        }
        if (next < 0 && next <= G.LastSample) {
            // Positions before the block draw nothing; only where they end counts.
            const std::int64_t skipped = std::min<std::int64_t>(G.LastSample, -1);
            w = ColumnOf(PixelOf(double(skipped))) - 1;
            cur = NoRow;
            slope = 0;
            next = skipped + 1;
        }
        for (std::int64_t i = next; i <= G.LastSample; ++i) {
            const std::int64_t x0 = w;
            const std::int32_t prev = cur;
            w = ColumnOf(PixelOf(double(i))) - 1;
            cur = RowAt(i);
            // A sample that lands in the column already reached draws nothing, but its row becomes
            // the start of the next segment.
            if (w != x0) {
                Join(x0, prev, w, w, cur, slope);
            }
        }
        // A sample beyond the view still pulls the line towards it, so the curve runs on to the
        // right edge.
        if (G.LastSample < G.N - 1) {
            const std::int64_t x0 = w;
            const std::int32_t prev = cur;
            const std::int64_t beyond = ColumnOf(PixelOf(double(G.LastSample) + 1));
            cur = RowAt(G.LastSample + 1);
            if (beyond != x0) {
                w = std::min<std::int64_t>(beyond, G.LastColumn);
                Join(x0, prev, beyond, G.LastColumn, cur, slope);
            }
        }
        // When the block's final sample is the only one in view there is no segment to draw, and
        // all columns are emptied, including the point set above.
        if (G.FirstSample == G.N - 1 && G.LastSample == G.N - 1) {
            for (std::int64_t c = FCols.Low(); c <= FCols.High(); ++c) {
                FCols.Put(c, EmptyColumn);
            }
        } else {
            for (std::int64_t c = std::max<std::int64_t>(w + 1, FCols.Low()); c <= FCols.High();
                 ++c) {
                FCols.Put(c, EmptyColumn);
            }
        }
    }

    // Columns fc + 1..x1 of the segment that enters the view from the left.
    void FirstSegment(const TSegment &s, std::int64_t fc, std::int64_t x1, std::int32_t cur)
    {
        if (s.Slope == 0) {
            FCols.Fill(fc + 1, x1, cur);
            return;
        }
        if (x1 == fc) {
            // The segment ends in the first column: it spans the entry point and its end.
            const std::int16_t entry = s.At(fc);
            const auto end = static_cast<std::int16_t>(cur);
            FCols.Put(fc, {std::min(entry, end), std::max(entry, end)});
            return;
        }
        // Column x1 is left out here, since it must end exactly on the sample's row and not on a
        // computed one.
        const std::int64_t to = std::min<std::int64_t>(x1 - 1, FCols.High());
        for (std::int64_t c = std::max<std::int64_t>(fc + 1, FCols.Low()); c <= to; ++c) {
            const std::int16_t r = s.At(c);
            if (s.Slope > 0) {
                FCols.Put(c, {FCols.Get(c - 1).Max, r});
            } else {
                FCols.Put(c, {r, FCols.Get(c - 1).Min});
            }
        }
        if (s.Slope > 0) {
            FCols.Put(x1, {FCols.Get(x1 - 1).Max, static_cast<std::int16_t>(cur)});
        } else {
            FCols.Put(x1, {static_cast<std::int16_t>(cur), FCols.Get(x1 - 1).Min});
        }
    }

    const T *FData;
    // Held by reference, so the geometry has to outlive this object; both users below keep it just
    // for one call.
    const TColumnGeometry &G;
    TColumns FCols;
};

template <class T>
void FillColumns(const void *data, const TColumnGeometry &g, TMinMax *columns) noexcept
{
    TColumnFill<T>(static_cast<const T *>(data), g, columns).Run();
}

void FillColumnsLogX(const void *data, const TColumnGeometry &g, TMinMax *columns) noexcept
{
    TColumnFill<double>(static_cast<const double *>(data), g, columns).LogX();
}

// Folds the meaning of stored integer codes (the source range spread over the type's
// range) into the row mapping.
void CorrectForIntegers(std::int32_t code, double minVal, double maxVal, TColumnGeometry &g)
{
    const std::optional<TIntegerCoding> coding = IntegerCodingOf(code);
    if (!coding) {
        return;
    }
    const double r = maxVal - minVal;
    // The offset must change before the scale, as it needs the scale per real value. For unsigned
    // 8-bit codes spread over 0 to 10 the offset stays and the scale is multiplied by 10 / 255, so
    // code 51 lands on the row of value 2.
    g.RowOffset -= g.RowScale * (minVal - r * coding->Bottom / coding->Steps);
    g.RowScale = g.RowScale * r / coding->Steps;
}

// The code whose element type holds the samples: the extended float code stores 8-byte
// doubles.
std::uint32_t StoredSampleCode(std::int32_t code) noexcept
{
    const auto flags = static_cast<std::uint32_t>(code);
    return flags == dtFloat80 ? dtFloat64 : flags;
}

template <class T>
double ElementAt(const void *data, std::int64_t index) noexcept
{
    // Copied bytewise, so the data need not be aligned here. The index is not checked; it must lie
    // inside the block.
    T v;
    std::memcpy(
        &v, static_cast<const std::uint8_t *>(data) + index * std::int64_t{sizeof(T)}, sizeof(T));
    return static_cast<double>(v);
}

} // namespace

std::optional<TIntegerCoding> IntegerCodingOf(std::int32_t code) noexcept
{
    std::optional<TIntegerCoding> result;
    line_kernels::VisitSampleType(
        static_cast<std::uint32_t>(code), [&]<class T>(std::type_identity<T>) {
            if constexpr (std::is_integral_v<T>) {
                // The highest 64-bit code rounds up to 2^63: the span is 2^64.
                const double lowest = static_cast<double>(std::numeric_limits<T>::min());
                const double highest = static_cast<double>(std::numeric_limits<T>::max());
                // Signed 8-bit codes give a bottom of -128 and 255 steps. Floating-point types
                // leave the result empty, which callers take to mean that samples are real values.
                result = TIntegerCoding{lowest, highest - lowest};
            }
        });
    return result;
}

std::optional<double> SampleValueAt(
    const void *data, std::int32_t code, std::int64_t index, double minVal, double maxVal) noexcept
{
    std::optional<double> result;
    line_kernels::VisitSampleType(StoredSampleCode(code), [&]<class T>(std::type_identity<T>) {
        const double k = ElementAt<T>(data, index);
        if constexpr (std::is_floating_point_v<T>) {
            result = k;
        } else {
            const TIntegerCoding coding = *IntegerCodingOf(code);
            // For signed 8-bit samples, code -128 gives minVal and code 127 gives minVal plus 255
            // / 255 of the range, which is maxVal.
            result = minVal + (maxVal - minVal) * (k - coding.Bottom) / coding.Steps;
        }
    });
    return result;
}

std::int16_t RowFromDouble(double y) noexcept
{
    // Written as a negated comparison so that NaN ends up here too instead of reaching the cast.
    if (!(y < 32767)) {
        return 32767;
    }
    if (y <= -32768) {
        return -32768;
    }
    return static_cast<std::int16_t>(std::nearbyint(y));
}

// Works in three stages: the extent of the data in axis units, the visible part of the axis, and
// then the overlap of both as samples and pixels. The row mapping comes last and does not depend
// on them.
TColumnGeometry ComputeColumnGeometry(std::int32_t w,
                                      std::int32_t h,
                                      const TLineSourceInfo &info,
                                      const TLineDrawSettings &settings)
{
    TColumnGeometry g;
    g.N = std::max<std::int64_t>(info.DataSize, 0);
    g.W = std::max(w, 0);
    g.Style = settings.GraphType == gtTime ? settings.DrawStyle : dsNoInterpolation;
    g.LogX = settings.HasXScale && settings.XAxisType == TAxisType::atLog;
    const double n = static_cast<double>(g.N);
    const double wd = static_cast<double>(g.W);

    if (info.Domain == 0) {
        if (info.SampleFrequency != 0) {
            // With StartVal 0, 100 pre-samples, a rate of 1000 and 1000 samples, the data runs
            // from -0.1 to 0.9.
            g.DataStart = info.StartVal - double(info.PreSamples) / info.SampleFrequency;
            g.DataEnd = info.StartVal + (n - double(info.PreSamples)) / info.SampleFrequency;
        } else {
            g.DataStart = -1e50;
            g.DataEnd = 1e50;
        }
    } else if (info.Domain == 1) {
        // Zero has no logarithm, so a logarithmic axis starts one bin up: at 10 bins per Hz that
        // is 0.1 Hz.
        g.DataStart = info.StartVal <= 0 && g.LogX ? 1 / info.BinsPerHz : info.StartVal;
        g.DataEnd = info.BinsPerHz != 0 ? info.StartVal + n / info.BinsPerHz : 1e50;
    }

    if (!settings.HasXScale) {
        g.VisibleLow = g.DataStart;
        g.VisibleHigh = g.DataEnd;
    } else if (!g.LogX) {
        // XBounds holds fractions of the full scale: 0.25 to 0.75 of a scale from 0 to 8 shows 2
        // to 6.
        const double span = settings.XMaxVal - settings.XMinVal;
        g.VisibleLow = settings.XBounds.rLow * span + settings.XMinVal;
        g.VisibleHigh = settings.XBounds.rHigh * span + settings.XMinVal;
    } else {
        // The fractions apply to the logarithms, so the middle of 10 to 1000 is 100. A limit at or
        // below zero is replaced by the start of the data.
        const double a = std::log(settings.XMinVal > 0 ? settings.XMinVal : g.DataStart);
        const double b = std::log(settings.XMaxVal > 0 ? settings.XMaxVal : g.DataStart);
        g.VisibleLow = std::exp(settings.XBounds.rLow * (b - a) + a);
        g.VisibleHigh = std::exp(settings.XBounds.rHigh * (b - a) + a);
    }

    const auto pixelOf = [&](double x) {
        if (g.LogX) {
            return wd * (std::log(x) - std::log(g.VisibleLow))
                   / (std::log(g.VisibleHigh) - std::log(g.VisibleLow));
        }
        return wd * (x - g.VisibleLow) / (g.VisibleHigh - g.VisibleLow);
    };
    const double dataSpan = g.DataEnd - g.DataStart;
    // Either the view cuts into the data and drawing starts at pixel 0 with a possibly fractional
    // sample, or the data starts inside the view and the columns before it stay empty.
    if (g.VisibleLow >= g.DataStart) {
        g.StartPixel = 0;
        g.StartSample = n * (g.VisibleLow - g.DataStart) / dataSpan;
    } else {
        g.StartSample = 0;
        g.StartPixel = pixelOf(g.DataStart);
    }
    if (g.DataEnd > g.VisibleHigh) {
        g.EndPixel = wd;
        g.LastColumn = g.W - 1;
        g.EndSample = n * (g.VisibleHigh - g.DataStart) / dataSpan;
        g.LastSample = std::min(TruncSaturated64(g.EndSample), g.N - 1);
    } else {
        g.EndSample = n;
        g.LastSample = g.N - 1;
        g.EndPixel = Limit32(pixelOf(g.DataEnd));
        // An end pixel left of the view leaves no column, not column 0.
        g.LastColumn = static_cast<std::int32_t>(std::floor(g.EndPixel));
        // An end exactly on a column border belongs to the column before: 100.0 gives last column
        // 99, while 100.5 gives 100. The inner test keeps the smallest 32-bit number from
        // overflowing.
        if (g.DataEnd == g.VisibleHigh || g.EndPixel == std::floor(g.EndPixel) || g.EndPixel > wd) {
            g.LastColumn -= g.LastColumn > std::numeric_limits<std::int32_t>::min() ? 1 : 0;
        }
    }
    // An empty or degenerate range divides by zero above and shows up here as infinity or NaN; the
    // fields below are then left unset and the caller must draw nothing.
    g.Valid = std::isfinite(g.StartSample) && std::isfinite(g.EndSample)
              && std::isfinite(g.StartPixel) && std::isfinite(g.EndPixel);
    if (!g.Valid) {
        return g;
    }
    g.FirstSample = TruncSaturated64(g.StartSample);
    g.FirstColumn = static_cast<std::int32_t>(Limit32(g.StartPixel));
    const double samples = g.EndSample - g.StartSample;
    const double pixels = g.EndPixel - g.StartPixel;
    // 1000 samples over 500 pixels give 2 samples per column and 0.5 columns per sample. The small
    // substitute avoids a division by zero when either span is empty.
    g.SamplesPerColumn = samples / (pixels != 0 ? pixels : 0.0001);
    g.ColumnsPerSample = pixels / (samples != 0 ? samples : 0.0001);

    double low = info.MinVal;
    double high = info.MaxVal;
    if (settings.HasYScale) {
        const double span = settings.YMaxVal - settings.YMinVal;
        low = settings.YBounds.rLow * span + settings.YMinVal;
        high = settings.YBounds.rHigh * span + settings.YMinVal;
    }
    // Puts the high value on row 0 and the low one on row h - 1. For h = 101 and values from -1 to
    // 1, scale and offset are both 50, so 1 maps to row 0 and -1 to row 100.
    const double rows = double(h) - 1;
    g.RowScale = rows / (high - low);
    g.RowOffset = rows * high / (high - low);
    CorrectForIntegers(info.DataTypeSI, info.MinVal, info.MaxVal, g);
    return g;
}

void CalculateDrawArray(TDrawList &list,
                        std::int32_t h,
                        const TLineSourceInfo &info,
                        const TLineDrawSettings &settings)
{
    // The array drawn last moves to list[0] and the other one is overwritten, so after the call
    // both the previous and the new columns are available.
    std::swap(list[0], list[1]);
    TDrawArray &columns = list[1];
    // Cleared before the early returns, so without drawable data the result is an empty array and
    // not leftovers of an older one.
    std::fill(columns.begin(), columns.end(), EmptyColumn);
    const auto w = static_cast<std::int32_t>(
        std::min<std::size_t>(columns.size(), std::numeric_limits<std::int32_t>::max()));
    if (info.DataSize <= 0 || info.Data == nullptr || w == 0) {
        return;
    }
    const TColumnGeometry g = ComputeColumnGeometry(w, h, info, settings);
    if (!g.Valid || g.EndPixel < g.StartPixel) {
        return;
    }
    TMinMax *out = columns.data();
    // The logarithmic path reads doubles; for other type codes the columns stay empty.
    if (g.LogX) {
        if (static_cast<std::uint32_t>(info.DataTypeSI) == dtFloat64) {
            FillColumnsLogX(info.Data, g, out);
        }
        return;
    }
    // Calls the lambda with the element type of the code, which fixes T for the whole kernel, so
    // the type is not tested per sample.
    line_kernels::VisitSampleType(
        StoredSampleCode(info.DataTypeSI),
        [&]<class T>(std::type_identity<T>) { FillColumns<T>(info.Data, g, out); });
}

} // namespace kelvara
