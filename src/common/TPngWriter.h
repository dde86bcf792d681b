#pragma once

#include <cstdint>
#include <functional>
#include <span>

namespace kelvara {

// Writes a picture as a PNG file: 8-bit truecolour (RGB), not interlaced. Each row is
// filtered with the one of the five filters whose bytes, taken as signed, sum to the least
// magnitude, and the rows are deflated by zlib into IDAT chunks of at most 64 KiB. The file
// leaves through the sink as it is made, a chunk at a time, so that it is never held whole.
// Pixels are 0xAARRGGBB or 0x00RRGGBB, row by row; the alpha byte is ignored. Whatever the
// row hook or the sink raises ends the encoding with everything freed. Qt-free; any thread.
class TPngWriter
{
public:
    // Called after each row has been filtered and handed to the compression; it may raise
    // to stop the work (a long one on the main thread when the program is to end).
    using TRowHook = std::function<void()>;
    // Takes the next bytes of the file; the span is valid for the call only.
    using TByteSink = std::function<void(std::span<const std::uint8_t>)>;

    // Raises EArgumentException, before anything reaches the sink, when pixels do not hold
    // width × height values or a side is less than 1.
    static void Encode(std::int32_t width,
                       std::int32_t height,
                       std::span<const std::uint32_t> pixels,
                       const TByteSink &sink,
                       const TRowHook &eachRow = {});
};

} // namespace kelvara
