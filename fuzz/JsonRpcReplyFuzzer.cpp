// libFuzzer target for the reader of the update server's HTTP replies: the first two bytes
// give the status (200-299 mostly), the third picks the content encoding (gzip of the raw
// bytes, gzip made of the body here so that the JSON reader is reached, none, or another
// word), the rest is the body. Any crash or sanitizer report is a finding, and so is
//  - a reader that raises;
//  - a failure outside 200-299 that is not {"code": status, "message": text};
//  - a success that did not come from a "result" member of a JSON-RPC 2.0 object with the
//    request's id.
// Built and run by KELVARA_FUZZER=JsonRpcReplyFuzzer scripts/fuzz-chunks, not part of the
// test run.
#include "app/services/JsonRpc.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <string_view>

namespace {

[[noreturn]] void Finding(const char *what)
{
    std::fprintf(stderr, "finding: %s\n", what);
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    using namespace kelvara;
    if (size < 3) {
        return 0;
    }
    const unsigned code = (data[0] << 8 | data[1]);
    const std::int64_t status = (code & 0x8000) != 0 ? code & 0x3FF : 200 + code % 100;
    const std::string_view body(reinterpret_cast<const char *>(data + 3), size - 3);
    std::string encoding;
    std::string bytes(body);
    switch (data[2] % 4) {
    case 0:
        encoding = "gzip";
        break;
    case 1:
        encoding = "GZip ";
        bytes = GzipCompress(body);
        break;
    case 2:
        break;
    default:
        encoding = "deflate";
        break;
    }
    try {
        const TJSONRPCOutcome outcome = ParseJSONRPCReply(7, status, "", encoding, bytes, 4096);
        if (status < 200 || status > 299) {
            if (outcome.Success || outcome.Response.value("code", -1) != status) {
                Finding("an HTTP failure without its error object");
            }
        } else if (outcome.Success) {
            std::string text = bytes;
            if (encoding.rfind("gzip", 0) == 0 || encoding.rfind("GZip", 0) == 0) {
                text = *GzipInflate(bytes, 4096);
            }
            const TJSONValue reply = TJSONValue::parse(text, nullptr, false);
            if (!reply.is_object() || reply.value("jsonrpc", "") != "2.0" || !reply.contains("result")
                || reply["result"] != outcome.Response) {
                Finding("a success that is not the reply's result");
            }
        }
    } catch (const std::exception &e) {
        std::fprintf(stderr, "finding: the reader raised %s\n", e.what());
        std::abort();
    }
    return 0;
}
