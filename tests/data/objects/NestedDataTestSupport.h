#pragma once

#include "DataTestSupport.h"
#include "data/arrays/TArrayNew.h"
#include "data/objects/TJXCustomData.h"
#include "data/objects/TJXDataLinear.h"

#include <initializer_list>

namespace kelvara::data_test {

// Numeric data over array in unit.
inline TComPtr<TJXDataNumeric> Numeric(TComPtr<IArrayNew> array, const char16_t *unit = u"V")
{
    auto data = NewData<TJXDataNumeric>();
    data->SetArray(std::move(array));
    data->SetUnit(unit);
    return data;
}

// Nested data holding elements from index low.
inline TComPtr<TJXCustomData> Nested(std::initializer_list<TComPtr<IJXData>> elements,
                                     std::int64_t low = 0)
{
    auto data = NewData<TJXCustomData>();
    data->SetArray(Make<TComPtr<IJXData>>(std::vector<TComPtr<IJXData>>(elements), low));
    return data;
}

// The values of numeric data from its first to its last index.
inline std::vector<double> ValuesOf(IJXData *data)
{
    auto numeric = Query<IJXDataNumeric>(data);
    auto array = data->GetArray();
    std::vector<double> values;
    for (std::int64_t i = array->GetLow(); i <= array->GetHigh(); ++i) {
        values.push_back(numeric->GetValue(i));
    }
    return values;
}

// Data that stands on base.
template <class D>
TComPtr<D> On(TComPtr<D> data, TComPtr<IJXData> base)
{
    data->SetBase(std::move(base));
    return data;
}

// A continuous linear axis.
inline TComPtr<IJXData> Axis(double start, double step, const char16_t *unit)
{
    auto axis = NewData<TJXDataLinear>(true);
    axis->SetStart(start);
    axis->SetDelta(step);
    axis->SetUnit(unit);
    return axis;
}

// A continuous axis in steps of a millisecond.
inline TComPtr<IJXData> Axis()
{
    auto axis = NewData<TJXDataLinear>(/*continuous=*/true);
    axis->SetDelta(0.001);
    return axis;
}

// Data over array that stands on base.
inline TComPtr<IJXData>
Over(TComPtr<IJXData> base, TComPtr<IArrayNew> array, std::uint32_t flags = 4)
{
    auto data = NewData<TJXCustomData>();
    data->SetBase(std::move(base));
    data->SetArray(std::move(array));
    data->SetFlags(flags);
    return data;
}

// The value of numeric data at an index.
inline double ValueAt(IJXData *data, std::int64_t index)
{
    return Query<IJXDataNumeric>(data)->GetValue(index);
}

} // namespace kelvara::data_test
