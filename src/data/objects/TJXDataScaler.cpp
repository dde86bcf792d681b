/*
 * Presents plain data under a gain and an offset without copying any values. Construction first
 * folds an inner scaled view into the new scaling, then keeps the plain data and its axis
 * interface, if it has one. Values, start and step are worked out from these on each call.
 */
#include "data/objects/TJXDataScaler.h"

#include "common/UnitRoutines.h"
#include "data/objects/JXDataRoutines.h"
#include "platform/rtl/Exception.h"

namespace kelvara {

struct TJXDataScaler::TMerged
{
    TComPtr<IJXData> PlainData;
    double Gain;
    double Offset;
    WideString Unit;
};

TJXDataScaler::TMerged
TJXDataScaler::Merge(TComPtr<IJXData> plainData, double gain, double offset, WideString unit)
{
    if (TComPtr<IJXDataScaled> inner = Query<IJXDataScaled>(plainData)) {
        // The offset must be merged before gain is overwritten. Inner gain 2 and offset 3 under
        // gain 10 and offset 1 give offset 31 and gain 20: plain value 4 reads 111 either way.
        offset = offset + gain * inner->GetOffset();
        gain = gain * inner->GetGain();
        if (IsUnknownUnit(unit)) {
            unit = GetDataUnit(inner.Get());
        }
        plainData = inner->GetPlainData();
    }
    return {std::move(plainData), gain, offset, std::move(unit)};
}

TJXDataScaler::TJXDataScaler(TComPtr<IJXData> plainData,
                             double gain,
                             double offset,
                             WideString unit)
    : TJXDataScaler(Merge(std::move(plainData), gain, offset, std::move(unit)))
{}

// The base is initialised first, so FPlainData is already set when the unit and the axis are taken
// from it.
TJXDataScaler::TJXDataScaler(TMerged merged)
    : TJXDataInterfaced(std::move(merged.PlainData))
    , FUnit_(IsUnknownUnit(merged.Unit) ? GetDataUnit(FPlainData.Get()) : std::move(merged.Unit))
    , FGain(merged.Gain)
    , FOffset(merged.Offset)
    , FPlainLinear(Query<IJXDataLinear>(FPlainData))
{}

bool TJXDataScaler::GetInterface(const TGUID &iid, void **obj) noexcept
{
    // The class implements IJXDataLinear for every view, so the query has to be refused here when
    // the plain data is no axis.
    if (iid == IJXDataLinear::IID && !FPlainLinear) {
        return false;
    }
    return TJXDataInterfaced::GetInterface(iid, obj);
}

double TJXDataScaler::GetDelta()
{
    return FPlainLinear ? FGain * FPlainLinear->GetDelta() : 0;
}

double TJXDataScaler::GetStart()
{
    return FPlainLinear ? FGain * FPlainLinear->GetStart() + FOffset : 0;
}

double TJXDataScaler::GetValue(std::int64_t nIndex)
{
    TComPtr<IJXDataNumeric> numeric = Query<IJXDataNumeric>(FPlainData);
    if (!numeric) {
        throw EIntfCastError();
    }
    return FOffset + FGain * numeric->GetValue(nIndex);
}

} // namespace kelvara
