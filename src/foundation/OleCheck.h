#pragma once

// The result-code checks live in common; this name stays for code written against it.
#include "common/OleCheck.h"
