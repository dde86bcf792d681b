/*
 * Packs one batch of usage trace lines into a JSON-RPC request and passes the outcome to the
 * caller's callback.
 */
#include "app/services/UsageStatisticsSender.h"

#include "app/services/JsonRpc.h"
#include "app/services/SystemDescription.h"

namespace kelvara {

void TJSONRPCUsageStatisticsSender::Submit(const WideString &id, std::vector<WideString> lines,
                                           TUsageSubmitDone done)
{
    TJSONValue params = TJSONValue::object();
    params["usid"] = WideToUtf8(id);
    AddAppVersionPair(params);
    TJSONValue traces = TJSONValue::array();
    for (const WideString &line : lines) {
        traces.push_back(WideToUtf8(line));
    }
    params["traces"] = std::move(traces);
    // The callback moves into the lambda because the reply arrives after Submit has returned. It
    // may be empty, and the reply's content is dropped: only success or failure is passed on.
    StartJSONRPCRequest("Kelvara.UsageStatistics", std::move(params),
                        [done = std::move(done)](bool success, TJSONValue) {
                            if (done) {
                                done(success);
                            }
                        });
}

} // namespace kelvara
