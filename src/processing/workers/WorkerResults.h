#pragma once

#include "data/arrays/JXVarType.h"
#include "data/objects/TJXDataNumeric.h"

#include <cstdint>

namespace kelvara {

class IArrayNew;
class IJXData;

// A fresh result of a worker that keeps a value range: ranged data over min .. max.
TComPtr<TJXDataNumeric> NewRangedResult(double min, double max);

// Sets a fresh result up to stand where plain (a worker's input without its scaling) stands:
// on plain's base, with plain's time stamp and the given flags, holding a new array of count
// elements of type from index low on. Answers that array, for the caller to fill; the unit is
// left to the caller.
TComPtr<IArrayNew> PlaceResult(TJXDataNumeric &result,
                               IJXData *plain,
                               TJXVarType type,
                               std::int32_t count,
                               std::int64_t low,
                               std::uint32_t flags);

} // namespace kelvara
