/*
 * Turns the edges of a pulse signal into an angle in degrees for each sample of the line they came
 * from. DoWork unpacks the input chain of edge values, edge positions and linear base, and
 * EdgesToAngle fills one Float64 per sample of that base. AngleKernel gives each edge interval a
 * linear ramp, recognises gaps of missing pulses by their length and answers a correction;
 * ShiftAndFold then applies correction, offset, modulo and direction. The running angle lives in a
 * TAngleRamps made anew for each call, so every block starts again from 0. The ramps must run in
 * ascending order, since each continues from the angle the last one reached.
 */
#include "protocols/decoders/TWorkerEdgesToAngle.h"

#include "common/FieldReplace.h"
#include "common/UnitTexts.h"
#include "data/arrays/JXArrayRoutines.h"
#include "data/arrays/TJXArray.h"
#include "data/objects/IJXDataFactory.h"
#include "data/objects/JXDataCreation.h"
#include "data/objects/JXDataQueries.h"
#include "data/objects/TJXDataNumeric.h"
#include "data/objects/TJXDataRanged.h"
#include "platform/rtl/PublishedMembers.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace kelvara {
namespace {

// The running angle of one block and the writes of its ramps, held inside the output.
class TAngleRamps
{
public:
    TAngleRamps(std::int64_t low, std::span<double> out, double dStep) noexcept
        : FLow(low)
        , FHigh(low + static_cast<std::int64_t>(out.size()))
        , FOut(out.data())
        , FStep(dStep)
    {}

    // Gives samples a .. b - 1 the angles up to A + c steps, the sample before b the full
    // one; the angle then stands at that full angle. Samples outside the output are left out.
    void Ramp(std::int64_t a, std::int64_t b, std::int64_t c) noexcept
    {
        // An empty or backward range leaves the angle as it is and avoids a division by zero. This
        // happens when the first edge is at or before the first sample, or the last edge at or
        // past the end.
        const std::int64_t m = b - a;
        if (m < 1) {
            return;
        }
        // With a = 10, b = 14, c = 1 and a step of 3 degrees, s is 0.75: samples 10 to 13 get A +
        // 0.75, A + 1.5, A + 2.25 and A + 3.
        const double s = static_cast<double>(c) * FStep / static_cast<double>(m);
        FAngle += s;
        const std::int64_t from = std::max(a, FLow);
        const std::int64_t to = std::min(b, FHigh);
        if (from < to) {
            double *target = FOut + (from - FLow);
            const double start = FAngle;
            const std::int64_t n = to - from;
            for (std::int64_t k = 0, first = from - a; k < n; ++k) {
                target[k] = start + static_cast<double>(first + k) * s;
            }
        }
        // With the s added above this makes the full c steps, even when the ramp was clipped or
        // lay outside the output, so later samples keep their angle.
        FAngle += static_cast<double>(m - 1) * s;
    }

    // The angle the next Ramp(a, b, c) gives sample g (a <= g < b).
    double AngleAt(std::int64_t a, std::int64_t b, std::int64_t c, std::int64_t g) const noexcept
    {
        // Needs b > a. The sum is formed in the same order as in Ramp, so both round alike; keep
        // the two in step.
        const double s = static_cast<double>(c) * FStep / static_cast<double>(b - a);
        return (FAngle + s) + static_cast<double>(g - a) * s;
    }

private:
    std::int64_t FLow;
    // One past the index of the last output sample.
    std::int64_t FHigh;
    double *FOut;
    // Degrees per edge interval.
    double FStep;
    // The angle of the last sample ramped so far, counted from 0 and never folded here.
    double FAngle = 0;
};

// The positions that each lie after the one kept before them.
template <class P>
std::vector<std::int64_t> IncreasingEdges(std::span<const P> edges)
{
    // Positions 5, 9, 9, 7, 12 become 5, 9, 12. AngleKernel relies on this strict order: it keeps
    // interval lengths and their mean above zero.
    std::vector<std::int64_t> kept;
    kept.reserve(edges.size());
    for (const P p : edges) {
        const auto position = static_cast<std::int64_t>(p);
        if (kept.empty() || position > kept.back()) {
            kept.push_back(position);
        }
    }
    return kept;
}

// Ramps every edge interval, finds the gaps and answers the correction that puts the middle
// of the first gap at angle 0.
double AngleKernel(std::span<const std::int64_t> e,
                   std::int64_t low,
                   std::span<double> out,
                   const TEdgesToAngleSettings &settings)
{
    // A pulse has two edges, so 60 pulses per revolution give 3 degrees per interval.
    TAngleRamps ramps(low, out, 360.0 / (settings.dPulsesPerRevolution * 2));
    const auto j = static_cast<std::int64_t>(e.size());
    // Stays 0 until the first gap is found; later gaps do not change it.
    double c = 0;
    ramps.Ramp(low, e[0], 1);
    std::int64_t i = 1;
    if (settings.nPulsesPerGap > 0) {
        // Three ordinary intervals plus two edges for each missing pulse: 2 missing pulses give 7
        // steps.
        const std::int64_t gapSteps = 2 * static_cast<std::int64_t>(settings.nPulsesPerGap) + 3;
        // The body reads up to e[i + 6]. The edges left over are ramped below at one step each,
        // without a gap test.
        while (i < j - 6) {
            // Each distance spans two intervals, a whole pulse period, so unequal high and low
            // times do not look like a gap.
            const auto d0 = static_cast<double>(e[i + 2] - e[i]);
            const auto d1 = static_cast<double>(e[i + 3] - e[i + 1]);
            const auto d2 = static_cast<double>(e[i + 4] - e[i + 2]);
            const auto d3 = static_cast<double>(e[i + 5] - e[i + 3]);
            const double mean = (d0 + d1 + d2) / 3;
            // For edges every 10 samples the mean is 20. With 2 pulses missing the long interval
            // is 50, so d3 is 60 and the ratio 3: a gap. Ratios strictly between 0.5 and 1.5 count
            // as ordinary.
            if (std::abs(d3 / mean - 1) < 0.5) {
                ramps.Ramp(e[i - 1], e[i], 1);
                ++i;
                continue;
            }
            // As i moves one edge at a time, the long interval first shows up as e[i + 4] to e[i +
            // 5], so these four intervals are still ordinary.
            for (std::int64_t k = 0; k < 4; ++k) {
                ramps.Ramp(e[i - 1 + k], e[i + k], 1);
            }
            // a to b holds the long interval with an ordinary one on either side, so its middle is
            // also the middle of the gap.
            const std::int64_t a = e[i + 3];
            const std::int64_t b = e[i + 6];
            if (c == 0) {
                // Must come before the Ramp below, because AngleAt starts from the angle as it
                // stands before that ramp.
                c = -ramps.AngleAt(a, b, gapSteps, a + (b - a) / 2);
            }
            ramps.Ramp(a, b, gapSteps);
            // Seven intervals are done, so the next ramp starts at e[i - 1], which is b.
            i += 7;
        }
    }
    for (; i < j; ++i) {
        ramps.Ramp(e[i - 1], e[i], 1);
    }
    // The samples after the last edge rise by one step, reached at the last sample. The ramps join
    // without a hole, so every output sample is written.
    ramps.Ramp(e[j - 1], low + static_cast<std::int64_t>(out.size()), 1);
    return c;
}

// v folded into [0, m), m finite and positive.
double Fold(double v, double m) noexcept
{
    if (v >= 0 && v < m) {
        return v;
    }
    const double q = v / m;
    double r = 0;
    // The limit keeps the quotient within the range of int64, where the cast is defined. NaN fails
    // this test too and comes back as NaN.
    if (std::abs(q) < 4e18) {
        double whole = static_cast<double>(static_cast<std::int64_t>(q));
        // The cast cuts towards zero, so negative quotients need one more cycle: -30 with m = 360
        // gives whole = -1 and r = 330.
        if (whole > q) {
            whole -= 1;
        }
        r = v - m * whole;
    } else {
        // Too many cycles for the product to keep the remainder: the exact one instead.
        r = std::fmod(v, m);
    }
    // Rounding can land on m itself: -1e-20 with m = 360 gives 360, which becomes 0.
    if (r >= m) {
        r -= m;
    }
    // fmod keeps the sign of v, so a negative angle can arrive here with a negative remainder.
    if (r < 0) {
        r += m;
    }
    return r;
}

void ShiftAndFold(std::span<double> out, const TEdgesToAngleSettings &settings, double c)
{
    const bool reverse = settings.Direction == TAngleDirection::adReverse;
    const double m = settings.dAngleModulo;
    const bool shift = c != 0 || std::isnan(c);
    if (m > 0 && std::isfinite(m)) {
        for (double &v : out) {
            double r = Fold(shift ? v + c : v, m);
            // 90 turns into 270 for m = 360. Zero is left out, since m - 0 would fall outside [0,
            // m).
            if (reverse && r != 0) {
                r = m - r;
                // A remainder below the last step of m comes back as m itself.
                if (r >= m) {
                    r = 0;
                }
            }
            v = r;
        }
    } else if (m == 0 && reverse) {
        for (double &v : out) {
            // Subtracting from 0 instead of negating keeps a zero angle from becoming -0.
            v = 0 - (shift ? v + c : v);
        }
    } else if (shift) {
        for (double &v : out) {
            v += c;
        }
    }
}

template <class P>
void EdgesToAngleOf(std::span<const P> edges,
                    std::int64_t low,
                    std::span<double> out,
                    const TEdgesToAngleSettings &settings)
{
    // AngleKernel reads the first edge unconditionally, so an empty list must end here. The offset
    // is written as it stands, neither folded nor reversed.
    if (edges.empty()) {
        std::fill(out.begin(), out.end(), settings.dAngleOffset);
        return;
    }
    const std::vector<std::int64_t> kept = IncreasingEdges(edges);
    // The offset joins the correction before folding and reversal, so in reverse an offset of 10
    // puts the middle of the first gap at 350 for a modulo of 360.
    const double c = AngleKernel(kept, low, out, settings) + settings.dAngleOffset;
    ShiftAndFold(out, settings, c);
}

} // namespace

// low is the sample index of out[0]. Edges may lie outside the output; those before it still
// advance the angle.
void EdgesToAngle(std::span<const std::int32_t> edges,
                  std::int64_t low,
                  std::span<double> out,
                  const TEdgesToAngleSettings &settings)
{
    EdgesToAngleOf(edges, low, out, settings);
}

void EdgesToAngle(std::span<const std::int64_t> edges,
                  std::int64_t low,
                  std::span<double> out,
                  const TEdgesToAngleSettings &settings)
{
    EdgesToAngleOf(edges, low, out, settings);
}

// Each entry is bound to the setter, so a change made through the property table also passes
// through ChangeSetting.
constexpr TPublishedProperty WorkerEdgesToAngleProperties[] = {
    PublishedProperty<&TWorkerEdgesToAngle::GetPulsesPerRevolution,
                      &TWorkerEdgesToAngle::SetPulsesPerRevolution>("PulsesPerRevolution",
                                                                    TypeInfoDouble),
    PublishedProperty<&TWorkerEdgesToAngle::GetPulsesPerGap, &TWorkerEdgesToAngle::SetPulsesPerGap>(
        "PulsesPerGap", TypeInfoInteger),
    PublishedProperty<&TWorkerEdgesToAngle::GetAngleOffset, &TWorkerEdgesToAngle::SetAngleOffset>(
        "AngleOffset", TypeInfoDouble),
    PublishedProperty<&TWorkerEdgesToAngle::GetAngleDirection,
                      &TWorkerEdgesToAngle::SetAngleDirection>("AngleDirection",
                                                               TypeInfoAngleDirection),
    PublishedProperty<&TWorkerEdgesToAngle::GetAngleModulo, &TWorkerEdgesToAngle::SetAngleModulo>(
        "AngleModulo", TypeInfoDouble),
};
constinit const TPublishedClass TWorkerEdgesToAngle::Published{
    &TJXDataWorkerSISO::Published, WorkerEdgesToAngleProperties, {}};

TWorkerEdgesToAngle::TWorkerEdgesToAngle() = default;

template <class T>
void TWorkerEdgesToAngle::ChangeSetting(T &field, T value, std::string_view sName)
{
    if (!Replace(field, value)) {
        return;
    }
    // Done before the announcement, so whoever reacts to it finds the cache already invalidated.
    InvalidateCache();
    PropertyChanged(sName);
}

void TWorkerEdgesToAngle::SetPulsesPerRevolution(double value)
{
    ChangeSetting(FSettings.dPulsesPerRevolution, value, "PulsesPerRevolution");
}

void TWorkerEdgesToAngle::SetPulsesPerGap(std::int32_t value)
{
    ChangeSetting(FSettings.nPulsesPerGap, value, "PulsesPerGap");
}

void TWorkerEdgesToAngle::SetAngleOffset(double value)
{
    ChangeSetting(FSettings.dAngleOffset, value, "AngleOffset");
}

void TWorkerEdgesToAngle::SetAngleDirection(TAngleDirection value)
{
    ChangeSetting(FSettings.Direction, value, "AngleDirection");
}

void TWorkerEdgesToAngle::SetAngleModulo(double value)
{
    ChangeSetting(FSettings.dAngleModulo, value, "AngleModulo");
}

TComPtr<IJXData> TWorkerEdgesToAngle::GetEmptyResult()
{
    // The 360 is fixed here, while DoWork takes the upper limit from AngleModulo.
    TComPtr<TJXDataRanged> result =
        CreateRangedData(vtFloat64, 0, 360, GlobalUnitText(DegreeUnitTextID), 0);
    result->SetFlags(DataFlagEnds);
    TComPtr<TJXDataNumeric> base = CreateNumericData(u"?");
    base->SetFlags(DataFlagEnds);
    result->SetBase(base);
    return result;
}

void TWorkerEdgesToAngle::DoWork()
{
    const TComPtr<IJXData> input = GetInput(0);
    if (!input) {
        return;
    }
    const TComPtr<IArrayNew> values = input->GetArray();
    const TComPtr<IJXData> positionData = input->GetBase();
    // The edge values are checked for type and length only; their levels are not read, as each
    // position counts as one edge. Input that does not fit leaves the output slot untouched.
    if (!values || values->GetElementType() != vtBool16 || !positionData) {
        return;
    }
    const TComPtr<IArrayNew> positions = positionData->GetArray();
    bool is32Bit = false;
    if (!IsIntegerIndexArray(positions.Get(), is32Bit)) {
        return;
    }
    const TComPtr<IJXDataLinear> linear = GetLinearBase(input.Get());
    const TComPtr<IArrayNew> axis = linear ? linear->GetArray() : nullptr;
    const std::int64_t count = axis ? axis->GetLength() : 0;
    const std::int64_t low = axis ? axis->GetLow() : 0;
    // The array below is created with a 32-bit length, so a longer axis gives no result.
    if (count > std::numeric_limits<std::int32_t>::max()) {
        return;
    }

    const TComPtr<IArrayNew> angles =
        TJXArray::CreateForOverwrite(vtFloat64, static_cast<std::int32_t>(count), low);
    if (count > 0) {
        const TComPtr<IArrayNewAccessor> anglesAccess = angles->GetAccessor();
        const std::span<double> out(static_cast<double *>(anglesAccess->GetDataPointer()),
                                    static_cast<std::size_t>(count));
        const auto edgeCount =
            static_cast<std::size_t>(std::min(values->GetLength(), positions->GetLength()));
        const TComPtr<IArrayNewAccessor> positionsAccess = positions->GetAccessor();
        const void *raw = edgeCount > 0 ? positionsAccess->GetDataPointer() : nullptr;
        // No edges: the empty span makes EdgesToAngle fill the block with the offset.
        if (raw == nullptr) {
            EdgesToAngle(std::span<const std::int32_t>(), low, out, FSettings);
        } else if (is32Bit) {
            EdgesToAngle(std::span(static_cast<const std::int32_t *>(raw), edgeCount), low, out,
                         FSettings);
        } else {
            EdgesToAngle(std::span(static_cast<const std::int64_t *>(raw), edgeCount), low, out,
                         FSettings);
        }
    }

    const double m = FSettings.dAngleModulo;
    const TComPtr<IJXDataFactory> factory = CreateDataFactory(nullptr);
    factory->SetArray(angles);
    factory->SetUnit(GlobalUnitText(DegreeUnitTextID));
    factory->SetMin(0);
    factory->SetMax(m == 0 ? 360 : m);
    // Only the end flag is taken over from the input.
    factory->SetFlags((input->GetFlags() & DataFlagEnds) | DataFlagContinuous);
    factory->SetBase(TComPtr<IJXData>(linear));
    factory->SetTimeStamp(0);
    if (const PIJXData slot = GetOutput(0)) {
        *slot = factory->Build();
    }
}

} // namespace kelvara
