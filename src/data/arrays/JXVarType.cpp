/*
 * Holds the display texts of the element types, which the exception messages use.
 */
#include "data/arrays/JXVarType.h"

namespace kelvara {

// Indexed by the enumeration value, so the order must match TJXVarType: vtInt32 is 5 and finds
// "Int32".
const std::array<const char16_t *, JXVarTypeCount> JXVarTypeNames = {
    u"Undefined",      u"Bool8",        u"Bool16",    u"Int8",      u"Int16",
    u"Int32",          u"Int64",        u"UInt8",     u"UInt16",    u"UInt32",
    u"UInt64",         u"Float32",      u"Float64",   u"Index32",   u"Index64",
    u"IndexFloat32",   u"IndexFloat64", u"Section32", u"Section64", u"SectionFloat32",
    u"SectionFloat64", u"IJXData",      u"IJXArray",  u"IUnknown",  u"Record",
};

} // namespace kelvara
