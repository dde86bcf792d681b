/*
 * Brings requested generator settings into the range that FLimits and the current settings allow.
 * The validators take integer or fixed-point values by reference, correct them in place, and
 * answer 1 when they changed the value and 0 when not. The checks at the end pass that answer on
 * as an HRESULT, where 1 reads as S_FALSE and 0 as S_OK; the two for frequencies also convert from
 * double and back. GetDataSizeForSignal derives a size from the signal first and then validates
 * it.
 */
#include "generator/model/TValidFG.h"
#include "generator/model/TValidFG_p.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace kelvara {

namespace idx = fg_index;

std::int64_t TValidFG::GetDataSizeForSignal(TGeneratorSignalType aSignalType,
                                            TGeneratorMode aMode,
                                            std::int64_t nResolution,
                                            double dSymmetry)
{
    using namespace valid_fg_detail;
    // s is the distance to the nearer end of the symmetry range, so e is 1 at symmetry 0.5 and
    // about 5 at 0.1 or 0.9. At 0 or 1, s is 0 and e takes the cap instead of dividing by zero.
    const float s = std::min(static_cast<float>(dSymmetry), 1.0f - static_cast<float>(dSymmetry));
    const float e = s > 0 ? std::min(0.5f / s, 1000000.0f) : 1000000.0f;
    // The clamp keeps the cast to int in range and the products below finite, so that
    // RoundSaturated can limit them.
    const double f =
        std::ldexp(1.0, static_cast<int>(std::clamp<std::int64_t>(nResolution, 0, 1000)));
    std::int64_t size = 1024;
    switch (aSignalType) {
    case TGeneratorSignalType::gstSine:
        // With resolution 8 and symmetry 0.5 this gives ceil(256 * pi) = 805 points; the triangle
        // gets 512.
        size = RoundSaturated(std::ceil(static_cast<double>(e) * M_PI * f));
        break;
    case TGeneratorSignalType::gstTriangle:
        size = RoundSaturated(std::ceil(static_cast<double>(e) * 2 * f));
        break;
    case TGeneratorSignalType::gstDC:
        size = 2;
        break;
    case TGeneratorSignalType::gstNoise:
        size = FLimits.narDataSizeMax[static_cast<std::size_t>(aMode)];
        break;
    default:
        break;
    }
    ValidateDataSize(size, aMode);
    return size;
}

int TValidFG::ValidateFrequency(std::int64_t &value,
                                TGeneratorMode aMode,
                                TGeneratorSignalType,
                                double)
{
    using namespace valid_fg_detail;
    const auto m = static_cast<std::size_t>(aMode);
    // Only the mode picks the limits; the signal type and the last argument have no influence.
    return ClampInto(value, FLimits.narFrequencyMin[m], FLimits.narFrequencyMax[m]);
}

int TValidFG::ValidateAmplitude(std::int64_t &value, TGeneratorSignalType, std::int64_t nOffset)
{
    using namespace valid_fg_detail;
    const std::int64_t old = value;
    const std::int64_t high = Value(idx::AmplitudeMax);
    const TFGSettings &settings = CurrentSettings();
    const double scale = FixedScale(FixedRangeBits);
    // A negative amplitude is accepted only when nAmplitudeMin is not 0, and then down to -high.
    if (value < 0) {
        if (FLimits.nAmplitudeMin == 0) {
            value = 0;
        } else if (value < -high) {
            value = -high;
        }
    } else if (value > high) {
        value = high;
    } else if (!FLimits.bIndependentAmplitudeAndOffset) {
        // Offset plus and minus amplitude has to stay inside the output range. With a range of -12
        // to 12 and offset 5, amplitude 9 would peak at 14 and is cut to 7; offset -5 leads to the
        // same 7 through the lower end.
        const double offset = static_cast<double>(nOffset);
        const double outMax = settings.FOutputValueMax * scale;
        const double outMin = settings.FOutputValueMin * scale;
        if (offset + static_cast<double>(value) > outMax) {
            value = RoundSaturated(outMax - offset);
        } else if (offset - static_cast<double>(value) < outMin) {
            value = RoundSaturated(offset - outMin);
        }
    }
    return value != old ? 1 : 0;
}

int TValidFG::ValidateOffset(std::int64_t &value, TGeneratorSignalType, std::int64_t nAmplitude)
{
    using namespace valid_fg_detail;
    const std::int64_t old = value;
    const TFGSettings &settings = CurrentSettings();
    const double scale = FixedScale(FixedRangeBits);
    if (value < Value(idx::OffsetMin)) {
        value = Value(idx::OffsetMin);
    } else if (value > Value(idx::OffsetMax)) {
        value = Value(idx::OffsetMax);
    } else if (!FLimits.bIndependentAmplitudeAndOffset) {
        // The mirror of ValidateAmplitude: here the amplitude is kept and the offset moves. With a
        // range of -12 to 12 and amplitude 9, offset 5 becomes 3 and -5 becomes -3.
        const double amplitude = static_cast<double>(nAmplitude);
        const double outMax = settings.FOutputValueMax * scale;
        const double outMin = settings.FOutputValueMin * scale;
        if (static_cast<double>(value) + amplitude > outMax) {
            value = RoundSaturated(outMax - amplitude);
        } else if (static_cast<double>(value) - amplitude < outMin) {
            value = RoundSaturated(outMin + amplitude);
        }
    }
    return value != old ? 1 : 0;
}

int TValidFG::ValidateSymmetry(std::int64_t &value, TGeneratorSignalType)
{
    using namespace valid_fg_detail;
    return ClampInto(value, 0, One52);
}

int TValidFG::ValidatePhase(std::int64_t &value, TGeneratorSignalType)
{
    using namespace valid_fg_detail;
    return ClampInto(value, -One32, One32);
}

int TValidFG::ValidateEdgeTime(std::int64_t &value,
                               TGeneratorSignalType aSignalType,
                               double dFrequency,
                               double,
                               double dWidth,
                               double dOtherEdgeTime)
{
    using namespace valid_fg_detail;
    // Both bounds stay 0 unless the signal is a pulse with a positive frequency, so in other cases
    // the edge time is forced to 0.
    std::int64_t low = 0;
    std::int64_t high = 0;
    if (aSignalType == TGeneratorSignalType::gstPulse && dFrequency > 0) {
        const double scale = FixedScale(FixedFineBits);
        low = RoundSaturated(FLimits.dEdgeTimeMin * scale);
        // room is the shorter of the pulse and the rest of the period, and both edges share 1.6
        // times that. At 1 kHz with a width of 0.2 ms and another edge of 0.1 ms, the maximum is
        // 0.32 - 0.1 = 0.22 ms.
        const double room = std::min(dWidth, 1.0 / dFrequency - dWidth);
        // A maximum below the minimum (also below 0) gives the minimum.
        high = std::max(low, RoundSaturated((1.6 * room - dOtherEdgeTime) * scale));
    }
    const std::int64_t old = value;
    if (value < low) {
        value = low;
    } else if (value > high) {
        value = high;
    }
    return value != old ? 1 : 0;
}

int TValidFG::ValidateLeadingEdgeTime(std::int64_t &value,
                                      TGeneratorSignalType aSignalType,
                                      double dFrequency,
                                      double dSymmetry,
                                      double dWidth,
                                      double dOtherEdgeTime)
{
    return ValidateEdgeTime(value, aSignalType, dFrequency, dSymmetry, dWidth, dOtherEdgeTime);
}

int TValidFG::ValidateTrailingEdgeTime(std::int64_t &value,
                                       TGeneratorSignalType aSignalType,
                                       double dFrequency,
                                       double dSymmetry,
                                       double dWidth,
                                       double dOtherEdgeTime)
{
    return ValidateEdgeTime(value, aSignalType, dFrequency, dSymmetry, dWidth, dOtherEdgeTime);
}

int TValidFG::ValidateWidth(std::int64_t &value, TGeneratorSignalType, double dFrequency)
{
    using namespace valid_fg_detail;
    const double scale = FixedScale(FixedFineBits);
    const std::int64_t low = RoundSaturated(FLimits.dWidthMin * scale);
    // Saturating: 2^52 / f overflows below about 0.5 mHz, and f may be 0.
    const std::int64_t period = dFrequency > 0 ? RoundSaturated(scale / dFrequency) : FixedMax;
    std::int64_t high = 0;
    // The rest of the period must keep at least the minimum too: 1 kHz with a minimum of 0.1 ms
    // allows 0.1 to 0.9 ms. The subtraction is checked because period may already be FixedMax.
    if (__builtin_sub_overflow(period, low, &high)) {
        high = low > 0 ? FixedMin : FixedMax;
    }
    // Crossed bounds (a period shorter than twice the minimum): the minimum wins.
    return ClampInto(value, low, high);
}

int TValidFG::ValidateDataSize(std::int64_t &value, TGeneratorMode aMode)
{
    using namespace valid_fg_detail;
    const auto m = static_cast<std::size_t>(aMode);
    const std::int64_t old = value;
    const std::int64_t low = FLimits.narDataSizeMin[m];
    const std::int64_t high = FLimits.narDataSizeMax[m];
    ClampInto(value, low, high);
    if (value > FLimits.narDataSizeLimitsStart[m]) {
        if (FLimits.barIsDataSizePowerOfTwo[m] && value > 0) {
            // Rounds up to a power of two, so 1000 becomes 1024. The exponent limit keeps the
            // shift within a signed 64-bit value.
            const float exponent = std::ceil(std::log2(static_cast<float>(value)));
            value = exponent >= 0 && exponent < 62 ? std::int64_t{1} << static_cast<int>(exponent)
                                                   : high;
        }
        if (FLimits.barIsDataSizeMultipleOfFour[m] && value > 0) {
            value &= ~std::int64_t{3};
        }
        // Rounding may have left the range, up past high or down below low (1023 becomes 1020 as a
        // multiple of four), so the limits are applied again and win.
        ClampInto(value, low, high);
    }
    return value != old ? 1 : 0;
}

HRESULT TValidFG::CheckDataSizeArbitrary(std::int64_t &value)
{
    return ValidateDataSize(value, CurrentMode());
}

HRESULT TValidFG::VerifySignalFrequency(double &dSignalFrequency, std::uint32_t dwSignalType)
{
    const std::uint64_t type =
        dwSignalType != 0 ? dwSignalType : static_cast<std::uint64_t>(Value(idx::SignalType));
    // Of several type bits the lowest counts; no bit, or one beyond the known types, is treated as
    // sine.
    const int ordinal = LowestSetBitIndex(type);
    const auto t = ordinal < 0 || ordinal >= GeneratorSignalTypeCount
                       ? TGeneratorSignalType::gstSine
                       : static_cast<TGeneratorSignalType>(ordinal);
    std::optional<std::int64_t> value = FixedFromDouble(dSignalFrequency, FixedFrequencyBits);
    if (!value) {
        return E_INVALIDARG;
    }
    const double width = t == TGeneratorSignalType::gstPulse ? Fine(idx::Width) : 0;
    const int result = ValidateFrequency(*value, TGeneratorMode::gmSignalFrequency, t, width);
    // Written back even when nothing was clamped, so the caller sees the frequency rounded to the
    // fixed-point grid; that rounding alone still answers 0.
    dSignalFrequency = FixedToDouble(*value, FixedFrequencyBits);
    return result;
}

HRESULT TValidFG::VerifySampleFrequencyArbitrary(double &dSampleFrequency)
{
    std::optional<std::int64_t> value = FixedFromDouble(dSampleFrequency, FixedFrequencyBits);
    if (!value) {
        return E_INVALIDARG;
    }
    const int result = ValidateFrequency(
        *value, TGeneratorMode::gmSampleFrequency, TGeneratorSignalType::gstArbitrary, 0);
    dSampleFrequency = FixedToDouble(*value, FixedFrequencyBits);
    return result;
}

} // namespace kelvara
