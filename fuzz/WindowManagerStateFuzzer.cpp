// libFuzzer target for what the tool windows read of the window manager's state: the input
// is the reply to a WM_STATE property request as the X connection hands it over, and, read
// again as a script, a window's hides, shows and WM_STATE notices (serials and states as the
// server sends them) for the rule that decides whether a withdrawn window is mapped again.
// Any crash or sanitizer report is a finding, and so is
//  - a state read from a reply that holds neither four bytes of value after its header nor
//    the answer that the window has no such property;
//  - a window mapped again that the notice does not show withdrawn, that the program does not
//    hold for shown, for a withdrawal made before the show, without a hide of the program's
//    own before the show (of that window), or a second time in one showing;
//  - a window said to be held by the manager on a notice that does not show it held.
// Built and run by KELVARA_FUZZER=WindowManagerStateFuzzer scripts/fuzz-chunks, not part of
// the test run.
#include "platform/gui/WindowManagerStateRules.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <span>
#include <vector>

namespace {

[[noreturn]] void Finding(const char *what)
{
    std::fprintf(stderr, "finding: %s\n", what);
    std::abort();
}

// The bytes of the input one by one, then zeros.
struct TScript
{
    const std::uint8_t *Data;
    std::size_t Size;
    std::size_t At = 0;

    bool More() const { return At < Size; }
    std::uint8_t Byte() { return At < Size ? Data[At++] : 0; }
    std::uint32_t Word()
    {
        std::uint32_t word = 0;
        for (int i = 0; i < 4; ++i) {
            word = word << 8 | Byte();
        }
        return word;
    }
};

void RunScript(const std::uint8_t *data, std::size_t size)
{
    using namespace kelvara;
    TLateWithdrawalRule rule;
    TScript script{data, size};
    std::uint64_t window = 1;
    std::uint32_t shownSerial = 0;
    bool shown = false;
    bool hiddenBeforeShow = false;
    bool hiddenSinceMade = false;
    bool mappedThisShow = false;
    while (script.More()) {
        const std::uint8_t op = script.Byte();
        switch (op % 4) {
        case 0:
            rule.Hidden(window);
            hiddenSinceMade = true;
            break;
        case 1:
            if (op & 0x80) {
                // A window made anew.
                ++window;
                hiddenSinceMade = false;
            }
            shownSerial = script.Word();
            rule.Shown(window, shownSerial);
            shown = true;
            hiddenBeforeShow = hiddenSinceMade;
            mappedThisShow = false;
            break;
        default: {
            TWindowStateNotice notice;
            notice.Deleted = (op & 0x10) != 0;
            notice.Serial = script.Word();
            const std::uint8_t state = script.Byte();
            notice.State = state == 0xFF ? -1 : state % 5;
            const bool held = (op & 0x20) != 0;
            const TWindowStateAnswer answer = rule.Notice(notice, held);
            if (answer == TWindowStateAnswer::MapAgain) {
                if (notice.State != 0 || !held) {
                    Finding("a window mapped again that is not withdrawn or not held shown");
                }
                if (!shown || static_cast<std::int32_t>(notice.Serial - shownSerial) < 0) {
                    Finding("a window mapped again for a withdrawal made before its show");
                }
                if (!hiddenBeforeShow) {
                    Finding("a window mapped again without a hide of the program's own");
                }
                if (mappedThisShow) {
                    Finding("a window mapped again twice in one showing");
                }
                mappedThisShow = true;
            }
            if (answer == TWindowStateAnswer::Managed && (notice.Deleted || notice.State <= 0)) {
                Finding("a window held by the manager on a notice that does not show it held");
            }
            break;
        }
        }
    }
}

} // namespace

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
    const bool noProperty = size >= 32 && data[1] == 0 && atom == 0;
    if (state >= 0 && size < 36 && !(state == 0 && noProperty)) {
        Finding("a state read from a reply without a whole value");
    }
    RunScript(data, size);
    return 0;
}
