// The data kernels instantiated over floats.

#include "data/arrays/DataKernels_p.h"

#include <cstdint>

namespace kelvara {

template class TDataKernels<float>;
template class TDataKernels<double>;

} // namespace kelvara
