#pragma once

#include "platform/rtl/WideString.h"

namespace kelvara {

class ISource;

// The unit text of a source; empty for none. (The names and pictures of sources are with
// the graph's lines, TDXGraph.h.)
WideString SourceUnitText(ISource *source);

} // namespace kelvara
