#pragma once

#include "foundation/TMultiCastEvent.h"
#include "platform/rtl/TColor.h"
#include "platform/rtl/WideString.h"

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace kelvara {

// An ordered list of colours (0x00BBGGRR) from which new lines and channels take their
// colour: by position, or in turn (round robin) with the last one handed out given back
// when its user ends. Every change but Get, Return and Reset fires OnChanged once, or once
// at the end of a HoldChanges bracket. A plain object owned by its user (a graph, the
// instruments, the graphs' global pool); main thread only.
class TColorPool
{
public:
    static constexpr TColor EmptyPoolColor = 0x00FF00;

    std::int32_t Count() const noexcept { return static_cast<std::int32_t>(FColors.size()); }
    // nIndex -1: the next colour in turn. Otherwise colour nIndex modulo the count, colour 0
    // for a negative index. An empty pool gives EmptyPoolColor in both modes.
    TColor Get(std::int32_t nIndex) noexcept;
    // Gives a colour back: when it is the one Get(-1) handed out last (its first position
    // lies just before the round-robin index), it is handed out next again. Else nothing.
    void Return(TColor color) noexcept;
    void Add(std::span<const TColor> colors);
    // Appends the colours of a text of the ColorsString form up to its first piece that is
    // no integer (decimal or "$" hexadecimal); false when there was such a piece.
    bool AddFromString(std::u16string_view text);
    // A bad index raises EListError.
    void Delete(std::int32_t nIndex);
    void Move(std::int32_t curIndex, std::int32_t nNewIndex);
    // Ignores an index outside the pool.
    void Replace(TColor color, std::int32_t nIndex);
    void Clear();
    // The round-robin index back to the first colour, without notification.
    void Reset() noexcept { FIndex = 0; }
    void HoldChanges() noexcept { ++FHoldCount; }
    void ReleaseChanges();

    // The colours as "$" and at least six upper-case hexadecimal digits each, joined by ";".
    WideString ColorsString() const;
    // Replaces the colours with those of a text of ColorsString's form. A text with a piece
    // that is no number puts the old colours back when there were any (else the colours
    // before that piece stay). Resets the round-robin index; always fires OnChanged once.
    void SetColorsString(std::u16string_view text);

    const std::vector<TColor> &Colors() const noexcept { return FColors; }

    TMultiCastEvent<TColorPool *> OnChanged;

private:
    void Changed();

    std::vector<TColor> FColors;
    std::int32_t FIndex = 0;
    std::int32_t FHoldCount = 0;
    bool FChanged = false;
};

// The graphs' global pool, made on first use with the default line colours; its colours
// are the template of every graph's own pool.
TColorPool &GraphColorPool();
// Frees the global pool (at the end of the program, and between tests); the next
// GraphColorPool makes a new one.
void FreeGraphColorPool() noexcept;

} // namespace kelvara
