/*
 * Keeps the built-in toolbar layouts in memory and reads and writes the user's scheme choice and
 * layouts in the settings file. Both sides share one naming pattern: ToolbarLayoutSection gives
 * the settings section, and the same text plus a dot and the scheme names the built-in entry.
 * ReadToolbarLayout joins the two and lets the built-in entry win. The remaining functions work on
 * the comma text alone, splitting it into tokens, treating separators apart from items and joining
 * it again.
 */
#include "ui/schemes/ToolbarLayouts.h"

#include "common/CommaText.h"
#include "platform/rtl/CheckedMath.h"
#include "platform/rtl/TMemIniFile.h"

#include <algorithm>
#include <memory>

namespace kelvara {

namespace {

// Sole owner of the registry. A reference from ToolbarLayouts() is valid only until
// FreeToolbarLayouts(); a later call would make a new, empty registry.
std::unique_ptr<TToolbarLayouts> gToolbarLayouts;

constexpr std::u16string_view SchemesSection = u"Toolbars";
constexpr std::u16string_view DefaultScheme = u"Default";

// An empty scheme gives the common prefix of a toolbar's entries, such as "Toolbar.Channel.",
// which GetToolbarSchemes uses for its search.
WideString EntryName(std::u16string_view toolbar, std::u16string_view scheme)
{
    WideString name = ToolbarLayoutSection(toolbar);
    name += u'.';
    name += scheme;
    return name;
}

bool StartsWith(std::u16string_view text, std::u16string_view prefix) noexcept
{
    // substr stops at the end of a shorter text, so such a text simply compares unequal. The
    // comparison regards case, unlike the one for entry names.
    return text.substr(0, prefix.size()) == prefix;
}

} // namespace

WideString ToolbarLayoutSection(std::u16string_view toolbar)
{
    WideString section(u"Toolbar.");
    section += toolbar;
    return section;
}

WideString TToolbarLayouts::Value(std::u16string_view name) const
{
    for (const TEntry &entry : FEntries) {
        if (SameTextAscii(entry.first, name)) {
            return entry.second;
        }
    }
    return {};
}

void TToolbarLayouts::SetValue(std::u16string_view name, const WideString &value)
{
    const auto entry = std::find_if(FEntries.begin(), FEntries.end(), [&](const TEntry &e) {
        return SameTextAscii(e.first, name);
    });
    // Empty values are never stored, so an empty result from Value can only mean that the name is
    // not registered.
    if (value.empty()) {
        if (entry != FEntries.end()) {
            FEntries.erase(entry);
        }
    } else if (entry != FEntries.end()) {
        // An existing entry keeps its place and the spelling of its name, so registering again
        // does not change the order of the schemes.
        entry->second = value;
    } else {
        FEntries.emplace_back(WideString(name), value);
    }
}

TToolbarLayouts &ToolbarLayouts()
{
    if (!gToolbarLayouts) {
        gToolbarLayouts = std::make_unique<TToolbarLayouts>();
    }
    return *gToolbarLayouts;
}

void FreeToolbarLayouts() noexcept
{
    gToolbarLayouts.reset();
}

void RegisterToolbarLayout(std::u16string_view toolbar,
                           std::u16string_view scheme,
                           const WideString &layout)
{
    ToolbarLayouts().SetValue(EntryName(toolbar, scheme), layout);
}

std::int32_t GetToolbarSchemes(std::u16string_view toolbar, std::vector<WideString> &list)
{
    const WideString prefix = EntryName(toolbar, {});
    std::int32_t count = 0;
    for (const TToolbarLayouts::TEntry &entry : ToolbarLayouts().Entries()) {
        // The prefix ends in a dot, so toolbar "Channel" does not pick up entries of a toolbar
        // "Channel2". The size test skips an entry whose scheme name is empty.
        if (entry.first.size() > prefix.size()
            && SameTextAscii(std::u16string_view(entry.first).substr(0, prefix.size()), prefix)) {
            list.push_back(entry.first.substr(prefix.size()));
            ++count;
        }
    }
    return count;
}

WideString ReadToolbarScheme(const TMemIniFile &ini, std::u16string_view toolbar)
{
    return ini.ReadString(SchemesSection, toolbar, DefaultScheme);
}

void WriteToolbarScheme(TMemIniFile &ini, std::u16string_view toolbar, std::u16string_view scheme)
{
    ini.WriteString(SchemesSection, toolbar, scheme);
}

std::int32_t ReadUserToolbarSchemes(const TMemIniFile &ini,
                                    std::u16string_view toolbar,
                                    std::vector<WideString> &list)
{
    // Assigns the list, whereas GetToolbarSchemes appends to it. A caller that wants both kinds in
    // one list must therefore read the user schemes first or use a second list.
    list = ini.ReadSection(ToolbarLayoutSection(toolbar));
    return static_cast<std::int32_t>(list.size());
}

WideString
ReadToolbarLayout(const TMemIniFile &ini, std::u16string_view toolbar, std::u16string_view scheme)
{
    WideString layout = ToolbarLayouts().Value(EntryName(toolbar, scheme));
    if (!layout.empty()) {
        return layout;
    }
    // The section holds one key per user scheme. The fallback is looked up before the file is
    // read, whether or not it is needed.
    return ini.ReadString(ToolbarLayoutSection(toolbar),
                          scheme,
                          ToolbarLayouts().Value(EntryName(toolbar, DefaultScheme)));
}

void WriteToolbarLayout(TMemIniFile &ini,
                        std::u16string_view toolbar,
                        std::u16string_view scheme,
                        std::u16string_view layout)
{
    ini.WriteString(ToolbarLayoutSection(toolbar), scheme, layout);
}

void DeleteToolbarLayout(TMemIniFile &ini, std::u16string_view toolbar, std::u16string_view scheme)
{
    // Only the settings file changes. A built-in layout of that name stays registered, and without
    // one the next read of the scheme gives the toolbar's "Default" layout.
    ini.DeleteKey(ToolbarLayoutSection(toolbar), scheme);
}

bool IsSeparatorToken(std::u16string_view token) noexcept
{
    // Neither prefix begins with the other, so the order in which they are tested does not matter
    // here or in NormalizeToolbarLayout.
    return StartsWith(token, SeparatorToken) || StartsWith(token, BlankSeparatorToken);
}

WideString NormalizeToolbarLayout(std::u16string_view layout)
{
    std::vector<WideString> tokens = SplitCommaText(layout);
    for (WideString &token : tokens) {
        if (StartsWith(token, BlankSeparatorToken)) {
            // The two kinds stay distinct, so a layout with a blank separator differs from one
            // with a plain separator in the same place. "CustomizerUniqueSeparator12" becomes
            // "CustomizerUniqueSeparator".
            token = WideString(BlankSeparatorToken);
        } else if (StartsWith(token, SeparatorToken)) {
            token = WideString(SeparatorToken);
        }
    }
    return JoinCommaText(tokens);
}

bool SameToolbarLayout(std::u16string_view a, std::u16string_view b)
{
    return SameTextAscii(NormalizeToolbarLayout(a), NormalizeToolbarLayout(b));
}

bool IsEmptyToolbarLayout(std::u16string_view layout)
{
    const std::vector<WideString> tokens = SplitCommaText(layout);
    // all_of is true for no tokens, which makes an empty layout count as empty without a test of
    // its own.
    return std::all_of(tokens.begin(), tokens.end(), [](const WideString &token) {
        return IsSeparatorToken(token);
    });
}

WideString TrimToolbarLayout(std::u16string_view layout)
{
    if (layout.empty()) {
        return {};
    }
    std::vector<WideString> tokens = SplitCommaText(layout);
    // Both ends are cleared first, so the first token left is an item and the loop over the runs
    // can stop at index 1.
    while (!tokens.empty() && IsSeparatorToken(tokens.back())) {
        tokens.pop_back();
    }
    while (!tokens.empty() && IsSeparatorToken(tokens.front())) {
        tokens.erase(tokens.begin());
    }
    // In a run of separators the last one stays.
    for (std::size_t i = tokens.size() >= 2 ? tokens.size() - 2 : 0; i >= 1; --i) {
        // Walking backwards keeps the kept separator next to the one tested next. For A,S1,S2,S3,B
        // the pass at 2 erases S2 and the pass at 1 erases S1, which leaves A,S3,B. With fewer
        // than two tokens the loop does not start, so i + 1 stays in range.
        if (IsSeparatorToken(tokens[i]) && IsSeparatorToken(tokens[i + 1])) {
            tokens.erase(tokens.begin() + static_cast<std::ptrdiff_t>(i));
        }
    }
    return JoinCommaText(tokens);
}

std::int32_t ToolbarTextPointSize(std::int32_t percent)
{
    // The product is formed in 64 bits so that a large percentage cannot overflow. 100 gives 8
    // points, and 90 gives 7.2 and so 7.
    return static_cast<std::int32_t>(Round(static_cast<double>(std::int64_t{percent} * 8) / 100));
}

} // namespace kelvara
