// The Double gain/offset views and their factory.

#include "data/arrays/ArrayNewGainOffset.h"
#include "data/arrays/ArrayNewGainOffset_p.h"

namespace kelvara {

KELVARA_GAIN_OFFSET_VIEWS(double)

TComPtr<IArrayNew> CreateArrayGainOffsetFloat64(IArrayNew *source, double gain, double offset)
{
    return gain_offset_detail::CreateView<double>(source, gain, offset);
}

} // namespace kelvara
