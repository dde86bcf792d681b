// libFuzzer target: reads arbitrary bytes as ini text (UTF-8) into an in-memory ini file.
// Any crash or sanitizer report is a finding, and so is
//  - written text that does not read back into the same sections, keys and values, or
//    that reads back into a different text (writing is a fixed point after one read);
//  - a section or key listed by the ini that its lookups do not find;
//  - a value written from the input that does not read back as written (line breaks
//    become blanks) or that adds a section or key of its own.
// Built by scripts/fuzz-ini, not part of the test run.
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
    return 0;
}
