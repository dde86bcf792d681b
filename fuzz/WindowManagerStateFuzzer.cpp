// libFuzzer target for the reader of the window manager's WM_STATE property reply: the input
// is the reply's bytes as the X connection hands them over. Any crash or sanitizer report is
// a finding, and so is
//  - a state read from a reply that does not hold four bytes of value after its header.
// Built and run by KELVARA_FUZZER=WindowManagerStateFuzzer scripts/fuzz-chunks, not part of
// the test run.
#include "platform/gui/WindowManagerStateRules.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <span>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    using namespace kelvara;
    // An exact copy, so that a read past the reply's end is seen.
    const std::vector<std::uint8_t> reply(data, data + size);
    std::uint32_t atom = 0;
    if (size >= 12) {
        std::memcpy(&atom, data + 8, 4);
    }
    const std::int64_t state = WindowManagerStateOfReply(reply, atom);
    if (state >= 0 && size < 36) {
        std::fprintf(stderr, "finding: a state read from a reply without a whole value\n");
        std::abort();
    }
    return 0;
}
