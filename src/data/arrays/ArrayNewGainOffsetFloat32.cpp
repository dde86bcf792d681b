// The Single gain/offset views and their factory.

#include "data/arrays/ArrayNewGainOffset.h"
#include "data/arrays/ArrayNewGainOffset_p.h"

namespace kelvara {

KELVARA_GAIN_OFFSET_VIEWS(float)

TComPtr<IArrayNew> CreateArrayGainOffsetFloat32(IArrayNew *source, float gain, float offset)
{
    return gain_offset_detail::CreateView<float>(source, gain, offset);
}

} // namespace kelvara
