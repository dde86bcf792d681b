#pragma once

#include "platform/rtl/Variant.h"
#include "platform/rtl/WideString.h"

#include <string_view>
#include <vector>

namespace kelvara {

class IRecordInfo;

// One field of a record element as a value, by the field's value type: a number of its own
// width and sign, a 16-bit Boolean as a Boolean, a byte array as a one-dimensional variant
// array of bytes (bounds 0 to size - 1), an interface field as the interface it holds (a nil
// field gives an empty variant). An unknown name, a nil description or nil record give an
// empty variant. The record is read as packed memory of the description's layout.
Variant
GetRecordField(const IRecordInfo *recordInfo, const void *record, std::u16string_view fieldName);

// The record's field names in declaration order.
std::vector<WideString> GetFieldNames(const IRecordInfo &recordInfo);

} // namespace kelvara
