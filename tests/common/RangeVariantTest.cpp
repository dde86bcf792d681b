/*
 * Exercises a custom Variant type that holds a low and a high limit: parsing, casts, equality,
 * arithmetic, access by property name and storage in component state. The type and the message
 * texts are global, so the fixture sets both up before each of its tests and takes them down
 * afterwards; the last test runs outside the fixture and relies on that. Operators go through a
 * helper that promotes one operand as the type asks and then lets the type compute. Several tests
 * check that a limit within 1e-12 of zero is stored as 0.
 */
#include "common/RangeVariant.h"

#include "common/ComponentRoutines.h"
#include "common/TextTable.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/PublishedMembers.h"
#include "platform/rtl/TPublishedObject.h"
#include "platform/rtl/TypeInfo.h"
#include "support/CatalogueTexts.h"

#include <gtest/gtest.h>

namespace kelvara {
namespace {

const char *const RangeHint = "Please enter a range such as \"-20 .. 40\".";

class RangeVariantTest : public ::testing::Test
{
protected:
    RangeVariantTest()
    {
        test::AddEnglishCatalogueTexts(UITexts);
        RegisterRangeVariantType();
    }
    ~RangeVariantTest() override
    {
        // Without this the type would stay registered for the tests that follow, and NotRegistered
        // expects VarRange to be VT_EMPTY.
        UnregisterRangeVariantType();
        UITexts = TJXIDWideStrings();
    }

    static void ExpectRange(const Variant &v, double low, double high)
    {
        ASSERT_TRUE(VarIsRange(v)) << VarType(v);
        EXPECT_EQ(VarRangeLow(v), low);
        EXPECT_EQ(VarRangeHigh(v), high);
    }

    // What the Variant operators do with a custom operand: promote the other operand as
    // the type asks, then let the type compute.
    static Variant Apply(const Variant &left, TVarOp op, const Variant &right)
    {
        const TRangeVariantType &type = RangeVariantType();
        Variant l = left;
        Variant r = right;
        TVarType required = VT_EMPTY;
        // Operands of one type need no promotion, which is how range + range reaches BinaryOp and
        // is refused there. Otherwise the side that is not a range is cast to the type the
        // promotion names; a range on the left is looked at first.
        if (l.Type() != r.Type()) {
            if (VarIsRange(l)) {
                if (!type.RightPromotion(r, op, required)) {
                    throw EVariantInvalidOpError();
                }
                r = VarAsType(r, required);
            } else {
                if (!type.LeftPromotion(l, op, required)) {
                    throw EVariantInvalidOpError();
                }
                l = VarAsType(l, required);
            }
        }
        // The result replaces the left operand, which is a local copy, so the caller's values stay
        // as they were.
        type.BinaryOp(l, r, op);
        return l;
    }
};

TEST_F(RangeVariantTest, TextsParse)
{
    struct Case
    {
        std::u16string_view Text;
        double Low, High;
    };
    // Each side is a number expression: 2*3 gives 6, and the k suffix multiplies by 1000 and may
    // stand in for the decimal point, so 1k5 is 1500. Reversed limits keep the order given, and
    // 1e-13 is stored as 0.
    const Case cases[] = {
        {u"-20..40", -20, 40},
        {u"-20 .. 40", -20, 40},
        {u"  -20  ..  4e1 ", -20, 40},
        {u"1 k .. 2 k", 1000, 2000},
        {u"-5 .. -1", -5, -1},
        {u"40 .. -20", 40, -20},
        {u"1e-13 .. 3", 0, 3},
        {u"2*3 .. 1k5", 6, 1500},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(WideToUtf8(c.Text));
        ExpectRange(VarAsRange(Variant(c.Text)), c.Low, c.High);
    }
    for (std::u16string_view bad : {u"5", u"", u"1..x", u"..2", u"1..2..3", u"1/0 .. 2"}) {
        SCOPED_TRACE(WideToUtf8(bad));
        // Known limits to start from, so that a failed parse can be shown to change neither.
        TRangeData data(1, 2);
        try {
            data.SetText(bad);
            ADD_FAILURE() << "no exception";
        } catch (const EConvertError &e) {
            EXPECT_STREQ(e.what(), RangeHint);
        }
        EXPECT_TRUE(data.IsEqualTo(1, 2)) << "a failed parse leaves the range";
        EXPECT_THROW(VarAsRange(Variant(bad)), EConvertError);
    }
}

TEST_F(RangeVariantTest, TextFormAndCasts)
{
    const Variant range = VarRangeCreate(-20, 40);
    // The text ends in a space when the high limit has no unit prefix: compare 40 with 2 k. The
    // text comparison below ignores case but not that space, so the same range written without it
    // counts as unequal.
    EXPECT_EQ(VarToStr(range), u"-20 .. 40 ");
    EXPECT_EQ(TRangeData(1000, 2000).GetText(), u"1 k .. 2 k");
    EXPECT_EQ(VarTypeAsText(VarType(range)), u"Range");
    EXPECT_TRUE(TRangeData(-20, 40).IsEqualTo(u"-20 .. 40 "));
    EXPECT_TRUE(TRangeData(1000, 2000).IsEqualTo(u"1 K .. 2 K"));
    EXPECT_FALSE(TRangeData(-20, 40).IsEqualTo(u"-20 .. 40"));

    // A plain number d becomes the range (d, d). The reverse does not exist: casting a range to a
    // number throws.
    ExpectRange(VarAsRange(Variant(2.5)), 2.5, 2.5);
    ExpectRange(VarAsRange(Variant(std::int32_t{7})), 7, 7);
    ExpectRange(VarAsRange(range), -20, 40);
    EXPECT_EQ(VarRangeLow(Variant(u"3..4")), 3);
    EXPECT_THROW(VarAsType(range, VT_R8), EVariantTypeCastError);
    EXPECT_THROW(range.AsInteger(), EVariantTypeCastError);
    EXPECT_THROW(VarAsRange(Variant::Null()), EVariantTypeCastError);
    EXPECT_FALSE(VarIsRange(Variant(1.0)));
}

TEST_F(RangeVariantTest, LimitsAndEquality)
{
    ExpectRange(VarRangeCreate(1e-13, 3), 0, 3);
    // The cut-off is inclusive: -1e-12 becomes 0, while 1.1e-12 is kept.
    ExpectRange(VarRangeCreate(-1e-12, 1.1e-12), 0, 1.1e-12);
    // Limits are compared with a tolerance: a difference of 1e-13 passes, 0.001 does not.
    EXPECT_TRUE(VarRangeCreate(1, 2) == VarRangeCreate(1.0000000000001, 2));
    EXPECT_FALSE(VarRangeCreate(1, 2) == VarRangeCreate(1.001, 2));
    EXPECT_TRUE(VarRangeCreate(0, 0) == VarRangeCreate(1e-13, -1e-13));
    EXPECT_TRUE(VarRangeCreate(-20, 40) == Variant(u"-20..40")) << "text promoted to a range";
    EXPECT_TRUE(Variant(5.0) == VarRangeCreate(5, 5)) << "number promoted to (d, d)";
    EXPECT_TRUE(VarRangeCreate(1, 2) != VarRangeCreate(1, 3));

    // A range counts as empty when both limits are 0; one limit other than 0 is enough to make it
    // non-empty.
    EXPECT_TRUE(VarIsEmpty(VarRangeCreate(0, 0)));
    EXPECT_FALSE(VarIsEmpty(VarRangeCreate(0, 1)));
    EXPECT_TRUE(TRangeData(1e-13, -1e-13).IsZero());

    // Copies own their data.
    Variant a = VarRangeCreate(1, 2);
    Variant b = a;
    RangeVariantType().RangeData(b)->SetLow(5);
    EXPECT_EQ(VarRangeLow(a), 1);
    EXPECT_EQ(VarRangeLow(b), 5);

    // Low and High by name.
    TRangeData *data = RangeVariantType().RangeData(a);
    EXPECT_EQ(ReadPublishedProperty(*data, "High").AsDouble(), 2);
    // Writing by name converts like the other ways in: the tiny number becomes 0 and the text 7
    // becomes a number.
    WritePublishedProperty(*data, "Low", Variant(1e-13));
    WritePublishedProperty(*data, "High", Variant(u"7"));
    EXPECT_EQ(VarRangeLow(a), 0);
    EXPECT_EQ(VarRangeHigh(a), 7);
}

TEST_F(RangeVariantTest, Operators)
{
    const Variant range = VarRangeCreate(-20, 40);
    struct Case
    {
        const char *Name;
        Variant Left;
        TVarOp Op;
        Variant Right;
        double Low, High;
    };
    // The number acts on each limit separately and the limits are not sorted afterwards, so -20 ..
    // 40 times -1 is 20 .. -40. The text 4 is promoted to a number: -20 / 4 = -5 and 40 / 4 = 10.
    // In the last row the high result falls under the 1e-12 cut-off and becomes 0.
    const Case cases[] = {
        {"range + number", range, TVarOp::Add, Variant(5.0), -15, 45},
        {"range - number", range, TVarOp::Subtract, Variant(std::int32_t{5}), -25, 35},
        {"range * number", range, TVarOp::Multiply, Variant(-1.0), 20, -40},
        {"range / number", range, TVarOp::Divide, Variant(u"4"), -5, 10},
        {"number + range", Variant(std::int32_t{5}), TVarOp::Add, range, -15, 45},
        {"number * range", Variant(0.5), TVarOp::Multiply, range, -10, 20},
        {"range + tiny", VarRangeCreate(1, -2e-13), TVarOp::Add, Variant(1e-13), 1 + 1e-13, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        ExpectRange(Apply(c.Left, c.Op, c.Right), c.Low, c.High);
    }
    ExpectRange(range, -20, 40);
    EXPECT_EQ(Apply(Variant(u"Range: "), TVarOp::Add, range).TextView(), u"Range: -20 .. 40 ");

    Variant negated = range;
    RangeVariantType().UnaryOp(negated, TVarOp::Negate);
    ExpectRange(negated, 20, -40);
    EXPECT_THROW(RangeVariantType().UnaryOp(negated, TVarOp::Not), EVariantInvalidOpError);
    // A divisor this close to zero is treated as zero.
    EXPECT_THROW(Apply(range, TVarOp::Divide, Variant(1e-13)), EZeroDivide);

    struct Refused
    {
        const char *Name;
        Variant Left;
        TVarOp Op;
        Variant Right;
    };
    // A number on the left works for add and multiply, but not for subtract and divide.
    const Refused refused[] = {
        {"range + range", range, TVarOp::Add, range},
        {"number - range", Variant(5.0), TVarOp::Subtract, range},
        {"number / range", Variant(5.0), TVarOp::Divide, range},
        {"range div number", range, TVarOp::IntDivide, Variant(2.0)},
        {"range mod number", range, TVarOp::Modulus, Variant(2.0)},
        {"range and number", range, TVarOp::And, Variant(2.0)},
        {"text - range", Variant(u"x"), TVarOp::Subtract, range},
    };
    for (const Refused &c : refused) {
        SCOPED_TRACE(c.Name);
        EXPECT_THROW(Apply(c.Left, c.Op, c.Right), EVariantInvalidOpError);
    }
    // Ranges have equality but no order, so these comparisons throw instead of returning false.
    EXPECT_THROW(static_cast<void>(range < range), EVariantInvalidOpError);
    EXPECT_THROW(static_cast<void>(range >= Variant(1.0)), EVariantInvalidOpError);
}

// An object that publishes a range setting as a Variant, as range settings are published.
class TRangeSetting : public TPublishedObject
{
public:
    KELVARA_PUBLISHED_CLASS
    Variant FRange;
};

constexpr TPublishedProperty RangeSettingProperties[] = {
    PublishedProperty<&TRangeSetting::FRange, &TRangeSetting::FRange>("Range", TypeInfoVariant)};
constinit const TPublishedClass TRangeSetting::Published{&TPublishedObject::Published,
                                                         RangeSettingProperties};

TEST_F(RangeVariantTest, ComponentState)
{
    TRangeSetting source;
    source.FRange = VarRangeCreate(-20, 40);
    const WideString hex = ComponentToHex(source);
    // The name is preceded by its length in one byte, and multi-byte numbers are little-endian, so
    // FE0F is 0x0FFE and 10000000 is 16.
    EXPECT_NE(hex.find(u"0552616E6765FE0F10000000" // "Range", type 0x0FFE, 16 bytes
                       u"00000000000034C0"         // -20
                       u"0000000000004440"),       // 40
              WideString::npos);
    TRangeSetting target;
    HexToComponent(hex, target);
    ExpectRange(target.FRange, -20, 40);

    // Read back through the setters: a tiny limit becomes 0.
    HexToComponent(u"4B56505301"
                   u"0552616E6765FE0F10000000"
                   u"82764968C2253C3D0000000000000840"
                   u"00",
                   target);
    ExpectRange(target.FRange, 0, 3);
    // A payload of the wrong size leaves the property as it was.
    HexToComponent(u"4B56505301"
                   u"0552616E6765FE0F08000000"
                   u"0000000000000840"
                   u"00",
                   target);
    ExpectRange(target.FRange, 0, 3);
}

TEST(RangeVariantRegistration, NotRegistered)
{
    EXPECT_EQ(VarRange(), VT_EMPTY);
    EXPECT_FALSE(VarIsRange(Unassigned));
    EXPECT_THROW(VarRangeCreate(1, 2), EVariantBadVarTypeError);
}

} // namespace
} // namespace kelvara
