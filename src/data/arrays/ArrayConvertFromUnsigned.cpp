// The conversion kernels from unsigned integers to every field type.

#include "data/arrays/ArrayConvert_p.h"

KELVARA_CONVERT_FROM_UNSIGNED()
