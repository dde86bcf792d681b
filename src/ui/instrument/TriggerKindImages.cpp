#include "ui/instrument/TriggerKindImages.h"

#include "ui/base/TJxImageList.h"

#include <memory>

namespace kelvara {

const TImageListInfo ImgTriggerKindPNG{"ImgTriggerKindPNG", {16, 24, 32, 96}, 11};

namespace {

std::unique_ptr<TPNGImageList> &SharedTriggerKindImages() noexcept
{
    static std::unique_ptr<TPNGImageList> list;
    return list;
}

} // namespace

TPNGImageList &GetTriggerKindImages()
{
    std::unique_ptr<TPNGImageList> &list = SharedTriggerKindImages();
    if (!list) {
        list = std::make_unique<TPNGImageList>();
        list->SetSize(24, 24);
        list->SetListID(ImgTriggerKindPNG);
    }
    return *list;
}

void FreeTriggerKindImages() noexcept
{
    SharedTriggerKindImages().reset();
}

} // namespace kelvara
