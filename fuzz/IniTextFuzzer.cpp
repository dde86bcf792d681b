// libFuzzer target: reads arbitrary bytes as ini text (UTF-8) into an in-memory ini file.
// Any crash or sanitizer report is a finding, and so is
//  - written text that does not read back into the same sections, keys and values, or
//    that reads back into a different text (writing is a fixed point after one read);
//  - a section or key listed by the ini that its lookups do not find;
//  - a value written from the input that does not read back as written (line breaks
//    become blanks) or that adds a section or key of its own;
//  - a merge of two ini texts that loses a value of the second;
//  - a short-cut text that reads as a short cut whose own text reads differently;
//  - a natural order of two names that is not antisymmetric.
// Built by KELVARA_FUZZER=IniTextFuzzer scripts/fuzz-chunks, not part of the test run.
#include "common/FileSystemRoutines.h"
#include "common/IniRoutines.h"
#include "common/ShortCutRoutines.h"
#include "platform/rtl/TMemIniFile.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace kelvara {
namespace {

void Check(bool condition, const char *what)
{
    if (!condition) {
        std::fprintf(stderr, "ini fuzzer: %s\n", what);
        std::abort();
    }
}

struct TSnapshot
{
    std::vector<WideString> Lines;
    bool operator==(const TSnapshot &) const = default;
};

TSnapshot Snapshot(const TMemIniFile &ini)
{
    TSnapshot snapshot;
    for (const WideString &section : ini.ReadSections()) {
        Check(ini.SectionExists(section), "listed section not found");
        snapshot.Lines.push_back(u"[" + section + u"]");
        for (const WideString &key : ini.ReadSection(section)) {
            Check(ini.ValueExists(section, key), "listed key not found");
            snapshot.Lines.push_back(key + u"=" + ini.ReadString(section, key, u"\uFFFF"));
        }
    }
    return snapshot;
}

} // namespace
} // namespace kelvara

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    using namespace kelvara;
    const std::string_view bytes(reinterpret_cast<const char *>(data), size);
    TMemIniFile ini;
    ini.SetText(Utf8ToWide(bytes));
    const TSnapshot first = Snapshot(ini);

    const WideString text = ini.GetText();
    TMemIniFile reread;
    reread.SetText(text);
    // Names and values keep their inner blanks but lose those at the line's ends, so
    // compare after one more round, where nothing is left to trim.
    const WideString again = reread.GetText();
    TMemIniFile third;
    third.SetText(again);
    Check(third.GetText() == again, "written text is not a fixed point");
    Check(Snapshot(third) == Snapshot(reread), "reread content differs");
    Check(first.Lines.size() >= Snapshot(reread).Lines.size(), "rereading added lines");

    // The input as a value of a new key.
    const std::size_t half = bytes.size() / 2;
    const WideString value = Utf8ToWide(bytes.substr(half));
    const std::size_t sections =
        reread.ReadSections().size() + (reread.SectionExists(u"Fuzz") ? 0 : 1);
    reread.WriteString(u"Fuzz", u"Value", value);
    TMemIniFile written;
    written.SetText(reread.GetText());
    WideString expected = value;
    for (char16_t &c : expected) {
        if (c == u'\r' || c == u'\n') {
            c = u' ';
        }
    }
    // Reading trims the line's end; the value begins right after "=".
    while (!expected.empty() && expected.back() <= u' ') {
        expected.pop_back();
    }
    Check(written.ReadString(u"Fuzz", u"Value", u"\uFFFF") == expected, "value changed");
    Check(written.ReadSections().size() == sections, "value added a section");

    // The two halves as ini texts merged: every value of the second wins.
    const WideString a = Utf8ToWide(bytes.substr(0, half));
    const WideString b = Utf8ToWide(bytes.substr(half));
    TMemIniFile merged;
    MemIniFileSetText(merged, MergeIniTexts(a, b));
    TMemIniFile second;
    MemIniFileSetText(second, b);
    for (const WideString &section : second.ReadSections()) {
        for (const WideString &key : second.ReadSection(section)) {
            (void)ReadIniInt64(second, section, key, 0);
            Check(merged.ReadString(section, key, u"\uFFFF")
                      == second.ReadString(section, key, u""),
                  "merge lost a value");
        }
    }

    const TShortCut shortCut = TextToShortCut(a);
    if (shortCut != 0) {
        Check(TextToShortCut(ShortCutToText(shortCut)) == shortCut, "short-cut text differs");
    }
    const auto sign = [](std::int32_t v) { return (v > 0) - (v < 0); };
    for (bool descending : {false, true}) {
        Check(sign(CompareFileNamesNatural(a, b, descending))
                  == -sign(CompareFileNamesNatural(b, a, descending)),
              "natural order not antisymmetric");
        Check(CompareFileNamesNatural(a, a, descending) == 0, "name differs from itself");
    }
    return 0;
}
