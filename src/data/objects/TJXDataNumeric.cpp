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
    switch (FArray->GetElementType()) {
    case vtInt8:
        return ReadAsDouble<std::int8_t>(data.Bytes(), position);
    case vtInt16:
        return ReadAsDouble<std::int16_t>(data.Bytes(), position);
    case vtInt32:
        return ReadAsDouble<std::int32_t>(data.Bytes(), position);
    case vtInt64:
        return ReadAsDouble<std::int64_t>(data.Bytes(), position);
    case vtUInt8:
        return ReadAsDouble<std::uint8_t>(data.Bytes(), position);
    case vtUInt16:
        return ReadAsDouble<std::uint16_t>(data.Bytes(), position);
    case vtUInt32:
        return ReadAsDouble<std::uint32_t>(data.Bytes(), position);
    case vtFloat32:
        return ReadAsDouble<float>(data.Bytes(), position);
    case vtFloat64:
        return ReadAsDouble<double>(data.Bytes(), position);
    default:
        throw EJXDUnsupportedDataType();
    }
}

} // namespace kelvara
