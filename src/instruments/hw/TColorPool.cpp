/*
 * Holds a list of colours that is looked up cyclically and converts to and from one text. Setting
 * the text parses into a separate list first and then swaps it in.
 */
#include "instruments/hw/TColorPool.h"

#include "platform/rtl/NumberFormat.h"

#include <cstdio>

namespace kelvara {

namespace {

constexpr std::uint32_t EmptyPoolColor = 0x00FF00;
constexpr std::u16string_view ChannelColors =
    u"$00FF00;$FFFF00;$00FFFF;$0000FF;$4080FF;$FF8080;$C0C0C0;$C080FF;$80FF00;$FFFF80;$80FFFF;"
    u"$FF00FF";

} // namespace

std::uint32_t TColorPool::Get(std::int32_t index) const noexcept
{
    if (FColors.empty()) {
        return EmptyPoolColor;
    }
    if (index < 0) {
        return FColors.front();
    }
    // Wraps around: with twelve colours, index 13 gives colour 1.
    return FColors[static_cast<std::size_t>(index) % FColors.size()];
}

WideString TColorPool::ColorsString() const
{
    WideString text;
    for (std::size_t i = 0; i < FColors.size(); ++i) {
        char piece[16];
        std::snprintf(piece, sizeof piece, "$%06X", FColors[i]);
        if (i > 0) {
            text += u';';
        }
        for (const char *c = piece; *c; ++c) {
            text += static_cast<char16_t>(*c);
        }
    }
    return text;
}

void TColorPool::SetColorsString(std::u16string_view text)
{
    std::vector<std::uint32_t> colors;
    bool valid = true;
    std::size_t start = 0;
    while (valid) {
        // For the last piece `end` is npos, and the oversized length makes substr take the rest of
        // the text.
        const std::size_t end = text.find(u';', start);
        std::int32_t value = 0;
        valid = TryStrToInt(text.substr(start, end - start), value);
        if (valid) {
            colors.push_back(static_cast<std::uint32_t>(value));
        }
        if (end == std::u16string_view::npos) {
            break;
        }
        start = end + 1;
    }
    // A text with a bad piece is taken only into an empty pool, which then gets the colours read
    // before that piece.
    if (valid || FColors.empty()) {
        FColors = std::move(colors);
    }
    // Listeners are also called when the text was rejected and the old colours stayed.
    OnChanged.Fire(nullptr);
}

TColorPool &ChannelColorPool()
{
    static TColorPool pool = [] {
        TColorPool made;
        made.SetColorsString(ChannelColors);
        return made;
    }();
    return pool;
}

} // namespace kelvara
