#pragma once

#include "ui/base/TGlobalImagesRegistry.h"

#include <cstdint>
#include <memory>

namespace kelvara {

class TPNGImageList;

// The pictures of the instrument, channel and trigger dock bars: "ImgInstrumentToolbarPNG",
// 52 pictures in heights 16, 24, 32 and 96; every image index of those actions refers to it.
extern const TImageListInfo ImgInstrumentToolbarPNG;
// The coupling pictures of the channel dock bar: "ImgCouplingPNG", 5 pictures (AC ampere,
// AC volt, DC ampere, DC volt, ohm).
extern const TImageListInfo ImgCouplingPNG;

// The picture list that `holder` keeps for the whole program, made on the first call with
// `size` × `size` pictures of `info`; its owner's free routine resets `holder`. Main thread.
TPNGImageList &SharedImageList(std::unique_ptr<TPNGImageList> &holder,
                               std::int32_t size,
                               const TImageListInfo &info);

} // namespace kelvara
