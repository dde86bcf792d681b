#pragma once

#include "data/objects/JXDataInterfaces.h"

#include <cstdint>

namespace kelvara {

// Joining the blocks of a stream as they arrive, together with the chains of bases under
// them, and keeping what has arrived as nested data with limited element lengths.

// Flag of AlignNestedData: the result is marked as a complete block.
inline constexpr std::uint8_t AlignFinish = 1;

// a followed by b (Cat with buffer, mode and nCapacity, see there), as data of a's kind.
// The result ends the stream when all of b was taken and b ends it. Bases are joined level
// by level: plain sections become one section from a's first to b's last position, index
// and section bases are joined (b's part beyond a's), and the join ends at a linear base,
// which both must share (identical data). buffer: data of the result's shape whose arrays
// have spare room; without one, a buffer that Cat makes is handed back with base levels of
// its own; a buffer whose base level cannot be reused is dropped (set to nil). The other one
// for nil a or b; nil when the scalings differ (a side without elements takes the other's),
// Cat gives nothing, the linear bases differ or a base level has no array.
TComPtr<IJXData> CatDataEx(
    IJXData *a, IJXData *b, TComPtr<IJXData> &buffer, std::uint8_t mode, std::int32_t nCapacity);
// CatDataEx without buffer, making a new array.
TComPtr<IJXData> CatDataNested(IJXData *a, IJXData *b);

// The accumulated data a with the block b added. b is joined to a (or to a's last element)
// while the joined element holds no more than nMaxLength elements (using the buffer kept in
// buffer between calls); the rest becomes a new element. Full neighbours are gathered into
// a new level of up to nMaxCount elements. With AlignFinish the result is a complete block
// (flag bit 2, not bit 1). Nil for nMaxCount below 2 and for a's last element being nil;
// raises EJXDInvalidData for nested b without array.
TComPtr<IJXData> AlignNestedData(IJXData *a,
                                 IJXData *b,
                                 TComPtr<IJXData> &buffer,
                                 std::uint8_t flags,
                                 std::int32_t nMaxLength,
                                 std::int32_t nMaxCount);

} // namespace kelvara
