// libFuzzer target: reads arbitrary bytes as a command-line hand-over message of a second
// start (the 8-byte head, then the text) and, when the head is accepted, hands the text to a
// command-line store and reads every item's sub-parameters. Any crash or sanitizer report
// is a finding, and so is
//  - a head accepted with a text length over the limit or odd;
//  - a delivered command line whose item 0 is not the program path, whose items hold a line
//    break, or whose items joined with CR LF do not give back the text's lines;
//  - a switch search that answers an index outside the list.
// Built by KELVARA_FUZZER=HandOverFuzzer scripts/fuzz-chunks, not part of the test run.
#include "app/startup/TParamStrings.h"
#include "platform/system/TSingleInstanceGuard.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace kelvara {
namespace {

void Check(bool condition, const char *what)
{
    if (!condition) {
        std::fprintf(stderr, "hand-over fuzzer: %s\n", what);
        std::abort();
    }
}

void Run(const std::uint8_t *data, std::size_t size)
{
    if (size < 8) {
        return;
    }
    unsigned char head[8];
    std::memcpy(head, data, 8);
    std::uint32_t textBytes = 0;
    if (!CheckHandOverHead(head, textBytes)) {
        return;
    }
    Check(textBytes <= TSingleInstanceGuard::MaxFrameBytes && textBytes % 2 == 0, "head");
    const std::size_t available = std::min<std::size_t>(textBytes, size - 8);
    const std::u16string text =
        DecodeHandOverText(std::string_view(reinterpret_cast<const char *>(data + 8), available));

    TAppParamStrings store({u"/opt/kelvara"});
    int announced = 0;
    store.SetOnNewParams([&](TParamStrings &) { ++announced; });
    store.HandOver(text);
    const std::vector<WideString> lines = SplitLines(text);
    Check(announced == (text.empty() ? 0 : 1), "announcements");
    if (text.empty()) {
        return;
    }
    Check(store.Get(0) == u"/opt/kelvara", "program path");
    Check(static_cast<std::size_t>(store.Count()) == lines.size() + 1, "item count");
    std::u16string joined;
    for (std::int32_t i = 1; i < store.Count(); ++i) {
        const WideString &item = store.Get(i);
        Check(item.find_first_of(u"\r\n") == WideString::npos, "line break in an item");
        joined += item;
        joined += u"\r\n";
        TSubParams params(item);
        (void)params.ReadString(TSubParams::Section, u"File", u"");
    }
    Check(SplitLines(joined) == lines, "lines");
    for (std::int32_t from = 0; from <= store.Count(); ++from) {
        const std::int32_t found = store.FindSwitchLess(from);
        Check(found == -1 || (found >= from && found < store.Count()), "switch-less index");
        const std::int32_t sw = store.FindSwitch(from);
        Check(sw == -1 || (sw >= from && TParamStrings::IsSwitch(store.Get(sw))), "switch");
    }
}

} // namespace
} // namespace kelvara

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    kelvara::Run(data, size);
    return 0;
}
