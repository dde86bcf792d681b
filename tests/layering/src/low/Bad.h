#pragma once

// The lower layer reaching up: the one include the check must report.
#include "high/High.h"
