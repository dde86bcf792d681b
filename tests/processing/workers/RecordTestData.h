#pragma once

#include "data/arrays/TJXArray.h"
#include "data/objects/JXDataQueries.h"
#include "data/objects/TJXDataLinear.h"
#include "data/objects/TJXDataNumeric.h"
#include "data/objects/TJXDataRanged.h"
#include "data/objects/TJXDataScaler.h"

#include <cstdint>
#include <vector>

namespace kelvara::test {

// Records for the workers that take one data object: values of element type T on a linear
// axis, optionally ranged.
template <class T = double>
TComPtr<IJXData> NumericRecord(const std::vector<T> &values,
                               double delta = 1,
                               double start = 0,
                               const WideString &unit = u"V",
                               const WideString &axisUnit = {})
{
    TComPtr<TJXDataLinear> axis = NewData<TJXDataLinear>(/*continuous=*/true);
    axis->SetStart(start);
    axis->SetDelta(delta);
    if (!axisUnit.empty()) {
        axis->SetUnit(axisUnit);
    }
    axis->SetArray(axis->GetArray()->Slice(0, static_cast<std::int32_t>(values.size())));
    TComPtr<TJXDataNumeric> data = NewData<TJXDataNumeric>();
    data->SetArray(TJXArray::CreateOfRaw(
        JXVarTypeOf<T>, values.data(), static_cast<std::int32_t>(values.size()), 0));
    data->SetBase(axis);
    data->SetUnit(unit);
    data->SetFlags(5);
    return data;
}

// A constant record of `count` Float64 values.
inline TComPtr<IJXData> ConstantRecord(double value, std::int32_t count = 4, double delta = 1)
{
    return NumericRecord(std::vector<double>(static_cast<std::size_t>(count), value), delta);
}

// data with the range min … max.
inline TComPtr<IJXData> WithRange(IJXData *data, double min, double max)
{
    return DataWithRange(data, min, max);
}

// A scaled view of data: its values times gain plus offset, in unit.
inline TComPtr<IJXData>
ScaledView(IJXData *data, double gain, double offset, const WideString &unit)
{
    return NewData<TJXDataScaler>(TComPtr<IJXData>(data), gain, offset, unit);
}

// The values of numeric data (through its scaling), in index order.
inline std::vector<double> ValuesOf(IJXData *data)
{
    std::vector<double> values;
    const TComPtr<IJXDataNumeric> numeric = Query<IJXDataNumeric>(TComPtr<IJXData>(data));
    const TComPtr<IArrayNew> array = data ? data->GetArray() : TComPtr<IArrayNew>();
    if (!numeric || !array) {
        return values;
    }
    for (std::int64_t i = array->GetLow(); i <= array->GetHigh(); ++i) {
        values.push_back(numeric->GetValue(i));
    }
    return values;
}

// The element type of the array under any scaling.
inline TJXVarType RawType(IJXData *data)
{
    return GetUnscaledData(data)->GetArray()->GetElementType();
}

} // namespace kelvara::test
