#pragma once

#include "platform/rtl/WideString.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace kelvara {

// The picture files a graph is saved as, in the order the save dialog offers them: the
// extension (compared without regard to case) and the dialog's filter. Qt-free.
enum class TGraphImageKind { gikPNG, gikBMP, gikGIF, gikEMF, gikJPEG };

struct TGraphImageKindRow
{
    TGraphImageKind Kind;
    std::u16string_view Extension;
    std::u16string_view Filter;
};

inline constexpr std::array<TGraphImageKindRow, 5> GraphImageKinds{{
    {TGraphImageKind::gikPNG, u".png", u"Portable Network Graphics (*.png)|*.png"},
    {TGraphImageKind::gikBMP, u".bmp", u"Bitmaps (*.bmp)|*.bmp"},
    {TGraphImageKind::gikGIF, u".gif", u"GIF image (*.gif)|*.gif"},
    {TGraphImageKind::gikEMF, u".emf", u"Enhanced Metafile (*.emf)|*.emf"},
    {TGraphImageKind::gikJPEG, u".jpg", u"JPEG Image File (*.jpg)|*.jpg"},
}};

// The largest picture the program makes, of any kind. A side is at most what a painter
// reaches on a picture in memory (it leaves the pixels beyond untouched). The pixels in all
// are bounded by the memory a save takes: the 32-bit picture the graph is painted into and,
// for a GIF file, one colour index per pixel, within GraphImageMemoryBudget bytes; the
// encoders otherwise work a row at a time.
inline constexpr std::int32_t GraphImageMaxSide = 32767;
inline constexpr std::int64_t GraphImageMemoryBudget = std::int64_t{2} << 30;
inline constexpr std::int64_t GraphImageBytesPerPixel = 5;
inline constexpr std::int64_t GraphImageMaxPixels =
    GraphImageMemoryBudget / GraphImageBytesPerPixel;
// Whether a picture of width × height pixels is one the program makes: both sides from 1 to
// GraphImageMaxSide and at most GraphImageMaxPixels in all.
constexpr bool IsGraphImageSizeAllowed(std::int64_t width, std::int64_t height) noexcept
{
    return width >= 1 && height >= 1 && width <= GraphImageMaxSide && height <= GraphImageMaxSide
           && width * height <= GraphImageMaxPixels;
}
// The message that a picture of width × height pixels is not made (text 0x180127): the size
// asked for and the largest allowed, ending in a colon for what was not saved.
WideString GraphImageSizeMessage(std::int64_t width, std::int64_t height);

// The kind whose extension the file name carries; none for another or no extension.
std::optional<TGraphImageKind> GraphImageKindOfFile(const WideString &fileName);
const TGraphImageKindRow &GraphImageKindRow(TGraphImageKind kind) noexcept;

} // namespace kelvara
