#pragma once

#include "ui/base/TGlobalImagesRegistry.h"

namespace kelvara {

class TPNGImageList;

// The pictures of the generator window's toolbars and actions: "ImgGeneratorToolbarPNG", 34
// pictures in heights 16, 24, 32 and 96; every image index of the generator actions and
// items refers to it. The window shows them through a TPNGImageList of this family that
// joins GeneratorToolbarImageLists().
extern const TImageListInfo ImgGeneratorToolbarPNG;
// The burst-mode pictures of the burst-mode list: "ImgGeneratorModePNG", 10 pictures three
// times as wide as high.
extern const TImageListInfo ImgGeneratorModePNG;

// The burst-mode pictures, 48 x 16: made on first use, freed by UnregisterGeneratorUI.
TPNGImageList &BurstModeImages();
void FreeBurstModeImages() noexcept;

} // namespace kelvara
