#pragma once

#include "platform/rtl/WideString.h"

namespace kelvara {

class IJxProperty;
class Variant;

// The current value of a property as the user interface shows it, built from the
// property's kind and its standard attributes: numbers scaled for display and written
// with decimal or binary prefixes, enumerations and sets with their display texts,
// Booleans with fixed texts. A value that is Unassigned (objects of a selection that
// disagree) shows the text for mixed values. Conversion errors of the value pass to the
// caller. Main thread only.

// The value alone: no unit, no postfix. Numbers end with the blank and prefix that the
// number formatters append, so that a unit can follow directly.
WideString GetPropertyValueText(IJxProperty *property);
// The full text: the alias when the value is an alias key; otherwise the value with its
// unit and postfix, followed by the value in each alternative range, separated by " | ".
WideString GetPropertyDisplayText(IJxProperty *property);

// Texts shared by the value texts and the presets.
// The alias of `value` when the property has aliases and `value` is one of their keys.
bool TryGetAliasText(IJxProperty *property, const Variant &value, WideString &text);
// `rawValue` in each alternative range of the property, joined with " | "; false when the
// property has none.
bool TryGetAlternativeRangesText(IJxProperty *property, double rawValue, WideString &text);
WideString MixedValuesText();
// A number for display: FloatToStrPrefix when the unit may carry a prefix, otherwise the
// general format with 8 significant digits followed by one blank.
WideString DisplayNumberText(double value, bool unitPrefixAllowed);
// `text` without the blanks at its end.
WideString TrimEndBlanks(std::u16string_view text);

} // namespace kelvara
