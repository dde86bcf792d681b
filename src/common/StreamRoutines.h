#pragma once

#include <cstdint>
#include <span>

namespace kelvara {

class TStream;

// True when the first `count` bytes of `a` and `b` are equal; true for a count <= 0.
bool SameBytes(const void *a, const void *b, std::int32_t count) noexcept;

// Same length and equal elements; two empty arrays are equal.
bool SameIntegerArrays(std::span<const std::int32_t> a, std::span<const std::int32_t> b) noexcept;

// Moves the `size` bytes at `pos` by `offset` bytes inside `stream`, through a buffer of at
// most 32 KiB; overlapping ranges are safe. Nothing for an offset of 0 or a size <= 0. A
// stream shorter than pos + size + offset is first grown to that length; it is never shrunk
// here. The position afterwards is the end of the last piece written. EWriteError when the
// target would start before the stream; stream errors propagate.
void MoveStreamBlock(TStream &stream, std::int64_t pos, std::int64_t size, std::int64_t offset);

} // namespace kelvara
