/*
 * Reads one element of a typed array as a double. GetValue checks the index against the array's
 * own bounds, then picks the reader for the element type at run time through VisitElementKind.
 */
#include "data/objects/TJXDataNumeric.h"

#include "common/UnitRoutines.h"
#include "data/arrays/JXArrayRoutines.h"
#include "data/arrays/JXDataExceptions.h"
#include "data/arrays/JXElementKind.h"

#include <cstring>

namespace kelvara {
namespace {

template <class T>
double ReadAsDouble(const std::byte *data, std::int64_t position)
{
    T value;
    // Copying the bytes avoids a misaligned or wrongly typed read through a cast pointer.
    std::memcpy(&value, data + position * static_cast<std::int64_t>(sizeof(T)), sizeof(T));
    return static_cast<double>(value);
}

} // namespace

TJXDataNumeric::TJXDataNumeric()
    : FUnit_(UnknownUnitText)
{}

double TJXDataNumeric::GetValue(std::int64_t nIndex)
{
    if (!FArray) {
        throw EJXDInvalidData();
    }
    const std::int64_t low = FArray->GetLow();
    const std::int64_t high = FArray->GetHigh();
    if (nIndex < low || nIndex > high) {
        throw EJXDIndexOutOfBounds(nIndex, low, high);
    }
    TArrayDataPointer data(FArray.Get());
    // Bounds need not start at 0, but the bytes do: with Low 5, index 7 is read at position 2.
    const std::int64_t position = nIndex - low;
    return VisitElementKind(FArray->GetElementType(), [&](auto kind) -> double {
        using K = decltype(kind);
        // Unsigned 64-bit elements have no numeric reading here.
        if constexpr (K::Class == TElementClass::Number && K::Type != vtUInt64) {
            return ReadAsDouble<typename K::Field>(data.Bytes(), position);
        } else {
            throw EJXDUnsupportedDataType();
        }
    });
}

} // namespace kelvara
