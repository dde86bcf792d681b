#pragma once

#include "platform/rtl/Variant.h"

#include <cstdint>

namespace kelvara {

// Small routines on Variant arrays whose low bounds are 0, for merging attribute value
// lists and looking up aliases. Elements compare with Variant equality; a pair that cannot
// be compared (text against a number that it does not read as, arrays) counts as unequal.

// The first index of the one-dimensional array A whose element equals AValue; -1 when
// there is none or A is no one-dimensional array.
std::int32_t VarArrayIndexOf(const Variant &a, const Variant &aValue);
bool VarArrayContains(const Variant &a, const Variant &aValue);
// 8-, 16-, 32-bit signed and unsigned and 64-bit signed integers (not UInt64, not Boolean).
bool VarIsIntegerType(const Variant &v) noexcept;
// The elements (one dimension) or rows (two dimensions) of A that B also holds, in A's
// order. Unassigned A gives B and Unassigned B gives A; arrays of different dimension
// counts, of two dimensions with different column counts, or values that are no arrays
// give Unassigned; three and more dimensions give A.
Variant VarArrayIntersect(const Variant &a, const Variant &b);
// A with the high bound of its first dimension changed: one dimension keeps the element
// type and elements; two dimensions give a Variant array holding rows 0..ANewHighBound of
// A (rows beyond A's end stay Unassigned). Three and more dimensions give A unchanged.
Variant VarArrayResize(const Variant &a, std::int32_t aNewHighBound);

} // namespace kelvara
