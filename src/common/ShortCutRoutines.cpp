/*
 * Translates short cuts between their packed form, a key code in the low byte plus modifier bits,
 * and text such as "Ctrl+F5". Both directions use the same key name table, so a text produced here
 * can be read back. Adding modifiers relies on this: it puts a prefix before the short cut's text
 * and parses the result. Input that cannot be translated gives an empty text or 0, not an
 * exception.
 */
#include "common/ShortCutRoutines.h"

#include "platform/rtl/NumberFormat.h"

#include <array>

namespace kelvara {

namespace {

// Indexed by the modifier bits, so the order of entries matters: index 5 is Ctrl (1) plus Alt (4).
constexpr std::array<std::u16string_view, 8> ModifierPrefixes = {u"",
                                                                 u"Ctrl+",
                                                                 u"Shift+",
                                                                 u"Ctrl+Shift+",
                                                                 u"Alt+",
                                                                 u"Alt+Ctrl+",
                                                                 u"Alt+Shift+",
                                                                 u"Alt+Ctrl+Shift+"};

struct TKeyName
{
    std::uint8_t Key;
    std::u16string_view Name;
};

// Searched by code in KeyName and by name in KeyOfName. The brackets are listed although they are
// single characters, because the direct character paths take just digits and letters.
constexpr TKeyName KeyNames[] = {{vkBack, u"BkSp"},
                                 {vkTab, u"Tab"},
                                 {vkReturn, u"Enter"},
                                 {vkEscape, u"Esc"},
                                 {vkSpace, u"Space"},
                                 {vkPrior, u"PgUp"},
                                 {vkNext, u"PgDn"},
                                 {vkEnd, u"End"},
                                 {vkHome, u"Home"},
                                 {vkLeft, u"Left"},
                                 {vkUp, u"Up"},
                                 {vkRight, u"Right"},
                                 {vkDown, u"Down"},
                                 {vkInsert, u"Ins"},
                                 {vkDelete, u"Del"},
                                 {vkBracketLeft, u"["},
                                 {vkBracketRight, u"]"}};

constexpr int FunctionKeyCount = 12;

WideString KeyName(std::uint8_t key)
{
    // For digits and capital letters the key code equals the character code, so no table entry is
    // needed.
    if ((key >= u'0' && key <= u'9') || (key >= u'A' && key <= u'Z')) {
        return WideString(1, static_cast<char16_t>(key));
    }
    if (key >= vkF1 && key < vkF1 + FunctionKeyCount) {
        return u"F" + IntToStr(std::int32_t{key} - vkF1 + 1);
    }
    for (const TKeyName &entry : KeyNames) {
        if (entry.Key == key) {
            return WideString(entry.Name);
        }
    }
    // An empty name makes ShortCutToText drop the modifiers too, so a bare "Ctrl+" is not
    // produced.
    return {};
}

// The key code of a name, 0 when there is none.
std::uint8_t KeyOfName(std::u16string_view name) noexcept
{
    if (name.size() == 1) {
        char16_t c = name[0];
        if (c >= u'a' && c <= u'z') {
            // Lower case letters are raised first, because key codes exist for the capitals.
            c = static_cast<char16_t>(c - u'a' + u'A');
        }
        if ((c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z')) {
            return static_cast<std::uint8_t>(c);
        }
    }
    for (const TKeyName &entry : KeyNames) {
        if (SameTextAscii(entry.Name, name)) {
            return entry.Key;
        }
    }
    // The name must not be empty, which TextToShortCut ensures. A lone "F" has already been
    // returned as a letter, so a second character exists here, and the length limit leaves room
    // for two digits at most.
    if (name.size() <= 3 && (name[0] == u'F' || name[0] == u'f')) {
        int number = 0;
        for (char16_t c : name.substr(1)) {
            if (c < u'0' || c > u'9') {
                return 0;
            }
            number = number * 10 + (c - u'0');
        }
        // "F12" gives 1 and then 12, and is accepted; "F13" is out of range, and "F05" is refused
        // for its leading zero.
        if (number >= 1 && number <= FunctionKeyCount && name[1] != u'0') {
            return static_cast<std::uint8_t>(vkF1 + number - 1);
        }
    }
    return 0;
}

} // namespace

std::u16string_view ShortCutModifierPrefix(std::int32_t modifiers) noexcept
{
    // The range is tested before the cast, so a negative value cannot become a huge index.
    return modifiers >= 0 && modifiers < 8 ? ModifierPrefixes[static_cast<std::size_t>(modifiers)]
                                           : std::u16string_view();
}

WideString ShortCutToText(TShortCut shortCut)
{
    WideString name = KeyName(static_cast<std::uint8_t>(shortCut & 0xFF));
    if (name.empty()) {
        return {};
    }
    // Rebuilds the 0..7 index of the prefix table from the short cut's own bits: Ctrl with Shift
    // gives 1 | 2 = 3.
    const std::int32_t modifiers = ((shortCut & scCtrl) != 0 ? 1 : 0)
                                   | ((shortCut & scShift) != 0 ? 2 : 0)
                                   | ((shortCut & scAlt) != 0 ? 4 : 0);
    return WideString(ShortCutModifierPrefix(modifiers)) + name;
}

TShortCut TextToShortCut(std::u16string_view text) noexcept
{
    struct TModifierName
    {
        TShortCut Bit;
        std::u16string_view Name;
    };
    constexpr TModifierName Modifiers[] = {
        {scCtrl, u"Ctrl+"}, {scShift, u"Shift+"}, {scAlt, u"Alt+"}};
    TShortCut modifiers = 0;
    // Passes repeat until one removes nothing, which is what allows any order. "Alt+Ctrl+A" loses
    // "Alt+" in the first pass and "Ctrl+" in the second; the third finds nothing and leaves "A".
    for (bool found = true; found;) {
        found = false;
        for (const TModifierName &modifier : Modifiers) {
            const std::size_t n = modifier.Name.size();
            // The text must be longer than the prefix, so something always remains as a key name.
            // "Ctrl+" alone is kept whole, matches no key and gives 0.
            if (text.size() > n && SameTextAscii(text.substr(0, n), modifier.Name)) {
                // Setting a bit twice changes nothing, so "Ctrl+Ctrl+A" reads as "Ctrl+A".
                modifiers |= modifier.Bit;
                text.remove_prefix(n);
                found = true;
            }
        }
    }
    const std::uint8_t key = text.empty() ? 0 : KeyOfName(text);
    return key == 0 ? TShortCut{0} : ShortCutOf(key, modifiers);
}

TShortCut ShortCutWithModifiers(TShortCut shortCut, std::int32_t modifiers)
{
    if (modifiers < 0 || modifiers > 7 || shortCut == 0) {
        return 0;
    }
    // Modifiers already present stay: set 1 on Shift+A parses "Ctrl+Shift+A". A key without a name
    // leaves the prefix alone as text, which gives 0.
    return TextToShortCut(WideString(ShortCutModifierPrefix(modifiers)) + ShortCutToText(shortCut));
}

} // namespace kelvara
