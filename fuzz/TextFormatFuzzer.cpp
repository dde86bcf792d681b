// libFuzzer target for texts with arguments (WideFormat), whose patterns come from the text
// tables. The first byte picks the arguments (two bits each: an integer, a float, a text or
// nothing more), the rest is the pattern in UTF-8. Any crash or sanitizer report is a
// finding, and so is
//  - a failure with anything but EConvertError;
//  - a result longer than the pattern, the argument texts and the widths and precisions can
//    make it (every specifier writes at most 9999 blanks or digits of its own);
//  - a pattern without "%" that does not come back unchanged.
// Built and run by KELVARA_FUZZER=TextFormatFuzzer scripts/fuzz-chunks, not part of the
// test run.
#include "platform/rtl/Exception.h"
#include "platform/rtl/TextFormat.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace kelvara {
namespace {

[[noreturn]] void Finding(const char *what, std::u16string_view pattern)
{
    std::fprintf(stderr, "%s: \"%s\"\n", what, WideToUtf8(pattern).c_str());
    std::abort();
}

std::vector<Variant> Arguments(std::uint8_t choice)
{
    std::vector<Variant> args;
    for (int i = 0; i < 4; ++i) {
        switch ((choice >> (2 * i)) & 3) {
        case 0:
            args.emplace_back(std::int32_t{-1234567} * (i + 1));
            break;
        case 1:
            args.emplace_back(-1.5e300 / (i + 1));
            break;
        case 2:
            args.emplace_back(u"text%s");
            break;
        default:
            return args;
        }
    }
    return args;
}

} // namespace
} // namespace kelvara

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    using namespace kelvara;
    if (size == 0) {
        return 0;
    }
    const std::vector<Variant> args = Arguments(data[0]);
    const WideString pattern =
        Utf8ToWide(std::string_view(reinterpret_cast<const char *>(data + 1), size - 1));
    try {
        const WideString text = WideFormat(pattern, args);
        std::size_t specifiers = 0;
        for (const char16_t c : pattern) {
            specifiers += c == u'%' ? 1 : 0;
        }
        // A float in fixed notation writes up to about 320 digits besides its width.
        if (text.size() > pattern.size() + specifiers * (2 * 9999 + 400)) {
            Finding("result too long", pattern);
        }
        if (specifiers == 0 && text != pattern) {
            Finding("plain text changed", pattern);
        }
    } catch (const EConvertError &) {
    } catch (...) {
        Finding("raised another error", pattern);
    }
    return 0;
}
