/*
 * Reads single fields out of raw record memory, guided by the record's description. A field is
 * found by name, its offset gives the address, and its value type and size choose how the bytes
 * become a variant. Whatever can't be matched or read comes back as an empty variant, not as an
 * exception.
 */
#include "data/arrays/JXRecordFields.h"

#include "platform/com/IRecordInfo.h"

#include <cstdint>
#include <cstring>

namespace kelvara {
namespace {

// Copies the bytes because packed fields may be unaligned, such as Data at offset 6 in
// TI2CMessage; dereferencing a cast pointer there would be undefined.
template <class T>
T ReadField(const std::uint8_t *bytes) noexcept
{
    T value;
    std::memcpy(&value, bytes, sizeof value);
    return value;
}

// The size picks the type of matching width; any other, such as 3, gives an empty variant.
template <class T8, class T16, class T32, class T64>
Variant IntegerField(const std::uint8_t *bytes, std::int32_t size)
{
    switch (size) {
    case 1:
        return Variant(ReadField<T8>(bytes));
    case 2:
        return Variant(ReadField<T16>(bytes));
    case 4:
        return Variant(ReadField<T32>(bytes));
    case 8:
        return Variant(ReadField<T64>(bytes));
    default:
        return {};
    }
}

Variant BytesField(const std::uint8_t *bytes, std::int32_t size)
{
    // Both bounds are included, so 8 bytes give 0 to 7.
    Variant array = VarArrayCreate({0, size - 1}, VT_UI1);
    for (std::int32_t i = 0; i < size; ++i) {
        VarArrayPut(array, Variant(bytes[i]), {i});
    }
    return array;
}

} // namespace

Variant
GetRecordField(const IRecordInfo *recordInfo, const void *record, std::u16string_view fieldName)
{
    if (recordInfo == nullptr || record == nullptr) {
        return {};
    }
    for (const TRecordField &field : recordInfo->GetFields()) {
        if (fieldName != field.Name) {
            continue;
        }
        const auto *bytes = static_cast<const std::uint8_t *>(record) + field.Offset;
        switch (field.ValueType) {
        case TRecordFieldType::rftSigned:
            return IntegerField<std::int8_t, std::int16_t, std::int32_t, std::int64_t>(bytes,
                                                                                       field.Size);
        case TRecordFieldType::rftUnsigned:
            return IntegerField<std::uint8_t, std::uint16_t, std::uint32_t, std::uint64_t>(
                bytes, field.Size);
        case TRecordFieldType::rftFloat:
            if (field.Size == 4) {
                return Variant(ReadField<float>(bytes));
            }
            return field.Size == 8 ? Variant(ReadField<double>(bytes)) : Variant();
        // Reads two bytes whatever Size says; 1 and 0xFFFF both become true.
        case TRecordFieldType::rftBool16:
            return Variant(ReadField<std::uint16_t>(bytes) != 0);
        case TRecordFieldType::rftBytes:
            return BytesField(bytes, field.Size);
        case TRecordFieldType::rftInterface:
            if (IInterface *held = ReadField<IInterface *>(bytes)) {
                return Variant(TComPtr<IInterface>(held));
            }
            return {};
        }
        // Reached only by a value type without a case; the first field with the name ends the
        // search.
        return {};
    }
    return {};
}

std::vector<WideString> GetFieldNames(const IRecordInfo &recordInfo)
{
    std::vector<WideString> names;
    for (const TRecordField &field : recordInfo.GetFields()) {
        names.emplace_back(field.Name);
    }
    return names;
}

} // namespace kelvara
