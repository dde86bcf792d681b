/*
 * Shows elements that are themselves a number or a 16-bit Boolean, with no record around them.
 * GetValue reads the element's bytes by type; the numeric text and the inherited comparison both
 * build on it, while the Boolean class compares the stored bits itself.
 */
#include "protocols/elements/ElementTranslatorsStd.h"

#include "common/StringConversionRoutines.h"
#include "common/TextTable.h"
#include "protocols/elements/ElementFields_p.h"
#include "signals/NumericElementTypes.h"

#include <cmath>
#include <limits>

namespace kelvara {

using detail::ElementField;

TElementTranslatorStd::TElementTranslatorStd()
{
    SetCaption(UITexts.GetItem(0x10028A));
}

double TElementTranslatorNumeric::GetValue(PElementInfo aElementInfo)
{
    // NaN for elements that are no number.
    double value = std::numeric_limits<double>::quiet_NaN();
    // The type of zero selects how the bytes are read; a type without a visit leaves the NaN.
    // Integers beyond 2^53 may be rounded by the conversion to double.
    VisitNumericType(aElementInfo->ElementType, [&](auto zero) {
        value = static_cast<double>(ElementField<decltype(zero)>(aElementInfo));
    });
    return value;
}

WideString TElementTranslatorNumeric::GetString(PElementInfo aElementInfo)
{
    const double value = GetValue(aElementInfo);
    if (std::isnan(value)) {
        return {};
    }
    // The SI text takes finite numbers only; a float element may hold an infinity.
    if (std::isinf(value)) {
        return value > 0 ? u"INF" : u"-INF";
    }
    return detail::SINumberText(value);
}

WideString TElementTranslatorBool16::GetString(PElementInfo aElementInfo)
{
    return detail::BitText(ElementField<std::uint16_t>(aElementInfo) != 0);
}

double TElementTranslatorBool16::GetValue(PElementInfo aElementInfo)
{
    return ElementField<std::uint16_t>(aElementInfo) != 0 ? 1.0 : 0.0;
}

// Patterns 1 and 0xFFFF both have the value 1.0, so the inherited comparison would call them
// equal; this one keeps them apart.
std::int32_t TElementTranslatorBool16::Compare(PElementInfo aElementInfo1,
                                               PElementInfo aElementInfo2)
{
    return detail::CompareOrder(ElementField<std::uint16_t>(aElementInfo1),
                                ElementField<std::uint16_t>(aElementInfo2));
}

} // namespace kelvara
