#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

namespace kelvara {

// A picture reduced to at most 256 colours: its colour table (0x00RRGGBB) and one table
// index per pixel, row by row.
struct TIndexedPicture
{
    std::vector<std::uint32_t> Colors;
    std::vector<std::uint8_t> Indices;
};

// Writes a picture as a GIF file of one image (GIF89a). The colour table is the picture's
// own colours when it has at most 256 (a graph has few, so nothing is lost); otherwise 256
// colours chosen by median cut, each pixel taking the nearest of them. The image data is LZW
// coded with codes of up to 12 bits and a clear code whenever the code table is full.
// Pixels are 0xAARRGGBB or 0x00RRGGBB, row by row; the alpha byte is ignored. Qt-free; any
// thread.
class TGifWriter
{
public:
    static constexpr std::int32_t MaxColors = 256;
    static constexpr std::int32_t MaxSide = 0xFFFF;

    // Called after each row of pixels that the writer has gone through, as it counts the
    // colours, gives each pixel its index and codes the indices; it may raise to stop the
    // work (a long one on the main thread when the program is to end).
    using TRowHook = std::function<void()>;

    // The colour table and the pixels' indices into it. Raises EArgumentException when
    // pixels do not hold width × height values or a side lies outside 1 .. MaxSide.
    static TIndexedPicture Reduce(std::int32_t width,
                                  std::int32_t height,
                                  std::span<const std::uint32_t> pixels,
                                  const TRowHook &eachRow = {});
    // The bytes of the whole GIF file; raises as Reduce.
    static std::vector<std::uint8_t> Encode(std::int32_t width,
                                            std::int32_t height,
                                            std::span<const std::uint32_t> pixels,
                                            const TRowHook &eachRow = {});
    static std::vector<std::uint8_t> Encode(std::int32_t width,
                                            std::int32_t height,
                                            const TIndexedPicture &picture,
                                            const TRowHook &eachRow = {});
};

} // namespace kelvara
