#pragma once

#include "platform/rtl/WideString.h"

#include <array>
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

// The kind whose extension the file name carries; none for another or no extension.
std::optional<TGraphImageKind> GraphImageKindOfFile(const WideString &fileName);
const TGraphImageKindRow &GraphImageKindRow(TGraphImageKind kind) noexcept;

} // namespace kelvara
