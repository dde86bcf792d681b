/*
 * Assigns menu hot keys in two passes over the captions of one menu level. The first reserves the
 * keys that captions bring along, so that an automatic key cannot take one from a later sibling.
 * The second gives the remaining captions their keys in list order.
 */
#include "ui/base/MenuHotKeys.h"

#include <cwctype>
#include <optional>
#include <set>

namespace kelvara {

namespace {

char16_t Folded(char16_t c)
{
    return static_cast<char16_t>(std::towlower(static_cast<wint_t>(c)));
}

bool IsHotKeyChar(char16_t c)
{
    return std::iswalnum(static_cast<wint_t>(c)) != 0;
}

// The character after a single "&", if the caption has one.
std::optional<char16_t> OwnHotKey(const WideString &caption)
{
    // Stopping one short of the end keeps caption[i + 1] in range and ignores a trailing "&".
    for (std::size_t i = 0; i + 1 < caption.size(); ++i) {
        if (caption[i] != u'&') {
            continue;
        }
        if (caption[i + 1] != u'&') {
            return caption[i + 1];
        }
        ++i; // "&&" is a plain "&"
    }
    return std::nullopt;
}

} // namespace

std::vector<WideString> WithHotKeys(const std::vector<WideString> &captions)
{
    std::vector<WideString> result = captions;
    std::set<char16_t> taken;
    std::vector<bool> has(result.size());
    for (std::size_t i = 0; i < result.size(); ++i) {
        if (const auto own = OwnHotKey(result[i])) {
            taken.insert(Folded(*own));
            has[i] = true;
        }
    }
    for (std::size_t i = 0; i < result.size(); ++i) {
        WideString &caption = result[i];
        if (has[i]) {
            continue;
        }
        for (std::size_t k = 0; k < caption.size(); ++k) {
            if (caption[k] == u'&') {
                ++k; // skip the escaped "&"
                continue;
            }
            // The insert both tests and reserves the key. "Open", "Options" become "&Open",
            // "O&ptions", since "o" is taken by then.
            if (IsHotKeyChar(caption[k]) && taken.insert(Folded(caption[k])).second) {
                caption.insert(k, 1, u'&');
                break;
            }
        }
    }
    return result;
}

} // namespace kelvara
