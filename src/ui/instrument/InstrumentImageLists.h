#pragma once

#include "ui/base/TGlobalImagesRegistry.h"

namespace kelvara {

// The pictures of the instrument, channel and trigger dock bars: "ImgInstrumentToolbarPNG",
// 52 pictures in heights 16, 24, 32 and 96; every image index of those actions refers to it.
extern const TImageListInfo ImgInstrumentToolbarPNG;
// The coupling pictures of the channel dock bar: "ImgCouplingPNG", 5 pictures (AC ampere,
// AC volt, DC ampere, DC volt, ohm).
extern const TImageListInfo ImgCouplingPNG;

} // namespace kelvara
