/*
 * Exercises a JSON-RPC client against a local scripted server, from the exact bytes of a request
 * to the outcome made of a reply. Blocking calls are checked first, then the request builder and
 * the reply parser on their own, and last the task version, whose handler arrives through a
 * message loop the test pumps by hand. The server is one shared instance: a test scripts its
 * answers before sending and afterwards reads the requests it recorded, so exact request counts
 * rely on Script starting a fresh record.
 */
#include "app/services/JsonRpc.h"

#include "common/tasks/TaskPool.h"
#include "platform/messages/TManualMessageLoop.h"
#include "platform/rtl/Exception.h"
#include "support/JsonRpcTestServer.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <chrono>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>

namespace kelvara {
namespace {

using json = nlohmann::json;
using testing::TJsonRpcTestServer;

class JsonRpcTest : public ::testing::Test
{
protected:
    // A fatal failure in SetUp makes GoogleTest skip the test body, so nothing is sent to a server
    // that did not start.
    void SetUp() override { ASSERT_TRUE(Server.Running()); }

    TJsonRpcTestServer &Server = TJsonRpcTestServer::Instance();
};

// The ids come from a counter that outlives one call, so the starting value is not assumed: the
// first id is read from the recorded body and the second must be exactly one higher.
TEST_F(JsonRpcTest, SendsCompressedOrderedRequestsWithConsecutiveIds)
{
    // With an empty script the server still answers, and both accepted calls end in success with a
    // null result.
    Server.Script(json::array());
    TJSONValue response;
    EXPECT_TRUE(ExecuteJSONRPCRequest("m", TJSONValue{{"a", 1}}, response, Server.Endpoint()));
    // Refused before sending: it takes no id.
    EXPECT_THROW(ExecuteJSONRPCRequest("x", TJSONValue(1), response, Server.Endpoint()), Exception);
    EXPECT_TRUE(ExecuteJSONRPCRequest("n", std::nullopt, response, Server.Endpoint()));
    EXPECT_TRUE(response.is_null());

    const std::vector<json> requests = Server.Requests();
    ASSERT_EQ(requests.size(), 2u);
    const json &headers = requests[0]["headers"];
    EXPECT_EQ(requests[0]["path"], "/jsonrpc");
    EXPECT_EQ(requests[0]["method"], "POST");
    EXPECT_EQ(headers["content-type"], "application/json");
    EXPECT_EQ(headers["accept-encoding"], "gzip");
    EXPECT_EQ(headers["content-encoding"], "gzip");
    EXPECT_FALSE(headers.contains("user-agent"));

    const std::uint64_t id = TJsonRpcTestServer::Body(requests[0])["id"].get<std::uint64_t>();
    // Comparing the text rather than parsed JSON pins the member order. It also shows that absent
    // params leave out the member instead of sending null.
    EXPECT_EQ(requests[0]["body"],
              R"({"jsonrpc":"2.0","method":"m","params":{"a":1},"id":)" + std::to_string(id) + "}");
    EXPECT_EQ(requests[1]["body"],
              R"({"jsonrpc":"2.0","method":"n","id":)" + std::to_string(id + 1) + "}");
}

TEST_F(JsonRpcTest, RepliesGiveTheirOutcomes)
{
    struct TCase
    {
        const char *Name;
        // Tells the server what to send. An answer under "json" gets the request's own id filled
        // in, unless "echo_id" is false, which keeps the given 0 and so makes the ids differ.
        json Answer;
        bool Success;
        TJSONValue Response;
    };
    // 2002 characters, twice the limit of 1000 set below. Compressed, this run of one letter is
    // far smaller than 1000 bytes, so the gzip case passes only if the limit counts inflated
    // bytes.
    const std::string big = "\"" + std::string(2000, 'x') + "\"";
    // A reply's error member is handed on unchanged, an HTTP failure gives its status as the code,
    // and a malformed or mismatched reply gives code 0 with "Client error". Valid JSON that is not
    // an object fails too, but with a null response instead of an error object.
    const TCase cases[] = {
        {"result", {{"json", {{"jsonrpc", "2.0"}, {"result", {1, 2}}}}}, true, TJSONValue{1, 2}},
        {"null result", {{"json", {{"jsonrpc", "2.0"}, {"result", nullptr}}}}, true, nullptr},
        {"error",
         {{"json", {{"jsonrpc", "2.0"}, {"error", {{"code", -32601}, {"message", "no"}}}}}},
         false,
         TJSONValue{{"code", -32601}, {"message", "no"}}},
        {"another id",
         {{"json", {{"jsonrpc", "2.0"}, {"id", 0}, {"result", 1}}}, {"echo_id", false}},
         false,
         CreateJSONRPCError(0, "Client error")},
        {"another version", {{"json", {{"jsonrpc", "1.0"}, {"result", 1}}}}, false,
         CreateJSONRPCError(0, "Client error")},
        {"plain body", {{"json", {{"jsonrpc", "2.0"}, {"result", "plain"}}}, {"gzip", false}}, true,
         "plain"},
        {"not found", {{"status", 404}, {"body", "gone"}}, false, CreateJSONRPCError(404, "Not Found")},
        {"own reason", {{"status", 503}, {"reason", "Down For Repair"}, {"body", ""}}, false,
         CreateJSONRPCError(503, "Down For Repair")},
        {"not JSON", {{"body", "{\"jsonrpc\":"}}, false, CreateJSONRPCError(0, "Client error")},
        {"over the limit", {{"body", "{\"jsonrpc\":\"2.0\",\"id\":1,\"result\":" + big + "}"}}, false,
         CreateJSONRPCError(0, "Client error")},
        {"plain body over the limit", {{"body", "[" + big + "]"}, {"gzip", false}}, false,
         CreateJSONRPCError(0, "Client error")},
        {"not an object", {{"json", json::array({1})}}, false, nullptr},
    };
    TJSONRPCEndpoint endpoint = Server.Endpoint();
    endpoint.ReplyLimit = 1000;
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        Server.Script(json::array({c.Answer}));
        // No case expects this value, so a call that never writes its response fails. A default
        // null would hide that in the cases that expect null.
        TJSONValue response = "untouched";
        EXPECT_EQ(ExecuteJSONRPCRequest("m", TJSONValue::object(), response, endpoint), c.Success);
        EXPECT_EQ(response, c.Response);
    }
}

// A port on which nothing listens: bound, then closed again.
int ClosedPort()
{
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    // The port stays 0, which lets the system choose a free one; getsockname then reads back the
    // choice.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(s, reinterpret_cast<sockaddr *>(&address), sizeof address);
    socklen_t length = sizeof address;
    ::getsockname(s, reinterpret_cast<sockaddr *>(&address), &length);
    ::close(s);
    return ntohs(address.sin_port);
}

TEST_F(JsonRpcTest, TransportFailuresGiveCodeZeroWithTheirMessage)
{
    // The answer is held back for much longer than the 300 ms total time-out, so the client has to
    // give up by itself.
    Server.Script(json::array({{{"delay", 3}}}));
    TJSONRPCEndpoint slow = Server.Endpoint();
    slow.TotalTimeoutMs = 300;
    TJSONRPCEndpoint nobody = Server.Endpoint();
    nobody.Url = "https://127.0.0.1:" + std::to_string(ClosedPort()) + "/jsonrpc";
    TJSONRPCEndpoint untrusted = Server.Endpoint();
    // The server itself is reachable here; only the missing certificate file makes the connection
    // fail.
    untrusted.CertificateFile = "/nonexistent/cert.pem";
    TJSONRPCEndpoint plain = Server.Endpoint();
    plain.Url = "http://127.0.0.1:" + std::to_string(ClosedPort()) + "/jsonrpc";
    TJSONRPCEndpoint none = Server.Endpoint();
    none.Url.clear();

    struct TCase
    {
        const char *Name;
        TJSONRPCEndpoint Endpoint;
        std::string Message; // empty: the transport's own, not empty
    };
    const TCase cases[] = {
        {"time-out", slow, ""},
        {"nobody listening", nobody, ""},
        {"certificate not trusted", untrusted, ""},
        {"plain http", plain, std::string(HttpsRequiredMessage)},
        {"no server", none, std::string(NoUpdateServerMessage)},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        TJSONValue response;
        EXPECT_FALSE(ExecuteJSONRPCRequest("m", std::nullopt, response, c.Endpoint));
        EXPECT_EQ(response["code"], 0);
        const std::string message = response["message"].get<std::string>();
        // The transport words its own messages, so the test asks only that there is one.
        if (c.Message.empty()) {
            EXPECT_FALSE(message.empty());
        } else {
            EXPECT_EQ(message, c.Message);
        }
    }
    // Only the time-out reached the server: the http address was refused before connecting.
    EXPECT_EQ(Server.Requests().size(), 1u);
}

TEST(JsonRpcRequestTextTest, ParamsMustBeObjectOrArray)
{
    EXPECT_EQ(JSONRPCRequestText("m", TJSONValue::array({1, "x"}), 7),
              R"({"jsonrpc":"2.0","method":"m","params":[1,"x"],"id":7})");
    // A JSON null is a value and is refused like a number or text; leaving params out takes
    // std::nullopt instead.
    for (const TJSONValue &params : {TJSONValue(1), TJSONValue("x"), TJSONValue(nullptr)}) {
        try {
            JSONRPCRequestText("m", params, 1);
            ADD_FAILURE() << params.dump();
        } catch (const Exception &e) {
            EXPECT_STREQ(e.what(), "Value must be object or array");
        }
    }
}

TEST(ParseJSONRPCReplyTest, ReadsRepliesDefensively)
{
    const std::string okay = R"({"jsonrpc":"2.0","id":5,"result":{"b":1,"a":2}})";
    struct TCase
    {
        const char *Name;
        std::int64_t Status;
        std::string Text;
        std::string Encoding;
        std::string Body;
        bool Success;
        TJSONValue Response;
    };
    const TJSONValue clientError = CreateJSONRPCError(0, "Client error");
    // The cases are parsed for request id 5 with a limit of 4096 bytes. The spaces make one body
    // inflate to 5047 bytes, over the limit although its compressed form is small. The 600 nested
    // arrays take only 1200 bytes, so it is their depth that is refused: a parsed array would give
    // a null response, as the bare number does. A missing reason is looked up from the status, so
    // 404 gives "Not Found" and the unknown 599 an empty text.
    const TCase cases[] = {
        {"gzip result keeps member order", 200, "OK", "GZIP", GzipCompress(okay), true,
         TJSONValue::parse(R"({"b":1,"a":2})")},
        {"plain", 204, "", "", okay, true, TJSONValue::parse(R"({"b":1,"a":2})")},
        {"reason missing over HTTP/2", 404, "", "", "", false, CreateJSONRPCError(404, "Not Found")},
        {"unknown status without reason", 599, "", "", "", false, CreateJSONRPCError(599, "")},
        {"damaged gzip", 200, "OK", "gzip", okay, false, clientError},
        {"truncated gzip", 200, "OK", "gzip", GzipCompress(okay).substr(0, 20), false, clientError},
        {"gzip inflating beyond the limit", 200, "OK", "gzip", GzipCompress(std::string(5000, ' ') + okay),
         false, clientError},
        {"id as text", 200, "OK", "", R"({"jsonrpc":"2.0","id":"5","result":1})", false, clientError},
        {"negative id", 200, "OK", "", R"({"jsonrpc":"2.0","id":-5,"result":1})", false, clientError},
        {"neither member", 200, "OK", "", R"({"jsonrpc":"2.0","id":5})", false, clientError},
        {"result wins over error", 200, "OK", "", R"({"jsonrpc":"2.0","id":5,"error":1,"result":2})",
         true, 2},
        {"nested too deep", 200, "OK", "", std::string(600, '[') + std::string(600, ']'), false,
         clientError},
        {"top level a number", 200, "OK", "", "5", false, nullptr},
        {"empty", 200, "OK", "", "", false, clientError},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        const TJSONRPCOutcome outcome = ParseJSONRPCReply(5, c.Status, c.Text, c.Encoding, c.Body, 4096);
        EXPECT_EQ(outcome.Success, c.Success);
        EXPECT_EQ(outcome.Response, c.Response);
        // The text comparison also pins member order, such as b before a.
        EXPECT_EQ(outcome.Response.dump(), c.Response.dump());
    }
}

class JsonRpcTaskTest : public JsonRpcTest
{
protected:
    void SetUp() override
    {
        // A failed assertion in the base returns only from the base function, so the pool is
        // started even then and TearDown has something to stop.
        JsonRpcTest::SetUp();
        StartTaskPool(Loop, 2);
        // StartJSONRPCRequest takes no endpoint argument and uses this shared setting, which
        // TearDown clears for the tests that follow.
        SetJSONRPCEndpoint(Server.Endpoint());
    }
    void TearDown() override
    {
        // The pool was given Loop, so it has to stop before that member is destroyed. One test has
        // already stopped it by now, so a second stop must do no harm.
        StopTaskPool();
        SetJSONRPCEndpoint(std::nullopt);
    }

    TManualMessageLoop Loop;
};

TEST_F(JsonRpcTaskTest, TheHandlerRunsOnTheMainThreadWithTheOutcome)
{
    Server.Script(json::array({{{"json", {{"jsonrpc", "2.0"}, {"result", "done"}}}}}));
    const std::thread::id mainThread = std::this_thread::get_id();
    std::optional<std::pair<bool, TJSONValue>> outcome;
    // The handler runs inside ProcessMessages on this thread, so it can write the captured local
    // without a lock.
    StartJSONRPCRequest("m", TJSONValue{{"a", 1}}, [&](bool success, TJSONValue response) {
        EXPECT_EQ(std::this_thread::get_id(), mainThread);
        outcome.emplace(success, std::move(response));
    });
    // No messages have been processed yet, so even a request that is already finished cannot have
    // reached the handler.
    EXPECT_FALSE(outcome.has_value());
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!outcome && std::chrono::steady_clock::now() < deadline) {
        Loop.ProcessMessages();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_TRUE(outcome.has_value());
    EXPECT_TRUE(outcome->first);
    EXPECT_EQ(outcome->second, "done");
    // Bad params are thrown at the caller straight away instead of being reported to a handler.
    EXPECT_THROW(StartJSONRPCRequest("m", TJSONValue(3), nullptr), Exception);
}

TEST_F(JsonRpcTaskTest, StoppingThePoolEndsAHangingRequest)
{
    Server.Script(json::array({{{"delay", 15}}}));
    bool called = false;
    StartJSONRPCRequest("m", std::nullopt, [&](bool, TJSONValue) { called = true; });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // Waiting until the server has recorded the request makes sure the stop meets one in flight,
    // not one still queued.
    while (Server.Requests().empty() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_EQ(Server.Requests().size(), 1u);
    const auto start = std::chrono::steady_clock::now();
    StopTaskPool();
    // Two seconds is far below the scripted delay of 15, so the stop must have broken off the
    // request rather than waited for its answer.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    // Delivers whatever the stopped task may have left in the loop, which would otherwise go
    // unnoticed.
    Loop.ProcessMessages();
    EXPECT_FALSE(called);
}

} // namespace
} // namespace kelvara
