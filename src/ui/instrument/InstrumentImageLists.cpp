#include "ui/instrument/InstrumentImageLists.h"

namespace kelvara {

const TImageListInfo ImgInstrumentToolbarPNG{"ImgInstrumentToolbarPNG", {16, 24, 32, 96}, 52};
const TImageListInfo ImgCouplingPNG{"ImgCouplingPNG", {16, 24, 32, 96}, 5};

} // namespace kelvara
