#include "data/objects/TJXDataNumeric.h"

#include "common/UnitRoutines.h"
#include "data/arrays/JXArrayRoutines.h"
#include "data/arrays/JXDataExceptions.h"

#include <cstring>

namespace kelvara {
namespace {

template <class T>
double ReadAsDouble(const std::byte *data, std::int64_t position)
{
    T value;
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
    const std::int64_t position = nIndex - low;
    // Unsigned 64-bit elements have no numeric reading here.
    const TJXVarType type = FArray->GetElementType();
    double value = 0;
    if (type == vtUInt64 || !VisitNumericElementType(type, [&](auto element) {
            value = ReadAsDouble<decltype(element)>(data.Bytes(), position);
        })) {
        throw EJXDUnsupportedDataType();
    }
    return value;
}

} // namespace kelvara
