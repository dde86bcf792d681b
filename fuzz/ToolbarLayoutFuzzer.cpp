// libFuzzer target: reads arbitrary bytes (UTF-8) as a toolbar layout, the comma text kept in
// the settings file. Any crash or sanitizer report is a finding, and so is
//  - a list of fields whose comma text does not split back into the same fields;
//  - trimming that is not idempotent, or that leaves a separator at either end or two
//    separators side by side;
//  - a layout that is not the same layout as itself or as its normalised form, or whose
//    emptiness differs from that of its trimmed form.
// Built by KELVARA_FUZZER=ToolbarLayoutFuzzer scripts/fuzz-chunks, not part of the test run.
#include "common/CommaText.h"
#include "ui/schemes/ToolbarLayouts.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace kelvara {
namespace {

void Check(bool condition, const char *what)
{
    if (!condition) {
        std::fprintf(stderr, "toolbar layout fuzzer: %s\n", what);
        std::abort();
    }
}

void Run(std::u16string_view layout)
{
    const std::vector<WideString> fields = SplitCommaText(layout);
    Check(SplitCommaText(JoinCommaText(fields)) == fields, "comma text does not round-trip");

    const WideString trimmed = TrimToolbarLayout(layout);
    Check(TrimToolbarLayout(trimmed) == trimmed, "trimming is not idempotent");
    const std::vector<WideString> tokens = SplitCommaText(trimmed);
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        const bool separator = IsSeparatorToken(tokens[i]);
        Check(!separator || (i > 0 && i + 1 < tokens.size()), "separator left at an end");
        Check(!separator || !IsSeparatorToken(tokens[i + 1]), "separators side by side");
    }

    Check(SameToolbarLayout(layout, layout), "a layout differs from itself");
    Check(SameToolbarLayout(layout, NormalizeToolbarLayout(layout)),
          "a layout differs from its normalised form");
    Check(IsEmptyToolbarLayout(layout) == IsEmptyToolbarLayout(trimmed),
          "trimming changes emptiness");
}

} // namespace
} // namespace kelvara

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char *>(data), size);
    kelvara::Run(kelvara::Utf8ToWide(bytes));
    return 0;
}
