// Compiled with -mavx2; reached only through the run-time choice of XYPoints.cpp.

#include "display/lines/kernels/XYPoints_p.h"

namespace kelvara::xy_map {

KELVARA_DEFINE_XY_MAPS(Avx2, 32)

} // namespace kelvara::xy_map
