#pragma once

// What several parts of the application services share.

#include <string_view>

namespace kelvara::app_services {

// `text` without the ASCII white space (space, tab, line feed, vertical tab, form feed,
// carriage return) at its ends, whatever the locale.
inline std::string_view Trimmed(std::string_view text) noexcept
{
    const auto blank = [](char c) {
        return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
    };
    while (!text.empty() && blank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && blank(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

} // namespace kelvara::app_services
