// libFuzzer target for the stored schemes of the settings pages: arbitrary bytes as the
// text of the settings file, and as the hexadecimal value of a stored look, go through the
// scheme lists of a small look (two colours and a switch, three presets) and of both colour
// lists (channels, graph lines). Any crash, sanitizer report or exception out of loading,
// saving or reading a stored scheme is a finding, and so is
//  - a list that is not sorted, lacks a preset, holds a name twice or selects nothing;
//  - a list that saved and loaded again differs in its names, its selection or the stored
//    text of a scheme;
//  - an edit, Save as or Delete that breaks those rules, or a Delete that removes a preset.
// Built and run by KELVARA_FUZZER=SchemeStorageFuzzer scripts/fuzz-chunks, not part of the
// test run.
#include "platform/rtl/TMemIniFile.h"
#include "support/TestLookScheme.h"
#include "ui/settings/ColorListSchemes.h"
#include "ui/settings/TComponentSchemeKind.h"
#include "ui/settings/TSchemeList.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <functional>
#include <string>

namespace kelvara {
namespace {

void Check(bool condition, const char *what)
{
    if (!condition) {
        std::fprintf(stderr, "finding: %s\n", what);
        std::abort();
    }
}

void CheckRules(const TSchemeList &list)
{
    Check(list.Count() > 0, "no schemes");
    Check(list.ItemIndex() >= 0 && list.ItemIndex() < list.Count(), "nothing selected");
    for (std::int32_t i = 1; i < list.Count(); ++i) {
        Check(!SchemeNameLess(list.Name(i), list.Name(i - 1)), "list not sorted");
    }
    for (std::int32_t i = 0; i < list.Count(); ++i) {
        Check(list.IndexOf(list.Name(i)) == i, "name listed twice");
    }
    for (const WideString &preset : list.StandardSchemeNames) {
        Check(list.IndexOf(preset) >= 0, "preset missing");
    }
}

void Run(const ISchemeKind &kind,
         const std::function<void(TSchemeList &)> &setUp,
         const TMemIniFile &ini)
{
    TSchemeList list(kind);
    setUp(list);
    list.Load(ini);
    CheckRules(list);

    TMemIniFile saved;
    saved.SetText(ini.GetText());
    list.Save(saved, /*allEntries=*/true);
    TSchemeList reread(kind);
    setUp(reread);
    reread.Load(saved);
    Check(reread.Names() == list.Names(), "names differ after saving");
    Check(reread.ItemIndex() == list.ItemIndex(), "selection differs after saving");
    for (std::int32_t i = 0; i < list.Count(); ++i) {
        Check(kind.SchemeText(reread.Scheme(i)) == kind.SchemeText(list.Scheme(i)),
              "scheme differs after saving");
    }

    (void)list.GetEditableScheme();
    CheckRules(list);
    Check(list.IsWorkingCopy(list.ItemIndex()), "edit outside the working copy");
    for (const char16_t *name : {u"Fuzzed", u"Dark", u"Night"}) {
        if (list.CheckSchemeName(name) != TSchemeList::TNameCheck::ncRefused) {
            (void)list.SaveAs(name, &saved);
            CheckRules(list);
            Check(list.SelectedName() == list.Name(list.IndexOf(name)), "Save as selects another");
        }
    }
    const bool canDelete = list.CanDelete();
    const std::int32_t count = list.Count();
    Check(list.DeleteSelected(&saved) == canDelete, "Delete reports wrongly");
    Check(list.Count() == count - (canDelete ? 1 : 0), "Delete removed a preset");
    CheckRules(list);
}

void SetUpLook(TSchemeList &list)
{
    list.IniSchemeSection = u"LookSchemes";
    list.IniSchemeUseSection = u"Look";
    list.IniUsesItem = u"Uses";
    list.DefaultSchemeName = u"Night";
    list.StandardSchemeNames = {u"Night", u"Paper", u"Fog"};
}

WideString HexText(std::string_view bytes)
{
    static constexpr char16_t Digits[] = u"0123456789ABCDEF";
    WideString text;
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        text += Digits[b >> 4];
        text += Digits[b & 15];
    }
    return text;
}

} // namespace
} // namespace kelvara

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    using namespace kelvara;
    const std::string_view bytes(reinterpret_cast<const char *>(data), size);
    const TComponentSchemeKind lookKind([] { return std::make_unique<testing::TTestLook>(); },
                                        &testing::LoadTestLookPreset);
    try {
        TMemIniFile ini;
        ini.SetText(Utf8ToWide(bytes));
        Run(lookKind, &SetUpLook, ini);
        for (const TColorListSubject *colors : {&ChannelColorList(), &SourceColorList()}) {
            Run(
                colors->SchemeKind(),
                [colors](TSchemeList &list) { SetUpColorSchemeList(list, *colors); },
                ini);
        }
        // The bytes as a stored look, chosen.
        TMemIniFile look;
        look.WriteString(u"LookSchemes", u"Mine", HexText(bytes));
        look.WriteString(u"Look", u"Uses", u"Mine");
        Run(lookKind, &SetUpLook, look);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "finding: %s\n", e.what());
        std::abort();
    }
    return 0;
}
