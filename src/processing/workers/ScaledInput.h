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

} // namespace kelvara
