#pragma once

#include "common/TUsageStatistics.h"

#include <memory>

namespace kelvara {

// Sends trace lines as "Kelvara.UsageStatistics" with the params "usid", "appVersion" and
// "traces" (the lines in order); the server took them when its reply has a result.
class TJSONRPCUsageStatisticsSender final : public IUsageStatisticsSender
{
public:
    void Submit(const WideString &id, std::vector<WideString> lines, TUsageSubmitDone done) override;
};

} // namespace kelvara
