/*
 * Checks how an object's published properties are written as a tagged byte stream, or its hex
 * text, and read back into the same or a changed class. TSmall pins the exact bytes, TFull covers
 * the stored kinds, and TSmallV2 stands for a class that changed since its state was saved. Each
 * class lists its properties in a table tied to its Published member, and the routines reach the
 * fields through that table. Two kinds of trouble are kept apart: a value that does not fit is
 * skipped, while a broken stream raises EReadError.
 */
#include "common/ComponentRoutines.h"

#include "platform/rtl/Exception.h"
#include "platform/rtl/PublishedMembers.h"
#include "platform/rtl/TMemoryStream.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace kelvara {
namespace {

enum class TShape : std::uint8_t { shSine, shSquare, shTriangle };
// The names stand in the order of the enumerators, since a name's position is its ordinal.
inline constexpr std::string_view ShapeNames[] = {"shSine", "shSquare", "shTriangle"};
inline constexpr TTypeInfo TypeInfoShape = EnumerationTypeInfo("TShape", ShapeNames);
inline constexpr TTypeInfo TypeInfoShapes = SetTypeInfo("TShapes", TypeInfoShape);
inline constexpr TTypeInfo TypeInfoShapeArray = DynArrayTypeInfo("TShapeArray", TypeInfoShape);
inline constexpr TTypeInfo TypeInfoCardinalArray =
    DynArrayTypeInfo("TCardinalArray", TypeInfoCardinal);
inline constexpr TTypeInfo TypeInfoObject{.Name = "TObject", .Kind = TTypeKind::tkClass};

// A later version of the same class lists its shapes in another order.
enum class TShapeV2 : std::uint8_t { shTriangle, shNoise, shSine, shSquare };
// The same names at other ordinals: shSine moves from 0 to 2 and shTriangle from 2 to 0, so a
// value carried by number would turn into another shape.
inline constexpr std::string_view ShapeV2Names[] = {"shTriangle", "shNoise", "shSine", "shSquare"};
inline constexpr TTypeInfo TypeInfoShapeV2 = EnumerationTypeInfo("TShape", ShapeV2Names);

// A minimal set type: Bits and FromBits turn it into a plain number and back, which lets it be
// published with a set type description.
struct TShapeSet
{
    std::uint64_t FBits = 0;
    std::uint64_t Bits() const noexcept { return FBits; }
    static TShapeSet FromBits(std::uint64_t bits) noexcept { return TShapeSet{bits}; }
};

// The defaults matter, as the expected byte string describes exactly this state. FSelf points at
// the object rather than at null, so its absence from the bytes comes from its kind and not from
// an empty value.
class TSmall : public TPublishedObject
{
public:
    KELVARA_PUBLISHED_CLASS

    std::int32_t FLevel = -2;
    WideString FName = u"Hi";
    bool FEnabled = true;
    TSmall *FSelf = this;
};

// The first template argument reads and the second writes; "ReadOnly" has no second one and is
// therefore not stored. The order of the table is the order in the stream, so moving an entry
// changes the expected bytes.
constexpr TPublishedProperty SmallProperties[] = {
    PublishedProperty<&TSmall::FLevel, &TSmall::FLevel>("Level", TypeInfoInteger),
    PublishedProperty<&TSmall::FName, &TSmall::FName>("Name", TypeInfoWideString),
    PublishedProperty<&TSmall::FLevel>("ReadOnly", TypeInfoInteger),
    PublishedProperty<&TSmall::FEnabled, &TSmall::FEnabled>("Enabled", TypeInfoBoolean),
    PublishedProperty<&TSmall::FSelf>("Self", TypeInfoObject),
};
// Defined after the table because it refers to it; constinit guarantees that it is ready before
// any code runs.
constinit const TPublishedClass TSmall::Published{&TPublishedObject::Published, SmallProperties};

// Every stored kind.
class TFull : public TPublishedObject
{
public:
    KELVARA_PUBLISHED_CLASS

    std::uint8_t FByte = 0;
    std::uint32_t FCardinal = 0;
    char16_t FChar = u'a';
    TShape FShape = TShape::shSine;
    TShapeSet FShapes;
    bool FLong = false;
    float FSingle = 0;
    double FDouble = 0;
    double FWhen = 0;
    std::int64_t FInt64 = 0;
    std::uint64_t FUInt64 = 0;
    WideString FName;
    AnsiString FAnsi;
    Variant FAny;
    std::vector<std::uint32_t> FCardinals;
    std::vector<TShape> FShapeList;
};

// Names decide what is exchanged between classes. "Shape" also exists in TSmallV2 and is the only
// name the two share, which a later test relies on.
constexpr TPublishedProperty FullProperties[] = {
    PublishedProperty<&TFull::FByte, &TFull::FByte>("Byte", TypeInfoByte),
    PublishedProperty<&TFull::FCardinal, &TFull::FCardinal>("Cardinal", TypeInfoCardinal),
    PublishedProperty<&TFull::FChar, &TFull::FChar>("Char", TypeInfoWideChar),
    PublishedProperty<&TFull::FShape, &TFull::FShape>("Shape", TypeInfoShape),
    PublishedProperty<&TFull::FShapes, &TFull::FShapes>("Shapes", TypeInfoShapes),
    PublishedProperty<&TFull::FLong, &TFull::FLong>("Long", TypeInfoLongBool),
    PublishedProperty<&TFull::FSingle, &TFull::FSingle>("Single", TypeInfoSingle),
    PublishedProperty<&TFull::FDouble, &TFull::FDouble>("Double", TypeInfoDouble),
    PublishedProperty<&TFull::FWhen, &TFull::FWhen>("When", TypeInfoDateTime),
    PublishedProperty<&TFull::FInt64, &TFull::FInt64>("Int64", TypeInfoInt64),
    PublishedProperty<&TFull::FUInt64, &TFull::FUInt64>("UInt64", TypeInfoUInt64),
    PublishedProperty<&TFull::FName, &TFull::FName>("Name", TypeInfoWideString),
    PublishedProperty<&TFull::FAnsi, &TFull::FAnsi>("Ansi", TypeInfoAnsiString),
    PublishedProperty<&TFull::FAny, &TFull::FAny>("Any", TypeInfoVariant),
    PublishedProperty<&TFull::FCardinals, &TFull::FCardinals>("Cardinals", TypeInfoCardinalArray),
    PublishedProperty<&TFull::FShapeList, &TFull::FShapeList>("ShapeList", TypeInfoShapeArray),
};
constinit const TPublishedClass TFull::Published{&TPublishedObject::Published, FullProperties};

// TSmall grown older: Level is now text, Name went away, Shape and Count are new.
class TSmallV2 : public TPublishedObject
{
public:
    KELVARA_PUBLISHED_CLASS

    double FLevel = 9.5;
    TShapeV2 FShape = TShapeV2::shNoise;
    bool FEnabled = false;
    std::int32_t FCount = 4;
};

constexpr TPublishedProperty SmallV2Properties[] = {
    PublishedProperty<&TSmallV2::FLevel, &TSmallV2::FLevel>("Level", TypeInfoDouble),
    PublishedProperty<&TSmallV2::FShape, &TSmallV2::FShape>("Shape", TypeInfoShapeV2),
    PublishedProperty<&TSmallV2::FEnabled, &TSmallV2::FEnabled>("Enabled", TypeInfoBoolean),
    PublishedProperty<&TSmallV2::FCount, &TSmallV2::FCount>("Count", TypeInfoInteger),
};
constinit const TPublishedClass TSmallV2::Published{&TPublishedObject::Published,
                                                    SmallV2Properties};

// The state of a TSmall with its defaults, byte by byte.
const std::u16string kSmallHex = u"4B56505301"           // "KVPS", version 1
                                 u"054C6576656C0300"     // "Level", VT_I4
                                 u"04000000FEFFFFFF"     // 4 bytes: -2
                                 u"044E616D650800"       // "Name", VT_BSTR
                                 u"0400000048006900"     // 4 bytes: u"Hi"
                                 u"07456E61626C65640B00" // "Enabled", VT_BOOL
                                 u"0100000001"           // 1 byte: true
                                 u"00";                  // end

std::vector<std::uint8_t> HexBytes(std::u16string_view hex)
{
    std::vector<std::uint8_t> bytes;
    // Comparing i + 1 with the size drops an odd last digit and keeps an empty text from
    // underflowing.
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
        bytes.push_back(static_cast<std::uint8_t>(
            std::stoi(std::string(hex.begin() + static_cast<std::ptrdiff_t>(i),
                                  hex.begin() + static_cast<std::ptrdiff_t>(i) + 2),
                      nullptr,
                      16)));
    }
    return bytes;
}

TEST(ComponentRoutinesTest, WritesTheReadableAndWritablePropertiesByteByByte)
{
    TSmall small;
    // Each property is a length byte and name, a two-byte type, a four-byte payload size and the
    // payload, low byte first. Level takes 1 + 5 + 2 + 4 + 4 = 16 bytes. A zero where the next
    // name length would stand ends the list.
    EXPECT_EQ(ComponentToHex(small), kSmallHex);

    TSmall other;
    // A fresh TSmall already holds the stored values, so each field is changed first; otherwise a
    // reader that did nothing would pass.
    other.FLevel = 100;
    other.FName = u"x";
    other.FEnabled = false;
    HexToComponent(kSmallHex, other);
    EXPECT_EQ(other.FLevel, -2);
    EXPECT_EQ(other.FName, u"Hi");
    EXPECT_TRUE(other.FEnabled);

    // Lower-case digits read the same; an odd last digit is no byte.
    other.FLevel = 100;
    std::u16string lower = kSmallHex + u"7";
    // Adding 32 turns 'A' to 'F' into lower case; the digits 0 to 9 stay as they are.
    for (char16_t &c : lower) {
        c = (c >= u'A' && c <= u'F') ? static_cast<char16_t>(c + 32) : c;
    }
    HexToComponent(lower, other);
    EXPECT_EQ(other.FLevel, -2);
}

// The values sit where a narrower or signed type would spoil them: 200 exceeds a signed byte, and
// 4000000000 a signed 32-bit integer. Floating-point values are compared exactly, so they must not
// pass through rounded text.
TEST(ComponentRoutinesTest, EveryStoredKindComesBackUnchanged)
{
    TFull source;
    source.FByte = 200;
    source.FCardinal = 4000000000u;
    source.FChar = u'\u00e9';
    source.FShape = TShape::shTriangle;
    source.FShapes.FBits = 0b101;
    source.FLong = true;
    source.FSingle = 0.1f;
    source.FDouble = -1.0 / 3.0;
    source.FWhen = 45000.75;
    source.FInt64 = INT64_MIN;
    source.FUInt64 = UINT64_MAX;
    // The length is given because the text has a null inside: 'a', null, 'b' and a surrogate pair
    // make five units.
    source.FName = std::u16string(u"a\0b\U0001F600", 5);
    // The single byte 0xE9 is not valid UTF-8 by itself, so this text has to travel as raw bytes.
    source.FAnsi = "caf\xe9";
    // Low and high bounds come in pairs: -1 to 0 and 2 to 4, which makes 2 * 3 = 6 elements. Three
    // are filled, one of them with a nested array, and the others stay Empty.
    Variant grid = VarArrayCreate({-1, 0, 2, 4}, VT_VARIANT);
    VarArrayPut(grid, Variant(std::int16_t{-7}), {-1, 3});
    VarArrayPut(grid, VarArrayOf({Variant(u"in"), Variant::Null()}), {0, 2});
    VarArrayPut(grid, Variant::FromCurrency(12345), {0, 4});
    source.FAny = grid;
    source.FCardinals = {1, 4000000000u};
    source.FShapeList = {TShape::shSquare, TShape::shSine};

    TFull target;
    HexToComponent(ComponentToHex(source), target);
    EXPECT_EQ(target.FByte, 200);
    EXPECT_EQ(target.FCardinal, 4000000000u);
    EXPECT_EQ(target.FChar, u'\u00e9');
    EXPECT_EQ(target.FShape, TShape::shTriangle);
    EXPECT_EQ(target.FShapes.FBits, 0b101u);
    EXPECT_TRUE(target.FLong);
    EXPECT_EQ(target.FSingle, 0.1f);
    EXPECT_EQ(target.FDouble, -1.0 / 3.0);
    EXPECT_EQ(target.FWhen, 45000.75);
    EXPECT_EQ(target.FInt64, INT64_MIN);
    EXPECT_EQ(target.FUInt64, UINT64_MAX);
    EXPECT_EQ(target.FName, source.FName);
    EXPECT_EQ(target.FAnsi, "caf\xe9");
    EXPECT_EQ(target.FCardinals, source.FCardinals);
    EXPECT_EQ(target.FShapeList, source.FShapeList);

    const Variant &any = target.FAny;
    ASSERT_EQ(any.Type(), VT_ARRAY | VT_VARIANT);
    ASSERT_EQ(VarArrayDimCount(any), 2);
    EXPECT_EQ(VarArrayLowBound(any, 1), -1);
    EXPECT_EQ(VarArrayHighBound(any, 2), 4);
    // Elements keep their own types: the 16-bit integer is not widened and the currency value does
    // not become a floating-point number.
    EXPECT_EQ(VarArrayGet(any, {-1, 3}).Type(), VT_I2);
    EXPECT_EQ(VarArrayGet(any, {-1, 3}).AsInteger(), -7);
    EXPECT_EQ(VarArrayGet(any, {0, 4}).Type(), VT_CY);
    EXPECT_EQ(VarArrayGet(any, {0, 4}).AsCurrency(), 12345);
    EXPECT_TRUE(VarIsEmpty(VarArrayGet(any, {-1, 2})));
    const Variant inner = VarArrayGet(any, {0, 2});
    EXPECT_EQ(VarArrayGet(inner, {0}).AsString(), u"in");
    EXPECT_TRUE(VarIsNull(VarArrayGet(inner, {1})));
}

TEST(ComponentRoutinesTest, ArraysAtTheLargestIndexWriteAndRead)
{
    TFull source;
    // A signed 32-bit index stepped past a high bound of INT32_MAX would overflow, so loops over
    // such an array must stop before that step.
    Variant top = VarArrayCreate({INT32_MAX - 1, INT32_MAX, 0, 0}, VT_I4);
    VarArrayPut(top, Variant(std::int32_t{9}), {INT32_MAX, 0});
    source.FAny = top;
    TFull target;
    HexToComponent(ComponentToHex(source), target);
    ASSERT_EQ(target.FAny.Type(), VT_ARRAY | VT_I4);
    EXPECT_EQ(VarArrayHighBound(target.FAny, 1), INT32_MAX);
    EXPECT_EQ(VarArrayGet(target.FAny, {INT32_MAX, 0}).AsInteger(), 9);

    // A stored list whose only element sits at the largest index becomes a 0-based list.
    const std::u16string hex = u"4B56505301"
                               u"0943617264696E616C73" // "Cardinals"
                               u"0C2015000000"         // VT_ARRAY | VT_VARIANT, 21 bytes
                               u"0C0001"               // of VT_VARIANT, one dimension
                               u"FFFFFF7F01000000"     // low 0x7FFFFFFF, one element
                               u"03000400000005000000" // VT_I4 5
                               u"00";
    // The 21 bytes are 11 for element type, dimension count, low bound and element count, then 10
    // for the element, which carries its own type and size. The high bound is 0x7FFFFFFF + 1 - 1,
    // so adding before subtracting would overflow in 32 bits.
    HexToComponent(hex, target);
    EXPECT_EQ(target.FCardinals, std::vector<std::uint32_t>{5});
}

// A property is matched by name and then converted. An unknown name, an unknown type or a value
// that cannot be converted leaves the target's field as it was.
TEST(ComponentRoutinesTest, ChangedClassesTakeWhatStillFitsAndSkipTheRest)
{
    // Written by TSmall, with a shape the old class did not know and a value of a type
    // code no reader knows, carried by its length.
    const std::u16string hex = u"4B56505301"
                               u"044E616D650800040000004E006F00" // Name: gone now
                               u"0553686170650800"               // Shape: "shSine"
                               u"0C00000073006800530069006E006500"
                               u"05436F756E74FE0F03000000010203" // Count: type 0x0FFE
                               u"054C6576656C0800020000007800"   // Level: "x", not a number
                               u"07456E61626C65640B000100000001" // Enabled: true
                               u"00";
    TSmallV2 target;
    HexToComponent(hex, target);
    EXPECT_EQ(target.FShape, TShapeV2::shSine); // by identifier, not by ordinal
    EXPECT_EQ(target.FCount, 4);
    EXPECT_EQ(target.FLevel, 9.5);
    // Enabled comes last in the stream, so it arrives only if the reader stepped over the earlier
    // entries by exactly their sizes. Count's unknown type, for instance, takes three payload
    // bytes.
    EXPECT_TRUE(target.FEnabled);

    // An integer converts to the property's new floating-point type.
    HexToComponent(kSmallHex, target);
    EXPECT_EQ(target.FLevel, -2.0);

    // The target holds shSine from before. The source's shTriangle has ordinal 2, which is shSine
    // in the new order, so reading by number would leave the field unchanged and fail the check.
    TFull full;
    full.FShape = TShape::shTriangle;
    HexToComponent(ComponentToHex(full), target);
    EXPECT_EQ(target.FShape, TShapeV2::shTriangle);

    // A payload that does not decode is one more skipped property: a Boolean of two
    // bytes, an array that claims more elements than it holds.
    const std::u16string bad = u"4B56505301"
                               u"07456E61626C65640B0002000000FFFF"
                               u"05436F756E74"
                               u"0C20"
                               u"0D000000" // Count: array, 13 bytes
                               u"0C0001"
                               u"00000000"
                               u"FFFFFF7F" // 0x7FFFFFFF elements
                               u"0000"
                               u"00";
    // False beforehand, so that taking 0xFFFF for true would show. Both entries state their outer
    // size correctly, which lets the reader go on to the end byte although the array claims
    // 0x7FFFFFFF elements with two bytes left.
    target.FEnabled = false;
    HexToComponent(bad, target);
    EXPECT_FALSE(target.FEnabled);
    EXPECT_EQ(target.FCount, 4);
}

TEST(ComponentRoutinesTest, ForeignTruncatedAndOverrunningStreamsFailAfterTheGoodPart)
{
    // Every cut before the end byte fails; what was read before the cut stays set.
    const auto bytes = HexBytes(kSmallHex);
    // The whole state is 52 bytes, so the cuts run from 0 to 51. At 51 all three properties are
    // complete and only the end byte is absent, yet the read still fails.
    for (std::size_t cut = 0; cut < bytes.size(); ++cut) {
        SCOPED_TRACE(cut);
        TMemoryStream stream;
        stream.WriteBuffer(bytes.data(), static_cast<std::int64_t>(cut));
        // Writing leaves the position at the end; reading has to start from the front.
        stream.SetPosition(0);
        TSmall target;
        // Neither the default nor the stored value, so the field tells whether Level was read.
        target.FLevel = 5;
        EXPECT_THROW(ReadComponentIgnoringErrors(stream, target), EReadError);
        // Level is complete after 21 bytes: 5 for signature and version and 16 for the property.
        // It is set as soon as it is read and is not rolled back by the later failure.
        EXPECT_EQ(target.FLevel, cut >= 21 ? -2 : 5);
    }

    TSmall target;
    // The overrunning entry claims 0xFFFFFFFF payload bytes with one left. Unlike a bad value,
    // this leaves no place to continue from, so it raises an error. The last text has a character
    // that is no hex digit.
    for (const char16_t *hex : {u"",
                                u"4B56505302"
                                u"00",         // unknown version
                                u"5450463000", // another signature
                                u"4B56505301"
                                u"0158"
                                u"0800"
                                u"FFFFFFFF"
                                u"00", // overruns
                                u"4B56505301"
                                u"0158"
                                u"08Z0"
                                u"00000000"
                                u"00"}) {
        SCOPED_TRACE(std::string(hex, hex + std::char_traits<char16_t>::length(hex)));
        EXPECT_THROW(HexToComponent(hex, target), EReadError);
    }

    // The reading stops at the end byte, leaving the position for what follows.
    TMemoryStream stream;
    const auto smallBytes = HexBytes(kSmallHex);
    stream.WriteBuffer(smallBytes.data(), static_cast<std::int64_t>(smallBytes.size()));
    stream.WriteBuffer("tail", 4);
    stream.SetPosition(0);
    // Stopping right behind the end byte lets a caller store more data after a component in the
    // same stream.
    ReadComponentIgnoringErrors(stream, target);
    EXPECT_EQ(stream.Position(), static_cast<std::int64_t>(smallBytes.size()));
}

} // namespace
} // namespace kelvara
