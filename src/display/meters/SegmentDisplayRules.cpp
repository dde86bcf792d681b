/*
 * Computes what a seven-segment readout shows and where: the lit segments of a character, the
 * outlines of the bars, the places of cells and point, and the text for a value. Cells are
 * numbered from the right, starting at 0, and text, hit tests and steps share that numbering.
 * CalculateSizes must run after a change to the layout's size, counts or spacing, because the cell
 * functions read the DigitWidth it stores. A value passes through SegmentValueText and
 * FitSegmentText to become one character per cell, which SegmentMask turns into bars.
 */
#include "display/meters/SegmentDisplayRules.h"

#include "common/StringConversionRoutines.h"
#include "platform/rtl/CheckedMath.h"
#include "platform/rtl/NumberFormat.h"

#include <algorithm>
#include <cmath>
#include <string_view>

namespace kelvara {

namespace {

// Bit n belongs to polygon n of CalculateSegmentPolygons: top, upper right, lower right, bottom,
// lower left, upper left, middle. Masks and polygons must keep the same order.
constexpr std::uint8_t a = 1, b = 2, c = 4, d = 8, e = 16, f = 32, g = 64;

// The segments lit for each character a readout shows; any other character shows blank.
struct TSegmentGlyph
{
    std::string_view Chars;
    std::uint8_t Mask;
};

// Letters whose two cases look different have separate entries, such as C and c. A character
// should appear in one entry only, since the search stops at the first match.
constexpr TSegmentGlyph SegmentGlyphs[] = {
    {"-", g},
    {"0O", a | b | c | d | e | f},
    {"1Il", b | c},
    {"2", a | b | d | e | g},
    {"3", a | b | c | d | g},
    {"4", b | c | f | g},
    {"5Ss", a | c | d | f | g},
    {"6", a | c | d | e | f | g},
    {"7", a | b | c},
    {"8", AllSegments},
    {"9", a | b | c | d | f | g},
    {"Aa", a | b | c | e | f | g},
    {"Bb", c | d | e | f | g},
    {"C", a | d | e | f},
    {"c", d | e | g},
    {"Dd", b | c | d | e | g},
    {"Ee", a | d | e | f | g},
    {"Ff", a | e | f | g},
    {"Gg", a | c | d | e | f},
    {"H", b | c | e | f | g},
    {"h", c | e | f | g},
    {"i", c},
    {"Jj", b | c | d},
    {"L", d | e | f},
    {"N", a | b | c | e | f},
    {"n", c | e | g},
    {"o", c | d | e | g},
    {"Pp", a | b | e | f | g},
    {"Rr", e | g},
    {"Tt", d | e | f | g},
    {"U", b | c | d | e | f},
    {"u", c | d | e},
};

char SeparatorChar() noexcept
{
    // Read from the settings on each call, so that searches follow a separator changed at run
    // time.
    return static_cast<char>(FormatSettings.DecimalSeparator);
}

std::string Narrow(const WideString &text)
{
    std::string result;
    result.reserve(text.size());
    for (const char16_t ch : text) {
        // Each UTF-16 unit gives exactly one character, so positions and length survive; what is
        // not ASCII becomes a space and shows blank.
        result += ch < 0x80 ? static_cast<char>(ch) : ' ';
    }
    return result;
}

// 10^exponent for the small exponents of cells, exact where doubles can be.
double PowerOfTen(std::int32_t exponent)
{
    return exponent >= 0 ? std::pow(10.0, exponent) : 1.0 / std::pow(10.0, -exponent);
}

} // namespace

std::uint8_t SegmentMask(char ch) noexcept
{
    for (const TSegmentGlyph &glyph : SegmentGlyphs) {
        if (glyph.Chars.find(ch) != std::string_view::npos) {
            return glyph.Mask;
        }
    }
    return 0;
}

TSegmentPolygons
CalculateSegmentPolygons(std::int32_t width, std::int32_t height, std::int32_t gap, double ratio)
{
    const std::int32_t W = width;
    const std::int32_t H = height;
    std::int32_t G = gap;
    // A gap below 1 asks for one derived from the height: ratio 0.2 and height 200 give 2.4,
    // rounded to 2.
    if (G < 1) {
        G = RoundTo<std::int32_t>(ratio * 0.12 * H * 0.5);
    }
    if (G < 1) {
        G = 1;
    } else if (G == 3) {
        G = 2;
    }
    // The gap measured across the 45-degree mitre.
    const std::int32_t E = RoundTo<std::int32_t>(G * std::sqrt(2.0));
    std::int32_t S =
        std::min(RoundTo<std::int32_t>(ratio * H * 0.5), RoundTo<std::int32_t>(ratio * W));
    S = std::max(S, 2);
    // Equal parity keeps the mitres of neighbouring bars symmetric.
    S = (S & ~1) | (E & 1);
    const std::int32_t h = (E + 1) / 2;
    const std::int32_t u = (E + 2) / 2;
    const std::int32_t v = u + (S - 1) / 2;
    const std::int32_t w = v - E + G;
    // The middle bar is built around row t. With height 200 and S = 21 it runs from A = 90 to C =
    // 110, and B = 87 and D = 113 end the side bars a gap away from it.
    const std::int32_t t = H / 2;
    const std::int32_t A = t - (S - 1) / 2;
    const std::int32_t B = A - G - 1;
    const std::int32_t C = t + S / 2;
    const std::int32_t D = C + G + 1;
    // An even thickness has two centre rows, so the tips of the middle bar are two pixels high; an
    // odd one has a single centre row.
    const std::int32_t t2 = E % 2 == 0 ? t + 1 : t;
    TSegmentPolygons polygons;
    polygons[0] = {{h, 0}, {W - h - 1, 0}, {W - h - S, S - 1}, {h + S - 1, S - 1}};
    polygons[1] = {{W - 1, h}, {W - 1, t - h}, {W - w - 1, B}, {W - S, B}, {W - S, h + S - 1}};
    polygons[2] = {
        {W - 1, t + u}, {W - 1, H - h - 1}, {W - S, H - h - S}, {W - S, D}, {W - w - 1, D}};
    polygons[3] = {{h + S - 1, H - S}, {W - h - S, H - S}, {W - h - 1, H - 1}, {h, H - 1}};
    polygons[4] = {{0, t + u}, {w, D}, {S - 1, D}, {S - 1, H - h - S}, {0, H - h - 1}};
    polygons[5] = {{0, h}, {S - 1, h + S - 1}, {S - 1, B}, {w, B}, {0, t - h}};
    polygons[6] = {{u, t},
                   {v, A},
                   {W - v - 1, A},
                   {W - u - 1, t},
                   {W - u - 1, t2},
                   {W - v - 1, C},
                   {v, C},
                   {u, t2}};
    return polygons;
}

void TSegmentLayout::CalculateSizes()
{
    std::int32_t gaps = 0;
    if (Grouping()) {
        // Example: 9 digits with 3 decimals have one gap among the integer digits and one at the
        // decimal point, two in all.
        gaps = (DigitCount - DecimalCount - 1) / 3;
        if (DecimalCount > 0) {
            gaps += (DecimalCount - 1) / 3 + 1;
        }
    }
    const std::int32_t count = std::max(DigitCount, 1);
    // Kept as a fraction, so that rounding happens once per position in CellLeft and does not add
    // up: three cells over 100 pixels without spacing start at 67, 33 and 0.
    DigitWidth =
        static_cast<double>(Width - (count - 1) * Space - gaps * EffectiveGroupSpace()) / count;
    // CellWidth reads DigitWidth, so the polygons have to come after it.
    Polygons = CalculateSegmentPolygons(CellWidth(), Height);
}

std::int32_t TSegmentLayout::GroupsLeftOf(std::int32_t cell) const noexcept
{
    if (!Grouping()) {
        return 0;
    }
    // Integer and decimal digits form groups of three counted from the point.
    return (((300 - DecimalCount) % 3 + 3) % 3 + cell) / 3;
}

std::int32_t TSegmentLayout::CellLeft(std::int32_t cell) const
{
    return Width - RoundTo<std::int32_t>((cell + 1) * DigitWidth + cell * Space)
           - GroupsLeftOf(cell) * EffectiveGroupSpace();
}

std::int32_t TSegmentLayout::CellWidth() const
{
    return RoundTo<std::int32_t>(DigitWidth);
}

TRect TSegmentLayout::CellRect(std::int32_t cell) const
{
    const std::int32_t left = CellLeft(cell);
    return {left, 0, left + CellWidth(), Height};
}

std::optional<TRect> TSegmentLayout::DecimalPointRect() const
{
    if (DecimalCount < 1) {
        return std::nullopt;
    }
    // The point must fit into the spacing between two cells: a spacing of 6 leaves a diameter of
    // 4, a spacing of 2 leaves none and no point is drawn.
    const std::int32_t k = Space / 8 + 1;
    const std::int32_t diameter = Space - 2 * k;
    if (diameter <= 0) {
        return std::nullopt;
    }
    const std::int32_t groups = Grouping() ? (DecimalCount - 1) / 3 + 1 : 0;
    // Starts at the spacing left of the last decimal cell, then moves by half a group space to
    // stand in the middle of the widened gap.
    const std::int32_t x0 = Width - RoundTo<std::int32_t>(DecimalCount * (DigitWidth + Space))
                            - groups * EffectiveGroupSpace() + EffectiveGroupSpace() / 2;
    return TRect{x0 + k, Height - diameter, x0 + k + diameter, Height};
}

std::optional<TSegmentLayout::THit> TSegmentLayout::HitTest(TPoint p) const
{
    const std::int32_t span = static_cast<std::int32_t>(std::ceil(DigitWidth));
    // Going from the right, an edge shared by two cells belongs to the right one. The middle third
    // of the height hits nothing: at height 60, rows 0 to 20 step up and 40 to 60 step down.
    for (std::int32_t cell = 0; cell < DigitCount; ++cell) {
        const std::int32_t left = CellLeft(cell);
        if (p.X < left || p.X > left + span) {
            continue;
        }
        if (p.Y >= 0 && p.Y <= Height / 3) {
            return THit{cell, TUpDownButton::udbUp};
        }
        if (p.Y >= 2 * Height / 3 && p.Y <= Height) {
            return THit{cell, TUpDownButton::udbDown};
        }
    }
    return std::nullopt;
}

std::optional<std::int32_t> TSegmentLayout::CellAtX(std::int32_t x) const
{
    for (std::int32_t cell = 0; cell < DigitCount; ++cell) {
        const std::int32_t left = CellLeft(cell);
        if (x >= left && x <= left + DigitWidth) {
            return cell;
        }
    }
    return std::nullopt;
}

// The separator takes no cell, as DecimalPointRect places the point by itself. Text that is too
// long loses its leading characters, the sign included: "-12.5" becomes "125" in 3 cells and "
// -125" in 6.
std::string FitSegmentText(std::string_view text, std::size_t length)
{
    std::string result(text);
    const std::size_t separator = result.find(SeparatorChar());
    if (separator != std::string::npos) {
        result.erase(separator, 1);
    }
    if (result.size() > length) {
        return result.substr(result.size() - length);
    }
    return std::string(length - result.size(), ' ') + result;
}

std::string SegmentValueText(double value,
                             std::int32_t digitCount,
                             std::int32_t decimalCount,
                             std::int8_t valuePower)
{
    // Infinities cannot be written in digits either: they show as no value.
    if (!std::isfinite(value)) {
        // FitSegmentText cuts or pads the dashes to the number of cells.
        return std::string(15, '-');
    }
    if (decimalCount < 0) {
        // The rightmost cell stands for 10^(valuePower - decimalCount) of the value.
        const std::int32_t place = valuePower - decimalCount;
        // Example: 12300 with valuePower 0 and decimalCount -2 gives place 2 and the text 123.
        const double scaled = place >= 0 ? value / PowerOfTen(place) : value * PowerOfTen(-place);
        return Narrow(FloatToStrFixed(scaled, digitCount, 0));
    }
    const std::int32_t decimals = std::max(0, decimalCount - valuePower);
    std::string text = Narrow(FloatToStrFixed(value, digitCount + valuePower, decimals));
    const std::size_t separator = text.find(SeparatorChar());
    // Moves the separator right instead of multiplying the value, which could bring in rounding
    // errors: 0.0123 with valuePower -3 and 2 decimals is written 0.01230, becomes 0012.30 and
    // ends as 12.30.
    if (valuePower < 0 && separator != std::string::npos) {
        text.erase(separator, 1);
        const std::size_t at = separator - valuePower;
        if (at < text.size()) {
            text.insert(at, 1, SeparatorChar());
        }
        // Leading zeros go, but the units digit before the separator stays.
        const std::size_t first = !text.empty() && text[0] == '-' ? 1 : 0;
        std::size_t end = first;
        while (end + 1 < text.size() && text[end] == '0' && text[end + 1] != SeparatorChar()) {
            ++end;
        }
        text.erase(first, end - first);
    }
    return text;
}

double SteppedSegmentValue(double value,
                           std::int32_t cell,
                           TUpDownButton button,
                           std::int8_t valuePower,
                           std::int32_t decimalCount)
{
    const double sign = button == TUpDownButton::udbUp     ? 1.0
                        : button == TUpDownButton::udbDown ? -1.0
                                                           : 0.0;
    // The exponent is the decimal place the cell shows: with valuePower 3 and 2 decimals, cell 2
    // is the units digit and steps by 1000. A button that is neither up nor down leaves the value
    // unchanged.
    return value + sign * PowerOfTen(cell + valuePower - decimalCount);
}

} // namespace kelvara
