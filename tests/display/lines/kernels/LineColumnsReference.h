/*
 * Turns a block of samples into one pair of rows, Min and Max, for each pixel column of a line
 * graph. ReferenceDrawArray prepares the output array, gets the geometry and picks the sample
 * type, then hands over to TReference, whose Run chooses a loop by style and density while LogX
 * serves the logarithmic axis. The loops convert values to rows through RowOf and skip samples
 * without a row, so missing data shows as gaps. Rows count downwards, so the highest value of a
 * column gives its Min and the lowest its Max.
 */
#pragma once

// The column loops written out plainly, one sample and one column at a time, as the
// reference for the optimised kernels. Out-of-block samples and NaN have no row; writes
// outside the data's columns inside the array are dropped, reads there give an empty
// column. Geometry comes from ComputeColumnGeometry, which the tables check on their own.

#include "common/SampleRoutines.h"
#include "display/lines/kernels/LineColumns.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>

namespace kelvara::reference {

using TRow = std::optional<std::int32_t>;

// Made for a single run: the slope, the segment start and the last written column are state that
// one step of a loop leaves for the next.
template <class T>
class TReference
{
public:
    TReference(const T *data, const TColumnGeometry &g, TDrawArray &out)
        : D(data)
        , G(g)
        , Out(out)
    {}

    void Run()
    {
        // With no sample range to spread out, the row of the last sample fills the whole column
        // range as a flat line.
        if (G.StartSample >= G.EndSample) {
            for (std::int64_t c = G.FirstColumn; c <= G.LastColumn; ++c) {
                Point(c, Row(G.LastSample));
            }
            return;
        }
        if (G.Style == dsDot) {
            Dots();
        } else if (G.SamplesPerColumn >= 1) {
            MinMax();
        } else if (G.Style == dsNoInterpolation) {
            Steps();
        } else {
            Linear();
        }
    }

    void LogX()
    {
        const double n = double(G.N);
        const double span = G.DataEnd - G.DataStart;
        // a and b are the sample positions at the left and right edge, counted from 1 because the
        // logarithm of 0 does not exist. Data that starts or ends inside the view gives 1 or n.
        const double a =
            G.VisibleLow > G.DataStart ? n * (G.VisibleLow - G.DataStart) / span + 1 : 1;
        const double b = G.DataEnd > G.VisibleHigh ? n * (G.VisibleHigh - G.DataStart) / span : n;
        const std::int64_t m = std::int64_t{G.LastColumn} - G.FirstColumn + 1;
        for (std::int64_t i = 0; i < m; ++i) {
            const std::int64_t c = G.FirstColumn + i;
            // Columns split the range from a to b by equal ratios. With n = 1000, a = 1, b = 1000
            // and two columns the border is at about 31.6: column 0 takes samples 1 to 31 and
            // column 1 takes 31 to 998. Floor and ceil make neighbours share the border sample.
            const double jd =
                std::floor(std::exp(std::log(a) + (double(i) / m) * (std::log(b) - std::log(a))));
            const double ed = std::ceil(
                std::exp(std::log(a) + (double(i + 1) / m) * (std::log(b) - std::log(a))));
            // The negated range test also rejects a NaN in jd. Both values must be checked before
            // the casts below, because converting a NaN to an integer is undefined.
            if (!Inside(c) || !(jd >= 0 && jd < n) || std::isnan(ed)) {
                continue;
            }
            const auto j = std::int64_t(jd);
            const auto e = std::int64_t(std::min(ed, n - 1));
            std::optional<T> lo;
            std::optional<T> hi;
            Take(j, lo, hi);
            for (std::int64_t k = j + 1; k <= e - 1; ++k) {
                Take(k, lo, hi);
            }
            if (!lo) {
                continue;
            }
            TMinMax col{RowOf(*hi), RowOf(*lo)};
            const TMinMax before = Get(c - 1);
            if (Written(c - 1)) {
                // Closes the vertical gap to the column on the left. If that one spans rows 2 to 4
                // and this one 7 to 9, this one becomes 4 to 9; columns that already touch stay as
                // they are.
                if (col.Min > before.Max) {
                    col.Min = before.Max;
                } else if (col.Max < before.Min) {
                    col.Max = before.Min;
                }
            }
            Out[c] = col;
            MarkWritten(c);
        }
    }

private:
    bool Inside(std::int64_t c) const
    {
        return c >= std::max(G.FirstColumn, 0) && c <= std::min(G.LastColumn, G.W - 1);
    }
    TMinMax Get(std::int64_t c) const { return Inside(c) ? Out[c] : EmptyColumn; }
    void Put(std::int64_t c, TMinMax v)
    {
        if (Inside(c)) {
            Out[c] = v;
        }
    }
    void Point(std::int64_t c, TRow r)
    {
        if (r) {
            Put(c, {std::int16_t(*r), std::int16_t(*r)});
        }
    }
    // Which columns the log-axis loop has filled, so that it joins only to those.
    bool Written(std::int64_t c) const { return c == FLastWritten; }
    void MarkWritten(std::int64_t c) { FLastWritten = c; }

    std::int16_t RowOf(T v) const { return RowFromDouble(G.RowOffset - double(v) * G.RowScale); }
    TRow Row(std::int64_t i) const
    {
        if (i < 0 || i >= G.N || std::isnan(double(D[i]))) {
            return std::nullopt;
        }
        return RowOf(D[i]);
    }
    // Widens lo and hi by one sample, both being empty until the first usable one. The comparison
    // is done in T, so large 64-bit integers are not rounded before the extremes are known.
    void Take(std::int64_t i, std::optional<T> &lo, std::optional<T> &hi) const
    {
        if (i < 0 || i >= G.N || std::isnan(double(D[i]))) {
            return;
        }
        if (!lo) {
            lo = hi = D[i];
        } else if (D[i] > *hi) {
            hi = D[i];
        } else if (D[i] < *lo) {
            lo = D[i];
        }
    }
    // Clamps to plus or minus 2^62 before the cast, since converting a double outside the integer
    // range is undefined. The margin leaves room for the subtraction in LastIn.
    static std::int64_t Trunc(double v)
    {
        return std::int64_t(std::clamp(v, -4611686018427387904.0, 4611686018427387904.0));
    }
    // Clamps to the 32-bit range but returns 64 bits, so callers can take one off the lowest value
    // without overflow.
    static std::int64_t Col(double pixel)
    {
        return std::int64_t(std::clamp(pixel, -2147483648.0, 2147483647.0));
    }
    double Pos(double i) const { return G.StartPixel + (i - G.StartSample) * G.ColumnsPerSample; }
    // The last sample whose interval ends within column c. With StartSample 2.5, StartPixel 0 and
    // 1.5 samples per column, column 0 ends at position 4 and gives sample 3; column 1 ends at 5.5
    // and gives sample 4.
    std::int64_t LastIn(std::int64_t c) const
    {
        return Trunc(G.StartSample + (double(c) - G.StartPixel + 1) * G.SamplesPerColumn) - 1;
    }

    void Dots()
    {
        if (G.SamplesPerColumn < 1) {
            for (std::int64_t i = G.FirstSample; i <= G.LastSample - 1; ++i) {
                // The dot goes into the last column before the next sample begins. At two columns
                // per sample from pixel 0, sample 0 lands in column 1.
                Point(Col(Pos(double(i) + 1)) - 1, Row(i));
            }
            return;
        }
        if (G.EndPixel - G.StartPixel > 1) {
            for (std::int64_t c = G.FirstColumn; c <= G.LastColumn - 1; ++c) {
                const std::int64_t j = LastIn(c);
                if (j >= G.FirstSample) {
                    Point(c, Row(j));
                }
            }
        }
        // The last column is done apart because its nominal end can lie beyond LastSample.
        const std::int64_t j = std::min(LastIn(G.LastColumn), G.LastSample);
        if (j >= G.FirstSample) {
            Point(G.LastColumn, Row(j));
        }
    }

    // Each column takes its own samples plus the last one of the column before, so that neighbours
    // meet. For values 0 to 7 on two columns with row 7 - v, column 0 takes 0 to 3 and becomes {4,
    // 7}; column 1 takes 3 to 7 and becomes {0, 4}.
    void MinMax()
    {
        std::optional<T> lo;
        std::optional<T> hi;
        Take(G.FirstSample, lo, hi);
        std::int64_t k = G.FirstSample;
        // A column whose own samples in the block are all NaN stays empty.
        const auto column = [&](std::int64_t c, std::int64_t e) {
            bool own = false;
            bool finite = false;
            for (std::int64_t i = k; i <= e; ++i) {
                own = own || (i >= 0 && i < G.N);
                finite = finite || Row(i).has_value();
                Take(i, lo, hi);
            }
            // A column with no samples of its own inside the block may still show the carried one.
            if (lo && (finite || !own)) {
                Put(c, {RowOf(*hi), RowOf(*lo)});
            }
        };
        if (G.EndPixel - G.StartPixel > 1) {
            for (std::int64_t c = G.FirstColumn; c <= G.LastColumn - 1; ++c) {
                const std::int64_t e = LastIn(c);
                column(c, e);
                // Before the start of the data there is nothing to carry, so the extremes gathered
                // so far are kept. Past its end the reset leaves them empty, and later columns
                // stay blank.
                if (e >= 0) {
                    lo = hi = std::nullopt;
                    Take(e, lo, hi);
                }
                k = e + 1;
            }
        }
        column(G.LastColumn, std::min(LastIn(G.LastColumn), G.LastSample));
    }

    // Holds each sample's row until the next sample begins and draws the riser in the first column
    // of the new one. Samples 0, 2, 1 on six columns with row 7 - v give {7, 7} twice, then {5,
    // 7}, {5, 5}, {5, 6} and {6, 6}.
    void Steps()
    {
        TRow cur = Row(G.FirstSample);
        std::int64_t end = std::int64_t{G.FirstColumn} - 1;
        const auto step = [&](std::int64_t c, TRow prev) {
            if (cur) {
                // After a gap there is no previous row, so the line restarts without a riser. On
                // the first step prev equals cur, with the same effect.
                const std::int32_t p = prev ? *prev : *cur;
                Put(c, {std::int16_t(std::min(p, *cur)), std::int16_t(std::max(p, *cur))});
            }
        };
        for (std::int64_t i = G.FirstSample; i <= G.LastSample - 1; ++i) {
            const std::int64_t c = end + 1;
            end = Col(Pos(double(i) + 1)) - 1;
            const TRow prev = cur;
            cur = Row(i);
            step(c, prev);
            for (std::int64_t x = c + 1; x <= end; ++x) {
                Point(x, cur);
            }
        }
        const std::int64_t c = end + 1;
        const TRow prev = cur;
        cur = Row(G.LastSample);
        if (c <= G.LastColumn) {
            step(c, prev);
            for (std::int64_t x = c + 1; x <= G.LastColumn; ++x) {
                Point(x, cur);
            }
        }
    }

    // The offset becomes a row by itself before it is added, so both the offset and the sum
    // saturate at 16 bits: 32000 plus 1000 gives 32767.
    static std::int16_t Add16(std::int32_t a, double delta)
    {
        return RowFromDouble(double(a) + double(RowFromDouble(delta)));
    }

    // Interpolation state: the segment from (X0, Prev) with Slope and Half.
    std::int64_t X0 = 0;
    std::int32_t Prev = 0;
    float Slope = 0;
    float Half = 0;
    // Row of the segment at the right edge of column c; Half moves it there from the middle.
    std::int16_t R(std::int64_t c) const
    {
        return Add16(Prev, double(c - X0) * double(Slope) + double(Half));
    }
    void SetSlope(std::int32_t cur, std::int64_t x1)
    {
        // Both ends in one column would divide by zero, so such a segment counts as flat. The
        // narrowing to float is part of the result, as it can change how R rounds.
        Slope = x1 == X0 ? 0.0F : float(double(cur - Prev) / double(x1 - X0));
        Half = float(Slope / 2);
    }
    void SetMin(std::int64_t c, std::int32_t r)
    {
        TMinMax v = Get(c);
        v.Min = std::int16_t(r);
        Put(c, v);
    }
    void SetMax(std::int64_t c, std::int32_t r)
    {
        TMinMax v = Get(c);
        v.Max = std::int16_t(r);
        Put(c, v);
    }

    // Joins column X0 (row prev) to column w (row cur) up to column limit.
    void Join(std::int64_t w, std::int64_t limit, TRow prev, TRow cur)
    {
        const float previous = Slope;
        if (!prev || !cur) {
            // A gap also clears the direction, so the next segment starts as if after a flat one.
            Slope = 0;
            Point(std::min(w, limit), cur);
            return;
        }
        Prev = *prev;
        // The slope needs the true end column, so it is taken before w is cut to the limit;
        // otherwise a clipped segment would come out too steep.
        SetSlope(*cur, w);
        w = std::min(w, limit);
        if (Slope == 0) {
            for (std::int64_t c = X0 + 1; c <= w; ++c) {
                Point(c, cur);
            }
        } else if (Slope > 0) {
            // If the line keeps its direction or was flat, column X0 grows by half a step towards
            // the new segment. At a turning point it already ends on the sample's row, so it stays
            // and the next column starts from that row. X0 must be changed first, as the next
            // column reads it.
            if (previous >= 0) {
                SetMax(X0, Add16(Get(X0).Max, Half));
                SetMin(X0 + 1, Get(X0).Max);
            } else {
                SetMin(X0 + 1, Get(X0).Min);
            }
            for (std::int64_t c = X0 + 1; c <= w - 1; ++c) {
                SetMax(c, R(c));
                SetMin(c + 1, R(c));
            }
            SetMax(w, *cur);
        } else {
            if (previous <= 0) {
                SetMin(X0, Add16(Get(X0).Min, Half));
                SetMax(X0 + 1, Get(X0).Min);
            } else {
                SetMax(X0 + 1, Get(X0).Max);
            }
            for (std::int64_t c = X0 + 1; c <= w - 1; ++c) {
                SetMin(c, R(c));
                SetMax(c + 1, R(c));
            }
            SetMin(w, *cur);
        }
    }

    void Linear()
    {
        const std::int64_t fc = G.FirstColumn;
        TRow cur = Row(G.FirstSample);
        Slope = 0;
        std::int64_t w = fc;
        std::int64_t next = G.FirstSample + 1;
        if (G.StartSample == std::trunc(G.StartSample)) {
            Point(fc, cur);
        } else {
            // The view starts between two samples, so the first segment is entered partway. X0 is
            // the pixel of the sample before the edge, and R then gives the row where the line
            // crosses the first column.
            next = G.FirstSample + 2;
            X0 = Col(Pos(double(G.FirstSample)));
            std::int64_t x1 = Col(Pos(double(G.FirstSample) + 1));
            const TRow prev = cur;
            w = x1;
            if (G.FirstSample + 1 < G.N) {
                cur = Row(G.FirstSample + 1);
                if (x1 <= 0) {
                    Point(fc, cur);
                } else if (!prev || !cur) {
                    w = std::min<std::int64_t>(x1, G.LastColumn);
                    Point(w, cur);
                } else {
                    Prev = *prev;
                    SetSlope(*cur, x1);
                    Point(fc, R(fc));
                    x1 = std::min<std::int64_t>(x1, G.LastColumn);
                    const auto end = std::int16_t(*cur);
                    if (Slope == 0) {
                        for (std::int64_t c = fc + 1; c <= x1; ++c) {
                            Point(c, cur);
                        }
                    } else if (x1 == fc) {
                        // The segment ends in the column it enters, so that column spans from the
                        // entry row to the sample's row, whichever is higher.
                        Put(fc, {std::min(R(fc), end), std::max(R(fc), end)});
                    } else {
                        for (std::int64_t c = fc + 1; c <= x1 - 1; ++c) {
                            Put(c,
                                Slope > 0 ? TMinMax{Get(c - 1).Max, R(c)}
                                          : TMinMax{R(c), Get(c - 1).Min});
                        }
                        Put(x1,
                            Slope > 0 ? TMinMax{Get(x1 - 1).Max, end}
                                      : TMinMax{end, Get(x1 - 1).Min});
                    }
                    w = x1;
                }
            }
        }
        for (std::int64_t i = next; i <= G.LastSample; ++i) {
            X0 = w;
            const TRow prev = cur;
            w = Col(Pos(double(i))) - 1;
            cur = Row(i);
            // A sample that falls in the column already reached draws nothing, but cur has moved
            // on and the next join starts from its row.
            if (w != X0) {
                Join(w, w, prev, cur);
            }
        }
        // The line runs on towards the first sample after the range. Join gets that sample's real
        // column for the slope and LastColumn as the limit for drawing.
        if (G.LastSample < G.N - 1) {
            X0 = w;
            const TRow prev = cur;
            const std::int64_t beyond = Col(Pos(double(G.LastSample) + 1));
            cur = Row(G.LastSample + 1);
            if (beyond != X0) {
                w = std::min<std::int64_t>(beyond, G.LastColumn);
                Join(beyond, G.LastColumn, prev, cur);
            }
        }
        // Clears what lies right of the line's end. If the final sample of the data is the only
        // one in range there is no segment to draw, and even the point set at the first column is
        // removed.
        const std::int64_t from =
            G.FirstSample == G.N - 1 && G.LastSample == G.N - 1 ? G.FirstColumn : w + 1;
        for (std::int64_t c = from; c <= G.LastColumn; ++c) {
            Put(c, EmptyColumn);
        }
    }

    const T *D;
    // Geometry and output are held by reference and the samples by plain pointer, so all three
    // must outlive this object.
    const TColumnGeometry &G;
    TDrawArray &Out;
    std::int64_t FLastWritten = std::numeric_limits<std::int64_t>::min();
};

// The whole computation through the reference loops.
inline void ReferenceDrawArray(TDrawList &list,
                               std::int32_t h,
                               const TLineSourceInfo &info,
                               const TLineDrawSettings &settings)
{
    // The former result moves to list[0] and the other array is reused for the new one. Its size
    // sets the graph width, so both arrays must be equally long. It is emptied before the checks,
    // so each early return leaves a blank graph and not old columns.
    std::swap(list[0], list[1]);
    TDrawArray &out = list[1];
    std::fill(out.begin(), out.end(), EmptyColumn);
    if (info.DataSize <= 0 || info.Data == nullptr || out.empty()) {
        return;
    }
    const TColumnGeometry g = ComputeColumnGeometry(std::int32_t(out.size()), h, info, settings);
    if (!g.Valid || g.EndPixel < g.StartPixel) {
        return;
    }
    const auto run = [&](auto *typed) {
        using T = std::remove_const_t<std::remove_pointer_t<decltype(typed)>>;
        TReference<T>(typed, g, out).Run();
    };
    if (g.LogX) {
        // The logarithmic axis is drawn for dtFloat64 data alone; other types leave the columns
        // empty.
        if (std::uint32_t(info.DataTypeSI) == dtFloat64) {
            TReference<double>(static_cast<const double *>(info.Data), g, out).LogX();
        }
        return;
    }
    switch (std::uint32_t(info.DataTypeSI)) {
    case dtInt8:
        return run(static_cast<const std::int8_t *>(info.Data));
    case dtInt16:
        return run(static_cast<const std::int16_t *>(info.Data));
    case dtInt32:
        return run(static_cast<const std::int32_t *>(info.Data));
    case dtInt64:
        return run(static_cast<const std::int64_t *>(info.Data));
    case dtUInt8:
        return run(static_cast<const std::uint8_t *>(info.Data));
    case dtUInt16:
        return run(static_cast<const std::uint16_t *>(info.Data));
    case dtUInt32:
        return run(static_cast<const std::uint32_t *>(info.Data));
    case dtFloat32:
        return run(static_cast<const float *>(info.Data));
    case dtFloat64:
    // Samples marked dtFloat80 are read as plain doubles, so the buffer has to hold them in that
    // form.
    case dtFloat80:
        return run(static_cast<const double *>(info.Data));
    default:
        return;
    }
}

} // namespace kelvara::reference
