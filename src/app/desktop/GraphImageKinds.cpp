/*
 * Describes and recognises the picture files a graph can be saved as. The kind of a file is found
 * by comparing its extension with the rows of a shared table, and a kind leads back to its row by
 * position. A separate routine words the refusal of a size beyond the limits.
 */
#include "app/desktop/GraphImageKinds.h"

#include "common/TextTable.h"
#include "platform/rtl/NumberFormat.h"
#include "platform/rtl/TextFormat.h"

#include <algorithm>
#include <cmath>

namespace kelvara {

namespace {

constexpr std::uint32_t PictureTooLargeTextID = 0x180127;

} // namespace

WideString GraphImageSizeMessage(std::int64_t width, std::int64_t height)
{
    // The largest square, as an example of a size that is made.
    auto square = static_cast<std::int64_t>(std::sqrt(static_cast<double>(GraphImageMaxPixels)));
    // The root is taken in floating point and may round up, so it steps down until the square
    // fits: 429496729 pixels give 20724.
    while (square * square > GraphImageMaxPixels) {
        --square;
    }
    square = std::min<std::int64_t>(square, GraphImageMaxSide);
    return WideFormat(UITexts.GetItem(PictureTooLargeTextID),
                      {Variant(IntToStr(width)),
                       Variant(IntToStr(height)),
                       Variant(IntToStr(std::int64_t{GraphImageMaxSide})),
                       Variant(IntToStr(GraphImageMaxPixels)),
                       Variant(IntToStr(square)),
                       Variant(IntToStr(square))});
}

std::optional<TGraphImageKind> GraphImageKindOfFile(const WideString &fileName)
{
    const std::size_t dot = fileName.find_last_of(u'.');
    const std::size_t slash = fileName.find_last_of(u'/');
    if (dot == WideString::npos || (slash != WideString::npos && dot < slash)) {
        return std::nullopt;
    }
    // The point stays in the view because the table's extensions begin with one.
    const std::u16string_view extension = std::u16string_view(fileName).substr(dot);
    // Only the file name's letter is lowered, so the table must hold lower case.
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
    // The kind serves as index, so the table must keep the order of the enumeration.
    return GraphImageKinds[static_cast<std::size_t>(kind)];
}

} // namespace kelvara
