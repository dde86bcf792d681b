#pragma once

#include "data/objects/JXDataQueries.h"

namespace kelvara {

// A worker's input taken apart: its plain data, the scaled view over it (nil when there is
// none), the view's gain and offset (1 and 0 without one) and the unit of the shown values.
struct TScaledInput
{
    TComPtr<IJXData> Plain;
    TComPtr<IJXDataScaled> Scaled;
    double Gain = 1;
    double Offset = 0;
    WideString Unit;
};

inline TScaledInput SplitScaling(IJXData *input)
{
    TScaledInput result;
    result.Plain =
        GetDataScalingAndUnit(input, result.Scaled, result.Gain, result.Offset, result.Unit);
    return result;
}

// A worker's input taken apart as by SplitScaling, with its plain data's numeric view and
// samples; both nil unless the plain data is numeric.
struct TNumericInput : TScaledInput
{
    TComPtr<IJXDataNumeric> Numeric;
    TComPtr<IArrayNew> Array;
};

inline TNumericInput SplitNumericInput(IJXData *input)
{
    TNumericInput result;
    static_cast<TScaledInput &>(result) = SplitScaling(input);
    result.Numeric = Query<IJXDataNumeric>(result.Plain);
    if (result.Numeric) {
        result.Array = result.Plain->GetArray();
    }
    return result;
}

} // namespace kelvara
