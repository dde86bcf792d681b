#pragma once

#include "platform/rtl/WideString.h"

#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

namespace kelvara {

class TMemIniFile;

// Toolbar layouts: the comma text of the item names a toolbar shows, in order. Tokens that
// begin with SeparatorToken or BlankSeparatorToken stand for separators (digits after the
// prefix only make the name unique); every other token names an item of the toolbar's store.
// Toolbars ("Instrument", "Channel", ...) show one layout each, chosen by scheme name:
// built-in schemes are registered at start-up, user schemes live in the settings file.
// Main thread.
inline constexpr std::u16string_view SeparatorToken = u"CustomizerUniqueSeparator";
inline constexpr std::u16string_view BlankSeparatorToken = u"CustomizerUniqueBlankSeparator";

// The built-in layouts, one entry "Toolbar.<toolbar>.<scheme>" per layout in registration
// order; names compare without regard to case. Made on first use.
class TToolbarLayouts
{
public:
    using TEntry = std::pair<WideString, WideString>;

    const std::vector<TEntry> &Entries() const noexcept { return FEntries; }
    // Empty text when the name is not registered.
    WideString Value(std::u16string_view name) const;
    // Replaces the entry of that name or appends one; an empty value removes the entry.
    void SetValue(std::u16string_view name, const WideString &value);

private:
    std::vector<TEntry> FEntries;
};

TToolbarLayouts &ToolbarLayouts();
// Shut-down: frees the built-in layouts.
void FreeToolbarLayouts() noexcept;

// Registers the built-in layout of a toolbar's scheme (an empty layout removes it).
void RegisterToolbarLayout(std::u16string_view toolbar,
                           std::u16string_view scheme,
                           const WideString &layout);
// Appends the built-in schemes of the toolbar, in registration order; answers how many.
std::int32_t GetToolbarSchemes(std::u16string_view toolbar, std::vector<WideString> &list);

// The settings-file section of the toolbar's user layouts: "Toolbar.<toolbar>".
WideString ToolbarLayoutSection(std::u16string_view toolbar);
// The scheme the toolbar uses: section "Toolbars", key the toolbar name, "Default" when none.
WideString ReadToolbarScheme(const TMemIniFile &ini, std::u16string_view toolbar);
void WriteToolbarScheme(TMemIniFile &ini, std::u16string_view toolbar, std::u16string_view scheme);
// Replaces the list with the user schemes of the toolbar (the keys of its layout section).
std::int32_t ReadUserToolbarSchemes(const TMemIniFile &ini,
                                    std::u16string_view toolbar,
                                    std::vector<WideString> &list);
// The built-in layout of the scheme when there is one (a user layout of the same name is
// never read); else the user layout, or the toolbar's built-in "Default" layout (empty text
// without one) when the settings file has none.
WideString
ReadToolbarLayout(const TMemIniFile &ini, std::u16string_view toolbar, std::u16string_view scheme);
void WriteToolbarLayout(TMemIniFile &ini,
                        std::u16string_view toolbar,
                        std::u16string_view scheme,
                        std::u16string_view layout);
void DeleteToolbarLayout(TMemIniFile &ini, std::u16string_view toolbar, std::u16string_view scheme);

bool IsSeparatorToken(std::u16string_view token) noexcept;
// Separator tokens without their unique digits, so that layouts compare by their items.
WideString NormalizeToolbarLayout(std::u16string_view layout);
// Equal after normalising, without regard to case; two empty layouts are equal.
bool SameToolbarLayout(std::u16string_view a, std::u16string_view b);
// True for an empty layout and one of separators only.
bool IsEmptyToolbarLayout(std::u16string_view layout);
// Without separators at either end and with one separator (the last) of each run.
WideString TrimToolbarLayout(std::u16string_view layout);

// The font size in points of a dock's toolbars at a text size in percent: percent x 8 / 100,
// rounded to nearest with halves to even.
std::int32_t ToolbarTextPointSize(std::int32_t percent);

} // namespace kelvara
