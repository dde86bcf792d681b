// Reaches low only through high, which declares it.
#include "high/High.h"
#include "low/Low.h"
#include "top/Top.h"
