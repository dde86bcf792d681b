/*
 * Checks the published properties and methods of an object: lookup by name, reading into a Variant
 * and writing back with conversion and range checks. The first part builds the material: type
 * descriptions, two settings classes, and constant tables that tie a name to a getter, a setter
 * and a type. A class's table links to that of its base, and lookups follow this chain. The tests
 * then go by name through the fixture's Read and Write and compare with the fields themselves. The
 * last test looks at the type descriptions alone.
 */
#include "platform/rtl/TPublishedObject.h"

#include "platform/rtl/Exception.h"
#include "platform/rtl/PublishedMembers.h"

#include "platform/rtl/RaisedException.h"
#include <gtest/gtest.h>
#include <limits>
#include <string>
#include <vector>

namespace kelvara {
namespace {

enum class TShape : std::uint8_t { shSine, shSquare, shTriangle };
// The position in this list is the ordinal, so the order must match TShape: entry 1 is the name of
// shSquare.
inline constexpr std::string_view ShapeNames[] = {"shSine", "shSquare", "shTriangle"};
// The tests compare type descriptions by address, so a type is represented by this one object and
// not by its name.
inline constexpr TTypeInfo TypeInfoShape = EnumerationTypeInfo("TShape", ShapeNames);
inline constexpr TTypeInfo TypeInfoShapes = SetTypeInfo("TShapes", TypeInfoShape);
inline constexpr TTypeInfo TypeInfoCardinalArray =
    DynArrayTypeInfo("TCardinalArray", TypeInfoCardinal);
inline constexpr TTypeInfo TypeInfoShapeArray = DynArrayTypeInfo("TShapeArray", TypeInfoShape);
// 64 possible elements, so a set of them uses all bits of a 64-bit image, the top one included.
inline constexpr TTypeInfo TypeInfoChannel{.Name = "TChannel",
                                           .Kind = TTypeKind::tkInteger,
                                           .OrdType = TOrdType::otUByte,
                                           .MinValue = 0,
                                           .MaxValue = 63};
inline constexpr TTypeInfo TypeInfoChannels = SetTypeInfo("TChannels", TypeInfoChannel);
// 40 possible elements: too many for a 32-bit image but fewer than 64, so bits 40 to 63 stand for
// nothing and must be refused.
inline constexpr TTypeInfo TypeInfoLane{.Name = "TLane",
                                        .Kind = TTypeKind::tkInteger,
                                        .OrdType = TOrdType::otUByte,
                                        .MinValue = 0,
                                        .MaxValue = 39};
inline constexpr TTypeInfo TypeInfoLanes = SetTypeInfo("TLanes", TypeInfoLane);
inline constexpr TTypeInfo TypeInfoPercent{.Name = "TPercent", .Kind = TTypeKind::tkFloat};
// The range is narrower than the 16-bit storage: -2 would fit the field but not the type, so the
// check must use these limits.
inline constexpr TTypeInfo TypeInfoCategory{.Name = "TCategory",
                                            .Kind = TTypeKind::tkInteger,
                                            .OrdType = TOrdType::otSWord,
                                            .MinValue = -1,
                                            .MaxValue = 10000};
// Limits of a 64-bit type have their own pair of fields. With a minimum of 0, negative counts are
// refused although the field is signed.
inline constexpr TTypeInfo TypeInfoSampleCount{.Name = "TSampleCount",
                                               .Kind = TTypeKind::tkInt64,
                                               .MinInt64Value = 0,
                                               .MaxInt64Value = INT64_MAX};
// This kind and the record below have no value to transfer. Reading an event gives its type name,
// reading a record raises, and writing either raises.
inline constexpr TTypeInfo TypeInfoNotify{.Name = "TNotifyEvent", .Kind = TTypeKind::tkMethod};
inline constexpr TTypeInfo TypeInfoRect{.Name = "TRect", .Kind = TTypeKind::tkRecord};
inline constexpr TTypeInfo TypeInfoObject{.Name = "TObject", .Kind = TTypeKind::tkClass};

// A set type with a bit image, as the foundation's sets have.
struct TShapeSet
{
    // Bit n stands for the element with ordinal n, so 0b101 holds shSine and shTriangle.
    std::uint64_t FBits = 0;
    std::uint64_t Bits() const noexcept { return FBits; }
    // The way back from an image, without a check of its own; which bits are allowed is decided by
    // the property's type description.
    static TShapeSet FromBits(std::uint64_t bits) noexcept { return TShapeSet{bits}; }
};

// The base half of the pair: one property through methods, one directly on a field, and one
// method, to be found again through the derived class.
class TBaseSettings : public TPublishedObject
{
public:
    // Declares the static Published, which is defined further down, after the tables it refers to.
    KELVARA_PUBLISHED_CLASS

    std::int32_t Level() const { return FLevel; }
    void SetLevel(std::int32_t value) { FLevel = value; }
    void Reset() { FLevel = 0; }

    std::int32_t FLevel = 7;
    WideString FCaption = u"base";
};

// Has a property for each kind of value under test, mostly straight on public fields, so that
// tests can set and check the storage without going through the property code.
class TSettings : public TBaseSettings
{
public:
    KELVARA_PUBLISHED_CLASS

    double Symmetry() const { return FSymmetry; }
    void SetSymmetry(double value) { FSymmetry = value; }
    TColor Color() const { return FColor; }
    void SetColor(TColor value) { FColor = value; }

    std::uint8_t FByte = 0;
    std::uint32_t FCardinal = 0;
    std::int16_t FCategory = 0;
    char16_t FChar = u'a';
    TShape FShape = TShape::shSine;
    TShapeSet FShapes;
    // Stored in the same 64-bit struct as the shapes. Just the type description given in the table
    // makes it a set of channels.
    TShapeSet FChannels;
    // The same set type held as a plain integer, the second C++ form that a set image can have.
    std::uint64_t FChannelBits = 0;
    TShapeSet FLanes;
    bool FEnabled = false;
    bool FLong = true;
    float FSingle = 0;
    double FSymmetry = 0.5;
    double FWhen = 0;
    std::int64_t FInt64 = 0;
    std::uint64_t FUInt64 = 0;
    std::int64_t FSamples = 0;
    WideString FName = u"n";
    // One byte with the value E9, which has to arrive as U+00E9 when it is read as wide text.
    AnsiString FAnsi = "\xe9";
    Variant FAny;
    // 4000000000 is more than a signed 32-bit integer holds, so a read through one would turn it
    // negative.
    std::vector<std::uint32_t> FCardinals{1, 4000000000u};
    std::vector<TShape> FShapeList;
    // Points to the object itself, so the address that a read should give is known.
    TSettings *FSelf = this;
    std::int32_t FCaption = 3; // hides the base's WideString Caption
    TColor FColor = 0x00FF8000;
    int FCalls = 0;
    void Count() { ++FCalls; }
};

// An entry names the getter, the setter, the published name and the type. A pointer to a field can
// take the place of both methods.
constexpr TPublishedProperty BaseProperties[] = {
    PublishedProperty<&TBaseSettings::Level, &TBaseSettings::SetLevel>("Level", TypeInfoInteger),
    PublishedProperty<&TBaseSettings::FCaption, &TBaseSettings::FCaption>("Caption",
                                                                          TypeInfoWideString),
};
constexpr TPublishedMethod BaseMethods[] = {PublishedMethod<&TBaseSettings::Reset>("Reset")};
// constinit makes the compiler build the table, so the link to the base's table does not depend on
// the order in which source files are initialised.
constinit const TPublishedClass TBaseSettings::Published{
    &TPublishedObject::Published, BaseProperties, BaseMethods};

using S = TSettings;
// The order counts, since the listing test expects it. ReadOnly and WriteOnly both use FByte and
// just leave out one direction; Self has no setter either. OnChange and Bounds are descriptions
// without access to a value.
constexpr TPublishedProperty SettingsProperties[] = {
    PublishedProperty<&S::FByte, &S::FByte>("Byte", TypeInfoByte),
    PublishedProperty<&S::FCardinal, &S::FCardinal>("Cardinal", TypeInfoCardinal),
    PublishedProperty<&S::FCategory, &S::FCategory>("Category", TypeInfoCategory),
    PublishedProperty<&S::FChar, &S::FChar>("Char", TypeInfoWideChar),
    PublishedProperty<&S::FShape, &S::FShape>("Shape", TypeInfoShape),
    PublishedProperty<&S::FShapes, &S::FShapes>("Shapes", TypeInfoShapes),
    PublishedProperty<&S::FChannels, &S::FChannels>("Channels", TypeInfoChannels),
    PublishedProperty<&S::FChannelBits, &S::FChannelBits>("ChannelBits", TypeInfoChannels),
    PublishedProperty<&S::FLanes, &S::FLanes>("Lanes", TypeInfoLanes),
    PublishedProperty<&S::FEnabled, &S::FEnabled>("Enabled", TypeInfoBoolean),
    PublishedProperty<&S::FLong, &S::FLong>("Long", TypeInfoLongBool),
    PublishedProperty<&S::FSingle, &S::FSingle>("Single", TypeInfoSingle),
    PublishedProperty<&S::Symmetry, &S::SetSymmetry>("Symmetry", TypeInfoPercent),
    PublishedProperty<&S::FWhen, &S::FWhen>("When", TypeInfoDateTime),
    PublishedProperty<&S::FInt64, &S::FInt64>("Int64", TypeInfoInt64),
    PublishedProperty<&S::FUInt64, &S::FUInt64>("UInt64", TypeInfoUInt64),
    PublishedProperty<&S::FSamples, &S::FSamples>("Samples", TypeInfoSampleCount),
    PublishedProperty<&S::FName, &S::FName>("Name", TypeInfoWideString),
    PublishedProperty<&S::FAnsi, &S::FAnsi>("Ansi", TypeInfoAnsiString),
    PublishedProperty<&S::FAny, &S::FAny>("Any", TypeInfoVariant),
    PublishedProperty<&S::FCardinals, &S::FCardinals>("Cardinals", TypeInfoCardinalArray),
    PublishedProperty<&S::FShapeList, &S::FShapeList>("ShapeList", TypeInfoShapeArray),
    PublishedProperty<&S::FSelf>("Self", TypeInfoObject),
    PublishedProperty<&S::FCaption, &S::FCaption>("Caption", TypeInfoInteger),
    PublishedColor<&S::Color, &S::SetColor>("Color"),
    PublishedProperty<&S::FByte>("ReadOnly", TypeInfoByte),
    PublishedProperty<nullptr, &S::FByte>("WriteOnly", TypeInfoByte),
    PublishedDescription("OnChange", TypeInfoNotify),
    PublishedDescription("Bounds", TypeInfoRect),
};
constexpr TPublishedMethod SettingsMethods[] = {PublishedMethod<&S::Count>("Count")};
// Points to the base's table, so a name that is not found here is looked up there next.
constinit const TPublishedClass TSettings::Published{
    &TBaseSettings::Published, SettingsProperties, SettingsMethods};

using rtl_test::RaisedClass;

// Gives an empty text when nothing is raised, so a missing exception fails the comparison with the
// expected message. Exceptions of other families pass through to the test framework.
template <class F>
std::string RaisedMessage(F &&action)
{
    try {
        action();
    } catch (const Exception &e) {
        return e.what();
    }
    return "";
}

// Holds a new TSettings for each test, so changes made by one do not reach the next.
class PublishedObjectTest : public ::testing::Test
{
protected:
    TSettings FSettings;
    // The object as its base type: writes and method calls get no hint of the real class and must
    // find the tables through the object itself.
    TPublishedObject &Object() { return FSettings; }
    Variant Read(std::string_view name, bool preferStrings = false)
    {
        return ReadPublishedProperty(FSettings, name, preferStrings);
    }
    void Write(std::string_view name, const Variant &value)
    {
        WritePublishedProperty(Object(), name, value);
    }
};

TEST_F(PublishedObjectTest, LooksUpByExactNameThroughTheBaseClasses)
{
    // Level stands in the base's table, so this needs the step up the chain.
    EXPECT_EQ(FindPublishedProperty(FSettings, "Level")->Type, &TypeInfoInteger);
    EXPECT_EQ(FindPublishedProperty(FSettings, "level"), nullptr);
    EXPECT_EQ(FindPublishedProperty(FSettings, "Nothing"), nullptr);
    // The derived class's Caption hides the base's.
    EXPECT_EQ(FindPublishedProperty(FSettings, "Caption")->Type, &TypeInfoInteger);
    // Lookup goes towards the base and not down: a plain base object has its own Caption and knows
    // nothing of Byte.
    TBaseSettings base;
    EXPECT_EQ(FindPublishedProperty(base, "Caption")->Type, &TypeInfoWideString);
    EXPECT_EQ(FindPublishedProperty(base, "Byte"), nullptr);

    const auto all = PublishedProperties(FSettings.PublishedClass());
    // Two base properties plus those of the derived class, minus one because Caption occurs in
    // both. The derived Caption takes the base's place at index 1, so the base's order is kept.
    ASSERT_EQ(all.size(), 2 + std::size(SettingsProperties) - 1);
    EXPECT_EQ(all[0]->Name, "Level");
    EXPECT_EQ(all[1]->Name, "Caption");
    EXPECT_EQ(all[1]->Type, &TypeInfoInteger);
    EXPECT_EQ(all[2]->Name, "Byte");
}

TEST_F(PublishedObjectTest, RunsPublishedMethodsOfTheClassAndItsBases)
{
    CallPublishedMethod(Object(), "Count");
    CallPublishedMethod(Object(), "Reset");
    // Count belongs to the class and Reset to its base; Reset has taken FLevel from 7 to 0.
    EXPECT_EQ(FSettings.FCalls, 1);
    EXPECT_EQ(FSettings.FLevel, 0);
    EXPECT_EQ(FindPublishedMethod(FSettings, "count"), nullptr);
    // Level is a property, and methods are looked up in tables of their own.
    EXPECT_EQ(RaisedMessage([&] { CallPublishedMethod(Object(), "Level"); }),
              "Method Level does not exist");
}

TEST_F(PublishedObjectTest, ReadsEachKindInItsVariantForm)
{
    FSettings.FByte = 200;
    FSettings.FCardinal = 4000000000u;
    FSettings.FCategory = -1;
    FSettings.FShape = TShape::shTriangle;
    FSettings.FShapes = TShapeSet{0b101};
    FSettings.FUInt64 = UINT64_MAX;
    FSettings.FWhen = 2.5;
    FSettings.FShapeList = {TShape::shSquare};

    struct Case
    {
        std::string_view Name;
        TVarType Type;
        Variant Value;
    };
    // Small integers, characters, enumerations and small sets widen to VT_I4, while Cardinal needs
    // VT_UI4 for 4000000000. The set with bits 0 and 2 reads as 5. The event gives the name of its
    // type.
    const Case cases[] = {
        {"Level", VT_I4, Variant(7)},
        {"Byte", VT_I4, Variant(200)},
        {"Cardinal", VT_UI4, Variant(4000000000u)},
        {"Category", VT_I4, Variant(-1)},
        {"Char", VT_I4, Variant(0x61)},
        {"Shape", VT_I4, Variant(2)},
        {"Shapes", VT_I4, Variant(5)},
        {"Enabled", VT_BOOL, Variant(false)},
        {"Long", VT_BOOL, Variant(true)},
        {"Symmetry", VT_R8, Variant(0.5)},
        {"When", VT_DATE, Variant::FromDate(2.5)},
        {"Int64", VT_I8, Variant(std::int64_t{0})},
        {"UInt64", VT_UI8, Variant(UINT64_MAX)},
        {"Name", VT_BSTR, Variant(u"n")},
        {"Ansi", VT_BSTR, Variant(u"\u00e9")},
        {"Any", VT_EMPTY, Variant()},
        {"OnChange", VT_BSTR, Variant(u"TNotifyEvent")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.Name));
        const Variant v = Read(c.Name);
        // Type and value are checked apart, so the right number in the wrong variant type fails
        // too.
        EXPECT_EQ(v.Type(), c.Type);
        EXPECT_TRUE(v == c.Value);
    }
    EXPECT_EQ(Read("Self").AsInt64(), reinterpret_cast<std::intptr_t>(&FSettings));
}

TEST_F(PublishedObjectTest, ReadsDynamicArraysAsTypedVariantArrays)
{
    const Variant cardinals = Read("Cardinals");
    // The element type becomes part of the array's type, and the bounds start at 0 whatever the
    // property is.
    EXPECT_EQ(cardinals.Type(), VT_ARRAY | VT_UI4);
    EXPECT_EQ(VarArrayLowBound(cardinals, 1), 0);
    EXPECT_EQ(VarArrayHighBound(cardinals, 1), 1);
    EXPECT_EQ(VarArrayGet(cardinals, {1}).AsUInt64(), 4000000000u);

    const Variant empty = Read("ShapeList");
    // Even without elements the array has its element type, here one byte for the enumeration. An
    // upper bound of -1 below the lower bound 0 means empty.
    EXPECT_EQ(empty.Type(), VT_ARRAY | VT_UI1);
    EXPECT_EQ(VarArrayHighBound(empty, 1), -1);
}

TEST_F(PublishedObjectTest, PrefersIdentifiersForEnumerationsAndSetsWhenAsked)
{
    FSettings.FShape = TShape::shSquare;
    FSettings.FShapes = TShapeSet{0b101};
    EXPECT_EQ(Read("Shape", true).AsString(), u"shSquare");
    // The names follow the order of the ordinals, joined by commas without blanks or brackets. A
    // Boolean stays a Boolean even when strings are preferred.
    EXPECT_EQ(Read("Shapes", true).AsString(), u"shSine,shTriangle");
    EXPECT_EQ(Read("Enabled", true).Type(), VT_BOOL);
}

TEST_F(PublishedObjectTest, WritesConvertTheValueToTheProperty)
{
    Write("Level", Variant(u"42"));
    EXPECT_EQ(FSettings.FLevel, 42);
    // Passed as a 64-bit value: the largest Cardinal, 2^32 - 1, must pass the range check.
    Write("Cardinal", Variant(std::int64_t{4294967295}));
    EXPECT_EQ(FSettings.FCardinal, 4294967295u);
    Write("Shape", Variant(1));
    EXPECT_EQ(FSettings.FShape, TShape::shSquare);
    // Element names ignore case, unlike the names of properties.
    Write("Shape", Variant(u"SHTRIANGLE"));
    EXPECT_EQ(FSettings.FShape, TShape::shTriangle);
    // Automation stores True as -1, which would be out of range if it were taken as the ordinal.
    Write("Shape", Variant(true));
    EXPECT_EQ(FSettings.FShape, TShape::shSquare) << "a Boolean stands for ordinal 1";
    Write("Enabled", Variant(-1));
    EXPECT_TRUE(FSettings.FEnabled);
    Write("Enabled", Variant(u"False"));
    EXPECT_FALSE(FSettings.FEnabled);
    Write("Shapes", Variant(std::int64_t{3}));
    EXPECT_EQ(FSettings.FShapes.FBits, 3u);
    // The text form may have brackets, blanks after the commas and any order: bit 2 and bit 0 give
    // 5. Empty brackets give the empty set.
    Write("Shapes", Variant(u"[shTriangle, shSine]"));
    EXPECT_EQ(FSettings.FShapes.FBits, 5u);
    Write("Shapes", Variant(u"[]"));
    EXPECT_EQ(FSettings.FShapes.FBits, 0u);
    Write("Symmetry", Variant(u"0.25"));
    EXPECT_EQ(FSettings.FSymmetry, 0.25);
    // A whole number held as a floating-point value is accepted for a 64-bit integer.
    Write("Samples", Variant(2.0));
    EXPECT_EQ(FSettings.FSamples, 2);
    Write("UInt64", Variant(UINT64_MAX));
    EXPECT_EQ(FSettings.FUInt64, UINT64_MAX);
    Write("Name", Variant(12));
    EXPECT_EQ(FSettings.FName, u"12");
    // Null becomes an empty text here instead of raising.
    Write("Name", Variant::Null());
    EXPECT_EQ(FSettings.FName, u"");
    Write("Ansi", Variant(u"\u00fc"));
    EXPECT_EQ(FSettings.FAnsi, "\xfc");
    Write("Any", Variant(u"x"));
    EXPECT_TRUE(FSettings.FAny == Variant(u"x"));
    Write("Char", Variant(0x42));
    EXPECT_EQ(FSettings.FChar, u'B');
    Write("Caption", Variant(9));
    EXPECT_EQ(FSettings.FCaption, 9);
    // The derived Caption was written; the base's field with the same name keeps its text.
    EXPECT_EQ(FSettings.TBaseSettings::FCaption, u"base");
}

// A set read as a number and written back keeps every element, bit 63 and bit 31 included,
// whichever C++ form holds its image.
TEST_F(PublishedObjectTest, SetsSurviveANumericReadAndWriteBack)
{
    // 0xFFFFFFFF80000000 and 0x80000000 differ just in bits 32 to 63. Extending the second by its
    // sign somewhere on the way would turn it into the first, so both are tried.
    const struct
    {
        std::string_view Name;
        std::uint64_t Image;
    } cases[] = {
        {"Channels", 0xFFFFFFFF80000000u}, // {31..63}
        {"Channels", 0x8000000000000000u}, // {63}
        {"Channels", ~std::uint64_t{0}},
        {"Channels", 0x80000000u},
        {"ChannelBits", 0xFFFFFFFF80000000u},
        {"ChannelBits", 0x8000000000000000u},
        {"Lanes", 0xFF80000000u}, // {31..39}
        {"Lanes", 0x80000000u},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.Name) + " " + std::to_string(c.Image));
        // The image goes into all three fields, but just the one named by the case is read. They
        // are cleared before the write, so an image found afterwards must have come from it.
        FSettings.FChannels = TShapeSet{c.Image};
        FSettings.FChannelBits = c.Image;
        FSettings.FLanes = TShapeSet{c.Image};
        const Variant read = Read(c.Name);
        FSettings.FChannels = {};
        FSettings.FChannelBits = 0;
        FSettings.FLanes = {};
        Write(c.Name, read);
        EXPECT_EQ(Read(c.Name).AsInt64(), read.AsInt64());
        EXPECT_EQ(c.Name == "Lanes"         ? FSettings.FLanes.FBits
                  : c.Name == "ChannelBits" ? FSettings.FChannelBits
                                            : FSettings.FChannels.FBits,
                  c.Image);
    }
    // A 32-bit image of a small set still arrives negative when its top bit is set; a wide
    // set takes a negative number as its 64-bit image and refuses bits it has not got.
    FSettings.FShapes = TShapeSet{5};
    // As an image, -1 has all bits set. Shapes knows three elements and Lanes forty, so both
    // refuse it and keep their value, while the 64 channels below take it whole.
    EXPECT_EQ(RaisedClass([&] { Write("Shapes", Variant(-1)); }), "ERangeError");
    EXPECT_EQ(RaisedClass([&] { Write("Lanes", Variant(-1)); }), "ERangeError");
    EXPECT_EQ(FSettings.FShapes.FBits, 5u);
    Write("Channels", Variant(-1));
    EXPECT_EQ(FSettings.FChannels.FBits, ~std::uint64_t{0});
}

TEST_F(PublishedObjectTest, WritesDynamicArraysElementByElement)
{
    // The bounds run from 5 to 6, so the copy must start at the array's own lower bound and not at
    // 0. Text and number are mixed because each element is converted by itself.
    Variant source = VarArrayCreate({5, 6}, VT_VARIANT);
    VarArrayPut(source, Variant(u"shTriangle"), {5});
    VarArrayPut(source, Variant(0), {6});
    Write("ShapeList", source);
    EXPECT_EQ(FSettings.FShapeList, (std::vector<TShape>{TShape::shTriangle, TShape::shSine}));
    // An empty Variant stands for an array without elements.
    Write("Cardinals", Variant());
    EXPECT_TRUE(FSettings.FCardinals.empty());
    Write("Cardinals", VarArrayOf({Variant(4294967295u)}));
    EXPECT_EQ(FSettings.FCardinals, std::vector<std::uint32_t>{4294967295u});

    FSettings.FShapeList = {TShape::shSine};
    EXPECT_EQ(RaisedClass([&] {
                  // The first element is valid and the second is one past the last ordinal. The
                  // property keeps its old array, so conversion must be finished before the setter
                  // is called.
                  Write("ShapeList", VarArrayOf({Variant(1), Variant(3)}));
              }),
              "ERangeError");
    EXPECT_EQ(FSettings.FShapeList, std::vector<TShape>{TShape::shSine}) << "nothing written";
    EXPECT_EQ(RaisedClass([&] { Write("ShapeList", Variant(1)); }), "EVariantNotAnArrayError");
}

TEST_F(PublishedObjectTest, RejectsValuesOutsideTheTypeWithoutWriting)
{
    // Values that none of the refused writes would leave behind, checked again after the loop.
    FSettings.FByte = 1;
    FSettings.FShape = TShape::shSquare;
    struct Case
    {
        std::string_view Name;
        Variant Value;
        std::string Error;
    };
    // Several values lie just past a limit: 256 for a byte, -2 for Category, 8 for Shapes, whose
    // highest bit is 2. Self and OnChange have no setter, yet report a conversion error: an
    // unsuitable kind counts before a missing setter, which is what ReadOnly reports.
    const Case cases[] = {
        {"Byte", Variant(256), "ERangeError"},
        {"Byte", Variant(-1), "ERangeError"},
        {"Category", Variant(-2), "ERangeError"},
        {"Cardinal", Variant(-1), "ERangeError"},
        {"Samples", Variant(-1), "ERangeError"},
        {"Shape", Variant(3), "ERangeError"},
        {"Shape", Variant(u"shNoise"), "EPropertyConvertError"},
        {"Shapes", Variant(8), "ERangeError"},
        {"Shapes", Variant(u"shSine,x"), "EPropertyConvertError"},
        {"Single", Variant(1e300), "EOverflow"},
        // The Variant's own conversion errors stay what they are.
        {"Byte", Variant(u"abc"), "EVariantTypeCastError"},
        {"Symmetry", Variant(u"1,5"), "EVariantTypeCastError"},
        {"UInt64", Variant(-1), "EVariantOverflowError"},
        {"Self", Variant(0), "EPropertyConvertError"},
        {"OnChange", Variant(), "EPropertyConvertError"},
        {"Bounds", Variant(), "EPropertyConvertError"},
        {"ReadOnly", Variant(1), "EPropertyError"},
        {"Missing", Variant(1), "EPropertyError"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.Name));
        EXPECT_EQ(RaisedClass([&] { Write(c.Name, c.Value); }), c.Error);
    }
    EXPECT_EQ(FSettings.FByte, 1);
    EXPECT_EQ(FSettings.FShape, TShape::shSquare);

    // The largest Single as its 15-digit text reads back as that Single.
    Write("Single", Variant(u"3.40282346638529E38"));
    // As a double the text is slightly above the largest Single, so comparing before rounding to
    // Single would refuse it.
    EXPECT_EQ(FSettings.FSingle, std::numeric_limits<float>::max());
}

TEST_F(PublishedObjectTest, ColoursTravelAsSigned32BitValues)
{
    EXPECT_EQ(FindPublishedProperty(FSettings, "Color")->Type, &TypeInfoColor);
    EXPECT_EQ(Read("Color").AsInt64(), 0x00FF8000);
    FSettings.FColor = 0x80000005; // a system colour
    // 0x80000005 is 2147483653 unsigned; minus 2^32 that is -2147483643.
    EXPECT_EQ(Read("Color").AsInt64(), -2147483643);

    // The way back: -16777211 + 2^32 = 4278190085, which is 0xFF000005.
    Write("Color", Variant(std::int32_t{-16777211}));
    EXPECT_EQ(FSettings.FColor, 0xFF000005u);
    Write("Color", Variant(std::int32_t{0x00123456}));
    EXPECT_EQ(FSettings.FColor, 0x00123456u);
    // The bits would fit the field, but 2147483648 is one more than a signed 32-bit value holds,
    // so the write is refused and the old colour stays.
    EXPECT_THROW(Write("Color", Variant(std::int64_t{0x80000000})), Exception);
    EXPECT_EQ(FSettings.FColor, 0x00123456u);
}

TEST_F(PublishedObjectTest, ReportsMissingAndUnreadableProperties)
{
    EXPECT_EQ(RaisedMessage([&] { Read("Missing"); }), "Property Missing does not exist");
    EXPECT_EQ(RaisedMessage([&] { Read("Bounds"); }), "Invalid property type: TRect");
    // The table has a setter for this name but no getter, which gives a message of its own,
    // distinct from that of a missing property.
    EXPECT_EQ(RaisedMessage([&] { Read("WriteOnly"); }), "Property WriteOnly is write-only");
    EXPECT_EQ(RaisedMessage([&] { Write("ReadOnly", Variant(1)); }),
              "Property ReadOnly is read-only");
    // The %s must come out unchanged, so the text of a value may not be used as a format string.
    EXPECT_EQ(RaisedMessage([&] { Write("Shape", Variant(u"x%s")); }),
              "Invalid property element: x%s");
}

TEST(TypeInfoTest, ClassifiesTypesByKindAndIdentity)
{
    // Built from the same name and identifiers as the real Boolean, but a different object, and so
    // an ordinary enumeration.
    static constexpr TTypeInfo myBoolean = EnumerationTypeInfo("Boolean", BooleanNames);
    for (PTypeInfo boolean :
         {&TypeInfoBoolean, &TypeInfoByteBool, &TypeInfoWordBool, &TypeInfoLongBool}) {
        EXPECT_TRUE(IsBooleanTypeInfo(boolean));
        // The Boolean types count as a group of their own and not as enumerations, so a caller
        // testing for one does not catch the other.
        EXPECT_FALSE(IsEnumerationTypeInfo(boolean));
    }
    EXPECT_FALSE(IsBooleanTypeInfo(&myBoolean)) << "the same name is not the same type";
    EXPECT_TRUE(IsEnumerationTypeInfo(&myBoolean));
    EXPECT_TRUE(IsEnumerationTypeInfo(&TypeInfoShape));
    EXPECT_TRUE(IsSetTypeInfo(&TypeInfoShapes));
    for (PTypeInfo numeric : {&TypeInfoByte, &TypeInfoCardinal, &TypeInfoDouble, &TypeInfoInt64}) {
        EXPECT_TRUE(IsNumericTypeInfo(numeric));
    }
    EXPECT_FALSE(IsNumericTypeInfo(&TypeInfoShape));
    EXPECT_FALSE(IsIntegerTypeInfo(&TypeInfoDouble));
    EXPECT_TRUE(IsIntegerTypeInfo(&TypeInfoUInt64));
    EXPECT_TRUE(IsStringTypeInfo(&TypeInfoWideString));
    // Just WideString counts as a string here; the other two string types need their own check.
    EXPECT_FALSE(IsStringTypeInfo(&TypeInfoAnsiString));
    EXPECT_FALSE(IsStringTypeInfo(&TypeInfoUnicodeString));
    EXPECT_TRUE(IsVariantTypeInfo(&TypeInfoVariant));
    EXPECT_TRUE(IsColorTypeInfo(&TypeInfoColor));
    EXPECT_FALSE(IsColorTypeInfo(&TypeInfoInteger));
    // A null type is answered with false, so callers may ask without testing the pointer first.
    EXPECT_FALSE(IsNumericTypeInfo(nullptr));

    EXPECT_EQ(GetEnumName(TypeInfoShape, 1), "shSquare");
    // An ordinal past the last name gives an empty text, and an unknown name gives -1. Names match
    // without regard to case but must be complete: "sh" alone finds nothing.
    EXPECT_EQ(GetEnumName(TypeInfoShape, 3), "");
    EXPECT_EQ(GetEnumValue(TypeInfoShape, "shsquare"), 1);
    EXPECT_EQ(GetEnumValue(TypeInfoShape, "sh"), -1);
}

} // namespace
} // namespace kelvara
