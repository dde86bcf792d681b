#pragma once

#include "platform/rtl/TColor.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

class QImage;
class QWidget;

namespace kelvara {

class TMemoryStream;

// The program's vector pictures are SVG documents compiled into its resources under their
// names ("EMF_MISCCOLORED_LINE", ...). Loading, recolouring and drawing them at any size.
// Main thread (drawing uses Qt).

// Three colour bytes in the order red, green, blue.
using TRGBBytes = std::array<std::uint8_t, 3>;

// The red, green and blue bytes of a colour value (0x00BBGGRR).
constexpr TRGBBytes RGBBytesOf(TColor color) noexcept
{
    return {static_cast<std::uint8_t>(color & 0xFF),
            static_cast<std::uint8_t>((color >> 8) & 0xFF),
            static_cast<std::uint8_t>((color >> 16) & 0xFF)};
}

// The SVG document of that name; raises EResNotFound when the program has none.
std::string LoadEMFResource(const std::string &resName);
// The vector picture of that name drawn at the size it asks for, transparent where it draws
// nothing; raises EResNotFound when the program has none.
QImage LoadVectorPicture(const std::string &resName);
// The document drawn over the whole image at its present size: at four times the size on
// the button face, reduced with the Hermite filter; the image becomes 24-bit RGB.
void RenderMetafile(const std::string &svg, QImage &bitmap);

// The first position at or after `start` where the three bytes occur, all three inside the
// data; -1 when none.
std::int64_t FindRGB(TMemoryStream &stream, TRGBBytes color, std::int64_t start) noexcept;
// Writes the red, green and blue bytes of `color` at `pos`, which must leave room for them.
void WriteRGB(TMemoryStream &stream, std::int64_t pos, TColor color) noexcept;
// Replaces every occurrence of `oldColor` by `newColor`, searching on one byte after the
// start of each replaced one; true when something was replaced. The position stays.
bool ReplaceRGB(TMemoryStream &stream, TRGBBytes oldColor, TColor newColor) noexcept;
// The same on the colour as an SVG document writes it: "#" and six hexadecimal digits in
// red, green, blue order (either case); the new colour is written in upper case.
bool ReplaceSVGColor(TMemoryStream &stream, TRGBBytes oldColor, TColor newColor) noexcept;
// The document with each old colour replaced by the new colour of the same position, in
// order; nothing when the two lists differ in length.
std::optional<std::string> LoadRecolouredEMFResource(const std::string &resName,
                                                     std::span<const TRGBBytes> oldColors,
                                                     std::span<const TColor> newColors);

// The control's client area painted into an image, put on the clipboard.
void CopyControlImageToClipboard(QWidget &control);

} // namespace kelvara
