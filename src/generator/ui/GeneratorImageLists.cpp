/*
 * Defines the generator's picture sets and keeps one shared burst-mode list, built on the first
 * call and built anew if asked for after it was freed.
 */
#include "generator/ui/GeneratorImageLists.h"

#include "ui/base/TJxImageList.h"

#include <memory>

namespace kelvara {

const TImageListInfo ImgGeneratorToolbarPNG{"ImgGeneratorToolbarPNG", {16, 24, 32, 96}, 34};
const TImageListInfo ImgGeneratorModePNG{"ImgGeneratorModePNG", {16, 24, 32, 96}, 10};

namespace {

std::unique_ptr<TPNGImageList> GBurstModeImages;

} // namespace

TPNGImageList &BurstModeImages()
{
    if (!GBurstModeImages) {
        GBurstModeImages = std::make_unique<TPNGImageList>();
        // 48 by 16 keeps the three-to-one shape of the pictures.
        GBurstModeImages->SetSize(48, 16);
        GBurstModeImages->SetListID(ImgGeneratorModePNG);
    }
    return *GBurstModeImages;
}

void FreeBurstModeImages() noexcept
{
    GBurstModeImages.reset();
}

} // namespace kelvara
