#pragma once

#include "platform/rtl/WideString.h"

#include <string_view>

namespace kelvara {

class TStream;
class TPublishedObject;

// The published state of an object as bytes of our own self-describing format, so that
// settings keep working when the object's class gains, loses or retypes properties:
//
//   "KVPS"  signature
//   u8      format version (1)
//   record* one per stored property:
//           u8 name length (1..255), the name (UTF-8)
//           value: u16 Variant type code, u32 payload length, payload
//   u8 0    end
//
// Numbers are little-endian. Payloads by type code: Empty and Null none; Boolean one byte
// (0 or 1); the integer kinds their own width; Single 4 bytes, Double, Date and Currency
// 8 (IEEE 754 or the scaled 64-bit integer); text UTF-16LE code units; an array
// (VT_ARRAY | element type) u16 element type, u8 dimension count (1 or 2), per dimension
// i32 low bound and i32 element count, then the elements in row order as values; a range
// Variant (RangeVariant.h) type code 0x0FFE, its Low and High as doubles, read back through
// the range's setters.
//
// Stored are the properties that have both a reader and a writer, of every kind except
// class, method, array, record, interface and pointer. Enumerations and sets are stored by
// their identifiers, so reordered enumerations keep their meaning. A Variant property
// whose value has no stored form (an interface, another custom type, a deeper array) is left
// out.
void WriteComponent(TStream &stream, const TPublishedObject &instance);

// Reads the state at the stream's position into `root`, property by property. Every error
// of a single property is skipped: an unknown name, a payload that does not decode, a
// value the property does not take. The reading stops after the end byte. EReadError when
// the stream does not start with the signature of a known version, or ends (or a record
// overruns it) before the end byte; the properties read up to there stay set.
void ReadComponentIgnoringErrors(TStream &stream, TPublishedObject &root);

// The state written by WriteComponent as hexadecimal text, two upper-case digits per byte.
WideString ComponentToHex(const TPublishedObject &instance);

// Reads the state from its hexadecimal text with ReadComponentIgnoringErrors. The bytes
// are the whole digit pairs (either case) up to the first pair that is not one; text
// damaged earlier than the end byte therefore fails like a stream that ends early.
void HexToComponent(std::u16string_view hex, TPublishedObject &root);

} // namespace kelvara
