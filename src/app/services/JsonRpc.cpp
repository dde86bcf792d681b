/*
 * Carries one JSON-RPC call from parameters to outcome: the request is numbered, written as
 * compact JSON, gzipped and posted through libcurl, and the reply is checked, inflated and parsed
 * into a success flag with a value. ExecuteJSONRPCRequest runs these steps in the calling thread;
 * TJSONRPCRequestTask runs it on the pool and hands the outcome to a handler. Failures of the
 * transfer come back as error objects with code 0, while bad params throw before an id is taken.
 * The request counter and the endpoint override are shared by the process, the first atomic, the
 * second behind a mutex.
 */
#include "app/services/JsonRpc.h"

#include "app/services/Services_p.h"
#include "common/MakerValues.h"
#include "common/tasks/ThreadExceptions.h"
#include "platform/rtl/CategoryLog.h"
#include "platform/rtl/Exception.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cctype>
#include <curl/curl.h>
#include <memory>
#include <mutex>
#include <zlib.h>

namespace kelvara {

namespace {

using app_services::Trimmed;

std::atomic<std::uint64_t> RequestCounter{0};

// Guards EndpointOverride, which returns a reference, so the lock must be held as long as that
// reference is used. The mutex is not recursive: a holder must not call GetJSONRPCEndpoint or
// SetJSONRPCEndpoint.
std::mutex &EndpointMutex()
{
    static std::mutex mutex;
    return mutex;
}

std::optional<TJSONRPCEndpoint> &EndpointOverride()
{
    static std::optional<TJSONRPCEndpoint> endpoint;
    return endpoint;
}

// Meant for ASCII names such as header fields and schemes. The unsigned char parameter matters:
// std::tolower is undefined for the negative values a plain char can yield.
std::string Lower(std::string_view text)
{
    std::string result(text);
    std::transform(result.begin(), result.end(), result.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return result;
}

// The deepest nesting of arrays and objects in a JSON text, strings left out; stops counting
// beyond `limit`. Deeper values would exhaust the stack of the code that walks them.
bool NestedDeeperThan(std::string_view text, std::size_t limit) noexcept
{
    std::size_t depth = 0;
    bool inString = false;
    bool escaped = false;
    for (const char c : text) {
        // Brackets inside strings do not count. In ["\"["] the backslash makes the next quote part
        // of the string, so the second bracket is still inside it and the depth peaks at 1.
        if (inString) {
            if (escaped) {
                escaped = false;
            } else if (c == '\\') {
                escaped = true;
            } else if (c == '"') {
                inString = false;
            }
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > limit) {
                return true;
            }
        } else if ((c == ']' || c == '}') && depth > 0) {
            --depth;
        }
    }
    return false;
}

constexpr std::size_t NestingLimit = 512;

// Must run before the other libcurl calls here. With call_once, threads that arrive together wait
// until one of them has finished the initialization.
void GlobalCurlInit()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct TEasyDeleter
{
    void operator()(CURL *easy) const noexcept { curl_easy_cleanup(easy); }
};
struct TMultiDeleter
{
    void operator()(CURLM *multi) const noexcept { curl_multi_cleanup(multi); }
};
struct TListDeleter
{
    void operator()(curl_slist *list) const noexcept { curl_slist_free_all(list); }
};

// Collects what the two callbacks deliver during the transfer; HttpsPost fills Status after it has
// ended. Body holds the bytes as received, still compressed if ContentEncoding says so.
struct THttpReply
{
    std::int64_t Status = 0;
    std::string StatusText;
    std::string ContentEncoding;
    std::string Body;
    // The body stops one byte beyond this; ParseJSONRPCReply then refuses it.
    std::size_t Limit = 0;
};

std::size_t WriteBody(char *data, std::size_t size, std::size_t count, void *user) noexcept
{
    auto &reply = *static_cast<THttpReply *>(user);
    const std::size_t bytes = size * count;
    // With Limit 10 and 8 bytes held, room is 3: a chunk of 5 has 3 bytes appended, which makes
    // 11, and the function reports 0. The one extra byte tells an oversized body from one of
    // exactly Limit bytes.
    const std::size_t room = reply.Limit + 1 - std::min(reply.Body.size(), reply.Limit + 1);
    reply.Body.append(data, std::min(bytes, room));
    // Ending the transfer with a write error once the limit is passed.
    return bytes <= room ? bytes : 0;
}

std::size_t ReadHeader(char *data, std::size_t size, std::size_t count, void *user) noexcept
{
    auto &reply = *static_cast<THttpReply *>(user);
    const std::string_view line = Trimmed(std::string_view(data, size * count));
    if (line.substr(0, 5) == "HTTP/") {
        // A new response (after an interim one): "HTTP/1.1 404 Not Found" or "HTTP/2 404".
        reply.ContentEncoding.clear();
        reply.StatusText.clear();
        const std::size_t codeStart = line.find(' ');
        if (codeStart != std::string_view::npos) {
            const std::string_view rest = line.substr(codeStart + 1);
            // "404 Not Found" gives "Not Found", while a bare "404" has no second space and leaves
            // StatusText empty, so that StandardReasonPhrase is used later.
            const std::size_t textStart = rest.find(' ');
            if (textStart != std::string_view::npos) {
                reply.StatusText = std::string(Trimmed(rest.substr(textStart + 1)));
            }
        }
    } else if (const std::size_t colon = line.find(':'); colon != std::string_view::npos
               && Lower(Trimmed(line.substr(0, colon))) == "content-encoding") {
        reply.ContentEncoding = std::string(Trimmed(line.substr(colon + 1)));
    }
    return size * count;
}

// One POST; Exception with the transport's message when the transfer fails.
THttpReply HttpsPost(const TJSONRPCEndpoint &endpoint, const std::string &body, TJxCustomTask *task)
{
    GlobalCurlInit();
    std::unique_ptr<CURL, TEasyDeleter> easy(curl_easy_init());
    std::unique_ptr<CURLM, TMultiDeleter> multi(curl_multi_init());
    if (!easy || !multi) {
        throw Exception("The network library could not be started.");
    }
    THttpReply reply;
    reply.Limit = endpoint.ReplyLimit;
    std::array<char, CURL_ERROR_SIZE> errorText{};
    curl_slist *headers = nullptr;
    // Accept-Encoding is sent as a plain header and not through libcurl's own option, so the body
    // arrives still compressed and ParseJSONRPCReply inflates it under the limit. The empty
    // "Expect:" keeps libcurl from waiting for a 100 Continue before a larger body.
    for (const char *header : {"Content-Type: application/json", "Accept-Encoding: gzip",
                               "Content-Encoding: gzip", "Expect:"}) {
        curl_slist *next = curl_slist_append(headers, header);
        if (next == nullptr) {
            curl_slist_free_all(headers);
            throw Exception("The network library could not be started.");
        }
        headers = next;
    }
    std::unique_ptr<curl_slist, TListDeleter> headerList(headers);
    CURL *handle = easy.get();
    curl_easy_setopt(handle, CURLOPT_URL, endpoint.Url.c_str());
    // Other protocols fail inside libcurl. Redirects are not followed, since that option stays
    // off, so a 3xx status reaches ParseJSONRPCReply and becomes a failure.
    curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "https");
    curl_easy_setopt(handle, CURLOPT_REDIR_PROTOCOLS_STR, "https");
    curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(handle, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!endpoint.CertificateFile.empty()) {
        curl_easy_setopt(handle, CURLOPT_CAINFO, endpoint.CertificateFile.c_str());
    }
    curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(endpoint.ConnectTimeoutMs));
    curl_easy_setopt(handle, CURLOPT_TIMEOUT_MS, static_cast<long>(endpoint.TotalTimeoutMs));
    curl_easy_setopt(handle, CURLOPT_HTTPHEADER, headerList.get());
    curl_easy_setopt(handle, CURLOPT_POST, 1L);
    // The size is given because a gzip body may contain zero bytes, at which libcurl would
    // otherwise stop. CURLOPT_POSTFIELDS does not copy, so `body` must live until the transfer
    // ends.
    curl_easy_setopt(handle, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
    curl_easy_setopt(handle, CURLOPT_POSTFIELDS, body.data());
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, &WriteBody);
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, &reply);
    curl_easy_setopt(handle, CURLOPT_HEADERFUNCTION, &ReadHeader);
    curl_easy_setopt(handle, CURLOPT_HEADERDATA, &reply);
    curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, errorText.data());

    curl_multi_add_handle(multi.get(), handle);
    // Removed before the handles are cleaned up, on every way out.
    struct TRemove
    {
        CURLM *Multi;
        CURL *Easy;
        ~TRemove() { curl_multi_remove_handle(Multi, Easy); }
    } remove{multi.get(), handle};

    CURLcode result = CURLE_OK;
    // The multi interface drives a single transfer so that control returns between steps and the
    // task can be polled; curl_easy_perform would block until the end. A failed transfer shows in
    // the DONE message, not in the result of curl_multi_perform.
    for (;;) {
        int running = 0;
        const CURLMcode step = curl_multi_perform(multi.get(), &running);
        if (step != CURLM_OK) {
            throw Exception(std::string(curl_multi_strerror(step)));
        }
        int messages = 0;
        bool done = false;
        while (CURLMsg *message = curl_multi_info_read(multi.get(), &messages)) {
            if (message->msg == CURLMSG_DONE) {
                result = message->data.result;
                done = true;
            }
        }
        if (done || running == 0) {
            break;
        }
        // Waits at most 100 ms, so that a cancelled task ends soon.
        curl_multi_poll(multi.get(), nullptr, 0, 100, nullptr);
        if (task != nullptr) {
            task->CheckCancelled();
        }
    }
    // A write error caused by WriteBody counts as a reply, not as a failed transfer: the status is
    // still read, and a 2xx one then ends as "Client error" through the size check in
    // ParseJSONRPCReply.
    const bool overLimit = result == CURLE_WRITE_ERROR && reply.Body.size() > reply.Limit;
    if (result != CURLE_OK && !overLimit) {
        const std::string text = errorText[0] != '\0' ? std::string(errorText.data())
                                                       : std::string(curl_easy_strerror(result));
        throw Exception(std::string(Trimmed(text)));
    }
    long status = 0;
    curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status);
    reply.Status = status;
    return reply;
}

} // namespace

TJSONRPCEndpoint GetJSONRPCEndpoint()
{
    {
        const std::lock_guard<std::mutex> lock(EndpointMutex());
        if (EndpointOverride()) {
            return *EndpointOverride();
        }
    }
    TJSONRPCEndpoint endpoint;
    std::string server = WideToUtf8(MakerValues().UpdateServer);
    // Slashes at the end go first so that the path is joined with exactly one: "host//" becomes
    // "host", then gains the scheme and "/jsonrpc". An empty value leaves Url empty, which
    // ExecuteJSONRPCRequest reports as NoUpdateServerMessage.
    while (!server.empty() && server.back() == '/') {
        server.pop_back();
    }
    if (!server.empty()) {
        if (server.find("://") == std::string::npos) {
            server = "https://" + server;
        }
        endpoint.Url = server + "/jsonrpc";
    }
    return endpoint;
}

void SetJSONRPCEndpoint(std::optional<TJSONRPCEndpoint> endpoint)
{
    const std::lock_guard<std::mutex> lock(EndpointMutex());
    EndpointOverride() = std::move(endpoint);
}

TJSONValue CreateJSONRPCError(std::int64_t code, std::string_view message)
{
    TJSONValue error = TJSONValue::object();
    error["code"] = code;
    error["message"] = std::string(message);
    return error;
}

std::uint64_t NextJSONRPCRequestId() noexcept
{
    return RequestCounter.fetch_add(1) + 1;
}

void CheckJSONRPCParams(const std::optional<TJSONValue> &params)
{
    // A missing optional passes, but one that holds JSON null is refused like a number or string.
    if (params && !params->is_object() && !params->is_array()) {
        throw Exception("Value must be object or array");
    }
}

std::string JSONRPCRequestText(std::string_view method,
                               const std::optional<TJSONValue> &params,
                               std::uint64_t id)
{
    CheckJSONRPCParams(params);
    TJSONValue request = TJSONValue::object();
    request["jsonrpc"] = "2.0";
    request["method"] = std::string(method);
    if (params) {
        request["params"] = *params;
    }
    request["id"] = id;
    // Without params, method "ping" with id 7 gives {"jsonrpc":"2.0","method":"ping","id":7}.
    // Bytes that are not valid UTF-8 are replaced by U+FFFD; the default handler would throw.
    return request.dump(-1, ' ', false, TJSONValue::error_handler_t::replace);
}

std::string GzipCompress(std::string_view bytes)
{
    z_stream stream{};
    // 31 is the largest window, 15 bits, plus 16 for a gzip header and trailer instead of the zlib
    // ones.
    if (deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 31, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
        throw Exception("The compression could not be started.");
    }
    std::string output;
    // deflateBound gives the most the input can need, so a single deflate call with Z_FINISH can
    // end the stream; the string is cut to total_out afterwards.
    output.resize(deflateBound(&stream, static_cast<uLong>(bytes.size())) + 32);
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(bytes.data()));
    stream.avail_in = static_cast<uInt>(bytes.size());
    stream.next_out = reinterpret_cast<Bytef *>(output.data());
    stream.avail_out = static_cast<uInt>(output.size());
    const int result = deflate(&stream, Z_FINISH);
    output.resize(stream.total_out);
    deflateEnd(&stream);
    if (result != Z_STREAM_END) {
        throw Exception("The request could not be compressed.");
    }
    return output;
}

std::optional<std::string> GzipInflate(std::string_view bytes, std::size_t limit)
{
    z_stream stream{};
    if (inflateInit2(&stream, 31) != Z_OK) {
        return std::nullopt;
    }
    std::string output;
    std::array<char, 16384> chunk{};
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(bytes.data()));
    stream.avail_in = static_cast<uInt>(bytes.size());
    int result = Z_OK;
    // Each round inflates at most 16384 bytes and tests the sum before appending. With a limit of
    // 20000, a first full chunk fits, but a second of 5000 would make 21384 and is refused.
    while (result == Z_OK) {
        stream.next_out = reinterpret_cast<Bytef *>(chunk.data());
        stream.avail_out = static_cast<uInt>(chunk.size());
        result = inflate(&stream, Z_NO_FLUSH);
        const std::size_t produced = chunk.size() - stream.avail_out;
        if (output.size() + produced > limit) {
            result = Z_BUF_ERROR;
            break;
        }
        output.append(chunk.data(), produced);
        // Everything read and nothing more to give: a truncated stream.
        if (result == Z_OK && stream.avail_in == 0 && produced == 0) {
            result = Z_BUF_ERROR;
        }
    }
    inflateEnd(&stream);
    // Z_STREAM_END means the trailer's checksum and length matched too, so partial output of a
    // damaged stream is dropped. Bytes after the first gzip stream are not looked at.
    if (result != Z_STREAM_END) {
        return std::nullopt;
    }
    return output;
}

std::string_view StandardReasonPhrase(std::int64_t status) noexcept
{
    switch (status) {
    case 200: return "OK";
    case 201: return "Created";
    case 202: return "Accepted";
    case 204: return "No Content";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 304: return "Not Modified";
    case 307: return "Temporary Redirect";
    case 308: return "Permanent Redirect";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 408: return "Request Timeout";
    case 409: return "Conflict";
    case 410: return "Gone";
    case 413: return "Content Too Large";
    case 415: return "Unsupported Media Type";
    case 429: return "Too Many Requests";
    case 500: return "Internal Server Error";
    case 501: return "Not Implemented";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    case 504: return "Gateway Timeout";
    default: return "";
    }
}

TJSONRPCOutcome ParseJSONRPCReply(std::uint64_t id, std::int64_t status, std::string_view statusText,
                                  std::string_view contentEncoding, std::string_view body,
                                  std::size_t limit)
{
    if (status < 200 || status > 299) {
        const std::string_view text = statusText.empty() ? StandardReasonPhrase(status) : statusText;
        return {false, CreateJSONRPCError(status, text)};
    }
    const TJSONRPCOutcome clientError{false, CreateJSONRPCError(0, ClientErrorMessage)};
    if (body.size() > limit) {
        return clientError;
    }
    std::optional<std::string> inflated;
    if (Lower(Trimmed(contentEncoding)) == "gzip") {
        inflated = GzipInflate(body, limit);
        if (!inflated) {
            return clientError;
        }
        // `body` now views the inflated text, so `inflated` must stay alive until parsing is done.
        body = *inflated;
    }
    if (NestedDeeperThan(body, NestingLimit)) {
        return clientError;
    }
    TJSONValue reply = TJSONValue::parse(body, nullptr, /*allow_exceptions=*/false);
    if (reply.is_discarded()) {
        return clientError;
    }
    // Null instead of an error object marks this case: a reply such as [1] parses but is no
    // JSON-RPC object.
    if (!reply.is_object()) {
        return {false, nullptr};
    }
    const auto version = reply.find("jsonrpc");
    const auto replyId = reply.find("id");
    // The JSON library stores parsed non-negative integers as unsigned, and is_number_integer is
    // true for both kinds, hence the two branches. For id 7 the integer 7 matches, but "7", 7.0
    // and null do not, so an error sent with a null id ends as "Client error".
    const bool sameId = replyId != reply.end()
                        && ((replyId->is_number_unsigned() && replyId->get<std::uint64_t>() == id)
                            || (replyId->is_number_integer() && !replyId->is_number_unsigned()
                                && replyId->get<std::int64_t>() >= 0
                                && static_cast<std::uint64_t>(replyId->get<std::int64_t>()) == id));
    if (version != reply.end() && version->is_string() && version->get<std::string>() == "2.0" && sameId) {
        // Presence decides, not the value: "result": null is a success, and a result wins over an
        // error beside it.
        if (const auto result = reply.find("result"); result != reply.end()) {
            return {true, std::move(*result)};
        }
        if (const auto error = reply.find("error"); error != reply.end()) {
            return {false, std::move(*error)};
        }
    }
    return clientError;
}

bool ExecuteJSONRPCRequest(std::string_view method, const std::optional<TJSONValue> &params,
                           TJSONValue &response, const TJSONRPCEndpoint &endpoint,
                           TJxCustomTask *task)
{
    response = nullptr;
    // Refused params take no id, so the ids of the requests sent stay consecutive.
    CheckJSONRPCParams(params);
    const std::uint64_t id = NextJSONRPCRequestId();
    const std::string text = JSONRPCRequestText(method, params, id);
    if (endpoint.Url.empty()) {
        response = CreateJSONRPCError(0, NoUpdateServerMessage);
        return false;
    }
    if (Lower(endpoint.Url.substr(0, 8)) != "https://") {
        response = CreateJSONRPCError(0, HttpsRequiredMessage);
        return false;
    }
    THttpReply reply;
    try {
        reply = HttpsPost(endpoint, GzipCompress(text), task);
    } catch (const EThread &) {
        throw;
    } catch (const Exception &e) {
        LogLine("network", "request " + std::string(method) + " failed: " + e.what());
        response = CreateJSONRPCError(0, e.what());
        return false;
    }
    TJSONRPCOutcome outcome = ParseJSONRPCReply(id, reply.Status, reply.StatusText,
                                                reply.ContentEncoding, reply.Body, endpoint.ReplyLimit);
    response = std::move(outcome.Response);
    return outcome.Success;
}

bool ExecuteJSONRPCRequest(std::string_view method, const std::optional<TJSONValue> &params,
                           TJSONValue &response)
{
    return ExecuteJSONRPCRequest(method, params, response, GetJSONRPCEndpoint());
}

TJSONRPCRequestTask::TJSONRPCRequestTask(std::string method, std::optional<TJSONValue> params,
                                         TNotifyJSONRPCResponse onResponse)
    : FMethod(std::move(method))
    , FParams(std::move(params))
    , FOnResponse(std::move(onResponse))
    , FEndpoint(GetJSONRPCEndpoint())
{
    // Stopping the pool ends a request that waits for the network.
    SetAllowForcedCancelling(true);
    // OnReady is set here only with a handler, and Execute uses that to tell whether the reply is
    // wanted. The lambda captures the task, so it may run only while the task lives, and it moves
    // the response out, so a second run would not find it.
    if (FOnResponse) {
        OnReady = [this](TJxCustomTask &) { FOnResponse(FSuccess, std::move(FResponse)); };
    }
}

void TJSONRPCRequestTask::Execute()
{
    FResponse = nullptr;
    try {
        FSuccess = ExecuteJSONRPCRequest(FMethod, FParams, FResponse, FEndpoint, this);
    } catch (const EThread &) {
        throw;
    } catch (...) {
        // Other exceptions, such as lack of memory, become a failure with null.
        FSuccess = false;
        FResponse = nullptr;
    }
    FParams.reset();
    if (!OnReady) {
        FResponse = nullptr;
    }
}

void StartJSONRPCRequest(std::string method, std::optional<TJSONValue> params,
                         TNotifyJSONRPCResponse onResponse)
{
    // Checked in the caller's thread: on the pool, the same exception from ExecuteJSONRPCRequest
    // would be caught in Execute and show only as a failure with null.
    if (params && !params->is_object() && !params->is_array()) {
        throw Exception("Value must be object or array");
    }
    auto *task = new TJSONRPCRequestTask(std::move(method), std::move(params), std::move(onResponse));
    task->Start();
}

} // namespace kelvara
