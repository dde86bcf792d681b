/*
 * Computes the standard measurements of a sample record, from extremes and RMS to frequency,
 * distortion and edge times, over the record or the part between two cursors. MeasurementRecordOf
 * collects a source's properties, MeasurementSampleRange turns the parameters into sample indices,
 * and TSampleStatistics walks those samples for the measurements in the work mask. Its steps share
 * one results object and read what earlier steps left there, so their order matters. Results start
 * as NaN, which marks a value that was not asked for or not found, and SetMemberValues finally
 * derives the table of values from them.
 */
#include "display/graph/core/StdMeasurementComputation.h"

#include "common/SampleRoutines.h"
#include "display/graph/core/GraphCore_p.h"
#include "platform/rtl/CheckedMath.h"
#include "signals/ISource.h"
#include "signals/SignalListRoutines.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace kelvara {

namespace {

using graph_core::NaN;

// Larger than any sample index, so in SlewRateOfEdges a direction without an edge compares as
// later than one that has an edge.
constexpr std::int64_t NoEdge = std::numeric_limits<std::int64_t>::max();

// Trunc of a position; positions beyond the 64-bit range saturate, NaN gives 0.
std::int64_t TruncPosition(double position)
{
    // Two to the 63rd is exact as a double, while the largest 64-bit integer is not. The upper
    // test therefore includes the limit and the lower one does not, because the negative limit
    // itself still fits.
    constexpr double limit = 0x1p63;
    if (std::isnan(position)) {
        return 0;
    }
    if (position >= limit) {
        return std::numeric_limits<std::int64_t>::max();
    }
    if (position < -limit) {
        return std::numeric_limits<std::int64_t>::min();
    }
    return TruncTo<std::int64_t>(position);
}

// A position within a millionth of a sample of a whole one, as that whole one: cursors
// placed on a sample stay on it whatever the rounding of their conversion.
double SnappedPosition(double position)
{
    // 99.9999995 becomes 100, while 99.9 stays as it is and is later truncated to 99.
    const double whole = std::nearbyint(position);
    return std::fabs(position - whole) <= 1e-6 ? whole : position;
}

// The statistics of x[first..last] of one sample type.
template <class T>
class TSampleStatistics
{
public:
    // x points to the start of the record, not of the range, since the edge walk also looks at
    // samples before the range. The record and the results are held by reference and must outlive
    // this object; the range must be valid, because its first sample is read without a check.
    TSampleStatistics(const T *x,
                      const TMeasurementRecord &record,
                      const TMeasurementSampleRange &range,
                      std::uint32_t mask,
                      TStdMeasurementResults &out)
        : x(x)
        , FRecord(record)
        , first(range.First)
        , last(range.Last)
        , FMask(mask)
        , FOut(out)
    {}

    // Extremes and sums come first because the later steps use Min, Max, the peak index, Mean and
    // RMS from them. A step whose conditions fail leaves its results at NaN.
    void Run()
    {
        using namespace work_flags;
        // Everything that needs Min and Max, either as a result or for levels derived from them,
        // or the index of the peak.
        constexpr std::uint32_t needsExtremes =
            Min | Max | EdgeWalk | THD | RiseTime | FallTime | SlewRate;
        if (FMask & needsExtremes) {
            Extremes();
        }
        if (FMask & (RMS | Mean | Variance | Power | DBm)) {
            Sums();
        }
        // The variance divides by the sample count less one, so a single sample has none.
        if ((FMask & Variance) && last > first) {
            VarianceOfRange();
        }
        if ((FMask & (Power | DBm)) && !VoltUnitText().empty() && FRecord.Unit == VoltUnitText()) {
            PowerAndDBm();
        }
        if (FMask & EdgeWalk) {
            EdgeWalkOfRange();
        }
        if ((FMask & THD) && last > first && FRecord.BinsPerHz > 0) {
            THDOfRange();
        }
        // The 10 % and 90 % levels of the swing: 0.5 and 4.5 for a signal from 0 to 5. They stay
        // NaN when the extremes were not computed, but then no edge step runs either.
        FL10 = FOut.Min + 0.1 * (FOut.Max - FOut.Min);
        FL90 = FOut.Max - 0.1 * (FOut.Max - FOut.Min);
        const bool timed = last > first && FRecord.SampleFrequency > 0;
        // The slew rate needs both directions to tell which edge came first, so asking for it
        // alone also fills in the rise and fall times.
        if ((FMask & (RiseTime | SlewRate)) && timed) {
            EdgeTime<true>(FOut.RiseTime, FRisingEdge);
        }
        if ((FMask & (FallTime | SlewRate)) && timed) {
            EdgeTime<false>(FOut.FallTime, FFallingEdge);
        }
        if (FMask & SlewRate) {
            SlewRateOfEdges();
        }
    }

private:
    // The first of equal maxima wins: THD needs its index.
    void Extremes()
    {
        double mn = x[first];
        double mx = mn;
        std::int64_t maxIndex = first;
        // A NaN after the first sample fails both comparisons and is passed over; a NaN in the
        // first sample stays in both results, as nothing compares below or above it.
        for (std::int64_t i = first; i <= last; ++i) {
            const double v = x[i];
            if (v < mn) {
                mn = v;
            } else if (v > mx) {
                mx = v;
                maxIndex = i;
            }
        }
        FOut.Min = mn;
        FOut.Max = mx;
        FMaxIndex = maxIndex;
    }

    void Sums()
    {
        using namespace work_flags;
        const double n = static_cast<double>(last - first + 1);
        // Power and DBm are derived from the RMS, and the variance from the mean, so RMS and Mean
        // may be filled in without being asked for themselves.
        const bool squares = (FMask & (RMS | Power | DBm)) != 0;
        const bool plain = (FMask & (Mean | Variance)) != 0;
        double sum = 0;
        double sumOfSquares = 0;
        if (squares && plain) {
            for (std::int64_t i = first; i <= last; ++i) {
                const double v = x[i];
                sum += v;
                sumOfSquares += v * v;
            }
        } else if (squares) {
            for (std::int64_t i = first; i <= last; ++i) {
                const double v = x[i];
                sumOfSquares += v * v;
            }
        } else {
            for (std::int64_t i = first; i <= last; ++i) {
                sum += x[i];
            }
        }
        if (squares) {
            FOut.RMS = std::sqrt(sumOfSquares / n);
        }
        if (plain) {
            FOut.Mean = sum / n;
        }
    }

    // A second pass around the mean, so that a large offset costs no digits.
    void VarianceOfRange()
    {
        const double mean = FOut.Mean;
        double sum = 0;
        for (std::int64_t i = first; i <= last; ++i) {
            const double d = x[i] - mean;
            sum += d * d;
        }
        // The divisor is n - 1, not n: the samples 1, 2, 3 have the mean 2 and squared deviations
        // that add up to 2, which gives 2 / 2 = 1.
        FOut.Variance = sum / static_cast<double>(last - first);
    }

    void PowerAndDBm()
    {
        FOut.Power = FOut.RMS * FOut.RMS / FDBmRefResistance;
        if (FMask & work_flags::DBm) {
            // The factor 1000 relates the power to one milliwatt. About 0.7746 V across 600 ohms
            // is 0.001 W and so 0 dBm; a power of 0 has no logarithm and is given as -500.
            FOut.DBm = FOut.Power > 0 ? 10 * std::log10(1000 * FOut.Power) : -500;
        }
    }

    void EdgeWalkOfRange();
    void THDOfRange();
    template <bool Rising>
    void EdgeTime(double &time, std::int64_t &edge);
    void SlewRateOfEdges();

public:
    // In ohms; MeasureSamples replaces it before Run, which uses it for the power.
    double FDBmRefResistance = 600;

private:
    const T *x;
    const TMeasurementRecord &FRecord;
    const std::int64_t first;
    const std::int64_t last;
    const std::uint32_t FMask;
    TStdMeasurementResults &FOut;
    // Index in the whole record, not in the range, of the first largest sample; THDOfRange starts
    // from it.
    std::int64_t FMaxIndex = 0;
    double FL10 = NaN;
    double FL90 = NaN;
    // The sample at which EdgeTime began to measure the edge it found, set together with the time.
    std::int64_t FRisingEdge = NoEdge;
    std::int64_t FFallingEdge = NoEdge;
};

// Counts crossings of the middle level with hysteresis: a crossing back counts only after the
// signal has gone beyond the band's far side, so noise around the middle makes no edges. The walk
// first finds a sample outside the band to learn the direction, then the first crossing s, and
// then alternates between high and low phases. If no usable start is found, the period and pulse
// counts are 0 and the other results stay NaN.
template <class T>
void TSampleStatistics<T>::EdgeWalkOfRange()
{
    FOut.PeriodCount = 0;
    FOut.PulseCount = 0;
    FOut.PulseCountNegative = 0;
    const double mid = (FOut.Min + FOut.Max) / 2;
    // For a signal from 0 to 5 the middle is 2.5 and h is 1, so the band is 1.5..3.5. The least h
    // keeps the band from collapsing on a constant signal.
    const double h = std::max(0.2 * (FOut.Max - FOut.Min), 0.001);
    const double tl = mid - h;
    const double th = mid + h;

    // Start point: inside the band, the samples before the range tell where the signal
    // comes from.
    std::int64_t p = -1;
    const double x0 = x[first];
    if (x0 > tl && x0 < th) {
        if (x0 < mid) {
            // Going back ends at the middle level, because beyond it the signal lay on the other
            // side and tells nothing about this phase.
            for (std::int64_t i = first; i >= 0; --i) {
                if (x[i] < tl) {
                    p = i;
                    break;
                }
                if (x[i] >= mid) {
                    break;
                }
            }
        } else {
            for (std::int64_t i = first; i >= 0; --i) {
                if (x[i] > th) {
                    p = i;
                    break;
                }
                if (x[i] <= mid) {
                    break;
                }
            }
        }
    }
    // Nothing before the range settled the direction, or the first sample is outside the band
    // already: the first sample beyond the band within the range decides.
    if (p < 0) {
        for (std::int64_t i = first; i <= last; ++i) {
            const double v = x[i];
            if (v < tl || v > th) {
                p = i;
                break;
            }
        }
    }
    if (p < 0 || p >= last) {
        return;
    }
    const bool startsLow = x[p] < tl;
    // When p lies before the range, the samples from there to the range's start are on the same
    // side of the middle, so s still falls inside the range.
    std::int64_t s = p + 1;
    if (startsLow) {
        while (s <= last && x[s] < mid) {
            ++s;
        }
    } else {
        while (s <= last && x[s] > mid) {
            ++s;
        }
    }
    if (s >= last) {
        return;
    }

    std::int64_t c = 0;
    std::int64_t r = 0;
    std::int64_t f = 0;
    std::int64_t highs = 0;
    // Both start at s, so that after a high start the first low phase adds falling - rising = 0 to
    // the high time.
    std::int64_t rising = s;
    std::int64_t falling = s;
    // Tells which way s was crossed: from above, the walk goes on in a low phase.
    bool below = x[s - 1] > mid;
    for (;;) {
        if (!below) {
            std::int64_t i = rising;
            // The high phase must first reach th, and only then does a return to the middle end
            // it. A phase that the range cuts off is not counted.
            while (i <= last && x[i] < th) {
                ++i;
            }
            std::int64_t j = i + 1;
            while (j <= last && x[j] > mid) {
                ++j;
            }
            if (j > last) {
                break;
            }
            falling = j;
            ++c;
            ++f;
            below = true;
        } else {
            std::int64_t i = falling;
            while (i <= last && x[i] > tl) {
                ++i;
            }
            std::int64_t j = i + 1;
            while (j <= last && x[j] < mid) {
                ++j;
            }
            if (j > last) {
                break;
            }
            // The high phase that ended at falling is added here, before rising moves on to the
            // new crossing.
            highs += falling - rising;
            rising = j;
            ++c;
            ++r;
            below = false;
        }
    }

    // c counts the half periods completed after s, so two make a period. With crossings at 10
    // (up), 20, 30 and 40, c is 3: one period from s = 10 to e = 30, of which 10 samples are high,
    // so the duty cycle is 50 % and at 1000 Hz the frequency is 50 Hz.
    if (c >= 2) {
        FOut.PeriodCount = static_cast<double>(c / 2);
        std::int64_t e = 0;
        // With an even count the last crossing closes a period, and after a high start its high
        // phase is still to be added. With an odd count the last crossing belongs to an unfinished
        // period, so the one before it is the end.
        if (c % 2 == 0) {
            if (falling > rising) {
                highs += falling - rising;
            }
            e = std::max(rising, falling);
        } else {
            e = std::min(rising, falling);
        }
        const double span = static_cast<double>(e - s);
        FOut.Frequency = FRecord.SampleFrequency * FOut.PeriodCount / span;
        FOut.DutyCycle = 100 * static_cast<double>(highs) / span;
        FOut.DutyCycleInverted = 100 - FOut.DutyCycle;
    }
    if (c >= 1) {
        // Half periods alternate, starting with a high pulse after a low start: c = 3 then gives
        // two positive pulses and one negative.
        FOut.PulseCount = static_cast<double>(startsLow ? (c + 1) / 2 : c / 2);
        FOut.PulseCountNegative = static_cast<double>(startsLow ? c / 2 : (c + 1) / 2);
    }
    // The crossing at s is in neither r nor f and is added here to its own direction.
    FOut.EdgeCountRising = static_cast<double>(startsLow ? r + 1 : r);
    FOut.EdgeCountFalling = static_cast<double>(startsLow ? f : f + 1);
}

template <class T>
void TSampleStatistics<T>::THDOfRange()
{
    const double b = FRecord.BinsPerHz;
    const double x0 = FRecord.StartVal;
    const bool logarithmic = FRecord.Logarithmic;
    // Decibels become amplitudes before they are squared and added: 20 dB is 10.
    auto amplitude = [logarithmic](double v) { return logarithmic ? std::pow(10.0, v / 20) : v; };

    std::int64_t k = FMaxIndex;
    double f0 = x0 + static_cast<double>(k) / b;
    if (f0 < 1 / b) {
        // The peak lies in the lowest bin: the fundamental is searched from the fourth bin.
        if (first + 3 > last) {
            return;
        }
        k = first + 3;
        for (std::int64_t i = k + 1; i <= last; ++i) {
            if (x[i] > x[k]) {
                k = i;
            }
        }
        f0 = x0 + static_cast<double>(k) / b;
    }
    // The search window on each side of a harmonic, in bins: at most 5, and less than half the
    // distance between harmonics when the axis starts at 0. A fundamental at bin 10 gives 4.5,
    // truncated to 4.
    const double halfWidth = std::min(0.45 * f0 * b, 5.0);
    const std::int64_t w = std::isnan(halfWidth) ? 0 : TruncTo<std::int64_t>(halfWidth);

    const double fundamental = amplitude(x[k]);
    double thd = 0;
    if (std::isnan(fundamental) || fundamental == 0) {
        thd = NaN;
    } else if (std::isinf(fundamental)) {
        thd = 1e50;
    } else {
        // The factor makes the result a percentage of the fundamental: harmonics of 3 and 4 beside
        // a fundamental of 10 give 10 * sqrt(25) = 50.
        thd = 100 / fundamental;
    }
    double sum = 0;
    for (int harmonic = 2; harmonic <= 101; ++harmonic) {
        const double position = (harmonic * f0 - x0) * b;
        // Harmonics outside the range end the sum (also below it, which only a negative
        // start frequency can give).
        if (!(position < static_cast<double>(last) + 0.5)
            || !(position >= static_cast<double>(first) - 0.5)) {
            break;
        }
        const std::int64_t j = Round(position);
        if (j > last || j < first) {
            break;
        }
        double v = x[j];
        // Climbs from the expected bin to the local peak, as the harmonic may lie a few bins off:
        // first to the left, then to the right from the value reached so far. The first lower
        // sample ends each walk, so a separate peak behind a dip is not taken.
        for (std::int64_t i = j - 1; i >= std::max(first, j - w); --i) {
            if (x[i] < v) {
                break;
            }
            v = x[i];
        }
        for (std::int64_t i = j + 1; i <= std::min(last, j + w); ++i) {
            if (x[i] < v) {
                break;
            }
            v = x[i];
        }
        const double a = amplitude(v);
        sum += a * a;
    }
    FOut.THD = thd * std::sqrt(sum);
}

// Rise time (Rising) or fall time: from the first sample at or past the start level after
// one before it to the first sample at or past the goal level; a sample back before the
// start level restarts the search. A fall is the rise of the negated samples, so that both
// directions share one walk; negating is exact.
template <class T>
template <bool Rising>
void TSampleStatistics<T>::EdgeTime(double &time, std::int64_t &edge)
{
    auto level = [](double v) { return Rising ? v : -v; };
    const double start = Rising ? FL10 : -FL90;
    const double goal = Rising ? FL90 : -FL10;
    std::int64_t a = first;
    // Written as a negation so that NaN samples are skipped; the search has to begin with a sample
    // truly before the start level, or a signal already past it would count as an edge.
    while (a <= last && !(level(x[a]) < start)) {
        ++a;
    }
    while (a <= last) {
        std::int64_t b = a + 1;
        while (b <= last && !(level(x[b]) >= start)) {
            ++b;
        }
        if (b > last) {
            return;
        }
        // Ends the outer loop unless the signal falls back below, in which case a is set to that
        // sample and the search starts again from there.
        a = last + 1;
        // Starting after b makes the time at least one sample, so the slew rate never divides by
        // 0. The samples 0, 1, 2, 3, 4, 5 at 1000 Hz start at index 1 and reach 4.5 at index 5,
        // which is 0.004 s.
        for (std::int64_t i = b + 1; i <= last; ++i) {
            const double v = level(x[i]);
            if (v >= goal) {
                time = static_cast<double>(i - b) / FRecord.SampleFrequency;
                edge = b;
                return;
            }
            if (v < start) {
                a = i;
                break;
            }
        }
    }
}

template <class T>
void TSampleStatistics<T>::SlewRateOfEdges()
{
    // The earlier of the two edges decides, and a fall gives a negative rate. A rise from 0.5 to
    // 4.5 in 0.004 s is 1000 units per second.
    if (!std::isnan(FOut.RiseTime) && FRisingEdge < FFallingEdge) {
        FOut.SlewRate = (FL90 - FL10) / FOut.RiseTime;
    } else if (!std::isnan(FOut.FallTime) && FFallingEdge < FRisingEdge) {
        FOut.SlewRate = (FL10 - FL90) / FOut.FallTime;
    }
}

// The sample at fractional position p (index its truncation); between two samples the
// interpolation when asked for, NaN at or after the last sample.
template <class T>
double SampleAt(const T *x, double p, std::int64_t index, std::int64_t n, bool interpolate)
{
    const double whole = std::floor(p);
    const double f = p - whole;
    if (!interpolate || f == 0) {
        return x[index];
    }
    // Keeps x[i + 1] inside the record. Position 2.25 gives three quarters of sample 2 and one
    // quarter of sample 3.
    if (p < static_cast<double>(n - 1)) {
        const std::int64_t i = TruncTo<std::int64_t>(whole);
        return static_cast<double>(x[i]) * (1 - f) + static_cast<double>(x[i + 1]) * f;
    }
    return NaN;
}

template <class T>
void MeasureSamples(const T *x,
                    const TMeasurementRecord &record,
                    const TMeasurementParams &params,
                    const TMeasurementSampleRange &range,
                    std::uint32_t mask,
                    TStdMeasurementResults &out)
{
    TSampleStatistics<T> statistics(x, record, range, mask, out);
    statistics.FDBmRefResistance = params.DBmRefResistance;
    statistics.Run();
    // A cursor before the record's start has no sample, and Left stays NaN; the next test does the
    // same for Right beyond the end. Without a sub-range Lo and Hi equal the parameters, so both
    // ends are taken.
    if ((mask & work_flags::Left) && params.MinVal >= range.Lo) {
        out.Left = SampleAt(x, range.PF, range.LeftIndex, record.DataSize, params.Interpolate);
    }
    if ((mask & work_flags::Right) && range.Hi >= params.MaxVal) {
        out.Right = SampleAt(x, range.PL, range.Last, record.DataSize, params.Interpolate);
    }
}

// The differences, the crest factor and the other derived values are formed here. NaN passes
// through the arithmetic, so a derived value is NaN as soon as one of its inputs is.
void SetMemberValues(const TMeasurementParams &params, TStdMeasurementResults &r)
{
    using enum TStdMeasurement;
    auto &v = r.Values;
    auto set = [&v](TStdMeasurement m, double value) { v[static_cast<std::size_t>(m)] = value; };
    set(smLeft, r.Left);
    set(smRight, r.Right);
    set(smRightMinLeft, r.Right - r.Left);
    const bool slope = params.UseSubRange && !std::isnan(r.Left) && !std::isnan(r.Right)
                       && params.MaxVal != params.MinVal;
    set(smSlope, slope ? (r.Right - r.Left) / (params.MaxVal - params.MinVal) : NaN);
    set(smMin, r.Min);
    set(smMax, r.Max);
    set(smMaxMinMin, r.Max - r.Min);
    set(smRMS, r.RMS);
    set(smMean, r.Mean);
    set(smVariance, r.Variance);
    set(smStdDev, std::sqrt(r.Variance));
    set(smFrequency, r.Frequency);
    set(smPeriod, r.Frequency > 0 ? 1 / r.Frequency : NaN);
    set(smDutyCycle, r.DutyCycle);
    set(smDutyCycleInverted, r.DutyCycleInverted);
    set(smTHD, r.THD);
    double crest = NaN;
    if (!std::isnan(r.RMS) && !std::isnan(r.Min) && !std::isnan(r.Max)) {
        // The larger peak by magnitude over the RMS: -3 and 2 with an RMS of 1.5 give 2. An RMS of
        // 0 would divide by 0, and such a signal gets 1.
        crest = r.RMS > 0 ? std::max(std::fabs(r.Min), std::fabs(r.Max)) / r.RMS : 1;
    }
    set(smCrest, crest);
    set(smRiseTime, r.RiseTime);
    set(smFallTime, r.FallTime);
    set(smSlewRate, r.SlewRate);
    set(smPower, r.Power);
    set(smDBm, r.DBm);
    set(smPeriodCount, r.PeriodCount);
    set(smPulseCount, r.PulseCount);
    set(smPulseCountNegative, r.PulseCountNegative);
    set(smEdgeCountRising, r.EdgeCountRising);
    set(smEdgeCountFalling, r.EdgeCountFalling);
}

} // namespace

TStdMeasurementResults::TStdMeasurementResults() noexcept
    : Left(NaN)
    , Right(NaN)
    , Min(NaN)
    , Max(NaN)
    , RMS(NaN)
    , Mean(NaN)
    , Variance(NaN)
    , Frequency(NaN)
    , DutyCycle(NaN)
    , DutyCycleInverted(NaN)
    , THD(NaN)
    , RiseTime(NaN)
    , FallTime(NaN)
    , SlewRate(NaN)
    , Power(NaN)
    , DBm(NaN)
    , PeriodCount(NaN)
    , PulseCount(NaN)
    , PulseCountNegative(NaN)
    , EdgeCountRising(NaN)
    , EdgeCountFalling(NaN)
{
    Values.fill(NaN);
}

TMeasurementRecord MeasurementRecordOf(ISource *aSource)
{
    TMeasurementRecord record;
    // Just the pointer is taken, so the source's data must stay in place while the record is in
    // use.
    record.Samples = aSource->GetDataPointer();
    record.DataSize = aSource->GetDataSize();
    record.StartVal = aSource->GetStartVal();
    record.PreSamples = aSource->GetPreSamples();
    record.SampleFrequency = aSource->GetSampleFrequency();
    record.BinsPerHz = aSource->GetBinsPerHz();
    record.Domain = aSource->GetDomain();
    record.DataTypeSI = aSource->GetDataTypeSI();
    record.Unit = aSource->GetUnit();
    record.MinVal = aSource->GetMinVal();
    record.MaxVal = aSource->GetMaxVal();
    record.Logarithmic = IsLogarithmicSource(aSource);
    return record;
}

TMeasurementSampleRange MeasurementSampleRange(const TMeasurementRecord &record,
                                               const TMeasurementParams &params)
{
    TMeasurementSampleRange range;
    const std::int64_t n = record.DataSize;
    if (n < 1) {
        return range;
    }
    const double count = static_cast<double>(n);
    if (!params.UseSubRange) {
        std::int64_t first = 0;
        std::int64_t last = n - 1;
        // With 1000 samples of which 200 are pre-samples, the post-samples are 200..999 and the
        // pre-samples 0..199. Without pre-samples the latter end at -1, and the range is not
        // valid.
        if (params.Domain != TDomain::dmFrequency) {
            switch (params.MeasurementDataRange) {
            case TMeasurementDataRange::mdrAllSamples:
                break;
            case TMeasurementDataRange::mdrPostSamplesOnly:
                first = record.PreSamples;
                break;
            case TMeasurementDataRange::mdrPreSamplesOnly:
                last = record.PreSamples - 1;
                break;
            }
        }
        // Pre-samples outside the record never reach beyond it.
        range.First = std::max<std::int64_t>(first, 0);
        range.Last = std::min(last, n - 1);
        range.LeftIndex = range.First;
        range.PF = static_cast<double>(range.First);
        range.PL = static_cast<double>(range.Last);
        range.Lo = params.MinVal;
        range.Hi = params.MaxVal;
        range.Valid = range.First <= range.Last;
        return range;
    }

    double lo = 0;
    double hi = 0;
    if (record.Domain == TDomain::dmFrequency) {
        lo = record.StartVal;
        hi = record.StartVal + count / record.BinsPerHz;
    } else {
        const double fs = record.SampleFrequency;
        lo = record.StartVal - static_cast<double>(record.PreSamples) / fs;
        // The end lies one step after the last sample: 1000 samples at 1000 Hz with 200
        // pre-samples and a start value of 0 extend from -0.2 to 0.8, the last sample being at
        // 0.799.
        hi = record.StartVal + static_cast<double>(n - record.PreSamples) / fs;
    }
    // A record whose extent cannot be computed (a step of 0 or not finite) has no
    // positions.
    if (!std::isfinite(lo) || !std::isfinite(hi) || !(hi > lo)) {
        return range;
    }
    range.Lo = lo;
    range.Hi = hi;
    // Sample k lies at lo + k x (hi - lo) / N; measured from the record's start, so that a
    // cursor on a sample gives that sample's index.
    const double samplesPerUnit =
        record.Domain == TDomain::dmFrequency ? record.BinsPerHz : record.SampleFrequency;
    const auto position = [&](double value) {
        const double fromStart = (value - record.StartVal) * samplesPerUnit;
        return SnappedPosition(record.Domain == TDomain::dmFrequency
                                   ? fromStart
                                   : fromStart + static_cast<double>(record.PreSamples));
    };
    std::int64_t first = 0;
    std::int64_t leftIndex = 0;
    // In that record a left cursor at 0.1004 has the position 300.4: Left is read from sample 300
    // on, but the statistics begin at 301, the first sample between the cursors.
    if (params.MinVal >= lo) {
        range.PF = position(params.MinVal);
        // The first sample at or after the left cursor.
        leftIndex = TruncPosition(range.PF);
        first = TruncPosition(std::ceil(range.PF));
    }
    std::int64_t last = n - 1;
    range.PL = count;
    if (hi > params.MaxVal) {
        range.PL = position(params.MaxVal);
        last = std::min(TruncPosition(range.PL), n - 1);
    }
    // Two cursors between the same two samples, such as 300.4 and 300.6, give first = 301 and last
    // = 300; the range then becomes the single sample 300.
    if (last < first) {
        first = last;
    }
    range.First = first;
    range.Last = last;
    range.LeftIndex = std::min(leftIndex, last);
    // The cursors must overlap the record. With a right cursor before its start, last is negative
    // and must not be used as an index.
    range.Valid = params.MaxVal >= lo && hi >= params.MinVal && first <= last;
    return range;
}

TStdMeasurementResults ComputeStdMeasurementValues(const TMeasurementRecord &record,
                                                   const TMeasurementParams &params,
                                                   std::uint32_t workMask)
{
    TStdMeasurementResults results;
    const TMeasurementSampleRange range = MeasurementSampleRange(record, params);
    const auto measure = [&](const auto *samples) {
        MeasureSamples(samples, record, params, range, workMask, results);
    };
    if (range.Valid && record.Samples) {
        switch (record.DataTypeSI) {
        // Both of these types are read as arrays of double. Types not listed are not measured, and
        // their results stay NaN.
        case dtFloat64:
        case dtFloat80:
            measure(static_cast<const double *>(record.Samples));
            break;
        case dtFloat32:
            measure(static_cast<const float *>(record.Samples));
            break;
        default:
            break;
        }
    }
    // Runs for an invalid range too, so that the table of values is filled in consistently with
    // the single results.
    SetMemberValues(params, results);
    return results;
}

} // namespace kelvara
