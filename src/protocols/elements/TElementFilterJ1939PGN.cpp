/*
 * Sends each CAN frame to the output of the first FPGNs entry that equals its parameter group
 * number; a frame without an entry goes to no output. The search covers the shorter of the output
 * count and the list, so the two may differ in length.
 */
#include "protocols/elements/TElementFilterJ1939PGN.h"

#include "data/arrays/JXRecords.h"

#include <algorithm>
#include <limits>

namespace kelvara {

TElementFilterJ1939PGN::TElementFilterJ1939PGN()
{
    FOutputCountMax = std::numeric_limits<std::int32_t>::max();
}

void TElementFilterJ1939PGN::FilterElements(const void *pData,
                                            const void * /*pBase*/,
                                            std::int32_t nCount)
{
    const auto *frames = static_cast<const TCANMessage *>(pData);
    // A negative output count is raised to 0 before the cast, which would otherwise turn it into a
    // huge unsigned number.
    const auto groups = std::min(static_cast<std::size_t>(std::max(FOutputCount, 0)), FPGNs.size());
    const auto first = FPGNs.begin();
    const auto end = first + static_cast<std::ptrdiff_t>(groups);
    for (std::int32_t i = 0; i < nCount; ++i) {
        const TCANMessage &frame = frames[i];
        if (FFullCheck && (!IsTrue(frame.bIDE) || (frame.dwFlags & CanErrorFlags) != 0)) {
            continue;
        }
        // An identifier of 0x18FEF100 gives the number 0xFEF1; the position of the match is the
        // output index.
        const auto match = std::find(first, end, PGNOf(frame.dwID));
        if (match != end) {
            AddSelection(i, static_cast<std::int32_t>(match - first));
        }
    }
}

} // namespace kelvara
