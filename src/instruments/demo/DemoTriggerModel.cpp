/*
 * Calculates from the waveform's formula, without searching samples, when a demonstration channel
 * would trigger, and how long timers should wait for the data. DemoChannelTriggerTime scales the
 * trigger's fractions to levels, drops or simplifies kinds according to what the wave can reach,
 * and then asks TWave for edges of a square or level crossings of a sine or triangle.
 * DemoBlockTriggerTime combines the channels' moments with the timeout. A negative time means that
 * the moment does not come; the helpers pass it on, so their calls can be nested.
 */
#include "instruments/demo/DemoTriggerModel.h"

#include "instruments/settings/FixedPoint.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <numbers>

namespace kelvara {

namespace {

using K = TTriggerKind;
// Real moments are 0 or later, so the code tests for this value with "< 0".
constexpr double Never = -1;

bool IsKind(std::int32_t kind, K k) noexcept
{
    return kind == static_cast<std::int32_t>(k);
}

// The earlier of two moments, ignoring Never.
double Earlier(double a, double b) noexcept
{
    if (a < 0) {
        return b;
    }
    if (b < 0) {
        return a;
    }
    return std::min(a, b);
}

// The channel's waveform over time: phase origin, position in the period, value.
class TWave
{
public:
    // FT0 is the start of a period at or before time 0 for a phase of 0 to 1: phase 0.25 at 100 Hz
    // gives -0.0025 s, so at time 0 the wave is a quarter period in.
    TWave(const TDemoSignal &signal, TDemoLevelCoupling coupling)
        : FKind(signal.Kind)
        , FFrequency(signal.Frequency)
        , FT0(-signal.Phase / signal.Frequency)
    {
        double amplitude = 0;
        double offset = 0;
        DemoCoupledLevel(signal, coupling, amplitude, offset);
        FSymmetry = signal.Symmetry;
        if (FKind == TDemoSignalKind::dkBlock && (FSymmetry == 0 || FSymmetry == 1)) {
            // Constant: the level the samples have.
            FCentre = offset + (FSymmetry == 1 ? amplitude : -amplitude);
            // With no swing, Low and High are both the constant level.
            FSwing = 0;
        } else {
            FCentre = offset;
            FSwing = amplitude;
        }
        // Sine and triangle need a rising and a falling part of some width, because Warp divides
        // by both.
        if (FKind != TDemoSignalKind::dkBlock) {
            FSymmetry = std::clamp(FSymmetry, 0.001, 0.999);
        }
    }

    bool IsSquare() const noexcept { return FKind == TDemoSignalKind::dkBlock; }
    // The absolute value keeps Low below High for a negative amplitude too.
    double Low() const noexcept { return FCentre - std::abs(FSwing); }
    double High() const noexcept { return FCentre + std::abs(FSwing); }
    bool InSpan(double level) const noexcept { return level >= Low() && level <= High(); }

    // Periods since the phase origin.
    double Periods(double t) const noexcept { return (t - FT0) * FFrequency; }
    double TimeOf(double periods) const noexcept { return FT0 + periods / FFrequency; }

    double ValueAt(double t) const noexcept
    {
        const double p = Periods(t);
        // Using floor keeps the position within the period at 0 or above for negative periods as
        // well.
        const double x = p - std::floor(p);
        if (IsSquare()) {
            return FCentre + (x < FSymmetry ? FSwing : -FSwing);
        }
        return FCentre + FSwing * Shape(Warp(x));
    }

    // The earliest time >= t at which the wave equals level; Never outside the span.
    double NextCrossing(double t, double level) const noexcept
    {
        // A negative t is the Never of an inner call and is passed on here.
        if (t < 0 || !InSpan(level)) {
            return Never;
        }
        // A constant wave at the level meets it at once; this also keeps the division below away
        // from 0.
        if (FSwing == 0) {
            return t;
        }
        const double y = std::clamp((level - FCentre) / FSwing, -1.0, 1.0);
        double rising = 0;
        double falling = 0;
        if (FKind == TDemoSignalKind::dkSine) {
            // Both crossings as phases of the standard sine: for y = 0.5, rising at 0.0833 and
            // falling at 0.4167. A negative y has its rising crossing at the end of the period,
            // hence the added 1.
            const double a = std::asin(y) / (2 * std::numbers::pi);
            rising = a < 0 ? 1 + a : a;
            falling = 0.5 - a;
        } else {
            // The same for the triangle: y = 0.5 gives 0.125 and 0.375, y = -0.5 gives 0.875 and
            // 0.625.
            rising = y < 0 ? 1 + y / 4 : y / 4;
            falling = 0.25 + (1 - y) / 4;
        }
        const double xr = Unwarp(rising);
        const double xf = Unwarp(falling);
        const double n = std::floor(Periods(t));
        double best = Never;
        // The next period is needed too, since both crossings of the current one may lie before t.
        for (double k : {n, n + 1}) {
            for (double x : {xr, xf}) {
                const double at = TimeOf(k + x);
                if (at >= t) {
                    best = Earlier(best, at);
                }
            }
        }
        // Rounding may put the crossing of the period a hair before t.
        return best < 0 ? t : best;
    }

    // The first rising (square: low to high) or falling edge at or after t.
    double NextEdge(double t, bool rising) const noexcept
    {
        // The rising edge is at position 0 and the falling one at the symmetry. At 100 Hz with
        // phase 0 and symmetry 0.25, a falling edge sought from 0.003 s (0.3 periods) gives n = 1,
        // so 1.25 periods or 0.0125 s.
        const double x = rising ? 0 : FSymmetry;
        const double n = std::ceil(Periods(t) - x);
        double at = TimeOf(n + x);
        // Rounding in the conversion can land just before t; the edge one period later is then
        // taken, so the result is not in the past.
        if (at < t) {
            at = TimeOf(n + 1 + x);
        }
        return at;
    }
    double NextAnyEdge(double t) const noexcept
    {
        return std::min(NextEdge(t, true), NextEdge(t, false));
    }
    double Symmetry() const noexcept { return FSymmetry; }
    double Frequency() const noexcept { return FFrequency; }

private:
    // The position in the period mapped to the phase of the standard wave.
    double Warp(double x) const noexcept
    {
        // The rising part is split around the period's start: the peak is at S/2 and the trough at
        // 1 - S/2. Each of the three stretches is mapped linearly. With symmetry 0.2, position 0.1
        // becomes 0.25, 0.5 stays 0.5 and 0.9 becomes 0.75.
        const double c = FSymmetry / 2;
        double w = 0;
        if (x < c) {
            w = x / c * 0.25;
        } else if (x > 1 - c) {
            w = (x + c - 1) / c * 0.25 + 0.75;
        } else {
            w = (x - c) * 0.5 / (1 - FSymmetry) + 0.25;
        }
        return std::clamp(w, 0.0, 1.0);
    }
    // The inverse of Warp; the two must change together, or the crossings found no longer match
    // ValueAt.
    double Unwarp(double w) const noexcept
    {
        const double c = FSymmetry / 2;
        if (w <= 0.25) {
            return w / 0.25 * c;
        }
        if (w >= 0.75) {
            return (w - 0.75) / 0.25 * c + 1 - c;
        }
        return (w - 0.25) * (1 - FSymmetry) / 0.5 + c;
    }
    // The standard wave for a phase of 0 to 1, both kinds with the same landmarks: 0 rising at the
    // start, 1 at 0.25, -1 at 0.75. Warp relies on these.
    double Shape(double w) const noexcept
    {
        if (FKind == TDemoSignalKind::dkSine) {
            return std::sin(2 * std::numbers::pi * w);
        }
        if (w < 0.25) {
            return 4 * w;
        }
        if (w < 0.75) {
            return 1 - 4 * (w - 0.25);
        }
        return 4 * (w - 0.75) - 1;
    }

    TDemoSignalKind FKind;
    double FFrequency;
    double FT0;
    double FSymmetry = 0.5;
    double FCentre = 0;
    double FSwing = 0;
};

// Judges a pulse from a to b and answers its end, as the width is known only then. With a = 0.010,
// b = 0.013 and a condition time of 0.002, longer-than gives 0.013 and shorter-than gives Never. A
// width equal to the condition time meets both.
double Condition(const TDemoChannelTrigger &trigger, double a, double b) noexcept
{
    if (a < 0 || b < 0) {
        return Never;
    }
    switch (trigger.Condition) {
    case TTriggerCondition::tcNone:
        return b;
    case TTriggerCondition::tcShorterThan:
        return b - a <= trigger.ConditionTime ? b : Never;
    case TTriggerCondition::tcLongerThan:
        return b - a >= trigger.ConditionTime ? b : Never;
    default:
        return Never;
    }
}

} // namespace

double DemoChannelTriggerTime(const TDemoSignal &signal,
                              TDemoLevelCoupling coupling,
                              const TDemoChannelTrigger &trigger,
                              double searchStart)
{
    // Written as a negation so that a NaN frequency is refused too.
    if (!(signal.Frequency > 0) || searchStart < 0) {
        return Never;
    }
    const TWave wave(signal, coupling);
    const double r = std::nearbyint(trigger.Range * 1e9) / 1e9;
    // Levels are fractions of the range. For range 10, level 0.75 is 5 when bipolar (-10 to 10)
    // and 7.5 otherwise; a hysteresis of 0.05 is 1 or 0.5, as a bipolar span is twice as wide.
    const auto level = [&](double l) { return trigger.Bipolar ? -r + 2 * r * l : r * l; };
    const auto hysteresis = [&](double h) { return trigger.Bipolar ? 2 * r * h : r * h; };
    double m = level(trigger.Level);
    const double h1 = hysteresis(trigger.Hysteresis);
    const double l2 = level(trigger.Level2);
    const double h2 = hysteresis(trigger.Hysteresis2);
    std::int32_t kind = trigger.Kind;
    if (kind < 0 || kind > static_cast<std::int32_t>(K::tkPulseNegative)) {
        return Never;
    }
    const bool window = IsKind(kind, K::tkInWindow) || IsKind(kind, K::tkOutWindow)
                        || IsKind(kind, K::tkEnterWindow) || IsKind(kind, K::tkExitWindow);
    // The arming level t: the wave must meet it before crossing m counts. It lies below m for a
    // rising edge, a window exit and a negative pulse, else above.
    double t = IsKind(kind, K::tkRisingEdge) || IsKind(kind, K::tkExitWindow)
                       || IsKind(kind, K::tkPulseNegative)
                   ? m - h1
                   : m + h1;
    // For windows m is the upper and u the lower border. The second arming level v is below u for
    // entering, above u for leaving, and below m for any edge.
    double u = window ? l2 : m;
    double v = 0;
    if (IsKind(kind, K::tkAnyEdge)) {
        v = m - h2;
    } else if (IsKind(kind, K::tkEnterWindow)) {
        v = u - h2;
    } else if (IsKind(kind, K::tkExitWindow)) {
        v = u + h2;
    }

    // Reachability, and the kinds that reduce to simpler ones for this wave.
    const bool mt = wave.InSpan(m) && wave.InSpan(t);
    // Only any-edge and the enter and exit kinds look at v; for the others it is just the initial
    // 0.
    const bool uv = wave.InSpan(u) && wave.InSpan(v);
    switch (static_cast<K>(kind)) {
    case K::tkRisingEdge:
    case K::tkFallingEdge:
    case K::tkPulsePositive:
    case K::tkPulseNegative:
        if (!mt) {
            return Never;
        }
        break;
    case K::tkInWindow:
        // The window lies wholly below or wholly above the wave.
        if (m < wave.Low() || u > wave.High()) {
            return Never;
        }
        break;
    case K::tkOutWindow:
        // The wave stays strictly inside the window, so it is never outside.
        if (u < wave.Low() && m > wave.High()) {
            return Never;
        }
        break;
    case K::tkAnyEdge:
        if (!wave.InSpan(m) || (!wave.InSpan(t) && !wave.InSpan(v))) {
            return Never;
        }
        // With only one arming level in reach, one direction remains. For a wave from -1 to 1, m =
        // 0.9 and both hystereses 0.2, t = 1.1 is out of reach, so this becomes a rising edge
        // armed at 0.7.
        if (!wave.InSpan(t)) {
            kind = static_cast<std::int32_t>(K::tkRisingEdge);
            t = v;
        } else if (!wave.InSpan(v)) {
            kind = static_cast<std::int32_t>(K::tkFallingEdge);
        }
        break;
    case K::tkEnterWindow:
    case K::tkExitWindow:
        if (mt && uv) {
            // A square jumps between its two levels, which here lie on or beyond all four levels,
            // so either edge will do.
            if (wave.IsSquare()) {
                kind = static_cast<std::int32_t>(K::tkAnyEdge);
            }
        } else if (mt) {
            // Only the upper border is reachable. An arming level below it means the crossing is
            // upward, one above it downward.
            kind = static_cast<std::int32_t>(m > t ? K::tkRisingEdge : K::tkFallingEdge);
        } else if (uv) {
            // Only the lower border is reachable; it takes the place of m and t, which the edge
            // search below uses.
            m = u;
            t = v;
            kind = static_cast<std::int32_t>(m > t ? K::tkRisingEdge : K::tkFallingEdge);
        } else {
            return Never;
        }
        break;
    default:
        return Never;
    }

    const double start = searchStart;
    const double period = 1 / wave.Frequency();
    // A square has no slope on which to solve for a level, so its moments come from the edges
    // alone.
    if (wave.IsSquare()) {
        const double s = wave.Symmetry();
        const double levelAtStart = wave.ValueAt(start);
        switch (static_cast<K>(kind)) {
        case K::tkRisingEdge:
            return wave.NextEdge(start, true);
        case K::tkFallingEdge:
            return wave.NextEdge(start, false);
        case K::tkAnyEdge:
            return wave.NextAnyEdge(start);
        case K::tkInWindow:
            return levelAtStart >= u && levelAtStart <= m ? start : wave.NextAnyEdge(start);
        case K::tkOutWindow:
            return levelAtStart >= u && levelAtStart <= m ? wave.NextAnyEdge(start) : start;
        case K::tkPulsePositive: {
            const double e = wave.NextEdge(start, true);
            // The high part lasts the symmetry's share of the period: 2.5 ms at 100 Hz with
            // symmetry 0.25. The low part below is the other 7.5 ms.
            return Condition(trigger, e, e + s * period);
        }
        case K::tkPulseNegative: {
            const double e = wave.NextEdge(start, false);
            return Condition(trigger, e, e + (1 - s) * period);
        }
        default:
            // Enter and exit window keep their kind only on waves other than squares.
            return Never;
        }
    }

    const double valueAtStart = wave.ValueAt(start);
    switch (static_cast<K>(kind)) {
    case K::tkRisingEdge:
    case K::tkFallingEdge:
        // First the arming level, then the trigger level from there on. For a symmetric 100 Hz
        // triangle of amplitude 1 and phase 0, rising with m = 0.5, t = 0.4 and start 0.002 s: the
        // wave is at 0.8, falls to 0.4 at 0.004 s and rises through 0.5 at 0.01125 s.
        return wave.NextCrossing(wave.NextCrossing(start, t), m);
    case K::tkInWindow:
        if (valueAtStart >= u && valueAtStart <= m) {
            return start;
        }
        // From outside, the first border met is the entry; a border out of reach gives Never,
        // which Earlier ignores.
        return Earlier(wave.NextCrossing(start, u), wave.NextCrossing(start, m));
    case K::tkOutWindow:
        return Earlier(valueAtStart >= m ? start : wave.NextCrossing(start, m),
                       valueAtStart <= u ? start : wave.NextCrossing(start, u));
    case K::tkAnyEdge:
        // Whichever arming level is met first arms the trigger, so m may then be crossed in either
        // direction.
        return wave.NextCrossing(Earlier(wave.NextCrossing(start, t), wave.NextCrossing(start, v)),
                                 m);
    case K::tkEnterWindow:
    case K::tkExitWindow:
        // Each border runs its own sequence of arming and crossing, and the earlier one wins.
        return Earlier(wave.NextCrossing(wave.NextCrossing(start, t), m),
                       wave.NextCrossing(wave.NextCrossing(start, v), u));
    case K::tkPulsePositive:
    case K::tkPulseNegative: {
        // Waiting for m first skips a pulse already under way at the start. The width then counts
        // from the arming level t to the return to m.
        const double t1 = wave.NextCrossing(start, m);
        const double t2 = wave.NextCrossing(t1, t);
        const double t3 = wave.NextCrossing(t2, m);
        return Condition(trigger, t2, t3);
    }
    default:
        return Never;
    }
}

double DemoBlockTriggerTime(double startTime,
                            double holdOffSamples,
                            double sampleFrequency,
                            double timeOut,
                            std::uint64_t sourceOR,
                            std::uint64_t sourceAND,
                            std::span<const double> channelTimes)
{
    // A negative timeout means none. Otherwise it runs from the end of the hold-off: start 0, 100
    // samples at 1000 Hz and a timeout of 0.5 give 0.6 s.
    double out = timeOut;
    if (out >= 0) {
        out = startTime + holdOffSamples / sampleFrequency + out;
    }
    constexpr std::uint64_t Channels = 0xFFFFFFFF;
    // The low 32 bits stand for channels. With none set, only the timeout can trigger.
    if ((sourceOR & Channels) == 0 && (sourceAND & Channels) == 0) {
        return out;
    }
    const auto timeOf = [&](std::size_t i) {
        // A source bit without an entry in channelTimes counts as a channel that does not trigger.
        return i < channelTimes.size() ? channelTimes[i] : -1;
    };
    // Only the sources' own bits are visited, lowest first.
    double c = Never;
    // All AND sources must have triggered, so the latest counts and a single Never spoils the
    // group. Clearing the lowest set bit each round visits channels 0 and 2 for binary 101; times
    // 0.2 and 0.5 give 0.5.
    for (std::uint64_t bits = sourceAND & Channels; bits != 0; bits &= bits - 1) {
        const double t = timeOf(static_cast<std::size_t>(std::countr_zero(bits)));
        if (t < 0) {
            c = Never;
            break;
        }
        c = std::max(c, t);
    }
    // Any single OR source is enough, so an earlier one replaces the AND result: 0.3 beats 0.5.
    for (std::uint64_t bits = sourceOR & Channels; bits != 0; bits &= bits - 1) {
        const double t = timeOf(static_cast<std::size_t>(std::countr_zero(bits)));
        if (t >= 0 && (c < 0 || t < c)) {
            c = t;
        }
    }
    // The timeout wins only when it comes before the sources or when they give nothing.
    if (out >= 0 && (c < 0 || out < c)) {
        c = out;
    }
    return c;
}

namespace {

// Round(x), halves to even, saturated at the Int64 ends; 0 for NaN.
std::int64_t RoundSaturated(double x) noexcept
{
    return FixedFromDouble(x, 0).value_or(0);
}

} // namespace

std::int64_t DemoBlockTimerInterval(double triggerTime,
                                    double now,
                                    double delay,
                                    std::int64_t dataSize,
                                    double preSamples,
                                    double sampleFrequency,
                                    std::int64_t minimumInterval) noexcept
{
    // The time left until the trigger, the delay, the samples after the trigger and 0.03 s on top.
    // A trigger 0.3 s ahead, no delay and 1000 samples at 10000 Hz with a pre-trigger share of
    // 0.25 give 0.3 + 0.075 + 0.03 = 0.405 s, so 405 ms.
    const double seconds = triggerTime - now + delay
                           + static_cast<double>(dataSize) * (1 - preSamples) / sampleFrequency
                           + 0.03;
    // A moment already past can make the sum negative; the result is still at least 1 ms.
    return std::max(RoundSaturated(seconds * 1000), std::max<std::int64_t>(1, minimumInterval));
}

std::int64_t DemoStreamTimerInterval(std::int64_t dataSize, double sampleFrequency) noexcept
{
    // The time one chunk takes in whole milliseconds: 1000 samples at 48000 Hz give 21. Very short
    // chunks would round to 0 and are raised to 1.
    return std::max<std::int64_t>(
        RoundSaturated(static_cast<double>(dataSize) / sampleFrequency * 1000), 1);
}

} // namespace kelvara
