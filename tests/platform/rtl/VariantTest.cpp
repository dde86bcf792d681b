/*
 * Checks the conversion, comparison, copying, array and custom-type behaviour of Variant through
 * its public functions. Scalar rules are laid out as tables: a loop runs a row, catches the
 * exception class by name and compares the outcome with the row, using Describe to label failures.
 * Interface ownership is observed through a reference-counting object, custom payload ownership
 * through a static live counter. The custom-type tests share a fixture that registers a handler
 * before the test body and unregisters it afterwards, and the handler must be registered before it
 * can make values.
 */
#include "platform/rtl/Variant.h"

#include "platform/rtl/Exception.h"
#include "platform/rtl/TCustomVariantType.h"

#include "support/FloatSpecials.h"
#include "platform/rtl/RaisedException.h"
#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <string>
#include <type_traits>
#include <vector>

namespace kelvara {
namespace {

static_assert(sizeof(Variant) == 16, "scalars live inline in 16 bytes");
// A non-throwing move lets std::vector move elements when it grows; otherwise it would fall back
// to copying them, which for arrays means a deep copy.
static_assert(std::is_nothrow_move_constructible_v<Variant>);
static_assert(std::is_nothrow_move_assignable_v<Variant>);
// Narrow text has to be refused explicitly, because a raw pointer converts implicitly to bool and
// could pick the Boolean constructor.
static_assert(!std::is_constructible_v<Variant, const char *>);
static_assert(!std::is_constructible_v<Variant, int *>, "pointers do not become Booleans");

using test_values::Inf;
using test_values::Nan;

// The class name of the exception `action` raises; "" when it raises none.
using rtl_test::RaisedClass;

// Gives the message text of the raised exception, or an empty string when nothing is raised.
// Exceptions not derived from Exception pass through and fail the test.
template <class F>
std::u16string RaisedWideMessage(F &&action)
{
    try {
        action();
    } catch (const Exception &e) {
        return e.Message();
    }
    return u"";
}

// Builds a label such as "Integer -42" from the kind and the text of a value. Callers use it
// outside RaisedClass, so it must not raise for values without a text form: arrays and interfaces
// fall back to the kind name alone.
std::string Describe(const Variant &v)
{
    try {
        return WideToUtf8(VarTypeAsText(VarType(v))) + " " + WideToUtf8(VarToStr(v));
    } catch (const Exception &) {
        return WideToUtf8(VarTypeAsText(VarType(v)));
    }
}

// Counts references and its own destruction; answers IInterface only.
class TCountedObject final : public IInterface
{
public:
    // Keeps a reference to the caller's counter, so that integer must outlive the object.
    explicit TCountedObject(int &destroyed)
        : FDestroyed(destroyed)
    {}
    ~TCountedObject() { ++FDestroyed; }

    // Follows the COM contract: a successful query hands out a new reference the caller must
    // release, and a refused one nulls the output pointer.
    HRESULT QueryInterface(const TGUID &iid, void **obj) noexcept override
    {
        if (iid == IInterface::IID) {
            *obj = static_cast<IInterface *>(this);
            _AddRef();
            return S_OK;
        }
        *obj = nullptr;
        return E_NOINTERFACE;
    }
    // The count is a plain integer, so an object must stay on one thread.
    std::int32_t _AddRef() noexcept override { return ++FRefCount; }
    std::int32_t _Release() noexcept override
    {
        // The new count is kept in a local because FRefCount no longer exists once the object has
        // deleted itself.
        const std::int32_t count = --FRefCount;
        if (count == 0) {
            delete this;
        }
        return count;
    }
    std::int32_t RefCount() const { return FRefCount; }

private:
    int &FDestroyed;
    // Starts at zero, so the first smart pointer to take the object brings the count to 1.
    std::int32_t FRefCount = 0;
};

// One row of the conversion table. Expected is ignored when Error is set, which is why failing
// rows leave it as {}.
struct TConversionCase
{
    Variant Input;
    TVarType Target;
    Variant Expected;
    const char *Error; // the exception class expected, or nullptr
};

// Drives VarAsType over the table; a new conversion rule needs just a new row.
TEST(VariantTest, ConversionTable)
{
    // Rows read as input, target kind, expected value, expected exception class. Currency inputs
    // are the scaled integers: FromCurrency(-25001) is -2.5001, just past the half, so it becomes
    // -3, while 25000 is exactly 2.5 and goes to the even 2. Text to Currency rounds the same way
    // at the fourth decimal: "1.23445" is 12344.5 units and gives 12344, but "1.234450001" lies
    // above the half and gives 12345.
    const TConversionCase cases[] = {
        // Between integer kinds, with range checks.
        {std::int32_t{255}, VT_UI1, std::uint8_t{255}, nullptr},
        {std::int32_t{300}, VT_UI1, {}, "EVariantOverflowError"},
        {std::int32_t{-1}, VT_I1, std::int8_t{-1}, nullptr},
        {std::int32_t{-129}, VT_I1, {}, "EVariantOverflowError"},
        {std::int32_t{-1}, VT_UI4, {}, "EVariantOverflowError"},
        {std::int32_t{-1}, VT_UI8, {}, "EVariantOverflowError"},
        {std::int64_t{2147483648LL}, VT_I4, {}, "EVariantOverflowError"},
        {std::int64_t{-2147483648LL}, VT_I4, std::int32_t{-2147483647 - 1}, nullptr},
        {std::uint32_t{4294967295u}, VT_I8, std::int64_t{4294967295LL}, nullptr},
        {std::numeric_limits<std::uint64_t>::max(), VT_I8, {}, "EVariantOverflowError"},
        {std::numeric_limits<std::uint64_t>::max(), VT_R8, 18446744073709551616.0, nullptr},
        {std::uint16_t{65535}, VT_I2, {}, "EVariantOverflowError"},
        // Floats to integers round halves to even; out of range and NaN overflow.
        {2.5, VT_I4, std::int32_t{2}, nullptr},
        {3.5, VT_I4, std::int32_t{4}, nullptr},
        {-2.5, VT_I4, std::int32_t{-2}, nullptr},
        {0.5, VT_I2, std::int16_t{0}, nullptr},
        {-0.4, VT_UI1, std::uint8_t{0}, nullptr},
        {-0.6, VT_UI1, {}, "EVariantOverflowError"},
        {2147483647.4, VT_I4, std::int32_t{2147483647}, nullptr},
        {2147483647.5, VT_I4, {}, "EVariantOverflowError"},
        {9223372036854775808.0, VT_I8, {}, "EVariantOverflowError"},
        {-9223372036854775808.0, VT_I8, std::numeric_limits<std::int64_t>::min(), nullptr},
        {18446744073709549568.0, VT_UI8, std::uint64_t{18446744073709549568ULL}, nullptr},
        {Nan, VT_I4, {}, "EVariantOverflowError"},
        {Inf, VT_I8, {}, "EVariantOverflowError"},
        {1e39, VT_R4, {}, "EVariantOverflowError"},
        // Up to half a unit above the largest Single the value rounds to it, as the
        // largest Single written with fifteen digits is.
        {u"3.40282346638529E38", VT_R4, std::numeric_limits<float>::max(), nullptr},
        {-3.4028235677973366e38, VT_R4, {}, "EVariantOverflowError"},
        {3.4028235677973362e38, VT_R4, std::numeric_limits<float>::max(), nullptr},
        {-Inf, VT_R4, -std::numeric_limits<float>::infinity(), nullptr},
        {2.5f, VT_R8, 2.5, nullptr},
        {Variant::FromDate(2.5), VT_I4, std::int32_t{2}, nullptr},
        {std::int32_t{3}, VT_DATE, Variant::FromDate(3), nullptr},
        // Currency: amounts times 10000, rounded halves to even.
        {Variant::FromCurrency(25000), VT_I4, std::int32_t{2}, nullptr},
        {Variant::FromCurrency(35000), VT_I4, std::int32_t{4}, nullptr},
        {Variant::FromCurrency(-25001), VT_I4, std::int32_t{-3}, nullptr},
        {Variant::FromCurrency(12345), VT_R8, 1.2345, nullptr},
        {2.5, VT_CY, Variant::FromCurrency(25000), nullptr},
        {-2.5, VT_CY, Variant::FromCurrency(-25000), nullptr},
        {std::int32_t{7}, VT_CY, Variant::FromCurrency(70000), nullptr},
        {std::int64_t{1000000000000000LL}, VT_CY, {}, "EVariantOverflowError"},
        {1e16, VT_CY, {}, "EVariantOverflowError"},
        // Booleans are -1 and 0 as numbers, True and False as text.
        {true, VT_I4, std::int32_t{-1}, nullptr},
        {true, VT_R8, -1.0, nullptr},
        {false, VT_I8, std::int64_t{0}, nullptr},
        {true, VT_BSTR, u"True", nullptr},
        {false, VT_BSTR, u"False", nullptr},
        {std::int32_t{0}, VT_BOOL, false, nullptr},
        {0.5, VT_BOOL, true, nullptr},
        {u"true", VT_BOOL, true, nullptr},
        {u"FALSE", VT_BOOL, false, nullptr},
        {u"0", VT_BOOL, false, nullptr},
        {u"2", VT_BOOL, true, nullptr},
        {u"yes", VT_BOOL, {}, "EVariantTypeCastError"},
        // Numbers to text.
        {std::int32_t{-42}, VT_BSTR, u"-42", nullptr},
        {std::numeric_limits<std::uint64_t>::max(), VT_BSTR, u"18446744073709551615", nullptr},
        {0.1, VT_BSTR, u"0.1", nullptr},
        {1e20, VT_BSTR, u"1E20", nullptr},
        {0.1f, VT_BSTR, u"0.1", nullptr},
        {Variant::FromCurrency(12345), VT_BSTR, u"1.2345", nullptr},
        {Variant::FromCurrency(15000), VT_BSTR, u"1.5", nullptr},
        {Variant::FromCurrency(-5000), VT_BSTR, u"-0.5", nullptr},
        {Variant::FromCurrency(std::numeric_limits<std::int64_t>::min()),
         VT_BSTR,
         u"-922337203685477.5808",
         nullptr},
        {Variant::FromDate(45000.5), VT_BSTR, u"2023-03-15 12:00:00", nullptr},
        {Variant::FromDate(0), VT_BSTR, u"1899-12-30", nullptr},
        {Variant::FromDate(-1.25), VT_BSTR, u"1899-12-29 06:00:00", nullptr},
        {Variant::FromDate(Nan), VT_BSTR, {}, "EVariantTypeCastError"},
        // Text to numbers, in the program's number format.
        {u"42", VT_I4, std::int32_t{42}, nullptr},
        {u" 42 ", VT_I4, std::int32_t{42}, nullptr},
        {u"$FF", VT_I4, std::int32_t{255}, nullptr},
        {u"2.5", VT_I4, std::int32_t{2}, nullptr},
        {u"1e3", VT_I2, std::int16_t{1000}, nullptr},
        {u"True", VT_I4, std::int32_t{-1}, nullptr},
        {u"300", VT_UI1, {}, "EVariantOverflowError"},
        {u"99999999999", VT_I4, {}, "EVariantOverflowError"},
        {u"18446744073709551615", VT_UI8, std::numeric_limits<std::uint64_t>::max(), nullptr},
        {u"-1", VT_UI8, {}, "EVariantOverflowError"},
        {u"1.5", VT_R8, 1.5, nullptr},
        {u"-1.5E-7", VT_R4, -1.5e-7f, nullptr},
        {u"1,5", VT_R8, {}, "EVariantTypeCastError"},
        {u"abc", VT_I4, {}, "EVariantTypeCastError"},
        {u"", VT_I4, {}, "EVariantTypeCastError"},
        {u"1.25", VT_CY, Variant::FromCurrency(12500), nullptr},
        // Currency texts read exactly, beyond the digits of a double.
        {u"-922337203685477.5808",
         VT_CY,
         Variant::FromCurrency(std::numeric_limits<std::int64_t>::min()),
         nullptr},
        {u" +922337203685477.5807 ",
         VT_CY,
         Variant::FromCurrency(std::numeric_limits<std::int64_t>::max()),
         nullptr},
        {u"-288979826068008.465", VT_CY, Variant::FromCurrency(-2889798260680084650), nullptr},
        {u"922337203685477.5808", VT_CY, {}, "EVariantOverflowError"},
        {u"1.23455", VT_CY, Variant::FromCurrency(12346), nullptr},
        {u"1.23445", VT_CY, Variant::FromCurrency(12344), nullptr},
        {u"1.234450001", VT_CY, Variant::FromCurrency(12345), nullptr},
        {u"-0.00005", VT_CY, Variant::FromCurrency(0), nullptr},
        {u"12.", VT_CY, Variant::FromCurrency(120000), nullptr},
        {u"1.5E3", VT_CY, Variant::FromCurrency(15000000), nullptr},
        {u"2023-03-15 12:00:00", VT_DATE, Variant::FromDate(45000.5), nullptr},
        {u"1899-12-29 06:00", VT_DATE, Variant::FromDate(-1.25), nullptr},
        {u"2023-02-29", VT_DATE, {}, "EVariantTypeCastError"},
        {u"45000", VT_DATE, {}, "EVariantTypeCastError"},
        // Unassigned is zero, False or empty; Null converts only to Null.
        {Variant(), VT_I4, std::int32_t{0}, nullptr},
        {Variant(), VT_R8, 0.0, nullptr},
        {Variant(), VT_BSTR, u"", nullptr},
        {Variant(), VT_BOOL, false, nullptr},
        {Variant(), VT_NULL, Variant::Null(), nullptr},
        {Variant(), VT_UNKNOWN, TComPtr<IInterface>(), nullptr},
        {Variant::Null(), VT_R8, {}, "EVariantTypeCastError"},
        {Variant::Null(), VT_BSTR, {}, "EVariantTypeCastError"},
        {Variant::Null(), VT_NULL, Variant::Null(), nullptr},
        {Variant::Null(), VT_EMPTY, Variant(), nullptr},
        {std::int32_t{5}, VT_EMPTY, Variant(), nullptr},
        {std::int32_t{5}, VT_NULL, {}, "EVariantTypeCastError"},
        // Kinds that do not convert, and codes that name no kind.
        {std::int32_t{5}, VT_UNKNOWN, {}, "EVariantTypeCastError"},
        {VarArrayOf({1, 2}), VT_I4, {}, "EVariantTypeCastError"},
        {VarArrayOf({1, 2}), VT_BSTR, {}, "EVariantTypeCastError"},
        {std::int32_t{5}, VT_ARRAY | VT_I4, {}, "EVariantTypeCastError"},
        {std::int32_t{5}, VT_VARIANT, {}, "EVariantBadVarTypeError"},
        {std::int32_t{5}, 14, {}, "EVariantBadVarTypeError"},
        {std::int32_t{5}, 0x0200, {}, "EVariantBadVarTypeError"},
    };
    for (const TConversionCase &c : cases) {
        SCOPED_TRACE(Describe(c.Input) + " -> " + WideToUtf8(VarTypeAsText(c.Target)));
        Variant result;
        // The assignment sits inside the lambda, so after an exception `result` is still
        // Unassigned.
        const std::string raised = RaisedClass([&] { result = VarAsType(c.Input, c.Target); });
        if (c.Error) {
            EXPECT_EQ(raised, c.Error);
            continue;
        }
        // ASSERT leaves the test at once, since the checks below would only examine an unassigned
        // result.
        ASSERT_EQ(raised, "");
        // The kind is checked apart from the value because == converts between kinds: an Integer 1
        // equals a Double 1.0, so a result of the wrong kind could otherwise pass.
        EXPECT_EQ(VarType(result), c.Target);
        // Guards the table itself: the expected value must be written in the target kind.
        EXPECT_EQ(VarType(result), VarType(c.Expected));
        // Text is compared character by character. Null and Unassigned carry no value, so for them
        // the kind check above is enough.
        if (VarIsStr(result)) {
            EXPECT_EQ(result.TextView(), c.Expected.TextView());
        } else if (!VarIsNull(result) && !VarIsEmpty(result)) {
            EXPECT_TRUE(result == c.Expected) << Describe(result);
        }
    }
}

TEST(VariantTest, ConversionMessagesNameBothKinds)
{
    EXPECT_EQ(RaisedWideMessage([] { VarAsType(Variant::Null(), VT_R8); }),
              u"Could not convert variant of type (Null) into type (Double)");
    // The accessor reports the same wording as VarAsType, with a text source named OleStr.
    EXPECT_EQ(RaisedWideMessage([] { (void)Variant(u"abc").AsDouble(); }),
              u"Could not convert variant of type (OleStr) into type (Double)");
    // A value out of range gets its own wording, distinct from a source that cannot be converted
    // at all.
    EXPECT_EQ(RaisedWideMessage([] { VarAsType(std::int32_t{300}, VT_UI1); }),
              u"Overflow while converting variant of type (Integer) into type (Byte)");
    EXPECT_EQ(RaisedWideMessage([] { VarAsType(VarArrayOf({1}), VT_I2); }),
              u"Could not convert variant of type (Array Variant) into type (Smallint)");
}

TEST(VariantTest, AccessorsConvertLikeVarAsType)
{
    EXPECT_EQ(Variant(u"12").AsInteger(), 12);
    // 2.5 is halfway between 2 and 3 and goes to the even neighbour, as in the conversion table.
    EXPECT_EQ(Variant(2.5).AsInt64(), 2);
    EXPECT_EQ(Variant(std::int8_t{-3}).AsDouble(), -3.0);
    EXPECT_EQ(Variant::FromCurrency(15000).AsString(), u"1.5");
    // AsCurrency answers the scaled integer: 1.5 times 10000 is 15000.
    EXPECT_EQ(Variant(1.5).AsCurrency(), 15000);
    EXPECT_TRUE(Variant(u"True").AsBoolean());
    // A date text without a time means midnight, so the result has no fraction.
    EXPECT_EQ(Variant(u"2023-03-15").AsDate(), 45000.0);
    EXPECT_THROW((void)Variant(-1.0).AsUInt64(), EVariantOverflowError);
    EXPECT_THROW((void)Variant(3.0e9).AsInteger(), EVariantOverflowError);
    EXPECT_THROW((void)Variant::Null().AsInteger(), EVariantTypeCastError);
    // VarToStr turns Null into empty text, whereas converting Null to VT_BSTR with VarAsType
    // raises EVariantTypeCastError.
    EXPECT_EQ(VarToStr(Variant::Null()), u"");
    EXPECT_EQ(VarToStr(std::int16_t{7}), u"7");
    EXPECT_EQ(Variant(u"x").TextView(), u"x");
    // TextView only exposes text that is already stored; for an Integer it gives an empty view and
    // converts nothing.
    EXPECT_TRUE(Variant(1).TextView().empty());
}

// Unordered is for NaN: there != holds and the other five operators are false.
enum class TRel { Less, Equal, Greater, Unordered };

// One row of the comparison table. Where Error is set, Relation is only a filler and is not read.
struct TComparisonCase
{
    Variant Left;
    Variant Right;
    TRel Relation;
    const char *Error;
};

TEST(VariantTest, ComparisonTable)
{
    // Some rows catch a comparison done in the wrong type. 9007199254740993 and 9007199254740992
    // collapse to the same double, so 64-bit integers must be compared as integers. The largest
    // UInt64 against -1 must not wrap. 0.1f widened to double is slightly above 0.1, hence
    // Greater. True is -1 and so sorts below False, and "B" sorts before "a" by character code.
    // Unassigned sorts below Null, and both sort below the values they are paired with.
    const TComparisonCase cases[] = {
        {std::int32_t{1}, 1.0, TRel::Equal, nullptr},
        {std::int32_t{1}, u"1", TRel::Equal, nullptr},
        {u"1.0", std::int16_t{1}, TRel::Equal, nullptr},
        {u"10", std::int32_t{9}, TRel::Greater, nullptr},
        {std::int32_t{2}, 2.5, TRel::Less, nullptr},
        {std::uint8_t{200}, std::int8_t{-1}, TRel::Greater, nullptr},
        {std::numeric_limits<std::uint64_t>::max(), std::int64_t{-1}, TRel::Greater, nullptr},
        {std::numeric_limits<std::uint64_t>::max(),
         std::numeric_limits<std::int64_t>::max(),
         TRel::Greater,
         nullptr},
        {std::int64_t{9007199254740993LL},
         std::int64_t{9007199254740992LL},
         TRel::Greater,
         nullptr},
        {Variant::FromCurrency(15000), 1.5, TRel::Equal, nullptr},
        {Variant::FromCurrency(10000), std::int32_t{1}, TRel::Equal, nullptr},
        {Variant::FromCurrency(1), Variant::FromCurrency(2), TRel::Less, nullptr},
        {Variant::FromDate(1.5), 1.5, TRel::Equal, nullptr},
        {true, std::int32_t{-1}, TRel::Equal, nullptr},
        {true, u"True", TRel::Equal, nullptr},
        {true, false, TRel::Less, nullptr},
        {0.1f, 0.1, TRel::Greater, nullptr},
        {Nan, Nan, TRel::Unordered, nullptr},
        {Nan, std::int32_t{1}, TRel::Unordered, nullptr},
        {u"abc", u"abd", TRel::Less, nullptr},
        {u"B", u"a", TRel::Less, nullptr},
        {u"a", u"a", TRel::Equal, nullptr},
        {u"", u"", TRel::Equal, nullptr},
        {Variant(), Variant(), TRel::Equal, nullptr},
        {Variant(), std::int32_t{0}, TRel::Less, nullptr},
        {u"", Variant(), TRel::Greater, nullptr},
        {Variant::Null(), Variant::Null(), TRel::Equal, nullptr},
        {Variant::Null(), std::int32_t{0}, TRel::Less, nullptr},
        {Variant(), Variant::Null(), TRel::Less, nullptr},
        {u"abc", std::int32_t{1}, TRel::Equal, "EVariantTypeCastError"},
        {std::int32_t{1}, u"1,0", TRel::Equal, "EVariantTypeCastError"},
        {VarArrayOf({1}), VarArrayOf({1}), TRel::Equal, "EVariantInvalidOpError"},
        {VarArrayOf({1}), std::int32_t{1}, TRel::Equal, "EVariantInvalidOpError"},
    };
    for (const TComparisonCase &c : cases) {
        SCOPED_TRACE(Describe(c.Left) + " vs " + Describe(c.Right));
        if (c.Error) {
            // Equality, ordering and the swapped order must all raise the same class, so no
            // operator quietly answers false for operands that cannot be compared.
            EXPECT_EQ(RaisedClass([&] { (void)(c.Left == c.Right); }), c.Error);
            EXPECT_EQ(RaisedClass([&] { (void)(c.Left < c.Right); }), c.Error);
            EXPECT_EQ(RaisedClass([&] { (void)(c.Right >= c.Left); }), c.Error);
            continue;
        }
        const TRel r = c.Relation;
        // All six operators are derived from the one relation in the row, which also shows that
        // they agree with each other.
        EXPECT_EQ(c.Left == c.Right, r == TRel::Equal);
        EXPECT_EQ(c.Left != c.Right, r != TRel::Equal);
        EXPECT_EQ(c.Left < c.Right, r == TRel::Less);
        EXPECT_EQ(c.Left <= c.Right, r == TRel::Less || r == TRel::Equal);
        EXPECT_EQ(c.Left > c.Right, r == TRel::Greater);
        EXPECT_EQ(c.Left >= c.Right, r == TRel::Greater || r == TRel::Equal);
        // The same relation seen from the other side.
        EXPECT_EQ(c.Right == c.Left, r == TRel::Equal);
        // Swapping the operands turns Greater into Less; for NaN both directions stay false.
        EXPECT_EQ(c.Right < c.Left, r == TRel::Greater);
    }
}

TEST(VariantTest, InterfacesCompareByIdentityAndCountReferences)
{
    int destroyed = 0;
    TComPtr<IInterface> a(new TCountedObject(destroyed));
    TComPtr<IInterface> b(new TCountedObject(destroyed));
    // A plain pointer reads the count without adding to it. It is valid only while `a` or a
    // variant still holds the object.
    auto *counted = static_cast<TCountedObject *>(a.Get());
    {
        Variant va(a);
        EXPECT_EQ(VarType(va), VT_UNKNOWN);
        // One reference is held by `a` and one by the variant.
        EXPECT_EQ(counted->RefCount(), 2);
        Variant copy = va;
        EXPECT_EQ(counted->RefCount(), 3);
        Variant moved = std::move(copy);
        // A move hands the reference over without touching the count: `a`, `va` and `moved` make
        // 3.
        EXPECT_EQ(counted->RefCount(), 3);
        EXPECT_TRUE(VarIsEmpty(copy));
        EXPECT_TRUE(moved == Variant(a));
        // Two different objects are unequal, yet neither is less than the other: interfaces have
        // identity but no order.
        EXPECT_FALSE(moved == Variant(b));
        EXPECT_FALSE(moved < Variant(b));
        EXPECT_FALSE(moved > Variant(b));
        // An interface against a number answers false instead of raising.
        EXPECT_FALSE(moved == Variant(std::int32_t{0}));
        EXPECT_EQ(moved.AsInterface(), a);

        Variant dispatch = Variant::FromDispatch(a);
        EXPECT_EQ(VarType(dispatch), VT_DISPATCH);
        // The kinds differ, VT_DISPATCH against VT_UNKNOWN, but the object behind them is the
        // same, and that decides equality.
        EXPECT_TRUE(dispatch == va);
        // The conversion works from dispatch to unknown but not back.
        EXPECT_EQ(VarAsType(dispatch, VT_UNKNOWN).AsInterface(), a);
        EXPECT_THROW(VarAsType(va, VT_DISPATCH), EVariantTypeCastError);
        EXPECT_THROW((void)va.AsString(), EVariantTypeCastError);
    }
    // The variants of the block are gone, so only the reference in `a` remains; a higher count
    // would mean that one of them leaked.
    EXPECT_EQ(counted->RefCount(), 1);
    a = nullptr;
    b = nullptr;
    // Dropping the last smart pointers destroys both objects, one count each.
    EXPECT_EQ(destroyed, 2);
}

TEST(VariantTest, ValueSemantics)
{
    Variant text(u"abc");
    Variant copy = text;
    // Assigning to the copy must not reach the source, so the two cannot share changeable text.
    copy = Variant(u"changed");
    EXPECT_EQ(text.TextView(), u"abc");

    Variant &self = text;
    // Self-assignment through an alias: freeing the old text before copying it would lose the
    // value.
    text = self;
    EXPECT_EQ(text.TextView(), u"abc");

    Variant moved = std::move(text);
    // A moved-from variant is Unassigned, not merely valid but unspecified, and later code may
    // rely on that.
    EXPECT_TRUE(VarIsEmpty(text));
    EXPECT_EQ(moved.TextView(), u"abc");

    // Assignment replaces the kind along with the value; the number is not converted to the text
    // kind held before.
    moved = std::int32_t{5};
    EXPECT_EQ(VarType(moved), VT_I4);
    moved.Clear();
    EXPECT_TRUE(VarIsEmpty(moved));
    EXPECT_TRUE(VarIsEmpty(Unassigned));
}

TEST(VariantTest, TypeCodesOfConstructedValues)
{
    // The C++ type of the argument selects the kind, so a plain literal 1 gives VT_I4 and 1u gives
    // VT_UI4. Null interface pointers keep their interface kind and do not become Null or
    // Unassigned. The code 0x200C is VT_ARRAY (0x2000) combined with VT_VARIANT (0x000C).
    const std::pair<Variant, TVarType> cases[] = {
        {Variant(), VT_EMPTY},
        {Variant::Null(), VT_NULL},
        {true, VT_BOOL},
        {std::int8_t{1}, VT_I1},
        {std::uint8_t{1}, VT_UI1},
        {std::int16_t{1}, VT_I2},
        {std::uint16_t{1}, VT_UI2},
        {1, VT_I4},
        {1u, VT_UI4},
        {std::int64_t{1}, VT_I8},
        {std::uint64_t{1}, VT_UI8},
        {1.0f, VT_R4},
        {1.0, VT_R8},
        {Variant::FromCurrency(1), VT_CY},
        {Variant::FromDate(1), VT_DATE},
        {u"x", VT_BSTR},
        {Variant(WideString(u"x")), VT_BSTR},
        {TComPtr<IInterface>(), VT_UNKNOWN},
        {Variant::FromDispatch(nullptr), VT_DISPATCH},
        {VarArrayOf({}), 0x200C},
    };
    for (const auto &[value, type] : cases) {
        EXPECT_EQ(VarType(value), type) << Describe(value);
    }
    EXPECT_EQ(VarTypeAsText(VT_ARRAY | VT_I4), u"Array Integer");
    EXPECT_EQ(VarTypeAsText(VT_UI4), u"LongWord");
    // A code without a name is shown as a dollar sign and four hexadecimal digits.
    EXPECT_EQ(VarTypeAsText(0x0FFE), u"$0FFE");
}

TEST(VariantTest, Predicates)
{
    // The flags follow the order of the predicates checked in the loop below.
    struct TCase
    {
        Variant Value;
        bool Empty, Null, Array, Ordinal, Float, Str;
    };
    // Boolean counts as ordinal and Currency as float, while a date is neither and therefore not
    // numeric. Empty text is still text and not Unassigned.
    const TCase cases[] = {
        {Variant(), true, false, false, false, false, false},
        {Variant::Null(), false, true, false, false, false, false},
        {true, false, false, false, true, false, false},
        {std::uint64_t{1}, false, false, false, true, false, false},
        {std::int8_t{1}, false, false, false, true, false, false},
        {1.0f, false, false, false, false, true, false},
        {1.0, false, false, false, false, true, false},
        {Variant::FromCurrency(1), false, false, false, false, true, false},
        {Variant::FromDate(1), false, false, false, false, false, false},
        {u"", false, false, false, false, false, true},
        {TComPtr<IInterface>(), false, false, false, false, false, false},
        {VarArrayOf({1}), false, false, true, false, false, false},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(Describe(c.Value));
        EXPECT_EQ(VarIsEmpty(c.Value), c.Empty);
        EXPECT_EQ(VarIsNull(c.Value), c.Null);
        EXPECT_EQ(VarIsArray(c.Value), c.Array);
        EXPECT_EQ(VarIsOrdinal(c.Value), c.Ordinal);
        EXPECT_EQ(VarIsFloat(c.Value), c.Float);
        // Numeric has no column of its own because it is exactly ordinal or float.
        EXPECT_EQ(VarIsNumeric(c.Value), c.Ordinal || c.Float);
        EXPECT_EQ(VarIsStr(c.Value), c.Str);
    }
}

TEST(VariantArrayTest, OneDimensionalArrayOfVariants)
{
    // Bounds come as low and high pairs, both inclusive, so {1, 3} gives three elements.
    Variant a = VarArrayCreate({1, 3}, VT_VARIANT);
    EXPECT_EQ(VarType(a), VT_ARRAY | VT_VARIANT);
    EXPECT_EQ(VarArrayDimCount(a), 1);
    // Dimensions are numbered from 1, so 0 and 2 are both out of range for this array.
    EXPECT_EQ(VarArrayLowBound(a, 1), 1);
    EXPECT_EQ(VarArrayHighBound(a, 1), 3);
    // Elements of a Variant array start out Unassigned.
    EXPECT_TRUE(VarIsEmpty(VarArrayGet(a, {1})));

    VarArrayPut(a, u"two", {2});
    // An element can itself hold an array, with its own dimensions.
    VarArrayPut(a, VarArrayOf({1, 2}), {3});
    EXPECT_EQ(VarArrayGet(a, {2}).TextView(), u"two");
    EXPECT_EQ(VarArrayDimCount(VarArrayGet(a, {3})), 1);

    for (int bad : {0, 4}) {
        EXPECT_THROW(VarArrayGet(a, {bad}), EVariantBadIndexError);
        EXPECT_THROW(VarArrayPut(a, 1, {bad}), EVariantBadIndexError);
    }
    // The number of indexes must match the number of dimensions exactly.
    EXPECT_THROW(VarArrayGet(a, {1, 1}), EVariantBadIndexError);
    EXPECT_THROW(VarArrayLowBound(a, 2), EVariantBadIndexError);
    EXPECT_THROW(VarArrayHighBound(a, 0), EVariantBadIndexError);

    // Copies are deep: the copy changes alone.
    Variant copy = a;
    VarArrayPut(copy, 9, {1});
    EXPECT_TRUE(VarIsEmpty(VarArrayGet(a, {1})));
    // An array put into itself stores a copy of its state before the put.
    VarArrayPut(a, a, {1});
    // Element 1 now holds the earlier array, so its element 2 is still "two".
    EXPECT_EQ(VarArrayGet(VarArrayGet(a, {1}), {2}).TextView(), u"two");

    // The argument is the new high bound, not a length: the low bound stays 1, the range becomes
    // 1..4 and existing elements survive.
    VarArrayRedim(a, 4);
    EXPECT_EQ(VarArrayHighBound(a, 1), 4);
    EXPECT_EQ(VarArrayGet(a, {2}).TextView(), u"two");
    EXPECT_TRUE(VarIsEmpty(VarArrayGet(a, {4})));
    // A high bound one below the low bound is legal and leaves no elements.
    VarArrayRedim(a, 0);
    EXPECT_EQ(VarArrayHighBound(a, 1), 0);
    EXPECT_THROW(VarArrayGet(a, {1}), EVariantBadIndexError);
    // With a low bound of 1, the smallest accepted high bound is 0, so -1 is an invalid argument.
    EXPECT_THROW(VarArrayRedim(a, -1), EVariantInvalidArgError);
}

TEST(VariantArrayTest, TwoDimensionsKeepEveryElementApart)
{
    // Two rows, 1..2, by three columns, -1..1, make six elements.
    Variant a = VarArrayCreate({1, 2, -1, 1}, VT_VARIANT);
    EXPECT_EQ(VarArrayDimCount(a), 2);
    EXPECT_EQ(VarArrayLowBound(a, 2), -1);
    EXPECT_EQ(VarArrayHighBound(a, 2), 1);
    for (int i = 1; i <= 2; ++i) {
        for (int j = -1; j <= 1; ++j) {
            // The six stored values are 9, 10, 11, 19, 20 and 21. All differ, so an element that
            // lands at the wrong position shows up.
            VarArrayPut(a, i * 10 + j, {i, j});
        }
    }
    // Only the last dimension changes, here to -1..2. Rows get longer, so values must stay with
    // their index pair and not with their flat position.
    VarArrayRedim(a, 2);
    for (int i = 1; i <= 2; ++i) {
        for (int j = -1; j <= 1; ++j) {
            EXPECT_EQ(VarArrayGet(a, {i, j}).AsInteger(), i * 10 + j) << i << "," << j;
        }
        // The added column 2 holds fresh, unassigned elements.
        EXPECT_TRUE(VarIsEmpty(VarArrayGet(a, {i, 2})));
    }
    // Now only column -1 is left in both rows, and 2 * 10 - 1 gives the 19 expected below.
    VarArrayRedim(a, -1);
    EXPECT_EQ(VarArrayGet(a, {2, -1}).AsInteger(), 19);
    EXPECT_THROW(VarArrayGet(a, {1, 0}), EVariantBadIndexError);
    EXPECT_THROW(VarArrayGet(a, {1}), EVariantBadIndexError);
}

TEST(VariantArrayTest, TypedArraysConvertWhatTheyStore)
{
    Variant ints = VarArrayCreate({0, 1}, VT_I4);
    EXPECT_EQ(VarType(ints), VT_ARRAY | VT_I4);
    // Elements of a typed array start as the zero value of their kind, not Unassigned.
    EXPECT_EQ(VarType(VarArrayGet(ints, {0})), VT_I4);
    EXPECT_EQ(VarArrayGet(ints, {0}).AsInteger(), 0);
    // The text is converted on the way in, so reading it back gives an Integer.
    VarArrayPut(ints, u"7", {1});
    EXPECT_EQ(VarType(VarArrayGet(ints, {1})), VT_I4);
    EXPECT_EQ(VarArrayGet(ints, {1}).AsInteger(), 7);
    EXPECT_THROW(VarArrayPut(ints, u"abc", {0}), EVariantTypeCastError);
    EXPECT_THROW(VarArrayPut(ints, 1e10, {0}), EVariantOverflowError);
    // Both refused puts above must leave the old element as it was.
    EXPECT_EQ(VarArrayGet(ints, {0}).AsInteger(), 0);
    VarArrayRedim(ints, 2);
    EXPECT_EQ(VarType(VarArrayGet(ints, {2})), VT_I4);

    EXPECT_EQ(VarType(VarArrayGet(VarArrayCreate({0, 0}, VT_BSTR), {0})), VT_BSTR);

    // Array to array conversion goes element by element. VarArrayOf counts from 0, so index 1 is
    // the text "2", read back as 2.0.
    const Variant converted = VarAsType(VarArrayOf({1, u"2", 2.5}), VT_ARRAY | VT_R8);
    EXPECT_EQ(VarType(converted), VT_ARRAY | VT_R8);
    EXPECT_EQ(VarArrayGet(converted, {1}).AsDouble(), 2.0);
    EXPECT_EQ(VarType(VarArrayGet(converted, {2})), VT_R8);
    // A single element that cannot be converted fails the whole conversion.
    EXPECT_THROW(VarAsType(VarArrayOf({u"x"}), VT_ARRAY | VT_I4), EVariantTypeCastError);
    // The element kind is checked even when there are no elements to convert.
    EXPECT_THROW(VarAsType(VarArrayOf({}), VT_ARRAY | VT_NULL), EVariantBadVarTypeError);
    // Flags beside VT_ARRAY (by-reference 0x4000, vector 0x1000) make no code of ours: the
    // conversion refuses them instead of answering a plain array.
    for (TVarType code : {0x6003, 0x3003, 0xE00C}) {
        // 0x6003 is VT_ARRAY and VT_I4 with the by-reference flag, 0x3003 the same with the vector
        // flag. Both contain a valid array code, so a check that only masks out VT_ARRAY would
        // accept them.
        EXPECT_THROW(VarAsType(VarArrayOf({1}), code), EVariantBadVarTypeError) << code;
    }
}

TEST(VariantArrayTest, CreationAndAccessErrors)
{
    // An empty array has a high bound one below its low bound.
    EXPECT_EQ(VarArrayHighBound(VarArrayCreate({0, -1}, VT_VARIANT), 1), -1);
    EXPECT_EQ(VarArrayHighBound(VarArrayOf({}), 1), -1);
    // The bad lists are: no bounds at all, a low bound without a high one, a high bound more than
    // one below the low one, and an incomplete second pair.
    const std::vector<std::int32_t> badBounds[] = {{}, {0}, {0, -2}, {0, 1, 0}};
    for (const auto &bounds : badBounds) {
        EXPECT_THROW(VarArrayCreate(bounds, VT_VARIANT), EVariantArrayCreateError);
    }
    EXPECT_THROW(VarArrayCreate({0, 1}, VT_EMPTY), EVariantArrayCreateError);
    EXPECT_THROW(VarArrayCreate({0, 1}, VT_NULL), EVariantArrayCreateError);
    EXPECT_THROW(VarArrayCreate({0, 1}, VT_ARRAY | VT_VARIANT), EVariantArrayCreateError);
    // 65536 times 65536 is 2 to the power 32 elements; multiplied in 32 bits the product would
    // wrap to 0 and look like an empty array.
    EXPECT_THROW(VarArrayCreate({0, 65535, 0, 65535}, VT_VARIANT), EVariantArrayCreateError);
    // This range holds 2147483650 elements, too many for a signed 32-bit length.
    EXPECT_THROW(VarArrayCreate({std::numeric_limits<std::int32_t>::min(), 1}, VT_VARIANT),
                 EVariantArrayCreateError);

    Variant scalar = 1;
    // Asking a scalar for its dimension count is allowed and gives 0; the other array functions
    // raise.
    EXPECT_EQ(VarArrayDimCount(scalar), 0);
    EXPECT_THROW(VarArrayGet(scalar, {0}), EVariantNotAnArrayError);
    EXPECT_THROW(VarArrayPut(scalar, 1, {0}), EVariantNotAnArrayError);
    EXPECT_THROW(VarArrayLowBound(scalar, 1), EVariantNotAnArrayError);
    EXPECT_THROW(VarArrayRedim(scalar, 1), EVariantNotAnArrayError);
}

// A test type: a pair of numbers written "x;y". Casts from text and numbers, to text;
// compares for equality only. Counts its live payloads.
struct TPair
{
    double X;
    double Y;
};

class TPairVariantType final : public TCustomVariantType
{
public:
    // Static, because several handler objects exist in one test and their payloads are counted
    // together.
    static inline int LivePayloads = 0;

    WideString TypeName() const override { return u"Pair"; }
    // Frees one payload and takes it off the count. It expects a real payload: a null would be
    // counted down without having been counted up.
    void Clear(void *data) const noexcept override
    {
        delete static_cast<TPair *>(data);
        --LivePayloads;
    }
    // Gives the copy its own pair, so two variants never share a payload. The source is
    // dereferenced and must not be null.
    void *Copy(const void *data) const override
    {
        ++LivePayloads;
        return new TPair(*static_cast<const TPair *>(data));
    }

    // Counts the payload and then passes its ownership to MakeVariant. If that refuses, the count
    // returns to its old value only when the payload goes back through Clear.
    Variant Make(double x, double y) const
    {
        ++LivePayloads;
        return MakeVariant(new TPair{x, y});
    }
    // Makes a value that has the custom code but no payload, and so leaves the count alone.
    Variant MakeClear() const { return MakeVariant(nullptr); }

    // Text is split at the first semicolon and both halves are read as numbers, so "1.5;-2" gives
    // X 1.5 and Y -2. Anything else is read as one number and used for both halves: 3 becomes
    // "3;3".
    Variant Cast(const Variant &source) const override
    {
        if (VarIsStr(source)) {
            const std::u16string_view text = source.TextView();
            const std::size_t split = text.find(u';');
            if (split == std::u16string_view::npos) {
                // Text without a separator is left to the base class, which raises the usual cast
                // error.
                return TCustomVariantType::Cast(source);
            }
            // Both halves are converted before Make runs, so text such as "a;b" raises before a
            // payload is created.
            return Make(Variant(text.substr(0, split)).AsDouble(),
                        Variant(text.substr(split + 1)).AsDouble());
        }
        const double d = source.AsDouble();
        return Make(d, d);
    }

    // Only text is a supported target; other kinds go to the base class, which raises the cast
    // error naming Pair.
    Variant CastTo(const Variant &source, TVarType varType) const override
    {
        if (varType != VT_BSTR) {
            return TCustomVariantType::CastTo(source, varType);
        }
        const TPair &p = *static_cast<const TPair *>(Data(source));
        return Variant(Variant(p.X).AsString() + u";" + Variant(p.Y).AsString());
    }

    bool LeftPromotion(const Variant &value, TVarOp op, TVarType &required) const override
    {
        return Promote(value, op, required);
    }
    bool RightPromotion(const Variant &value, TVarOp op, TVarType &required) const override
    {
        return Promote(value, op, required);
    }

    // Answers equality only and leaves other operators to the base class, which raises. A clear
    // value has no payload and so equals nothing here, not even another clear value.
    bool CompareOp(const Variant &left, const Variant &right, TVarOp op) const override
    {
        if (op != TVarOp::CmpEQ) {
            return TCustomVariantType::CompareOp(left, right, op);
        }
        const auto *a = static_cast<const TPair *>(Data(left));
        const auto *b = static_cast<const TPair *>(Data(right));
        return a && b && a->X == b->X && a->Y == b->Y;
    }

private:
    // Asks for the other operand to be cast to this type. Less-than is granted although CompareOp
    // does not support it, so the tests reach both failures: promotion refused, and promotion
    // granted but the comparison refused.
    bool Promote(const Variant &, TVarOp op, TVarType &required) const
    {
        required = VarType();
        return op == TVarOp::CmpEQ || op == TVarOp::CmpLT;
    }
};

// Registers a fresh handler around each test and checks afterwards that no payload is left.
// Variants local to a test body are destroyed before TearDown, so a remaining count means a leak.
class CustomVariantTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The counter is static and outlives the fixture, so a failed earlier test could leave it
        // nonzero.
        TPairVariantType::LivePayloads = 0;
        FCode = RegisterCustomVariantType(FType);
    }
    void TearDown() override
    {
        UnregisterCustomVariantType(FType);
        EXPECT_EQ(TPairVariantType::LivePayloads, 0);
    }

    TPairVariantType FType;
    TVarType FCode = 0;
};

TEST_F(CustomVariantTest, RegistrationHandsOutNewCodes)
{
    EXPECT_GE(FCode, VT_FIRST_CUSTOM);
    EXPECT_EQ(FType.VarType(), FCode);
    EXPECT_EQ(FindCustomVariantType(FCode), &FType);
    EXPECT_EQ(VarTypeAsText(FCode), u"Pair");
    // The same handler object cannot be registered twice.
    EXPECT_THROW(RegisterCustomVariantType(FType), EVariantError);
    {
        TPairVariantType other;
        const TVarType otherCode = RegisterCustomVariantType(other);
        EXPECT_GT(otherCode, FCode);
        EXPECT_EQ(FindCustomVariantType(otherCode), &other);
        // Destroying a registered type unregisters it; its code is not handed out again.
    }
    // FCode + 1 is the code `other` had when codes are handed out in sequence; after its
    // destruction the lookup must not return a dangling handler.
    EXPECT_EQ(FindCustomVariantType(static_cast<TVarType>(FCode + 1)), nullptr);
    TPairVariantType third;
    // The freed code is skipped: reusing it could give old values with that code to an unrelated
    // handler.
    EXPECT_GT(RegisterCustomVariantType(third), FCode + 1);
    // Built-in kinds have no custom handler.
    EXPECT_EQ(FindCustomVariantType(VT_I4), nullptr);
}

TEST_F(CustomVariantTest, PayloadsAreCopiedAndFreed)
{
    Variant a = FType.Make(1, 2);
    EXPECT_EQ(VarType(a), FCode);
    {
        Variant copy = a;
        Variant inArray = VarArrayOf({a, copy});
        // Four payloads are alive: `a`, `copy` and the two array elements, which own copies of
        // their own.
        EXPECT_EQ(TPairVariantType::LivePayloads, 4);
        Variant moved = std::move(copy);
        // The move passes the payload on, so nothing is copied or freed.
        EXPECT_EQ(TPairVariantType::LivePayloads, 4);
    }
    // Leaving the block frees the moved value and both array elements, and only the payload of `a`
    // remains.
    EXPECT_EQ(TPairVariantType::LivePayloads, 1);
    EXPECT_FALSE(VarIsEmpty(a));
    // A custom value without a payload counts as empty, although its kind is still the custom
    // code.
    EXPECT_TRUE(VarIsEmpty(FType.MakeClear()));
    Variant clear = FType.MakeClear();
    // Copying a clear value must bypass the handler's Copy, which would dereference the null
    // payload.
    Variant clearCopy = clear;
    EXPECT_EQ(VarType(clearCopy), FCode);
    a.Clear();
    // The two clear values are still alive here but own no payload, so the count is 0.
    EXPECT_EQ(TPairVariantType::LivePayloads, 0);
}

TEST_F(CustomVariantTest, CastsGoThroughTheHandler)
{
    // Text reaches the handler's Cast, and the conversion back to text goes through CastTo.
    const Variant pair = VarAsType(u"1.5;-2", FCode);
    EXPECT_EQ(VarType(pair), FCode);
    EXPECT_EQ(VarToStr(pair), u"1.5;-2");
    EXPECT_EQ(pair.AsString(), u"1.5;-2");
    EXPECT_EQ(VarToStr(VarAsType(std::int32_t{3}, FCode)), u"3;3");
    // Converting a pair to its own kind must not go through Cast, which would try to read the pair
    // as a number and raise.
    EXPECT_EQ(VarToStr(VarAsType(pair, FCode)), u"1.5;-2");
    EXPECT_EQ(RaisedWideMessage([&] { (void)pair.AsDouble(); }),
              u"Could not convert variant of type (Pair) into type (Double)");
    EXPECT_THROW(VarAsType(pair, VT_I4), EVariantTypeCastError);
    // One text has no semicolon, the next has halves that are not numbers; both end in the same
    // exception class.
    EXPECT_THROW(VarAsType(u"nothing", FCode), EVariantTypeCastError);
    EXPECT_THROW(VarAsType(u"a;b", FCode), EVariantTypeCastError);
}

TEST_F(CustomVariantTest, ComparisonsPromoteTheOtherOperand)
{
    const Variant pair = FType.Make(3, 3);
    EXPECT_TRUE(pair == FType.Make(3, 3));
    EXPECT_FALSE(pair == FType.Make(3, 4));
    // The text is first cast to a pair, so the comparison is between pairs and not between texts.
    EXPECT_TRUE(pair == u"3;3");
    // The custom operand may stand on either side; 3.0 becomes "3;3" first.
    EXPECT_TRUE(3.0 == pair);
    // 4 becomes "4;4", which differs from "3;3".
    EXPECT_TRUE(pair != std::int32_t{4});
    // Promotion granted, but the handler does not order pairs.
    EXPECT_THROW((void)(pair < FType.Make(1, 1)), EVariantInvalidOpError);
    // Promotion refused.
    EXPECT_THROW((void)(pair > std::int32_t{1}), EVariantInvalidOpError);
    // The refusal also holds with the pair on the right-hand side.
    EXPECT_THROW((void)(std::int32_t{1} >= pair), EVariantInvalidOpError);
}

TEST_F(CustomVariantTest, UnregisteredCodesAreRejected)
{
    TPairVariantType unregistered;
    EXPECT_THROW(unregistered.Make(1, 1), EVariantBadVarTypeError);
    // Make had raised the count to 1 before the refusal, so 0 shows that the rejected payload was
    // given back to Clear and freed.
    EXPECT_EQ(TPairVariantType::LivePayloads, 0);
    // A code in the custom range that no handler owns is reported as a bad kind, not as a failed
    // cast.
    EXPECT_THROW(VarAsType(1, 0x0FFF), EVariantBadVarTypeError);
}

} // namespace
} // namespace kelvara
