#pragma once

#include "ui/base/TGlobalImagesRegistry.h"

namespace kelvara {

class TPNGImageList;

// The trigger-kind pictures: "ImgTriggerKindPNG", 11 pictures in heights 16, 24, 32 and 96;
// TriggerKindImageIndex gives a kind's picture.
extern const TImageListInfo ImgTriggerKindPNG;

// The shared 24 × 24 list of trigger-kind pictures, made on the first call; the kind buttons
// and kind lists of the trigger windows show it. Main thread.
TPNGImageList &GetTriggerKindImages();
// Program end (UnregisterInstrumentUI): frees the shared list.
void FreeTriggerKindImages() noexcept;

} // namespace kelvara
