#include "display/lines/kernels/XYPoints.h"

#include "common/SampleRoutines.h"
#include "display/lines/kernels/LineColumnScan.h"
#include "display/lines/kernels/SampleTypeVisit_p.h"
#include "display/lines/kernels/XYPoints_p.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <type_traits>

namespace kelvara {

namespace xy_map {

KELVARA_DEFINE_XY_MAPS(Sse2, 16)

} // namespace xy_map

namespace {

// The lowest code and the code span of an integer sample type; span 0 for floats.
struct TCodeRange
{
    double Lowest = 0;
    double Span = 0;
};

TCodeRange CodeRange(std::uint32_t type) noexcept
{
    switch (type) {
    case dtInt8:
        return {-128, 255};
    case dtInt16:
        return {-32768, 65535};
    case dtInt32:
        return {-2147483648.0, 4294967295.0};
    case dtUInt8:
        return {0, 255};
    case dtUInt16:
        return {0, 65535};
    case dtUInt32:
        return {0, 4294967295.0};
    default:
        return {};
    }
}

// The scale's visible window relative to the source's range, in values or codes.
void Window(const TXYAxis &axis, std::uint32_t type, double &low, double &high) noexcept
{
    const double scaleSpan = axis.ScaleMax - axis.ScaleMin;
    const double sourceSpan = axis.SourceMax - axis.SourceMin;
    const auto convert = [&](double relative) {
        const double value = axis.ScaleMin + relative * scaleSpan;
        const double r = (value - axis.SourceMin) / sourceSpan;
        const TCodeRange codes = CodeRange(type);
        return codes.Span == 0 ? axis.SourceMin + r * sourceSpan : r * codes.Span + codes.Lowest;
    };
    low = convert(axis.ScaleBounds.rLow);
    high = convert(axis.ScaleBounds.rHigh);
}

// A factor and offset for `pixels` over the window low..high: offset + v × factor.
void AxisMapping(double pixels, double low, double high, float &factor, float &offset) noexcept
{
    double width = high - low;
    if (width == 0 || !std::isfinite(pixels / width)) {
        width = 0.001;
    }
    factor = static_cast<float>(pixels / width);
    offset = static_cast<float>(pixels * (0 - low) / width);
}

inline std::int32_t KeyX(std::uint64_t key) noexcept
{
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(key >> 32));
}

inline std::int32_t KeyY(std::uint64_t key) noexcept
{
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(key));
}

bool SameFrequency(double a, double b) noexcept
{
    const double tolerance = std::max(std::min(std::fabs(a), std::fabs(b)) * 1e-12, 1e-12);
    return std::fabs(a - b) <= tolerance;
}

// Points are mapped a block at a time into pixel keys, with a bit for every point whose
// key differs from its predecessor's; the walk visits only those. A point on its
// predecessor's key changes nothing (the predecessor left the pen down on that pixel, or
// both are no point), and most points of a long record crowd onto few pixels.
constexpr std::int64_t BlockPoints = 512;

template <class T>
void Plot(const TXYInput &input,
          const TXYMapping &m,
          std::int64_t i0,
          std::int64_t i1,
          std::vector<TXYStep> &steps)
{
    const T *y = static_cast<const T *>(input.Y.Data);
    const T *x = static_cast<const T *>(input.X.Data);
    const T *c = static_cast<const T *>(input.ColorData);
    const bool dots = input.Style == dsDot;
    const bool palette = c != nullptr && !dots;
    bool penDown = false;
    bool first = true;
    std::uint64_t last = 0;
    // Points with this key change nothing: the last pixel while the pen is down (any pixel
    // state for dots), or a point that is not a number while the pen is up.
    std::uint64_t unchanged = NoPoint;
    // keys[0] is the previous block's last point; a first point of no pixel changes nothing.
    std::uint64_t keys[BlockPoints + 1];
    keys[0] = NoPoint;
    const auto step = [&](std::uint64_t key, std::int64_t i) {
        if (key == unchanged) {
            return;
        }
        if (key == NoPoint) {
            penDown = false;
        } else if (first) {
            // The first point only places the pen.
            first = false;
            penDown = true;
            last = key;
            if (!dots) {
                steps.push_back({TXYStep::TKind::Move, KeyX(key), KeyY(key), -1});
            }
        } else {
            const bool samePixel = key == last;
            if (dots) {
                if (!samePixel) {
                    steps.push_back({TXYStep::TKind::Dot, KeyX(key), KeyY(key), -1});
                }
            } else if (!penDown) {
                steps.push_back({TXYStep::TKind::Move, KeyX(key), KeyY(key), -1});
            } else if (!samePixel) {
                const std::int32_t entry = palette ? XYPaletteIndex(static_cast<double>(c[i])) : -1;
                steps.push_back({TXYStep::TKind::Line, KeyX(key), KeyY(key), entry});
            }
            penDown = true;
            last = key;
        }
        unchanged = !first && (penDown || dots) ? last : NoPoint;
    };
    for (std::int64_t b = i0; b <= i1; b += BlockPoints) {
        const std::int64_t count = std::min(BlockPoints, i1 + 1 - b);
        std::uint64_t changed[BlockPoints / 64]{};
        const T *colors = palette ? c + b : nullptr;
        if (ColumnScanPath() == TColumnScanPath::cspAvx2) {
            xy_map::MapKeysAvx2(x + b, y + b, colors, m, count, keys + 1, changed);
        } else {
            xy_map::MapKeysSse2(x + b, y + b, colors, m, count, keys + 1, changed);
        }
        for (std::int64_t w = 0; w * 64 < count; ++w) {
            for (std::uint64_t bits = changed[w]; bits != 0; bits &= bits - 1) {
                const std::int64_t j = w * 64 + __builtin_ctzll(bits);
                step(keys[j + 1], b + j);
            }
        }
        keys[0] = keys[count];
    }
}

} // namespace

std::int32_t XYPaletteIndex(double c) noexcept
{
    constexpr float factor = 63.75F;
    constexpr float offset = 255 - 63.75F * 4;
    const double index = std::nearbyint(static_cast<double>(offset) - c * factor);
    if (!(index > 0)) {
        return 0;
    }
    return index >= 255 ? 255 : static_cast<std::int32_t>(index);
}

TXYMapping XYMapping(const TXYInput &input)
{
    TXYMapping m;
    const double w = input.Rect.Right - input.Rect.Left - 1;
    const double h = input.Rect.Bottom - input.Rect.Top - 1;
    double xLow = 0, xHigh = 0, yLow = 0, yHigh = 0;
    Window(input.X, input.DataTypeSI, xLow, xHigh);
    Window(input.Y, input.DataTypeSI, yLow, yHigh);
    float offset = 0;
    AxisMapping(w, xLow, xHigh, m.XFactor, offset);
    m.XOffset = static_cast<float>(input.Rect.Left + static_cast<double>(offset));
    AxisMapping(h, yLow, yHigh, m.YFactor, offset);
    m.YOffset = static_cast<float>((input.Rect.Bottom - 1) - static_cast<double>(offset));
    return m;
}

std::vector<TXYStep> XYSteps(const TXYInput &input)
{
    std::vector<TXYStep> steps;
    const std::int64_t n = input.Y.DataSize;
    if (!input.X.HasScale || !input.Y.HasScale || input.X.Data == nullptr || input.Y.Data == nullptr
        || n <= 0 || n != input.X.DataSize
        || !SameFrequency(input.X.SampleFrequency, input.Y.SampleFrequency)) {
        return steps;
    }
    const auto index = [&](double relative) {
        const double i = std::nearbyint(static_cast<double>(n - 1) * relative);
        return static_cast<std::int64_t>(std::clamp(i, 0.0, static_cast<double>(n - 1)));
    };
    const std::int64_t i0 = index(input.Record.rLow);
    const std::int64_t i1 = index(input.Record.rHigh);
    const TXYMapping m = XYMapping(input);
    line_kernels::VisitSampleType(input.DataTypeSI, [&]<class T>(std::type_identity<T>) {
        // XY graphs plot no 64-bit integer samples.
        if constexpr (!std::is_same_v<T, std::int64_t>) {
            Plot<T>(input, m, i0, i1, steps);
        }
    });
    return steps;
}

} // namespace kelvara
