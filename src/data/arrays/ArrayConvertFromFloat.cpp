// The conversion kernels from floats to every field type.

#include "data/arrays/ArrayConvert_p.h"

KELVARA_CONVERT_FROM_FLOAT()
