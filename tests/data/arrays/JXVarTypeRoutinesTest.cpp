/*
 * Pins down the rules that choose one element type from a value range, a bit count, another type
 * or a pair of types, and the mapping to and from variant types. Each test walks a table of inputs
 * and expected results, with a trace that names the failing row. Where no type fits, the expected
 * answer is vtUndefined, or VT_EMPTY on the variant side, and not an exception. The last test
 * fixes the numeric order and the element sizes.
 */
#include "data/arrays/JXVarTypeRoutines.h"

#include "platform/rtl/Variant.h"

#include <gtest/gtest.h>

namespace kelvara {
namespace {

// The narrowest type that holds both ends wins, and the two functions differ only when a signed
// and an unsigned type of that width both fit. For 0..127 one gives vtInt8 and the other vtUInt8.
// For 0..255 both give vtUInt8, as 255 is above the Int8 maximum of 127. A negative minimum rules
// out unsigned types, so -1..255 needs vtInt16.
TEST(JXVarTypeRoutinesTest, RangeTypes)
{
    const struct
    {
        std::int64_t Min, Max;
        TJXVarType Signed, Unsigned;
    } cases[] = {
        {0, 127, vtInt8, vtUInt8},
        {-128, 0, vtInt8, vtInt8},
        {0, 255, vtUInt8, vtUInt8},
        {-1, 255, vtInt16, vtInt16},
        {-1, 128, vtInt16, vtInt16},
        {0, 32768, vtUInt16, vtUInt16},
        {-32769, 0, vtInt32, vtInt32},
        {0, 65536, vtInt32, vtUInt32},
        {0, 4294967295LL, vtUInt32, vtUInt32},
        {-1, 4294967295LL, vtInt64, vtInt64},
        {-2147483648LL, 2147483647LL, vtInt32, vtInt32},
        {0, INT64_MAX, vtInt64, vtInt64},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(::testing::Message() << c.Min << ".." << c.Max);
        EXPECT_EQ(JXVarTypeForRange(c.Min, c.Max), c.Signed);
        EXPECT_EQ(JXVarTypeForRangeUnsigned(c.Min, c.Max), c.Unsigned);
    }
}

// The bit count is rounded up to 8, 16, 32 or 64, so 9 gives a 16-bit type and 33 a 64-bit one.
// Zero bits still give the 8-bit type, and 65 or more give vtUndefined.
TEST(JXVarTypeRoutinesTest, TypesForBits)
{
    const struct
    {
        std::uint8_t Bits;
        TJXVarType Unsigned, Signed;
    } cases[] = {
        {0, vtUInt8, vtInt8},
        {8, vtUInt8, vtInt8},
        {9, vtUInt16, vtInt16},
        {16, vtUInt16, vtInt16},
        {17, vtUInt32, vtInt32},
        {33, vtUInt64, vtInt64},
        {64, vtUInt64, vtInt64},
        {65, vtUndefined, vtUndefined},
        {255, vtUndefined, vtUndefined},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(int(c.Bits));
        EXPECT_EQ(UnsignedJXVarTypeForBits(c.Bits), c.Unsigned);
        EXPECT_EQ(SignedJXVarTypeForBits(c.Bits), c.Signed);
    }
}

// An unsigned type moves to the next wider signed one, as vtUInt8 to vtInt16, except vtUInt64,
// which ends at vtInt64 for want of a wider type. Float32 has 24 significant bits and so holds
// 8-bit and 16-bit integers exactly; from 32 bits on the answer is vtFloat64. Sections keep their
// width and have a column of their own, since the plain signed and float lookups reject them.
TEST(JXVarTypeRoutinesTest, HoldingTypes)
{
    const struct
    {
        TJXVarType Type, Signed, Float, SectionFloat;
    } cases[] = {
        {vtInt8, vtInt8, vtFloat32, vtUndefined},
        {vtUInt8, vtInt16, vtFloat32, vtUndefined},
        {vtUInt16, vtInt32, vtFloat32, vtUndefined},
        {vtInt32, vtInt32, vtFloat64, vtUndefined},
        {vtUInt32, vtInt64, vtFloat64, vtUndefined},
        {vtUInt64, vtInt64, vtFloat64, vtUndefined},
        {vtFloat32, vtUndefined, vtFloat32, vtUndefined},
        {vtFloat64, vtUndefined, vtFloat64, vtUndefined},
        {vtBool8, vtUndefined, vtUndefined, vtUndefined},
        {vtSection32, vtUndefined, vtUndefined, vtSectionFloat32},
        {vtSection64, vtUndefined, vtUndefined, vtSectionFloat64},
        {vtSectionFloat32, vtUndefined, vtUndefined, vtSectionFloat32},
        {vtIndex32, vtUndefined, vtUndefined, vtUndefined},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(int(c.Type));
        EXPECT_EQ(SignedJXVarTypeFor(c.Type), c.Signed);
        EXPECT_EQ(FloatJXVarTypeFor(c.Type), c.Float);
        EXPECT_EQ(SectionFloatJXVarTypeFor(c.Type), c.SectionFloat);
    }
}

// Types combine only within their own family: a boolean with an integer, or a section with an
// index, gives vtUndefined. Mixed signs need a wider signed type, so vtInt8 with vtUInt8 gives
// vtInt16, while vtUInt32 with vtFloat32 needs vtFloat64 to stay exact.
TEST(JXVarTypeRoutinesTest, CommonTypes)
{
    const struct
    {
        TJXVarType a, b, common;
    } cases[] = {{vtInt16, vtFloat32, vtUndefined},
                 {vtUInt16, vtFloat32, vtFloat32},
                 {vtUInt32, vtFloat32, vtFloat64},
                 {vtInt8, vtUInt8, vtInt16},
                 {vtInt32, vtUInt32, vtInt64},
                 {vtInt64, vtUInt64, vtInt64},
                 {vtUInt8, vtUInt32, vtUInt32},
                 {vtBool8, vtInt8, vtUndefined},
                 {vtBool8, vtBool16, vtBool16},
                 {vtIndex64, vtIndexFloat32, vtIndexFloat32},
                 {vtSection32, vtSectionFloat64, vtSectionFloat64},
                 {vtSection32, vtSection64, vtSection64},
                 {vtSection32, vtIndex32, vtUndefined},
                 {vtIJXData, vtIJXData, vtIJXData},
                 {vtIJXData, vtIUnknown, vtUndefined},
                 {vtRecord, vtUndefined, vtUndefined},
                 {vtUndefined, vtUndefined, vtUndefined}};
    for (const auto &c : cases) {
        // Type values stay below 100, so both can be read off the decimal number: vtRecord, which
        // is 24, with vtUndefined shows 2400.
        SCOPED_TRACE(int(c.a) * 100 + int(c.b));
        EXPECT_EQ(CommonJXVarType(c.a, c.b), c.common);
        // The result must not depend on the order of the arguments, so every row is also asked the
        // other way round.
        EXPECT_EQ(CommonJXVarType(c.b, c.a), c.common);
    }
}

// These pairs must survive the trip in both directions. VT_BOOL belongs to vtBool16 because a
// variant boolean takes two bytes.
TEST(JXVarTypeRoutinesTest, VariantTypes)
{
    const std::pair<TVarType, TJXVarType> pairs[] = {
        {VT_BOOL, vtBool16},
        {VT_I1, vtInt8},
        {VT_I2, vtInt16},
        {VT_I4, vtInt32},
        {VT_I8, vtInt64},
        {VT_UI1, vtUInt8},
        {VT_UI2, vtUInt16},
        {VT_UI4, vtUInt32},
        {VT_R4, vtFloat32},
        {VT_R8, vtFloat64},
        {VT_UNKNOWN, vtIUnknown},
    };
    for (const auto &[varType, type] : pairs) {
        SCOPED_TRACE(varType);
        EXPECT_EQ(VarTypeToJXVarType(varType), type);
        EXPECT_EQ(JXVarTypeToVarType(type), varType);
    }
    // An array variant must not pass for its element type, so VT_ARRAY with VT_I2 gives
    // vtUndefined and not vtInt16.
    for (TVarType other : {VT_EMPTY, VT_UI8, VT_DISPATCH, VT_BSTR, TVarType(VT_ARRAY | VT_I2)}) {
        EXPECT_EQ(VarTypeToJXVarType(other), vtUndefined) << other;
    }
    // vtUInt64 has no variant counterpart, just as VT_UI8 has no element type above. vtIJXData
    // does not fall back to VT_UNKNOWN either.
    for (TJXVarType other : {vtUndefined, vtBool8, vtUInt64, vtIndex32, vtIJXData, vtRecord}) {
        EXPECT_EQ(JXVarTypeToVarType(other), VT_EMPTY) << int(other);
    }
}

// The order and sizes that the type rules rely on.
TEST(JXVarTypeRoutinesTest, OrderAndSizes)
{
    EXPECT_EQ(int(vtUInt64), 10);
    EXPECT_EQ(int(vtRecord), 24);
    // Indexed by the numeric type value, so entry 10 is the 8 bytes of vtUInt64. The interface
    // entries are 8 bytes, which holds for 64-bit pointers.
    const std::int32_t sizes[JXVarTypeCount] = {0, 1, 2, 1, 2, 4,  8, 1,  2, 4, 8, 4, 8,
                                                4, 8, 4, 8, 8, 16, 8, 16, 8, 8, 8, 0};
    for (int type = 0; type < JXVarTypeCount; ++type) {
        EXPECT_EQ(JXVarTypeSize(TJXVarType(type)), sizes[type]) << type;
    }
}

} // namespace
} // namespace kelvara
