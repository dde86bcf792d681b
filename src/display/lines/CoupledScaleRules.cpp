/*
 * Works out the numbers behind a scale shared by several lines: its value range and unit, its
 * visible bounds under drag, wheel and snapping, its symbol strip and its stored line numbers. The
 * functions share no changing state. Visible bounds are fractions of the whole value range, 0 at
 * its low end and 1 at its high end, and may reach beyond both. SnappedBounds and DragBounds
 * convert between them and window coordinates, in which the visible part runs from 0 to 1.
 */
#include "display/lines/CoupledScaleRules.h"

#include "chunkfiles/TIFFHelper.h"
#include "common/JxMath.h"
#include "common/SeriesRoutines.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace kelvara {

namespace {

// The series of tidy steps: 0.95 below the decade's 1, halves from 1.5 up.
constexpr std::array<double, 21> StepSeries{0.95, 1, 1.25, 1.5, 2,   2.5, 3,   3.5, 4,   4.5, 5,
                                            5.5,  6, 6.5,  7,   7.5, 8,   8.5, 9,   9.5, 10};

constexpr double NoBound = std::numeric_limits<double>::infinity();

double RoundToStep(double value)
{
    return RoundToSeriesTable(value, StepSeries, -NoBound, NoBound);
}

// Rounded to the nearest sixteenth, halves to even.
double NearestSixteenth(double value)
{
    return std::nearbyint(value * 16) / 16;
}

} // namespace

// References are left out only if another source remains; with nothing but references the second
// pass takes them all. An empty list returns the inverted start values 1e10 and -1e10, without
// rounding.
TBounds CoupledValueRange(const std::vector<TCoupledSourceRange> &sources,
                          bool ignoreReferences,
                          bool niceRange)
{
    TBounds range{1e10, -1e10};
    bool found = false;
    const auto include = [&](const TCoupledSourceRange &source) {
        range.rLow = std::min(range.rLow, source.minVal);
        range.rHigh = std::max(range.rHigh, source.maxVal);
        found = true;
    };
    if (ignoreReferences)
        for (const TCoupledSourceRange &source : sources)
            if (!source.reference)
                include(source);
    if (!found)
        for (const TCoupledSourceRange &source : sources)
            include(source);
    if (niceRange && found)
        SeriesRangeAround(range.rLow, range.rHigh, range.rLow, range.rHigh);
    return range;
}

std::u16string CombinedUnit(const std::vector<std::u16string> &units)
{
    if (units.empty())
        return {};
    for (const std::u16string &unit : units)
        if (unit != units.front())
            return u"?";
    return units.front();
}

std::optional<TBounds> SnappedBounds(const TSnapRequest &request)
{
    double dMin = request.dMin;
    double dMax = request.dMax;
    const double range = request.maxVal - request.minVal;
    const bool dragging = request.drag != TScaleDragState::dsNone;

    // A scale without a value span has nothing to snap to.
    const bool valid = std::isfinite(range) && range > 0 && dMax > dMin;
    // This is where the value 0 stands as a fraction of the range: -50 to 150 gives 0.25. A window
    // under a tenth of the range snaps only while that point is in view.
    const double zero = valid ? (0 - request.minVal) / range : 0;
    const bool possible =
        valid && !request.ctrl && (dMax - dMin >= 0.1 || (zero >= dMin && zero <= dMax));
    const bool snap =
        possible
        && (request.mode == TSnapMode::snAlways || (request.mode == TSnapMode::snDrag && dragging));
    if (snap) {
        const double span = range * (dMax - dMin);
        const double tol = span * 0.0125;
        // Kind 0 is no drag, 1 a zoom that leaves the middle of the range at the same place in the
        // window, 2 another drag such as a shift. From 0..1, going to 0.1..0.9 keeps the middle at
        // 0.5, while 0.1..1.1 puts it at 0.4.
        int kind = 0;
        if (dragging) {
            const TBounds &b = request.downBounds;
            kind =
                SameValueRelative((0.5 - b.rLow) / (b.rHigh - b.rLow), (0.5 - dMin) / (dMax - dMin))
                    ? 1
                    : 2;
        }
        // The ends of the whole range in window coordinates.
        double f = (0 - dMin) / (dMax - dMin);
        double g = (1 - dMin) / (dMax - dMin);
        bool snapped = false;
        // Moves `end` onto its sixteenth and the other end as the drag kind says.
        const auto snapEnd = [&](double &end, double &other) {
            // An end is caught within a tenth of a sixteenth. For g = 0.88 the target is 0.875;
            // kind 1 then moves f by +0.005, so the zoom stays symmetric, and kind 2 by -0.005, so
            // the width stays.
            const double l = NearestSixteenth(end);
            if (std::fabs(l - end) >= 0.00625)
                return;
            if (kind == 1)
                other -= l - end;
            else if (kind == 2)
                other += l - end;
            end = l;
            snapped = true;
        };
        if (dMax >= 1)
            snapEnd(g, f);
        else if (dMin <= 0)
            snapEnd(f, g);

        if (snapped) {
            if (g != f) {
                dMin = (0 - f) / (g - f);
                dMax = (1 - f) / (g - f);
            }
        } else {
            double step = span / 8;
            double h = 1;
            // Resizes about the middle of the range until an eighth of the window is a tidy step.
            // With a range of 0 to 100 and bounds 0.09 to 0.91 the step is 10.25; if that rounds
            // to 10, h is 1.025 and the bounds become 0.1 and 0.9.
            if (kind != 2) {
                const double r = RoundToStep(step);
                h = step / r;
                step = r;
                dMin = (h + 2 * dMin - 1) * 0.5 / h;
                dMax = (h + 2 * dMax - 1) * 0.5 / h;
            }
            if (kind == 1) {
                const double currentSpan = request.current.rHigh - request.current.rLow;
                // An h above 1 means that rounding shrank the window. When this runs against the
                // drag no bounds are returned: widening from 0.1..0.9 to 0.09..0.91 would be
                // rounded straight back.
                const bool narrower = (request.dMax - request.dMin) / currentSpan < 1;
                if ((h > 1) != narrower)
                    return std::nullopt;
            } else {
                double best = 0;
                double bestDistance = NoBound;
                // Looks for the smallest shift that puts one of the nine division lines on a tidy
                // value. Near zero the target is 0 and the distance counts a third, so v = 0.3
                // counts as 0.1 and zero is preferred.
                for (int i = 0; i <= 8; ++i) {
                    const double v = request.minVal + range * dMin + i * step;
                    double candidate = 0;
                    double distance = 0;
                    if (std::fabs(v) < tol) {
                        distance = std::fabs(v) / 3;
                    } else {
                        candidate = RoundToStep(v);
                        distance = std::fabs(candidate - v);
                    }
                    if (distance < bestDistance) {
                        bestDistance = distance;
                        best = candidate - v;
                        if (best == 0)
                            break;
                    }
                }
                dMin += best / range;
                // Rebuilt from the step, so the window is eight steps wide; for kind 2, whose step
                // was not rounded, that is the old width.
                dMax = dMin + 8 * step / range;
            }
        }
    }
    if (std::fabs(dMax - dMin) < MinVisibleSpan) {
        const double mid = (dMin + dMax) / 2;
        return TBounds{mid - MinVisibleSpan / 2, mid + MinVisibleSpan / 2};
    }
    return TBounds{dMin, dMax};
}

// The limits are exclusive, so a pointer exactly on a bar's edge gives dsNone. Where the bars
// overlap, the begin bar wins.
TScaleDragState DragStateAt(double p, const TMinMax &barBegin, const TMinMax &barEnd)
{
    if (p > barBegin.Min && p < barBegin.Max)
        return TScaleDragState::dsBegin;
    if (p > barEnd.Min && p < barEnd.Max)
        return TScaleDragState::dsEnd;
    if (p > barBegin.Max && p < barEnd.Min)
        return TScaleDragState::dsMid;
    return TScaleDragState::dsNone;
}

double AxisDivisor(double length)
{
    const double n = length - 1;
    return n > 0 ? n : 1;
}

TBounds DragBounds(TScaleDragState state, const TBounds &down, double h, double minSpan)
{
    const double b0 = down.rLow;
    const double b1 = down.rHigh;
    const double w = b1 - b0;
    const double hw = h * w;
    // Pulls the two range ends (window coordinates) apart to at least the minimum span and
    // gives the bounds in which they stand at 0 and 1.
    const auto fromEnds = [minSpan](double low, double high) {
        if (high - low < minSpan) {
            const double mid = (low + high) / 2;
            low = mid - minSpan / 2;
            high = mid + minSpan / 2;
        }
        return TBounds{(0 - low) / (high - low), (1 - low) / (high - low)};
    };
    switch (state) {
    case TScaleDragState::dsBegin:
        // With the low end of the range in view, that end follows the pointer and the other
        // mirrors it: from 0..1, h = 0.1 puts them at 0.1 and 0.9 of the window, which gives the
        // bounds -0.125 and 1.125. Otherwise both bounds move out by h * w, and minSpan plays no
        // part.
        if (b0 <= 0)
            return fromEnds((0 - b0) / w + h, (1 - b0) / w - h);
        return {b0 - hw, b1 + hw};
    case TScaleDragState::dsEnd:
        if (b1 >= 1)
            return fromEnds((0 - b0) / w - h, (1 - b0) / w + h);
        return {b0 + hw, b1 - hw};
    case TScaleDragState::dsMid:
        return {b0 - hw, b1 - hw};
    case TScaleDragState::dsNone:
        break;
    }
    return down;
}

TBounds WheelBounds(const TBounds &bounds, std::int32_t delta, double length, bool shift)
{
    // The integer division drops a remainder under 15. A delta of 120 over a length of 101 gives x
    // = 0.08, which moves the bounds 0..1 to -0.08..0.92, or with shift narrows them to
    // 0.08..0.92.
    const double x = static_cast<double>(delta / 15) / AxisDivisor(length);
    const double w = bounds.rHigh - bounds.rLow;
    if (shift)
        return {bounds.rLow + x * w, bounds.rHigh - x * w};
    return {bounds.rLow - x * w, bounds.rHigh - x * w};
}

std::int32_t EdgeWarp(std::int32_t pointer, std::int32_t low, std::int32_t high)
{
    if (pointer >= high - 5)
        return -10;
    if (pointer <= low + 5)
        return 10;
    return 0;
}

std::int32_t AxisPositionAfterWarp(std::int32_t mouseOld, std::int32_t moved, bool vertical)
{
    return vertical ? mouseOld - moved : mouseOld + moved;
}

TSymbolStrip ArrangeSymbols(TObjectOrientation orientation,
                            TObjectPosition position,
                            std::int32_t clientWidth,
                            const std::vector<TSymbolExtent> &symbols)
{
    TSymbolStrip strip;
    strip.x.assign(symbols.size(), -1);
    if (orientation == TObjectOrientation::ooHorizontal) {
        for (const TSymbolExtent &symbol : symbols)
            if (symbol.visible)
                strip.size += symbol.height;
        return strip;
    }
    const bool fromRight = position == TObjectPosition::opLeft;
    for (std::size_t k = 0; k < symbols.size(); ++k) {
        // From the right edge the last symbol is placed first, which keeps the order from left to
        // right: in a width of 100, widths 10 and 20 land at 70 and 80. Hidden symbols keep -1 and
        // take no room.
        const std::size_t i = fromRight ? symbols.size() - 1 - k : k;
        if (!symbols[i].visible)
            continue;
        strip.x[i] = fromRight ? clientWidth - strip.size - symbols[i].width : strip.size;
        strip.size += symbols[i].width;
    }
    return strip;
}

std::int32_t ScaledStripSize(std::int32_t size, double measureThere, double measureHere)
{
    // The negated tests also turn away NaN. A size of 30 with 50 there and 100 here becomes 15.
    if (!(measureThere > 0) || !(measureHere > 0))
        return size;
    return static_cast<std::int32_t>(std::nearbyint(size * measureThere / measureHere));
}

void RenumberAfterRemovedSymbol(std::vector<std::int32_t> &indexes, std::int32_t removed)
{
    // With 2 removed, {0, 2, 3} becomes {0, -1, 2}.
    for (std::int32_t &index : indexes) {
        if (index == removed)
            index = -1;
        else if (index > removed)
            --index;
    }
}

std::vector<std::int32_t> ReadLineNumbers(TIFFStream *iff, PChunkItem chunk)
{
    TIFFHelper fields(iff, chunk);
    const std::uint32_t size = fields.GetSize(LineNumbersID);
    if (size == 0 || size % 4 != 0)
        return {};
    std::vector<std::uint8_t> bytes(size);
    if (!fields.Read(LineNumbersID, bytes.data(), size))
        return {};
    std::vector<std::int32_t> numbers(size / 4);
    for (std::size_t i = 0; i < numbers.size(); ++i) {
        const std::uint8_t *b = &bytes[i * 4];
        // The low byte comes first whatever the machine's byte order, and the unsigned operands
        // keep the shift by 24 out of the sign bit of int. The bytes 1, 1, 0, 0 give 257.
        numbers[i] =
            static_cast<std::int32_t>(std::uint32_t{b[0]} | std::uint32_t{b[1]} << 8
                                      | std::uint32_t{b[2]} << 16 | std::uint32_t{b[3]} << 24);
    }
    return numbers;
}

void WriteLineNumbers(TIFFStream *iff, PChunkItem chunk, const std::vector<std::int32_t> &numbers)
{
    std::vector<std::uint8_t> bytes;
    bytes.reserve(numbers.size() * 4);
    for (const std::int32_t number : numbers) {
        const auto value = static_cast<std::uint32_t>(number);
        for (int shift = 0; shift < 32; shift += 8)
            bytes.push_back(static_cast<std::uint8_t>(value >> shift));
    }
    // An empty field still needs a buffer to point at.
    const std::uint8_t none = 0;
    TIFFHelper(iff, chunk)
        .Write(LineNumbersID,
               bytes.empty() ? &none : bytes.data(),
               static_cast<std::uint32_t>(bytes.size()),
               /*replaceIfPresent=*/true);
}

} // namespace kelvara
