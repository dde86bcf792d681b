/*
 * Describes the two picture sets of the instrument dock bars and builds a shared image list from
 * such a description when it is first asked for.
 */
#include "ui/instrument/InstrumentImageLists.h"

#include "ui/base/TJxImageList.h"

namespace kelvara {

const TImageListInfo ImgInstrumentToolbarPNG{"ImgInstrumentToolbarPNG", {16, 24, 32, 96}, 52};
const TImageListInfo ImgCouplingPNG{"ImgCouplingPNG", {16, 24, 32, 96}, 5};

TPNGImageList &SharedImageList(std::unique_ptr<TPNGImageList> &holder,
                               std::int32_t size,
                               const TImageListInfo &info)
{
    // Size and info count on the first call alone, so each combination needs a holder of its own.
    if (!holder) {
        holder = std::make_unique<TPNGImageList>();
        holder->SetSize(size, size);
        holder->SetListID(info);
    }
    return *holder;
}

} // namespace kelvara
