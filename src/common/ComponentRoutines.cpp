/*
 * Turns the published properties of an object into tagged binary records and back, optionally as
 * hexadecimal text. Writing gathers the records in one buffer through EncodePayload, which calls
 * itself for array elements. Reading takes a record whole, looks its property up by name and
 * decodes it through DecodePayload, DecodeArray and DecodeValue, which recurse under the same
 * depth limit. The two sides mirror each other, so a type code added to ScalarWidth needs a case
 * in both the encoding and the decoding switch.
 */
#include "common/ComponentRoutines.h"

#include "common/RangeVariant.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/NumberFormat.h"
#include "platform/rtl/TMemoryStream.h"
#include "platform/rtl/TPublishedObject.h"
#include "platform/rtl/TStream.h"
#include "platform/rtl/TypeInfo.h"
#include "platform/rtl/Variant.h"

#include <array>
#include <bit>
#include <limits>
#include <optional>
#include <span>
#include <vector>

namespace kelvara {

namespace {

constexpr std::array<std::uint8_t, 4> kSignature{'K', 'V', 'P', 'S'};
constexpr std::uint8_t kFormatVersion = 1;
// Stands where the next record's name length would be, which is why a property with an empty name
// cannot be stored.
constexpr std::uint8_t kEnd = 0;
// Type code and payload length in front of every value.
constexpr std::int64_t kValueHeader = 6;
// An array inside a VT_VARIANT array is as deep as values go.
constexpr int kMaxDepth = 2;

// Range Variants get a fixed code of their own: the codes of custom types differ from one
// run of the program to the next.
constexpr TVarType kStoredRange = 0x0FFE;

using TBytes = std::vector<std::uint8_t>;

// Keeps only the low `bytes` bytes, lowest first. A negative number arrives sign-extended to 64
// bits, so -2 written in 2 bytes becomes FE FF.
void PutLE(TBytes &out, std::uint64_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i) {
        out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
    }
}

// Width of the payload of a scalar type code; -1 for text (any even length) and for codes
// without a stored form.
int ScalarWidth(TVarType type) noexcept
{
    switch (type) {
    case VT_EMPTY:
    case VT_NULL:
        return 0;
    case VT_I1:
    case VT_UI1:
    case VT_BOOL:
        return 1;
    case VT_I2:
    case VT_UI2:
        return 2;
    case VT_I4:
    case VT_UI4:
    case VT_R4:
        return 4;
    case VT_I8:
    case VT_UI8:
    case VT_R8:
    case VT_DATE:
    case VT_CY:
        return 8;
    default:
        return -1;
    }
}

bool IsArrayElementType(TVarType type) noexcept
{
    // Empty and Null have width 0 and are refused as element types by the strict comparison; they
    // can still occur as elements of a VT_VARIANT array.
    return type == VT_VARIANT || type == VT_BSTR || (ScalarWidth(type) > 0);
}

TVarType StoredType(const Variant &value) noexcept
{
    // An array keeps its own type code, VT_ARRAY bit included, because DecodePayload chooses the
    // array path by that bit.
    return VarIsRange(value) && !VarIsArray(value) ? kStoredRange : value.Type();
}

// Appends the payload of `value`; false when it has no stored form.
bool EncodePayload(TBytes &out, const Variant &value, int depth)
{
    // On false, part of the payload may already have been appended. WriteComponent therefore
    // remembers where the record began and cuts the buffer back to it.
    const TVarType type = value.Type();
    if (StoredType(value) == kStoredRange) {
        PutLE(out, std::bit_cast<std::uint64_t>(VarRangeLow(value)), 8);
        PutLE(out, std::bit_cast<std::uint64_t>(VarRangeHigh(value)), 8);
        return true;
    }
    if ((type & VT_ARRAY) != 0) {
        const TVarType elementType = type & VT_TYPEMASK;
        const int dims = VarArrayDimCount(value);
        // A property's own value has depth 0 and an array inside it depth 1. The elements of that
        // inner array are encoded at depth 2, where scalars still pass but a further array is
        // refused.
        if (depth >= kMaxDepth || !IsArrayElementType(elementType) || dims < 1 || dims > 2) {
            return false;
        }
        PutLE(out, elementType, 2);
        out.push_back(static_cast<std::uint8_t>(dims));
        std::array<std::int32_t, 2> low{};
        std::array<std::int32_t, 2> high{};
        for (int d = 0; d < dims; ++d) {
            low[d] = VarArrayLowBound(value, d + 1);
            high[d] = VarArrayHighBound(value, d + 1);
            PutLE(out, static_cast<std::uint32_t>(low[d]), 4);
            // The element count is stored rather than the high bound: bounds 0 and -1 describe an
            // empty dimension and give 0, bounds 1 and 3 give 3.
            PutLE(out, static_cast<std::uint32_t>(high[d] - low[d] + 1), 4);
        }
        auto encodeElement = [&](std::span<const std::int32_t> index) {
            const Variant element = VarArrayGet(value, index);
            const std::size_t start = out.size();
            PutLE(out, StoredType(element), 2);
            // Placeholder for the length, which is known only once the payload has been appended;
            // the loop below fills it in.
            PutLE(out, 0, 4);
            if (!EncodePayload(out, element, depth + 1)) {
                return false;
            }
            // A VT_I4 element adds 6 header bytes and 4 payload bytes, so 10 - 6 = 4 is stored. A
            // length too large for 32 bits needs no check here: the enclosing value is then larger
            // still, and WriteComponent drops the whole property.
            const auto length = static_cast<std::uint32_t>(out.size() - start - kValueHeader);
            for (int i = 0; i < 4; ++i) {
                out[start + 2 + static_cast<std::size_t>(i)] =
                    static_cast<std::uint8_t>(length >> (8 * i));
            }
            return true;
        };
        // 64-bit counters: a high bound may be the largest 32-bit index.
        if (dims == 1) {
            for (std::int64_t i = low[0]; i <= high[0]; ++i) {
                const std::int32_t index[] = {static_cast<std::int32_t>(i)};
                if (!encodeElement(index)) {
                    return false;
                }
            }
        } else {
            for (std::int64_t i = low[0]; i <= high[0]; ++i) {
                for (std::int64_t j = low[1]; j <= high[1]; ++j) {
                    const std::int32_t index[] = {static_cast<std::int32_t>(i),
                                                  static_cast<std::int32_t>(j)};
                    if (!encodeElement(index)) {
                        return false;
                    }
                }
            }
        }
        return true;
    }
    switch (type) {
    case VT_EMPTY:
    case VT_NULL:
        return true;
    case VT_BOOL:
        out.push_back(value.AsBoolean() ? 1 : 0);
        return true;
    case VT_I1:
    case VT_UI1:
    case VT_I2:
    case VT_UI2:
    case VT_I4:
    case VT_UI4:
    case VT_I8:
        PutLE(out, static_cast<std::uint64_t>(value.AsInt64()), ScalarWidth(type));
        return true;
    case VT_UI8:
        // Has its own case because values from 2^63 upwards do not fit the signed 64-bit integer
        // used for the other kinds.
        PutLE(out, value.AsUInt64(), 8);
        return true;
    case VT_R4:
        PutLE(out, std::bit_cast<std::uint32_t>(static_cast<float>(value.AsDouble())), 4);
        return true;
    case VT_R8:
        PutLE(out, std::bit_cast<std::uint64_t>(value.AsDouble()), 8);
        return true;
    case VT_DATE:
        PutLE(out, std::bit_cast<std::uint64_t>(value.AsDate()), 8);
        return true;
    case VT_CY:
        PutLE(out, static_cast<std::uint64_t>(value.AsCurrency()), 8);
        return true;
    case VT_BSTR:
        for (const char16_t c : value.TextView()) {
            PutLE(out, c, 2);
        }
        return true;
    default:
        return false;
    }
}

bool IsStoredKind(TTypeKind kind) noexcept
{
    return kind != TTypeKind::tkUnknown && !NoValueTypeKinds.Contains(kind);
}

// Bounded reading of one payload; running past its end is a decoding error of the value.
class TPayloadReader
{
public:
    explicit TPayloadReader(std::span<const std::uint8_t> bytes) noexcept
        : FBytes(bytes)
    {}

    // FPos never passes the end of FBytes, since both Take functions check before they advance;
    // the subtraction therefore cannot wrap.
    std::size_t Left() const noexcept { return FBytes.size() - FPos; }

    // `bytes` is at most 8, the width of the result. When too few are left it throws without
    // having consumed any.
    std::uint64_t Take(int bytes)
    {
        if (Left() < static_cast<std::size_t>(bytes)) {
            throw EReadError();
        }
        std::uint64_t value = 0;
        for (int i = 0; i < bytes; ++i) {
            value |= std::uint64_t{FBytes[FPos++]} << (8 * i);
        }
        return value;
    }

    std::span<const std::uint8_t> TakeSpan(std::size_t count)
    {
        if (Left() < count) {
            throw EReadError();
        }
        const auto part = FBytes.subspan(FPos, count);
        FPos += count;
        return part;
    }

private:
    // A view only: the bytes belong to the caller and must outlive the reader and every span it
    // hands out.
    std::span<const std::uint8_t> FBytes;
    std::size_t FPos = 0;
};

// Declared ahead because decoding is mutually recursive: DecodeValue calls DecodePayload, that
// calls DecodeArray, and that calls DecodeValue for each element.
Variant DecodeValue(TPayloadReader &reader, int depth);

Variant DecodeArray(TPayloadReader &reader, int depth)
{
    if (depth >= kMaxDepth) {
        throw EReadError();
    }
    const auto elementType = static_cast<TVarType>(reader.Take(2));
    const auto dims = static_cast<int>(reader.Take(1));
    if (!IsArrayElementType(elementType) || dims < 1 || dims > 2) {
        throw EReadError();
    }
    // Low and high bound in pairs, the first dimension at 0 and 1, the second at 2 and 3.
    std::array<std::int32_t, 4> bounds{};
    std::uint64_t total = 1;
    for (int d = 0; d < dims; ++d) {
        const auto low = static_cast<std::int32_t>(reader.Take(4));
        const auto count = static_cast<std::int64_t>(reader.Take(4));
        // Computed in 64 bits so that the range check below sees the true value: low 2147483647
        // with count 2 gives 2147483648 and is rejected. A count of 0 gives a high bound one below
        // the low one.
        const std::int64_t high = low + count - 1;
        // Every element takes at least its header, so the payload bounds the count before
        // anything is allocated.
        if (count > static_cast<std::int64_t>(reader.Left()) / kValueHeader
            || high > std::numeric_limits<std::int32_t>::max()
            || high < std::numeric_limits<std::int32_t>::min()) {
            throw EReadError();
        }
        // Cannot overflow: a payload is shorter than 2^32 bytes, so each count has already been
        // held below 2^32 / 6.
        total *= static_cast<std::uint64_t>(count);
        bounds[static_cast<std::size_t>(2 * d)] = low;
        bounds[static_cast<std::size_t>(2 * d + 1)] = static_cast<std::int32_t>(high);
    }
    // Each dimension may fit alone while the product does not: with 60 bytes left, 10 by 10 would
    // need 100 element headers where only 10 fit.
    if (total > reader.Left() / static_cast<std::uint64_t>(kValueHeader)) {
        throw EReadError();
    }
    Variant array =
        VarArrayCreate(std::span<const std::int32_t>(bounds.data(), 2 * dims), elementType);
    if (dims == 1) {
        for (std::int64_t i = bounds[0]; i <= bounds[1]; ++i) {
            VarArrayPut(array, DecodeValue(reader, depth + 1), {static_cast<std::int32_t>(i)});
        }
    } else {
        // The last index runs fastest, as in EncodePayload. The elements carry no index of their
        // own, so their order alone decides where they land.
        for (std::int64_t i = bounds[0]; i <= bounds[1]; ++i) {
            for (std::int64_t j = bounds[2]; j <= bounds[3]; ++j) {
                VarArrayPut(array,
                            DecodeValue(reader, depth + 1),
                            {static_cast<std::int32_t>(i), static_cast<std::int32_t>(j)});
            }
        }
    }
    return array;
}

Variant DecodePayload(TVarType type, std::span<const std::uint8_t> payload, int depth)
{
    TPayloadReader reader(payload);
    if ((type & VT_ARRAY) != 0) {
        // Differs as soon as the code carries a flag besides VT_ARRAY, such as VT_BYREF.
        if ((type & VT_TYPEMASK) != type - VT_ARRAY) {
            throw EReadError();
        }
        Variant array = DecodeArray(reader, depth);
        // The element type is stored twice, in the type code and at the start of the payload, and
        // the two must agree. Bytes left over after the last element also make the value invalid.
        if (array.Type() != type || reader.Left() != 0) {
            throw EReadError();
        }
        return array;
    }
    if (type == kStoredRange) {
        if (payload.size() != 16) {
            throw EReadError();
        }
        // Read into a variable first, because the order in which function arguments are evaluated
        // is unspecified; two Take calls in one argument list could swap the bounds.
        const double low = std::bit_cast<double>(reader.Take(8));
        return VarRangeCreate(low, std::bit_cast<double>(reader.Take(8)));
    }
    // Text also has width -1 here, so it must be handled before the check that rejects negative
    // widths.
    const int width = ScalarWidth(type);
    if (type == VT_BSTR) {
        if (payload.size() % 2 != 0) {
            throw EReadError();
        }
        WideString text(payload.size() / 2, u'\0');
        for (char16_t &c : text) {
            c = static_cast<char16_t>(reader.Take(2));
        }
        return Variant(std::move(text));
    }
    // Rejects type codes without a stored form as well as payloads of the wrong size, so the
    // switch below only meets codes that ScalarWidth knows.
    if (width < 0 || payload.size() != static_cast<std::size_t>(width)) {
        throw EReadError();
    }
    const std::uint64_t bits = width > 0 ? reader.Take(width) : 0;
    switch (type) {
    case VT_NULL:
        return Variant::Null();
    case VT_BOOL:
        return Variant(bits != 0);
    case VT_I1:
        // Take fills the upper bits with zeros; the narrowing cast brings the sign back, so the
        // byte FF is 255 in `bits` and -1 here.
        return Variant(static_cast<std::int8_t>(bits));
    case VT_UI1:
        return Variant(static_cast<std::uint8_t>(bits));
    case VT_I2:
        return Variant(static_cast<std::int16_t>(bits));
    case VT_UI2:
        return Variant(static_cast<std::uint16_t>(bits));
    case VT_I4:
        return Variant(static_cast<std::int32_t>(bits));
    case VT_UI4:
        return Variant(static_cast<std::uint32_t>(bits));
    case VT_I8:
        return Variant(static_cast<std::int64_t>(bits));
    case VT_UI8:
        return Variant(bits);
    case VT_R4:
        return Variant(std::bit_cast<float>(static_cast<std::uint32_t>(bits)));
    case VT_R8:
        return Variant(std::bit_cast<double>(bits));
    case VT_DATE:
        return Variant::FromDate(std::bit_cast<double>(bits));
    case VT_CY:
        return Variant::FromCurrency(static_cast<std::int64_t>(bits));
    default:
        // Only VT_EMPTY gets here, since every other code with a width has its own case.
        return Variant();
    }
}

Variant DecodeValue(TPayloadReader &reader, int depth)
{
    const auto type = static_cast<TVarType>(reader.Take(2));
    const auto length = static_cast<std::uint32_t>(reader.Take(4));
    // The element gets exactly its own bytes, so a wrong length inside it cannot make it read into
    // its neighbour.
    return DecodePayload(type, reader.TakeSpan(length), depth);
}

// `bytes` is at most 8, the size of the buffer.
std::uint64_t ReadLE(TStream &stream, int bytes)
{
    std::array<std::uint8_t, 8> buffer{};
    stream.ReadBuffer(buffer.data(), bytes);
    std::uint64_t value = 0;
    for (int i = 0; i < bytes; ++i) {
        value |= std::uint64_t{buffer[static_cast<std::size_t>(i)]} << (8 * i);
    }
    return value;
}

} // namespace

void WriteComponent(TStream &stream, const TPublishedObject &instance)
{
    // Everything is collected here and written by one call at the end, so an exception while a
    // property is being read leaves the stream untouched.
    TBytes out(kSignature.begin(), kSignature.end());
    out.push_back(kFormatVersion);
    for (const TPublishedProperty *property : PublishedProperties(instance.PublishedClass())) {
        // The name length has to fit one byte and must not be 0, which marks the end.
        if (property->Reader == nullptr || property->Writer == nullptr
            || !IsStoredKind(property->Type->Kind) || property->Name.empty()
            || property->Name.size() > 255) {
            continue;
        }
        const Variant value = ReadPublishedProperty(instance, *property, /*preferStrings=*/true);
        const std::size_t start = out.size();
        out.push_back(static_cast<std::uint8_t>(property->Name.size()));
        out.insert(out.end(), property->Name.begin(), property->Name.end());
        const std::size_t valueStart = out.size();
        PutLE(out, StoredType(value), 2);
        PutLE(out, 0, 4);
        if (!EncodePayload(out, value, 0)) {
            // Cuts back to before the name length, so the omitted property leaves no trace and the
            // next record follows directly.
            out.resize(start);
            continue;
        }
        // Held in 64 bits until it has been compared with the largest value its 4-byte field can
        // take.
        const std::uint64_t length = out.size() - valueStart - kValueHeader;
        if (length > std::numeric_limits<std::uint32_t>::max()) {
            out.resize(start);
            continue;
        }
        for (int i = 0; i < 4; ++i) {
            out[valueStart + 2 + static_cast<std::size_t>(i)] =
                static_cast<std::uint8_t>(length >> (8 * i));
        }
    }
    out.push_back(kEnd);
    stream.WriteBuffer(out.data(), static_cast<std::int64_t>(out.size()));
}

void ReadComponentIgnoringErrors(TStream &stream, TPublishedObject &root)
{
    std::array<std::uint8_t, 5> head{};
    stream.ReadBuffer(head.data(), 5);
    if (!std::equal(kSignature.begin(), kSignature.end(), head.begin())
        || head[4] != kFormatVersion) {
        throw EReadError();
    }
    // Declared outside the loop so that its storage is reused from record to record.
    TBytes payload;
    for (;;) {
        const auto nameLength = static_cast<std::size_t>(ReadLE(stream, 1));
        if (nameLength == kEnd) {
            return;
        }
        std::string name(nameLength, '\0');
        stream.ReadBuffer(name.data(), static_cast<std::int64_t>(nameLength));
        const auto type = static_cast<TVarType>(ReadLE(stream, 2));
        const auto length = static_cast<std::int64_t>(ReadLE(stream, 4));
        // The stream must hold the payload before a byte of it is allocated.
        if (length > stream.Size() - stream.Position()) {
            throw EReadError();
        }
        payload.resize(static_cast<std::size_t>(length));
        // The payload is read even when the name turns out to be unknown, since that is what moves
        // the stream on to the next record.
        stream.ReadBuffer(payload.data(), length);
        const TPublishedProperty *property = FindPublishedProperty(root, name);
        if (property == nullptr) {
            continue;
        }
        // Only decoding and assigning are inside the try. The stream reads above stay outside,
        // because after a failed read the start of the next record is unknown. Decoding finishes
        // before the property is written, so a damaged payload never reaches the setter.
        try {
            WritePublishedProperty(root, *property, DecodePayload(type, payload, 0));
        } catch (const Exception &) {
            // A value the property no longer takes, or one that does not decode: the
            // property keeps its value.
        }
    }
}

WideString ComponentToHex(const TPublishedObject &instance)
{
    TMemoryStream stream;
    WriteComponent(stream, instance);
    static constexpr char16_t kDigits[] = u"0123456789ABCDEF";
    WideString hex;
    hex.reserve(static_cast<std::size_t>(stream.Size()) * 2);
    for (std::int64_t i = 0; i < stream.Size(); ++i) {
        const std::uint8_t byte = stream.Memory()[i];
        // The high half of the byte comes first: the K of the signature, 4B, becomes the digits 4
        // and B, so the text begins with 4B56505301.
        hex.push_back(kDigits[byte >> 4]);
        hex.push_back(kDigits[byte & 0x0F]);
    }
    return hex;
}

void HexToComponent(std::u16string_view hex, TPublishedObject &root)
{
    TMemoryStream stream;
    TBytes bytes;
    bytes.reserve(hex.size() / 2);
    // An odd last digit has no partner and is ignored.
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
        const int high = HexDigitValue(hex[i]);
        const int low = HexDigitValue(hex[i + 1]);
        if (high < 0 || low < 0) {
            break;
        }
        // The digits 4 and B give 4 * 16 + 11 = 75, the letter K.
        bytes.push_back(static_cast<std::uint8_t>(high * 16 + low));
    }
    stream.WriteBuffer(bytes.data(), static_cast<std::int64_t>(bytes.size()));
    // Writing has left the position behind the last byte, and the reader starts at the current
    // position.
    stream.SetPosition(0);
    ReadComponentIgnoringErrors(stream, root);
}

} // namespace kelvara
