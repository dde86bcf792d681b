#pragma once

#include "data/objects/JXSubData.h"
#include "data/objects/NestedDataTestSupport.h"

#include <cstdint>
#include <vector>

namespace kelvara::signal_test {

// Numeric values from index 0 in volts over a millisecond axis, with the given flags.
inline TComPtr<TJXDataNumeric> VoltBlock(std::vector<double> values, std::uint32_t flags)
{
    const auto count = static_cast<std::int64_t>(values.size());
    auto data = data_test::On(data_test::Numeric(data_test::Make<double>(std::move(values)), u"V"),
                              SubData(data_test::Axis(0, 1e-3, u"s").Get(), 0, count, sbmKeep));
    data->SetFlags(flags);
    return data;
}

} // namespace kelvara::signal_test
