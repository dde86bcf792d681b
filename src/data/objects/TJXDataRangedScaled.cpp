#include "data/objects/TJXDataRangedScaled.h"

#include "platform/rtl/Exception.h"

#include <utility>

namespace kelvara {

TJXDataRangedScaled::TJXDataRangedScaled(TComPtr<IJXData> plainData,
                                         double gain,
                                         double offset,
                                         WideString unit)
    : TJXDataInterfaced(plainData, gain, offset, std::move(unit))
{
    // The range is the caller's plain data's, scaled by the caller's gain and offset.
    TComPtr<IJXDataRanged> ranged = Query<IJXDataRanged>(plainData);
    if (!ranged) {
        throw EIntfCastError();
    }
    FMin = ranged->GetMin() * gain + offset;
    FMax = ranged->GetMax() * gain + offset;
    if (FMin > FMax) {
        std::swap(FMin, FMax);
    }
}

} // namespace kelvara
