/*
 * Supplies the captions and pictures for a list of channel colours, while the base class does the
 * editing and applying.
 */
#include "ui/settings/ui/TChannelColorListFrame.h"

#include "common/TextTable.h"
#include "platform/gui/Pictures.h"
#include "ui/base/VectorPictures.h"

#include <array>
#include <optional>
#include <string>

namespace kelvara {

namespace {

constexpr std::uint32_t ChannelTextID = 0x100060;
// The channel picture's parts: the magenta outline is drawn nearly black, the green face in
// the row's colour.
constexpr TColor PictureOutline = 0xFF00FF;
constexpr TColor PictureFace = 0x00FF00;
constexpr TColor OutlineColor = 0x010101;

} // namespace

TChannelColorListFrame::TChannelColorListFrame(QWidget *owner)
    : TColorListFrame(
        owner, QStringLiteral("TChannelColorListFrame"), /*helpContext=*/800, ChannelColorList())
{}

WideString TChannelColorListFrame::ColorCaption(std::int32_t row) const
{
    // Rows count from 0 but captions from 1, so row 0 gets the number 1.
    return UITexts.GetItem(ChannelTextID) + Utf8ToWide(std::to_string(row + 1));
}

QImage TChannelColorListFrame::DrawColorImage(TColor color) const
{
    // Old and new colours are paired by position: outline first, face second. Reordering one array
    // alone would swap the parts.
    const std::array<TRGBBytes, 2> oldColors{RGBBytesOf(PictureOutline), RGBBytesOf(PictureFace)};
    const std::array<TColor, 2> newColors{OutlineColor, color};
    const std::optional<std::string> svg =
        LoadRecolouredEMFResource("CHANNEL", oldColors, newColors);
    // Without the picture, the row falls back to the plain rounded square of the base.
    if (!svg) {
        return TColorListFrame::DrawColorImage(color);
    }
    return RenderVectorImage(*svg, 16, 16);
}

} // namespace kelvara
