/*
 * Tests each CAN frame's identifier type, and with the full check its error flags, and records the
 * index of each frame that passes.
 */
#include "protocols/elements/TElementFilterCANIDE.h"

#include "data/arrays/JXRecords.h"

namespace kelvara {

void TElementFilterCANIDE::FilterElements(const void *pData,
                                          const void * /*pBase*/,
                                          std::int32_t nCount)
{
    const auto *frames = static_cast<const TCANMessage *>(pData);
    for (std::int32_t i = 0; i < nCount; ++i) {
        bool match = IsTrue(frames[i].bIDE) == FIDE;
        if (FFullCheck) {
            match = match && (frames[i].dwFlags & CanErrorFlags) == 0;
        }
        // Inverting covers the whole test, so with FFullCheck on, frames with error flags are
        // selected too.
        if (match != FInvert) {
            AddSelection(i);
        }
    }
}

} // namespace kelvara
