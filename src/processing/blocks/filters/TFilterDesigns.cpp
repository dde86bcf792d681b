/*
 * Filter designs that turn order, cut-off and sample duration into coefficient arrays on request.
 * Setters only mark the design invalid; the next getter runs Calculate, which checks SettingsValid
 * before doing any arithmetic. Each class level adds its own range check to that of its base.
 */
#include "processing/blocks/filters/TFilterDesigns.h"

#include "common/FieldReplace.h"
#include "processing/blocks/filters/Polynomials.h"

namespace kelvara {

void TCustomFC::Design()
{
    // A failed calculation leaves FValid false, so each later request tries again and gets nil
    // until the settings fit.
    if (!FValid) {
        FValid = Calculate();
    }
}

TComPtr<IArrayNew> TCustomFC::GetNumerators()
{
    Design();
    return FValid ? FNumerators : TComPtr<IArrayNew>();
}

TComPtr<IArrayNew> TCustomFC::GetDenominators()
{
    Design();
    return FValid ? FDenominators : TComPtr<IArrayNew>();
}

void TCustomFC::SetSampleDuration(double value)
{
    // An equal duration keeps the arrays, so a caller may set it for every block without forcing a
    // new design.
    if (value > 0 && Replace(FSampleDuration, value)) {
        Invalidate();
    }
}

void TCustomFC::SettingChanged(const TINotifyEvent &changed)
{
    // Cleared before the event, so a handler that asks for coefficients already gets the new
    // design.
    Invalidate();
    if (changed) {
        changed(static_cast<IFilterCoefficients *>(this));
    }
}

void TCustomFCOrder::SetOrder(std::int32_t value)
{
    if (value >= FOrderMin && value <= FOrderMax && Replace(FOrder, value)) {
        SettingChanged(OnOrderChanged);
    }
}

bool TCustomFCOrder::SettingsValid() const
{
    return TCustomFC::SettingsValid() && FOrderMin <= FOrder && FOrder <= FOrderMax;
}

void TCustomFCCutoff::SetCutoffFrequency(double value)
{
    if (value > 0 && Replace(FCutoffFrequency, value)) {
        SettingChanged(OnCutoffFrequencyChanged);
    }
}

bool TCustomFCCutoff::SettingsValid() const
{
    // The default 1000 Hz has no design at the initial duration of 1 s, where the Nyquist
    // frequency is 0.5 Hz.
    const double nyquist = 0.5 / FSampleDuration;
    return TCustomFCOrder::SettingsValid()
           && FNormalizedCutoffFrequencyMin * nyquist <= FCutoffFrequency
           && FCutoffFrequency <= FNormalizedCutoffFrequencyMax * nyquist;
}

TCustomFCCutoffRC::TCustomFCCutoffRC()
{
    FOrderMin = 1;
    FOrderMax = 10;
    FOrder = 1;
    FNormalizedCutoffFrequencyMin = 0;
    FNormalizedCutoffFrequencyMax = 1.0;
}

bool TFCLowPassRC::Calculate()
{
    if (!SettingsValid()) {
        return false;
    }
    const double fs = 1.0 / FSampleDuration;
    const double omega = PrewarpFrequency(FCutoffFrequency, fs);
    const TTransferFunction analogue =
        TransferFunctionFromPolynomial(PolynomialBinomial(FOrder), omega);
    TransferFunctionToArrays(BilinearTransform(analogue, fs), FNumerators, FDenominators);
    return true;
}

} // namespace kelvara
