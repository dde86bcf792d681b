/*
 * Compares byte blocks and integer arrays, and moves a block within a stream piece by piece
 * through a bounded buffer.
 */
#include "common/StreamRoutines.h"

#include "platform/rtl/Exception.h"
#include "platform/rtl/TStream.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace kelvara {

bool SameBytes(const void *a, const void *b, std::int32_t count) noexcept
{
    // The count is tested first, so the pointers are not read for an empty block and a negative
    // count is not converted to a huge size.
    return count <= 0 || std::memcmp(a, b, static_cast<std::size_t>(count)) == 0;
}

bool SameIntegerArrays(std::span<const std::int32_t> a, std::span<const std::int32_t> b) noexcept
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end());
}

void MoveStreamBlock(TStream &stream, std::int64_t pos, std::int64_t size, std::int64_t offset)
{
    if (offset == 0 || size <= 0) {
        return;
    }
    // Tested before the stream is resized or written, so this error leaves it unchanged.
    if (pos < 0 || pos + offset < 0) {
        throw EWriteError();
    }
    constexpr std::int64_t kBuffer = 32768;
    std::vector<unsigned char> buffer(static_cast<std::size_t>(std::min(size, kBuffer)));
    // A move towards the end writes its last piece first, so the full target length is set up
    // beforehand.
    if (stream.Size() < pos + size + offset) {
        stream.SetSize(pos + size + offset);
    }
    if (offset < 0) {
        // Towards the start: front to back, so every source byte is read before a later
        // piece overwrites it.
        for (std::int64_t done = 0; done < size;) {
            const std::int64_t n = std::min(size - done, kBuffer);
            // Reading and writing share one stream position, so it is set before each of them.
            stream.SetPosition(pos + done);
            stream.ReadBuffer(buffer.data(), n);
            stream.SetPosition(pos + done + offset);
            stream.WriteBuffer(buffer.data(), n);
            done += n;
        }
    } else {
        // Towards the end: back to front for the same reason.
        for (std::int64_t left = size; left > 0;) {
            const std::int64_t n = std::min(left, kBuffer);
            // Lowered before use, so that left is the start of the current piece: 70000 bytes are
            // moved from offsets 37232, 4464 and finally 0, the last piece being 4464 bytes long.
            left -= n;
            stream.SetPosition(pos + left);
            stream.ReadBuffer(buffer.data(), n);
            stream.SetPosition(pos + left + offset);
            stream.WriteBuffer(buffer.data(), n);
        }
    }
}

} // namespace kelvara
