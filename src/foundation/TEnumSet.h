#pragma once

// The enumeration sets belong to the run-time layer; this path stays for the code that
// includes them from here.
#include "platform/rtl/TEnumSet.h"
