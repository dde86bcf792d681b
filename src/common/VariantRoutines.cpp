/*
 * Searches, intersects and resizes Variant arrays by copying elements through the array access
 * functions. The intersections copy the first array, move matching entries to the front of the
 * copy and then cut off the rest. One comparison helper underlies every match, so single elements
 * and whole rows follow the same idea of equality. Arguments are not modified; results are new
 * values.
 */
#include "common/VariantRoutines.h"

#include "platform/rtl/Exception.h"

#include <vector>

namespace kelvara {

namespace {

bool SameValue(const Variant &a, const Variant &b)
{
    // Comparing unlike types can raise; turning that into false lets a search go on past the
    // element instead of ending it.
    try {
        return a == b;
    } catch (const EVariantError &) {
        return false;
    }
}

// Compares cell by cell and leaves a row at its first difference. The array must have at least as
// many columns as row has entries, which IntersectRows checks beforehand.
bool HasRow(const Variant &array, const std::vector<Variant> &row)
{
    const std::int32_t rows = VarArrayHighBound(array, 1) + 1;
    for (std::int32_t r = 0; r < rows; ++r) {
        bool same = true;
        for (std::int32_t c = 0; same && c < static_cast<std::int32_t>(row.size()); ++c) {
            same = SameValue(VarArrayGet(array, {r, c}), row[static_cast<std::size_t>(c)]);
        }
        if (same) {
            return true;
        }
    }
    return false;
}

Variant IntersectRows(const Variant &a, const Variant &b)
{
    const std::int32_t columns = VarArrayHighBound(a, 2) + 1;
    if (columns != VarArrayHighBound(b, 2) + 1) {
        return Unassigned;
    }
    Variant result = a;
    const std::int32_t rows = VarArrayHighBound(a, 1) + 1;
    std::int32_t kept = 0;
    std::vector<Variant> row(static_cast<std::size_t>(columns));
    for (std::int32_t r = 0; r < rows; ++r) {
        for (std::int32_t c = 0; c < columns; ++c) {
            row[static_cast<std::size_t>(c)] = VarArrayGet(a, {r, c});
        }
        if (!HasRow(b, row)) {
            continue;
        }
        for (std::int32_t c = 0; c < columns; ++c) {
            // kept never exceeds r, so kept rows only move towards the front. With rows 0 and 2 of
            // three matching, row 2 is written to index 1.
            VarArrayPut(result, row[static_cast<std::size_t>(c)], {kept, c});
        }
        ++kept;
    }
    // Cutting goes through VarArrayResize, which builds a VT_VARIANT array; when every row is
    // kept, the copy of a is returned with its element type. No match at all asks for high bound
    // -1.
    return kept < rows ? VarArrayResize(result, kept - 1) : result;
}

} // namespace

std::int32_t VarArrayIndexOf(const Variant &a, const Variant &aValue)
{
    if (VarArrayDimCount(a) != 1) {
        return -1;
    }
    const std::int32_t high = VarArrayHighBound(a, 1);
    for (std::int32_t i = 0; i <= high; ++i) {
        if (SameValue(VarArrayGet(a, {i}), aValue)) {
            return i;
        }
    }
    return -1;
}

bool VarArrayContains(const Variant &a, const Variant &aValue)
{
    return VarArrayIndexOf(a, aValue) >= 0;
}

bool VarIsIntegerType(const Variant &v) noexcept
{
    // VT_INT and VT_UINT also reach the default branch, so they do not count as integers here.
    switch (v.Type()) {
    case VT_I1:
    case VT_I2:
    case VT_I4:
    case VT_I8:
    case VT_UI1:
    case VT_UI2:
    case VT_UI4:
        return true;
    default:
        return false;
    }
}

Variant VarArrayIntersect(const Variant &a, const Variant &b)
{
    // The empty checks must precede the dimension check, which would turn an Unassigned side into
    // an Unassigned result.
    if (a.Type() == VT_EMPTY) {
        return b;
    }
    if (b.Type() == VT_EMPTY) {
        return a;
    }
    const int dims = VarArrayDimCount(a);
    if (dims == 0 || dims != VarArrayDimCount(b)) {
        return Unassigned;
    }
    if (dims == 2) {
        return IntersectRows(a, b);
    }
    if (dims > 2) {
        return a;
    }
    // Duplicates in a are tested one by one and all stay: [1, 1, 2] with [1] gives [1, 1].
    Variant result = a;
    const std::int32_t count = VarArrayHighBound(a, 1) + 1;
    std::int32_t kept = 0;
    for (std::int32_t i = 0; i < count; ++i) {
        Variant value = VarArrayGet(a, {i});
        if (VarArrayContains(b, value)) {
            VarArrayPut(result, value, {kept++});
        }
    }
    // The high bound is one less than the count: two kept elements give 1, none gives -1.
    VarArrayRedim(result, kept - 1);
    return result;
}

Variant VarArrayResize(const Variant &a, std::int32_t aNewHighBound)
{
    const int dims = VarArrayDimCount(a);
    if (dims == 0) {
        throw EVariantNotAnArrayError();
    }
    if (dims == 1) {
        Variant result = a;
        VarArrayRedim(result, aNewHighBound);
        return result;
    }
    if (dims > 2) {
        return a;
    }
    const std::int32_t columnHigh = VarArrayHighBound(a, 2);
    Variant result = VarArrayCreate({0, aNewHighBound, 0, columnHigh}, VT_VARIANT);
    // Copies only rows that both arrays have. Going from high bound 4 to 1 copies min(1, 4) + 1 =
    // 2 rows; going from 1 to 4 also copies 2 and leaves rows 2 to 4 untouched.
    const std::int32_t rows = std::min(aNewHighBound, VarArrayHighBound(a, 1)) + 1;
    for (std::int32_t r = 0; r < rows; ++r) {
        for (std::int32_t c = 0; c <= columnHigh; ++c) {
            VarArrayPut(result, VarArrayGet(a, {r, c}), {r, c});
        }
    }
    return result;
}

} // namespace kelvara
