#include "app/desktop/GraphImageKinds.h"

#include <algorithm>

namespace kelvara {

std::optional<TGraphImageKind> GraphImageKindOfFile(const WideString &fileName)
{
    const std::size_t dot = fileName.find_last_of(u'.');
    const std::size_t slash = fileName.find_last_of(u'/');
    if (dot == WideString::npos || (slash != WideString::npos && dot < slash)) {
        return std::nullopt;
    }
    const std::u16string_view extension = std::u16string_view(fileName).substr(dot);
    const auto sameLetter = [](char16_t a, char16_t b) {
        return (a >= u'A' && a <= u'Z' ? a + 32 : a) == b;
    };
    for (const TGraphImageKindRow &row : GraphImageKinds) {
        if (std::ranges::equal(extension, row.Extension, sameLetter)) {
            return row.Kind;
        }
    }
    return std::nullopt;
}

const TGraphImageKindRow &GraphImageKindRow(TGraphImageKind kind) noexcept
{
    return GraphImageKinds[static_cast<std::size_t>(kind)];
}

} // namespace kelvara
