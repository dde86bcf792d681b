#pragma once

#include "common/tasks/TJxCustomTask.h"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace kelvara {

// JSON-RPC 2.0 with the update server: one HTTPS POST per call, request and reply bodies
// gzip-compressed, no batching, no notifications, no retry. Values keep their members in
// the order they were added.
using TJSONValue = nlohmann::ordered_json;

// The handler of a reply, on the main thread: whether the server answered with a result,
// and the result, the error the server sent, a client-side error object or null (see
// ParseJSONRPCReply). The handler owns the value.
using TNotifyJSONRPCResponse = std::function<void(bool success, TJSONValue response)>;

// Where and how requests go.
struct TJSONRPCEndpoint
{
    // The https address of the JSON-RPC path; empty when the build has no update server.
    std::string Url;
    // The certificates to trust (a PEM file); empty: the system's store.
    std::string CertificateFile;
    std::int64_t ConnectTimeoutMs = 10'000;
    std::int64_t TotalTimeoutMs = 30'000;
    // Larger replies, compressed or inflated, are refused ("Client error").
    std::size_t ReplyLimit = 1024 * 1024;
};

// The endpoint requests use: the build's update server (KELVARA_MAKER_UPDATE_SERVER, "https://"
// added when it names no scheme) + "/jsonrpc", until SetJSONRPCEndpoint sets another (tests).
TJSONRPCEndpoint GetJSONRPCEndpoint();
// nullopt restores the build's endpoint. Any thread.
void SetJSONRPCEndpoint(std::optional<TJSONRPCEndpoint> endpoint);

// The messages of the client-side failures that come before any connection.
inline constexpr std::string_view NoUpdateServerMessage = "This build of the program has no update server.";
inline constexpr std::string_view HttpsRequiredMessage = "The update server must be reached over HTTPS.";
inline constexpr std::string_view ClientErrorMessage = "Client error";

// {"code": code, "message": message}.
TJSONValue CreateJSONRPCError(std::int64_t code, std::string_view message);

// Exception "Value must be object or array" for params that are neither.
void CheckJSONRPCParams(const std::optional<TJSONValue> &params);
// The request text, compact: "jsonrpc", "method", "params" (only when given), "id".
// Exception "Value must be object or array" for params of another type.
std::string JSONRPCRequestText(std::string_view method, const std::optional<TJSONValue> &params,
                               std::uint64_t id);
// The next request id of the process: 1, 2, ... Any thread.
std::uint64_t NextJSONRPCRequestId() noexcept;

// gzip (window bits 31) at the default level.
std::string GzipCompress(std::string_view bytes);
// The inflated gzip stream; nullopt when it is damaged, truncated or inflates beyond `limit`.
std::optional<std::string> GzipInflate(std::string_view bytes, std::size_t limit);

struct TJSONRPCOutcome
{
    bool Success = false;
    TJSONValue Response;
};

// The outcome of an HTTP reply to request `id`:
//  - status outside 200-299: failure, {"code": status, "message": statusText} (the status's
//    standard phrase when the text is empty, as over HTTP/2);
//  - a body (inflated when `contentEncoding` is gzip) beyond `limit`, damaged, not JSON or
//    nested deeper than 512 levels: failure, "Client error";
//  - valid JSON that is not an object: failure with null;
//  - an object with "jsonrpc" "2.0" and the same integer "id": success with "result" when it
//    has one, else failure with its "error";
//  - any other object: failure, "Client error".
TJSONRPCOutcome ParseJSONRPCReply(std::uint64_t id, std::int64_t status, std::string_view statusText,
                                  std::string_view contentEncoding, std::string_view body,
                                  std::size_t limit = TJSONRPCEndpoint{}.ReplyLimit);
// The standard reason phrase of an HTTP status; "" for an unknown one.
std::string_view StandardReasonPhrase(std::int64_t status) noexcept;

// One request, synchronously in the calling thread; the success flag, with `response` as
// ParseJSONRPCReply gives it. A failure of the transfer (no connection, name not resolved,
// certificate refused, time-out) gives {"code": 0, "message": the transport's message}; an
// endpoint without an address, or not https, fails at once with code 0 before connecting.
// `task`, when given, is polled at its cancellation point while the transfer waits, so that
// stopping the task pool ends a hanging request.
bool ExecuteJSONRPCRequest(std::string_view method, const std::optional<TJSONValue> &params,
                           TJSONValue &response, const TJSONRPCEndpoint &endpoint,
                           TJxCustomTask *task = nullptr);
bool ExecuteJSONRPCRequest(std::string_view method, const std::optional<TJSONValue> &params,
                           TJSONValue &response);

// One request as a task of the task pool; with a handler, its OnReady calls it on the main
// thread. The endpoint is taken when the task is made. The task frees itself.
class TJSONRPCRequestTask final : public TJxTask
{
public:
    TJSONRPCRequestTask(std::string method, std::optional<TJSONValue> params,
                        TNotifyJSONRPCResponse onResponse);
    const char *ClassName() const noexcept override { return "TJSONRPCRequestTask"; }

protected:
    void Execute() override;

private:
    std::string FMethod;
    std::optional<TJSONValue> FParams;
    bool FSuccess = false;
    TJSONValue FResponse;
    TNotifyJSONRPCResponse FOnResponse;
    TJSONRPCEndpoint FEndpoint;
};

// Starts one request on the task pool and returns at once; `onResponse` (may be empty) runs
// on the main thread with the outcome. Exception for params that are neither object nor
// array. Main thread.
void StartJSONRPCRequest(std::string method, std::optional<TJSONValue> params,
                         TNotifyJSONRPCResponse onResponse);

} // namespace kelvara
