/*
 * Holds the shared list of trigger-kind pictures, made on first request; references handed out by
 * GetTriggerKindImages must not be used after FreeTriggerKindImages.
 */
#include "ui/instrument/TriggerKindImages.h"

#include "ui/base/TJxImageList.h"
#include "ui/instrument/InstrumentImageLists.h"

#include <memory>

namespace kelvara {

const TImageListInfo ImgTriggerKindPNG{"ImgTriggerKindPNG", {16, 24, 32, 96}, 11};

namespace {

std::unique_ptr<TPNGImageList> GTriggerKindImages;

} // namespace

TPNGImageList &GetTriggerKindImages()
{
    return SharedImageList(GTriggerKindImages, 24, ImgTriggerKindPNG);
}

void FreeTriggerKindImages() noexcept
{
    GTriggerKindImages.reset();
}

} // namespace kelvara
