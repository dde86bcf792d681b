#pragma once

// Names and images of lines, as legends, menus and lists show them (the names of single
// sources and the rounded squares: DXViewRoutines.h).

#include "platform/rtl/WideString.h"

#include <cstdint>

namespace kelvara {

class ISink;
class TSinkLine;

// The display names of the line's sources joined by the separator text; empty for none.
WideString LineCaption(TSinkLine &line);
// LineCaption with LegendSourceName for each source.
WideString LegendLineCaption(TSinkLine &line);
// Outside XY graphs the image of the first source drawn in its colour; else the rounded
// square in the line's colour.
std::int32_t LineImageIndex(TSinkLine &line);
// The sink's first source shows held data (a reference), directly or through a logarithm.
bool IsReferenceSink(ISink *sink);
bool IsNotReferenceSink(ISink *sink);

} // namespace kelvara
