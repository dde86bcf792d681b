/*
 * Supplies the defaults of a column: empty text, no number, and a comparison built on both.
 * Compare calls the virtual GetValue and GetString, so overriding either one is enough to make a
 * column sort.
 */
#include "protocols/elements/TCustomElementTranslator.h"

#include "common/QuickSortRoutines.h"

#include <cmath>
#include <limits>

namespace kelvara {

TCustomElementTranslator::~TCustomElementTranslator() = default;

WideString TCustomElementTranslator::GetString(PElementInfo /*aElementInfo*/)
{
    return {};
}

double TCustomElementTranslator::GetValue(PElementInfo /*aElementInfo*/)
{
    return std::numeric_limits<double>::quiet_NaN();
}

std::int32_t TCustomElementTranslator::Compare(PElementInfo aElementInfo1,
                                               PElementInfo aElementInfo2)
{
    const double a = GetValue(aElementInfo1);
    const double b = GetValue(aElementInfo2);
    // One NaN is enough to switch to text; in the comparisons below it would count as equal to
    // every number.
    if (!std::isnan(a) && !std::isnan(b)) {
        return a < b ? -1 : (a > b ? 1 : 0);
    }
    return CompareTextUserLocale(GetString(aElementInfo1), GetString(aElementInfo2));
}

} // namespace kelvara
