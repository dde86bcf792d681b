/*
 * Derives the high bounds from FLow, which must already be set; length 0 gives High = Low - 1.
 */
#include "data/arrays/TCustomArrayNew.h"

namespace kelvara {

void TCustomArrayNew::SetLength(std::int32_t nLength)
{
    FHigh = FLow + nLength - 1;
    SetHighMax(FHigh);
}

} // namespace kelvara
