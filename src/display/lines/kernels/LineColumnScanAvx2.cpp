// Compiled with -mavx2; reached only through the run-time choice of LineColumnScan.cpp.

#include "display/lines/kernels/LineColumnScan_p.h"

namespace kelvara::column_scan {

KELVARA_DEFINE_COLUMN_SCANS(Avx2, 32)

} // namespace kelvara::column_scan
