/*
 * Hands out colours from an ordered list, by position or in rotation, and turns the list into text
 * and back. FIndex is the position the next rotating Get uses, while FHoldCount and FChanged let
 * several edits end in one OnChanged. Clearing the list and edits by position report through
 * Changed, which fires at once or, during a hold, leaves a mark for the outermost release. The
 * global pool is filled from a default text on first use.
 */
#include "display/graph/core/TColorPool.h"

#include "platform/rtl/Exception.h"
#include "platform/rtl/NumberFormat.h"

#include <algorithm>
#include <cstdio>
#include <memory>

namespace kelvara {

namespace {

// Read as BBGGRR, so $0080FF is blue 0, green 128 and red 255, an orange.
constexpr std::u16string_view GraphColors =
    u"$FF00FF;$FF8000;$008000;$0080FF;$8080FF;$808000;$008080;$8000FF";

std::unique_ptr<TColorPool> GlobalGraphPool;

} // namespace

TColor TColorPool::Get(std::int32_t nIndex) noexcept
{
    if (FColors.empty()) {
        return EmptyPoolColor;
    }
    if (nIndex == -1) {
        // Delete does not adjust FIndex, so it can point past a list that has become shorter; the
        // rotation then starts again at 0.
        if (FIndex < 0 || FIndex >= Count()) {
            FIndex = 0;
        }
        const TColor color = FColors[static_cast<std::size_t>(FIndex)];
        FIndex = FIndex == Count() - 1 ? 0 : FIndex + 1;
        return color;
    }
    if (nIndex < 0) {
        return FColors.front();
    }
    // With eight colours, index 10 gives colour 2.
    return FColors[static_cast<std::size_t>(nIndex) % FColors.size()];
}

void TColorPool::Return(TColor color) noexcept
{
    const auto it = std::find(FColors.begin(), FColors.end(), color);
    if (it != FColors.end() && FIndex == (it - FColors.begin()) + 1) {
        --FIndex;
    }
}

void TColorPool::Add(std::span<const TColor> colors)
{
    FColors.insert(FColors.end(), colors.begin(), colors.end());
    Changed();
}

bool TColorPool::AddFromString(std::u16string_view text)
{
    HoldChanges();
    bool valid = true;
    std::size_t start = 0;
    while (true) {
        // For the last piece `end` is npos, and the length npos - start is cut by substr to what
        // is left of the text.
        const std::size_t end = text.find(u';', start);
        std::int32_t value = 0;
        if (!TryStrToInt(text.substr(start, end - start), value)) {
            valid = false;
            break;
        }
        FColors.push_back(static_cast<TColor>(value));
        if (end == std::u16string_view::npos) {
            break;
        }
        start = end + 1;
    }
    ReleaseChanges();
    return valid;
}

void TColorPool::Delete(std::int32_t nIndex)
{
    if (nIndex < 0 || nIndex >= Count()) {
        throw EListError();
    }
    FColors.erase(FColors.begin() + nIndex);
    Changed();
}

void TColorPool::Move(std::int32_t curIndex, std::int32_t nNewIndex)
{
    if (curIndex < 0 || curIndex >= Count() || nNewIndex < 0 || nNewIndex >= Count()) {
        throw EListError();
    }
    const auto from = FColors.begin() + curIndex;
    const auto to = FColors.begin() + nNewIndex;
    // Moving 1 to 3 in A B C D rotates the stretch left and gives A C D B; moving 3 to 1 rotates
    // it right and gives A D B C.
    if (curIndex < nNewIndex) {
        std::rotate(from, from + 1, to + 1);
    } else {
        std::rotate(to, from, from + 1);
    }
    Changed();
}

void TColorPool::Replace(TColor color, std::int32_t nIndex)
{
    if (nIndex >= 0 && nIndex < Count()) {
        FColors[static_cast<std::size_t>(nIndex)] = color;
        Changed();
    }
}

void TColorPool::Clear()
{
    FColors.clear();
    FIndex = 0;
    Changed();
}

void TColorPool::ReleaseChanges()
{
    if (FHoldCount == 0) {
        return;
    }
    // FChanged is cleared before firing, so a listener that opens and closes a hold without an
    // edit causes no second event.
    if (--FHoldCount == 0 && FChanged) {
        FChanged = false;
        OnChanged.Fire(this);
    }
}

void TColorPool::Changed()
{
    if (FHoldCount != 0) {
        FChanged = true;
    } else {
        OnChanged.Fire(this);
    }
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
    HoldChanges();
    std::vector<TColor> old = FColors;
    // Clearing inside the hold marks the change, so the release has something to report even when
    // the old colours come back.
    Clear();
    if (!AddFromString(text) && !old.empty()) {
        FColors = std::move(old);
    }
    ReleaseChanges();
}

TColorPool &GraphColorPool()
{
    if (!GlobalGraphPool) {
        // The pool is stored only once it is filled; if filling throws, the next call starts
        // afresh.
        auto pool = std::make_unique<TColorPool>();
        pool->SetColorsString(GraphColors);
        GlobalGraphPool = std::move(pool);
    }
    return *GlobalGraphPool;
}

void FreeGraphColorPool() noexcept
{
    GlobalGraphPool.reset();
}

} // namespace kelvara
