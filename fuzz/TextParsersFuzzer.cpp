// libFuzzer target for the parsers of typed texts: unit texts, range texts, durations, the
// memory and system-identifier texts the update check reads, and the lines of remembered
// answers the settings window lists.
// The first byte picks the parser, the rest is the text in UTF-8. Any crash or sanitizer
// report is a finding, and so is
//  - a unit text that fails with anything but the unit exceptions, a SimplifyUnit that
//    raises, or parsed elements that do not compose;
//  - a range text that fails with anything but EConvertError, or a parsed range whose text
//    form does not read back as the same range (to the three decimals it shows). Limits
//    that show with the prefix "E" (exa, from about 1e18) are left out: number texts do not
//    read that prefix;
//  - a duration or since-start text that fails with anything but EConvertError, or a
//    parsed duration that cannot be written again;
//  - a /proc/meminfo text or a system-identifier file whose reader raises, or a system
//    identifier with a line end or surrounding blanks;
//  - a line of the remembered answers whose decoding raises, or whose line count is not
//    the number of lines of its question.
// Built and run by KELVARA_FUZZER=TextParsersFuzzer scripts/fuzz-chunks, not part of the
// test run.
#include "app/services/SystemDescription.h"
#include "common/JXUnitExceptions.h"
#include "common/RangeVariant.h"
#include "common/TextCatalogue.h"
#include "common/TextTable.h"
#include "common/TimeStringRoutines.h"
#include "common/UnitRoutines.h"
#include "common/UnitTexts.h"
#include "platform/rtl/Exception.h"
#include "support/CatalogueTexts.h"
#include "ui/settings/AnswerLines.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace kelvara {
namespace {

[[noreturn]] void Finding(const char *what, std::u16string_view text)
{
    std::fprintf(stderr, "%s: \"%s\"\n", what, WideToUtf8(text).c_str());
    std::abort();
}

void FuzzUnit(std::u16string_view text)
{
    try {
        const TUnitElementDynArray elements = MergeUnitElements(ParseUnit(text));
        static_cast<void>(ComposeUnit(elements));
    } catch (const EJxUnit &) {
    }
    try {
        static_cast<void>(SimplifyUnit(text));
    } catch (...) {
        Finding("SimplifyUnit raised", text);
    }
}

bool SameShown(double a, double b)
{
    // At most three decimals of a number between 1 and 1000 before its prefix.
    return std::fabs(a - b) <= 1e-3 * std::fmax(std::fabs(a), std::fabs(b)) + 1e-12;
}

void FuzzRange(std::u16string_view text)
{
    TRangeData range(0.0);
    try {
        range.SetText(text);
    } catch (const EConvertError &) {
        return;
    }
    if (std::fabs(range.GetLow()) >= 9e17 || std::fabs(range.GetHigh()) >= 9e17) {
        return;
    }
    const WideString shown = range.GetText();
    TRangeData again(0.0);
    again.SetText(shown);
    if (!SameShown(range.GetLow(), again.GetLow())
        || !SameShown(range.GetHigh(), again.GetHigh())) {
        Finding("range text does not read back", shown);
    }
}

void FuzzDuration(std::u16string_view text)
{
    try {
        const double seconds = StrToDuration(text);
        static_cast<void>(DurationToStr(seconds, 0.001, 3, true));
    } catch (const EConvertError &) {
    }
    try {
        static_cast<void>(StrToSecondsSince(text, 45000.25));
    } catch (const EConvertError &) {
    }
}

void FuzzSystemTexts(std::u16string_view text)
{
    const std::string bytes = WideToUtf8(text);
    static_cast<void>(ParseMemInfo(bytes));
    const WideString id = SystemIDFromText(bytes);
    if (id.find_first_of(u"\r\n") != WideString::npos
        || (!id.empty() && (id.front() == u' ' || id.back() == u' '))) {
        Finding("a system identifier that is not one trimmed line", id);
    }
}

void FuzzAnswerLine(std::u16string_view text)
{
    TAnswerRow row;
    try {
        row = DecodeAnswerLine(text);
    } catch (...) {
        Finding("an answer line raised", text);
    }
    const auto lines = std::count(row.Question.begin(), row.Question.end(), u'\n') + 1;
    if (row.LineCount != lines) {
        Finding("an answer row with a wrong line count", text);
    }
}

int Setup()
{
    test::FillTextTablesFromCatalogue();
    InitUnitTexts();
    return 0;
}

} // namespace
} // namespace kelvara

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    using namespace kelvara;
    static const int ready = Setup();
    static_cast<void>(ready);
    if (size == 0) {
        return 0;
    }
    const WideString text =
        Utf8ToWide(std::string_view(reinterpret_cast<const char *>(data + 1), size - 1));
    try {
        switch (data[0] % 5) {
        case 0:
            FuzzUnit(text);
            break;
        case 1:
            FuzzRange(text);
            break;
        case 2:
            FuzzDuration(text);
            break;
        case 3:
            FuzzSystemTexts(text);
            break;
        default:
            FuzzAnswerLine(text);
            break;
        }
    } catch (const std::exception &e) {
        Finding(e.what(), text);
    }
    return 0;
}
