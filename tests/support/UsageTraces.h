#pragma once

#include "common/TUsageStatistics.h"

#include <string>

namespace kelvara::testing {

// The path of the latest usage trace ("<number>|<seconds>|<path>"); empty without one.
inline std::u16string LastTrace()
{
    const auto &traces = GlobalUsageStatistics().Traces();
    if (traces.empty()) {
        return {};
    }
    const std::u16string &line = traces.back();
    return line.substr(line.rfind(u'|') + 1);
}

} // namespace kelvara::testing
