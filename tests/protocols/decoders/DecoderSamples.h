#pragma once

// Plain sample blocks for the decoder worker tests.

#include "data/arrays/TJXArray.h"
#include "data/objects/TJXDataNumeric.h"

#include <cstdint>
#include <vector>

namespace kelvara::test {

// Samples of type T numbered from nLow, without a base.
template <class T>
TComPtr<IJXData> Samples(const std::vector<T> &values, std::uint32_t flags, std::int64_t nLow = 0)
{
    TComPtr<TJXDataNumeric> data = NewData<TJXDataNumeric>();
    data->SetArray(TJXArray::CreateOfRaw(
        JXVarTypeOf<T>, values.data(), static_cast<std::int32_t>(values.size()), nLow));
    data->SetFlags(flags);
    return data;
}

} // namespace kelvara::test
