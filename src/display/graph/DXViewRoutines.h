#pragma once

#include "platform/rtl/TColor.h"
#include "platform/rtl/WideString.h"

#include <cstdint>

namespace kelvara {

class IInterface;
class ISource;
class TLineGraph;

// The names, units and pictures that graphs, lines and scales show for sources.

// The object's short name (its alias when it has one), named one level deep; empty for
// none or for an object without a name.
WideString SourceDisplayName(IInterface *object);
// The display name of a source, except that the output of a logarithm block that the graph
// holds as a sub-object shows the name of the block's first input.
WideString LegendSourceName(const TLineGraph &graph, ISource *source);
// The unit text of a source; empty for none.
WideString SourceUnitText(ISource *source);
// The index in the global pictures of the rounded square in `color` (registered on first
// use).
std::int32_t RoundedSquareImageIndex(TColor color);

} // namespace kelvara
