#pragma once

#include "data/objects/JXDataInterfaces.h"

namespace kelvara {

// The value range of numeric data, in the units of its values. Ranged data (for nested data
// its first innermost element) gives its range; with bCorrectResolution that range is then
// widened to the nominal full scale: raw unsigned codes 0..2^k - 1 under a scaled view reach
// one code step further (the step at the end the gain points to), and otherwise a top end of
// three or more significant digits becomes the nearest top of an n-bit scale that has at most
// two (-1..0.9921875 gives -1..1). Other numeric data, nested data included, gives its
// smallest and largest value with every scaled view applied. False for nil data, data that is
// not numeric, data without values, NaN samples and whenever the data model raises (EJXData);
// min and max are then meaningless. Other exceptions pass.
bool GetDataValueRange(IJXData *data, double &min, double &max, bool bCorrectResolution);

// The smallest and largest value of numeric data, nested data included, every scaled view
// applied: one pass over each raw array, whatever range the data declares. False where
// GetDataValueRange gives False for data without a range.
bool GetDataValueExtremes(IJXData *data, double &min, double &max);

// The same for ranged data that is its own element (not nested): its range, corrected as
// above. For callers that already hold the ranged interface.
bool GetRangedDataValueRange(IJXDataRanged *ranged,
                             double &min,
                             double &max,
                             bool bCorrectResolution);
// The same for ranged data known to be no scaled view, whose raw full scale then needs no
// correction: the answers GetRangedDataValueRange gives it, without asking for the view.
bool GetPlainRangedDataValueRange(IJXDataRanged *ranged,
                                  double &min,
                                  double &max,
                                  bool bCorrectResolution);

} // namespace kelvara
