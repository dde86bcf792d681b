/*
 * Turns typed text into the bytes of a named data type. The type name is lower-cased and looked up
 * in a table of converters, each of which parses the text into a wide type, checks the range, then
 * narrows and copies the value's memory. "raw" goes past the table, as its digits are the bytes
 * themselves. Every failure leaves through one of the two Fail overloads as EConvertError.
 */
#include "common/TextToTypedBytes.h"

#include "platform/rtl/BooleanText.h"
#include "platform/rtl/CheckedMath.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/NumberFormat.h"

#include <cstring>
#include <limits>

namespace kelvara {
namespace {

[[noreturn]] void Fail(std::string_view message)
{
    throw EConvertError(message);
}

[[noreturn]] void Fail(std::string_view message, std::string_view detail)
{
    throw EConvertError(Utf8ToWide(message) + AnsiToWide(detail));
}

// Copies the value as it lies in memory, so the result is little-endian only because the processor
// is.
template <class T>
std::vector<std::uint8_t> LittleEndian(T value)
{
    std::vector<std::uint8_t> bytes(sizeof(T));
    std::memcpy(bytes.data(), &value, sizeof(T));
    return bytes;
}

// Two digits make one byte, the high one first: "1F" gives 1 * 16 + 15 = 31. Empty text gives no
// bytes.
std::vector<std::uint8_t> RawBytes(std::string_view text)
{
    if (text.size() % 2 != 0) {
        Fail("Invalid data length, must be multiple of 2");
    }
    std::vector<std::uint8_t> bytes;
    bytes.reserve(text.size() / 2);
    for (std::size_t i = 0; i < text.size(); i += 2) {
        const int high = HexDigitValue(text[i]);
        if (high < 0) {
            Fail("Invalid character in data: ", text.substr(i, 1));
        }
        const int low = HexDigitValue(text[i + 1]);
        if (low < 0) {
            Fail("Invalid character in data: ", text.substr(i + 1, 1));
        }
        bytes.push_back(std::uint8_t(high * 16 + low));
    }
    return bytes;
}

template <class T>
std::vector<std::uint8_t> BooleanBytes(const WideString &text)
{
    std::int64_t number = 0;
    bool value = false;
    // Numbers are tried before the words, so "5" and "-1" are both true and "0" is false.
    if (TryStrToInt64(text, number)) {
        value = number != 0;
    } else if (!TryStrToBool(text, value)) {
        Fail("Invalid data");
    }
    // -1 has all bits set in two's complement: true as bool16 is FF FF.
    return LittleEndian(value ? T(-1) : T(0));
}

template <class T>
std::vector<std::uint8_t> IntegerBytes(const WideString &text)
{
    std::int64_t value = 0;
    if (!TryStrToInt64(text, value)) {
        Fail("Invalid data");
    }
    // Both limits are compared as 64-bit values before narrowing. "200" is above 127 and fails as
    // int8 but gives C8 as uint8, and a negative number fails for unsigned types, whose minimum is
    // 0. A 64-bit T needs no upper test, since `value` cannot exceed it.
    if (value < std::int64_t(std::numeric_limits<T>::min())
        || (sizeof(T) < 8 && value > std::int64_t(std::numeric_limits<T>::max()))) {
        Fail("Invalid data, not within data type range");
    }
    return LittleEndian(T(value));
}

template <class T>
std::vector<std::uint8_t> FloatBytes(const WideString &text)
{
    double value = 0;
    if (!TryStrToFloat(text, value, FormatSettings)) {
        Fail("Invalid data");
    }
    // The test must precede the cast, because converting a double beyond the float range is
    // undefined behaviour in C++. "1" as float32 gives 00 00 80 3F.
    if (sizeof(T) == 4 && ExceedsSingle(value)) {
        Fail("Invalid data, not within data type range");
    }
    return LittleEndian(T(value));
}

// Has its own parser because the upper half of the unsigned range does not fit the signed 64-bit
// value IntegerBytes reads into.
std::vector<std::uint8_t> UInt64Bytes(const WideString &text)
{
    std::uint64_t value = 0;
    if (!TryStrToUInt64(text, value)) {
        Fail("Invalid data");
    }
    return LittleEndian(value);
}

// Links a type name to its converter. Names must be in lower case, as the lookup compares them
// with the lowered input exactly.
struct TTypedBytes
{
    std::string_view Name;
    std::vector<std::uint8_t> (*Bytes)(const WideString &text);
};

// The type names other than "raw", in lower case.
constexpr TTypedBytes TypedBytes[] = {{"bool16", &BooleanBytes<std::int16_t>},
                                      {"bool32", &BooleanBytes<std::int32_t>},
                                      {"int8", &IntegerBytes<std::int8_t>},
                                      {"int16", &IntegerBytes<std::int16_t>},
                                      {"int32", &IntegerBytes<std::int32_t>},
                                      {"int64", &IntegerBytes<std::int64_t>},
                                      {"uint8", &IntegerBytes<std::uint8_t>},
                                      {"uint16", &IntegerBytes<std::uint16_t>},
                                      {"uint32", &IntegerBytes<std::uint32_t>},
                                      {"uint64", &UInt64Bytes},
                                      {"float32", &FloatBytes<float>},
                                      {"float64", &FloatBytes<double>}};

} // namespace

std::vector<std::uint8_t> TextToTypedBytes(std::string_view typeName, std::string_view text)
{
    std::string name(typeName);
    for (char &c : name) {
        // Only A to Z are changed, so the result does not depend on the locale.
        if (c >= 'A' && c <= 'Z') {
            c = char(c - 'A' + 'a');
        }
    }
    // Handled before the text is widened, because RawBytes reads narrow characters.
    if (name == "raw") {
        return RawBytes(text);
    }
    const WideString wide = AnsiToWide(text);
    for (const TTypedBytes &type : TypedBytes) {
        if (type.Name == name) {
            return type.Bytes(wide);
        }
    }
    Fail("Unknown type: ", name);
}

} // namespace kelvara
