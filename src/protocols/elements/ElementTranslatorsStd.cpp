#include "protocols/elements/ElementTranslatorsStd.h"

#include "common/StringConversionRoutines.h"
#include "common/TextTable.h"
#include "protocols/elements/ElementFields_p.h"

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
    switch (aElementInfo->ElementType) {
    case vtInt8:
        return ElementField<std::int8_t>(aElementInfo);
    case vtInt16:
        return ElementField<std::int16_t>(aElementInfo);
    case vtInt32:
        return ElementField<std::int32_t>(aElementInfo);
    case vtInt64:
        return static_cast<double>(ElementField<std::int64_t>(aElementInfo));
    case vtUInt8:
        return ElementField<std::uint8_t>(aElementInfo);
    case vtUInt16:
        return ElementField<std::uint16_t>(aElementInfo);
    case vtUInt32:
        return ElementField<std::uint32_t>(aElementInfo);
    case vtUInt64:
        return static_cast<double>(ElementField<std::uint64_t>(aElementInfo));
    case vtFloat32:
        return ElementField<float>(aElementInfo);
    case vtFloat64:
        return ElementField<double>(aElementInfo);
    default:
        return std::numeric_limits<double>::quiet_NaN();
    }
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
    return FloatToStrSI(value, 6, 3, false);
}

WideString TElementTranslatorBool16::GetString(PElementInfo aElementInfo)
{
    return detail::BitText(ElementField<std::uint16_t>(aElementInfo) != 0);
}

double TElementTranslatorBool16::GetValue(PElementInfo aElementInfo)
{
    return ElementField<std::uint16_t>(aElementInfo) != 0 ? 1.0 : 0.0;
}

std::int32_t TElementTranslatorBool16::Compare(PElementInfo aElementInfo1,
                                               PElementInfo aElementInfo2)
{
    return detail::CompareOrder(ElementField<std::uint16_t>(aElementInfo1),
                                ElementField<std::uint16_t>(aElementInfo2));
}

} // namespace kelvara
