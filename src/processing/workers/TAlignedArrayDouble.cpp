/*
 * Gives an aligned byte buffer a typed view as doubles, renewed by DataStartChanged.
 */
#include "processing/workers/TAlignedArrayDouble.h"

#include <cstddef>

namespace kelvara {

TAlignedArrayDouble::TAlignedArrayDouble(std::int32_t nLength, std::int32_t dwAlignment)
    : TCustomAlignedArray("TAlignedArrayDouble", sizeof(double), dwAlignment)
{
    SetLength(nLength);
}

TAlignedArrayDouble::~TAlignedArrayDouble()
{
    // Released here because, in the base destructor, a virtual call would no longer reach this
    // class's DataStartChanged.
    ReleaseStorage();
}

void TAlignedArrayDouble::DataStartChanged() noexcept
{
    if (DataStart() == nullptr) {
        FDataStartAlias = {};
    } else {
        FDataStartAlias = {reinterpret_cast<double *>(DataStart()),
                           static_cast<std::size_t>(Length())};
    }
}

} // namespace kelvara
