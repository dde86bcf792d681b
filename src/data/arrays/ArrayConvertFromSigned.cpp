// The conversion kernels from signed integers to every field type.

#include "data/arrays/ArrayConvert_p.h"

KELVARA_CONVERT_FROM_SIGNED()
