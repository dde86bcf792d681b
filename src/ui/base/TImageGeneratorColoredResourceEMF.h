#pragma once

#include "platform/rtl/TColor.h"
#include "ui/base/TGlobalImagesRegistry.h"

#include <string>

namespace kelvara {

// The picture of a vector resource in one colour: the resource's key colour (KeyColor)
// replaced by Color, or its own colours with DefaultColor. Registered with the global
// image registry, each resource-and-colour pair becomes one picture (line symbols, colour
// squares, connector symbols).
class TImageGeneratorColoredResourceEMF : public TCustomImageGenerator
{
public:
    // Keeps the picture's own colours.
    static constexpr TColor DefaultColor = 0x1FFFFFFF;
    // The colour that the coloured pictures are drawn in, replaced by Color.
    static constexpr TColor KeyColor = 0x5A3C1E; // "#1E3C5A"

    TImageGeneratorColoredResourceEMF(std::string resourceName, TColor color);

    TColor Color() const noexcept { return FColor; }
    void SetColor(TColor value) noexcept { FColor = value; }

    // The resource name, "_" and the colour as eight upper-case hexadecimal digits.
    std::string GetID() const override;
    // Raises EResNotFound for a resource the program lacks.
    QImage GetImage(std::int32_t nWidth, std::int32_t nHeight) override;

private:
    std::string FResourceName;
    TColor FColor;
};

} // namespace kelvara
