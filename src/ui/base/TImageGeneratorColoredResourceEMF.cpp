/*
 * Draws a vector resource as a bitmap in one colour and builds the name that tells one resource
 * and colour pair from another.
 */
#include "ui/base/TImageGeneratorColoredResourceEMF.h"

#include "ui/base/TJxImageList.h"
#include "ui/base/VectorPictures.h"

#include <QImage>

#include <cstdio>

namespace kelvara {

TImageGeneratorColoredResourceEMF::TImageGeneratorColoredResourceEMF(std::string resourceName,
                                                                     TColor color)
    : FResourceName(std::move(resourceName))
    , FColor(color)
{}

std::string TImageGeneratorColoredResourceEMF::GetID() const
{
    // Eight digits and the closing zero fill the nine bytes; DefaultColor gives the ending
    // "_1FFFFFFF".
    char digits[9];
    std::snprintf(digits, sizeof digits, "%08X", FColor);
    return FResourceName + "_" + digits;
}

QImage TImageGeneratorColoredResourceEMF::GetImage(std::int32_t nWidth, std::int32_t nHeight)
{
    std::string svg;
    if (FColor == DefaultColor) {
        svg = LoadEMFResource(FResourceName);
    } else {
        const TRGBBytes oldColors[] = {RGBBytesOf(KeyColor)};
        const TColor newColors[] = {FColor};
        svg = *LoadRecolouredEMFResource(FResourceName, oldColors, newColors);
    }
    // RGB32 has no alpha channel, so transparency comes afterwards: the colour of the top-left
    // pixel counts as background.
    QImage bitmap(nWidth, nHeight, QImage::Format_RGB32);
    RenderMetafile(svg, bitmap);
    return ImageWithKeyTransparent(bitmap);
}

} // namespace kelvara
