// The parsing half of StringConversionRoutines.h: number expressions, versions and lists.
#include "common/StringConversionRoutines.h"
#include "common/StringRoutines.h"
#include "platform/rtl/BooleanText.h"
#include "platform/rtl/CheckedMath.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/NumberFormat.h"

#include <cmath>
#include <limits>

namespace kelvara {

namespace {

// Parentheses nest at most this deep; deeper texts are refused rather than risking the stack.
constexpr int MaxParenthesesNesting = 64;

bool IsSign(char16_t c)
{
    return c == u'+' || c == u'-';
}

bool IsDigit(char16_t c)
{
    return c >= u'0' && c <= u'9';
}

// Both number types build their error text here. The description is plain ASCII, so its characters
// can be widened one by one.
WideString InvalidValueMessage(std::u16string_view text, std::string_view what)
{
    WideString message = u"'";
    message += text;
    message += u"' is not a valid ";
    message.append(what.begin(), what.end());
    return message;
}

// Decimal number as typed: optional sign, digits with at most one decimal separator (one
// digit at least), optional exponent "E"/"e" with optional sign and digits. Nothing else:
// no white space, no hexadecimal, no "NAN"/"INF".
bool IsPlainFloatText(std::u16string_view text)
{
    std::size_t i = 0;
    if (i < text.size() && IsSign(text[i])) {
        ++i;
    }
    std::size_t digits = 0;
    while (i < text.size() && IsDigit(text[i])) {
        ++i;
        ++digits;
    }
    // The separator comes from the format settings, so the accepted text follows them instead of a
    // fixed point.
    if (i < text.size() && text[i] == FormatSettings.DecimalSeparator) {
        ++i;
        while (i < text.size() && IsDigit(text[i])) {
            ++i;
            ++digits;
        }
    }
    // Digits are counted on both sides of the separator: "5." and ".5" pass with a point as
    // separator, a lone "." does not.
    if (digits == 0) {
        return false;
    }
    if (i < text.size() && (text[i] == u'e' || text[i] == u'E')) {
        ++i;
        if (i < text.size() && IsSign(text[i])) {
            ++i;
        }
        const std::size_t start = i;
        while (i < text.size() && IsDigit(text[i])) {
            ++i;
        }
        // An exponent needs a digit of its own, so "1e" and "1e+" are refused.
        if (i == start) {
            return false;
        }
    }
    return i == text.size();
}

// Whether `text`, leaving out the prefix letter at `letter` and the decimal separator, is
// a decimal number (a sign and one digit at least). The zeros a letter stands for follow
// digits of the text; without any ("k", "-M", "$k") the text is no number.
bool HasDecimalDigitsBeside(std::u16string_view text, std::size_t letter, char16_t separator)
{
    std::size_t digits = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        // Separators are skipped without being counted; a text with two of them passes here and
        // fails later in the integer conversion.
        if (i == letter || c == separator || (i == 0 && IsSign(c))) {
            continue;
        }
        if (!IsDigit(c)) {
            return false;
        }
        ++digits;
    }
    return digits > 0;
}

// The floating point half of what TExpression needs: the value type, the reading of a single
// number, the operators with their error checks, and two constants that adjust the grammar.
// TIntArithmetic offers the same members for integers.
struct TFloatArithmetic
{
    using Value = double;
    // In "1e-3" the minus belongs to the number and must not split the expression.
    static constexpr bool ExponentSigns = true;
    // "(" opens a group only in texts longer than two characters.
    static constexpr std::size_t MinGroupLength = 3;

    [[noreturn]] static void Fail(std::u16string_view text)
    {
        throw EConvertError(InvalidValueMessage(text, "floating point value"));
    }

    static Value Number(std::u16string_view text)
    {
        struct TPrefix
        {
            char16_t Letter;
            const char16_t *Exponent;
        };
        // Letters are case-sensitive, m being e-3 and M e6. They are tried in table order, and
        // just the first one found is replaced; a second letter stays in the text and makes it
        // invalid. Both the micro sign and a plain u mean e-6.
        static const TPrefix Prefixes[] = {
            {u'f', u"e-15"},
            {u'p', u"e-12"},
            {u'n', u"e-9"},
            {0x00B5, u"e-6"},
            {u'u', u"e-6"},
            {u'm', u"e-3"},
            {u'k', u"e3"},
            {u'M', u"e6"},
            {u'G', u"e9"},
            {u'T', u"e12"},
            {u'P', u"e15"},
        };
        WideString converted(text);
        for (const TPrefix &prefix : Prefixes) {
            const std::size_t at = converted.find(prefix.Letter);
            if (at == converted.npos) {
                continue;
            }
            // A letter at the end is simply removed, while one inside also marks the decimal
            // place: "10k" becomes "10e3", and "4k7" becomes "4.7e3", that is 4700.
            if (at + 1 == converted.size()) {
                converted.erase(at, 1);
            } else {
                converted[at] = FormatSettings.DecimalSeparator;
            }
            converted += prefix.Exponent;
            break;
        }
        double value = 0;
        // The strict check comes first, so the conversion is tried on plain decimal text alone.
        if (!IsPlainFloatText(converted) || !TryStrToFloat(converted, value, FormatSettings)) {
            Fail(converted);
        }
        return value;
    }

    static Value Checked(Value a, Value b, Value result)
    {
        // Raises an error when finite operands give an infinite or NaN result, as 1e308 * 10 does.
        // Operands that are not finite themselves pass through.
        if (!std::isfinite(result) && std::isfinite(a) && std::isfinite(b)) {
            RaiseOverflow();
        }
        return result;
    }
    static Value Add(Value a, Value b) { return Checked(a, b, a + b); }
    static Value Subtract(Value a, Value b) { return Checked(a, b, a - b); }
    static Value Multiply(Value a, Value b) { return Checked(a, b, a * b); }
    static Value Divide(Value a, Value b) { return CheckedDivide(a, b); }
    static Value Negate(Value a) { return -a; }
};

template <typename TInt>
struct TIntArithmetic
{
    using Value = TInt;
    // Integers have no exponent, so a sign after "e" is an ordinary operator: "1e-3" splits into
    // "1e" and "3", and "1e" is refused.
    static constexpr bool ExponentSigns = false;
    // Even a lone "(" is taken as a group, and fails there for want of a closing parenthesis.
    static constexpr std::size_t MinGroupLength = 1;

    [[noreturn]] static void Fail(std::u16string_view text)
    {
        throw EConvertError(InvalidValueMessage(text, "integer value"));
    }

    static Value Number(std::u16string_view text)
    {
        struct TPrefix
        {
            char16_t Letter;
            std::size_t Zeros;
        };
        // Number works on the digits as text, so a fraction is shifted exactly, without floating
        // point. The table holds enlarging prefixes only.
        static const TPrefix Prefixes[] = {{u'k', 3}, {u'M', 6}, {u'G', 9}, {u'T', 12}, {u'P', 15}};
        const char16_t separator = FormatSettings.DecimalSeparator;
        WideString converted(text);
        for (const TPrefix &prefix : Prefixes) {
            std::size_t at = converted.find(prefix.Letter);
            if (at == converted.npos) {
                continue;
            }
            // Must run before zeros are appended, or a lone "k" would turn into "000" and read as
            // 0. The index fits both strings because converted has not been changed yet.
            if (!HasDecimalDigitsBeside(text, at, separator)) {
                Fail(text);
            }
            // With a trailing letter and a separator, the separator marks the decimal place
            // instead: "1.5k" drops the k and continues from the point.
            if (at + 1 == converted.size() && converted.find(separator) != converted.npos) {
                converted.erase(at, 1);
                at = converted.find(separator);
            }
            // Digits after the mark use up part of the prefix's zeros: "1k5" has one, so the mark
            // is removed and two zeros follow, giving "1500". "2k" has none and gives "2000".
            const std::size_t after = converted.size() - at - 1;
            // More digits than zeros would leave a fraction. The mark then stays in the text, so
            // "1k2345" is refused rather than rounded.
            if (after <= prefix.Zeros) {
                converted.erase(at, 1);
                converted.append(prefix.Zeros - after, u'0');
            }
            break;
        }
        std::int64_t value = 0;
        bool ok = false;
        // The 32-bit type is parsed as 32 bits, so the cast at the end cannot cut off a larger
        // number.
        if constexpr (sizeof(TInt) == 4) {
            std::int32_t value32 = 0;
            ok = TryStrToInt(converted, value32);
            value = value32;
        } else {
            ok = TryStrToInt64(converted, value);
        }
        if (!ok) {
            Fail(converted);
        }
        return static_cast<Value>(value);
    }

    static Value Add(Value a, Value b)
    {
        Value r;
        // The builtin reports overflow instead of wrapping, so a wrong sum is never returned.
        if (__builtin_add_overflow(a, b, &r)) {
            throw EIntOverflow();
        }
        return r;
    }
    static Value Subtract(Value a, Value b)
    {
        Value r;
        if (__builtin_sub_overflow(a, b, &r)) {
            throw EIntOverflow();
        }
        return r;
    }
    static Value Multiply(Value a, Value b)
    {
        Value r;
        if (__builtin_mul_overflow(a, b, &r)) {
            throw EIntOverflow();
        }
        return r;
    }
    static Value Divide(Value a, Value b)
    {
        if (b == 0) {
            throw EDivByZero();
        }
        // Dividing the smallest integer by -1 has no representable result and is undefined in C++.
        // Negate subtracts from 0 with a check and throws EIntOverflow for that value.
        if (b == -1) {
            return Negate(a);
        }
        // Integer division cuts towards zero: "7/2" gives 3 and "-7/2" gives -3.
        return a / b;
    }
    static Value Negate(Value a) { return Subtract(0, a); }
};

// Evaluates a blank-free expression. Binary "+" and "-" are found first, at parenthesis
// depth 0, scanning from the right as the sign rules need: a run of signs is one sign; it
// is unary after "*", "/" or at the start, and a sign right after "e"/"E" belongs to an
// exponent. Then "*" and "/"; then a leading sign run, a parenthesised group and finally a
// number. Operands of one level are evaluated from left to right.
template <typename TArithmetic>
class TExpression
{
public:
    using Value = typename TArithmetic::Value;

    // Looks for the weakest operator first, because the last operation to be carried out is the
    // outermost split: "1+2*3" splits at the plus, and "2*3" is evaluated as its right operand.
    // The text is a view, so the caller's string must outlive the call.
    static Value Evaluate(std::u16string_view text, int nesting)
    {
        // Signs before a group and the groups themselves each add a level, so "-(1)" reaches level
        // 2. Splitting at operators adds none.
        if (nesting > MaxParenthesesNesting) {
            TArithmetic::Fail(text);
        }
        struct TSplit
        {
            std::size_t OperatorStart; // first character of the operator or sign run
            std::size_t OperandStart;  // first character of the right operand
            bool Negative;             // subtracting, or dividing
        };
        std::vector<TSplit> splits;
        int depth = 0;
        // Stops at index 1: a sign at index 0 has no left operand, and text[p - 1] below must
        // exist.
        for (std::size_t p = text.size(); p-- > 1;) {
            const char16_t c = text[p];
            if (c == u')' || c == u'(') {
                // The scan runs from the right, so a closing parenthesis enters a group and an
                // opening one leaves it.
                depth += c == u')' ? 1 : -1;
                continue;
            }
            if (depth != 0 || !IsSign(c)) {
                continue;
            }
            if (TArithmetic::ExponentSigns && (text[p - 1] == u'e' || text[p - 1] == u'E')) {
                continue;
            }
            std::size_t q = p;
            bool negative = c == u'-';
            // Collapses a run of signs into one, each further minus flipping the result: "5--3"
            // becomes an addition and gives 8.
            while (q > 0 && IsSign(text[q - 1])) {
                --q;
                negative ^= text[q] == u'-';
            }
            // The run reaches the start of the text, so it is a leading sign, handled further
            // down, and nothing is left to scan.
            if (q == 0) {
                break;
            }
            // After "*" or "/" the run is the sign of the operand, as in "2*-3", and stays in the
            // operand's text.
            if (text[q - 1] != u'*' && text[q - 1] != u'/') {
                splits.push_back({q, p + 1, negative});
            }
            // Continues to the left of the whole run; otherwise its remaining signs would be taken
            // as operators of their own.
            p = q;
        }
        if (!splits.empty()) {
            return Combine(text, splits, nesting, /*additive=*/true);
        }
        // Starts afresh, as unbalanced parentheses can leave the first scan with a depth other
        // than 0.
        depth = 0;
        for (std::size_t p = text.size(); p-- > 1;) {
            const char16_t c = text[p];
            if (c == u')' || c == u'(') {
                depth += c == u')' ? 1 : -1;
            } else if (depth == 0 && (c == u'*' || c == u'/')) {
                splits.push_back({p, p + 1, c == u'/'});
            }
        }
        if (!splits.empty()) {
            return Combine(text, splits, nesting, /*additive=*/false);
        }
        if (!text.empty() && IsSign(text[0])) {
            const std::size_t end = FindRunEnd(text, 0);
            // A single sign before a number is left to Number, so that the smallest integer can be
            // read: its digits without the minus would not fit. Runs such as "--5" and signs
            // before a group are resolved here.
            if (end > 1 || (end < text.size() && text[end] == u'(')) {
                bool negative = false;
                for (std::size_t i = 0; i < end; ++i) {
                    negative ^= text[i] == u'-';
                }
                const Value operand = Evaluate(text.substr(end), nesting + 1);
                return negative ? TArithmetic::Negate(operand) : operand;
            }
        }
        // No operator is left outside parentheses here. Adjacent groups are not a product:
        // "(1)(2)" is stripped to "1)(2", which Number refuses.
        if (text.size() >= TArithmetic::MinGroupLength && text.front() == u'(') {
            if (text.back() != u')') {
                TArithmetic::Fail(text);
            }
            // The length cannot underflow, because a lone "(" has already failed the test of its
            // last character.
            return Evaluate(text.substr(1, text.size() - 2), nesting + 1);
        }
        return TArithmetic::Number(text);
    }

private:
    static std::size_t FindRunEnd(std::u16string_view text, std::size_t start)
    {
        while (start < text.size() && IsSign(text[start])) {
            ++start;
        }
        return start;
    }

    // Applies the operators of one level from left to right; splits must not be empty. For
    // "10-4-3" the last split gives the first operand "10", then 4 and 3 are subtracted in turn,
    // giving 3. An operand ends where the next operator to its right begins.
    template <typename TSplits>
    static Value
    Combine(std::u16string_view text, const TSplits &splits, int nesting, bool additive)
    {
        // The splits were found from the right; operands are evaluated from the left.
        Value result = Evaluate(text.substr(0, splits.back().OperatorStart), nesting);
        for (std::size_t k = splits.size(); k-- > 0;) {
            const std::size_t start = splits[k].OperandStart;
            const std::size_t end = k == 0 ? text.size() : splits[k - 1].OperatorStart;
            const Value operand = Evaluate(text.substr(start, end - start), nesting);
            if (additive) {
                result = splits[k].Negative ? TArithmetic::Subtract(result, operand)
                                            : TArithmetic::Add(result, operand);
            } else {
                result = splits[k].Negative ? TArithmetic::Divide(result, operand)
                                            : TArithmetic::Multiply(result, operand);
            }
        }
        return result;
    }
};

WideString WithoutBlanks(std::u16string_view s)
{
    WideString result;
    result.reserve(s.size());
    for (char16_t c : s) {
        // Removes the space character alone, also inside numbers, so "1 000" reads as 1000. Tabs
        // stay and make the text invalid.
        if (c != u' ') {
            result += c;
        }
    }
    return result;
}

// Shared by the list functions. An exception from convert ends the whole conversion, so no partial
// list is returned.
template <typename TItem, typename TConvert>
std::vector<TItem> ConvertFields(std::u16string_view s, char16_t separator, TConvert convert)
{
    std::vector<TItem> result;
    for (const WideString &field : SplitString(s, separator)) {
        result.push_back(convert(field));
    }
    return result;
}

} // namespace

double StrToFloatEx(std::u16string_view s)
{
    // The blank-free copy is a temporary that lives until the end of this statement, long enough
    // for the views Evaluate takes into it.
    return TExpression<TFloatArithmetic>::Evaluate(WithoutBlanks(s), 0);
}

std::int32_t StrToIntEx(std::u16string_view s)
{
    // Intermediate values are held to 32 bits as well: "3000000000-2999999999" is refused although
    // the result would be 1.
    return TExpression<TIntArithmetic<std::int32_t>>::Evaluate(WithoutBlanks(s), 0);
}

std::int64_t StrToInt64Ex(std::u16string_view s)
{
    return TExpression<TIntArithmetic<std::int64_t>>::Evaluate(WithoutBlanks(s), 0);
}

bool TryStrToFloatEx(std::u16string_view s, double &value)
{
    try {
        // The assignment follows a successful evaluation, so value keeps its old content on
        // failure, whether from bad text, overflow or a division by zero.
        value = StrToFloatEx(s);
        return true;
    } catch (...) {
        return false;
    }
}

bool TryStrToIntEx(std::u16string_view s, std::int32_t &value)
{
    try {
        value = StrToIntEx(s);
        return true;
    } catch (...) {
        return false;
    }
}

std::uint64_t StrToVersion(std::u16string_view s)
{
    if (s.empty()) {
        return 0;
    }
    const std::vector<WideString> parts = SplitString(s, u'.');
    // At most four parts, which also keeps the shift below from becoming negative.
    if (parts.size() > 4) {
        return 0;
    }
    std::uint64_t version = 0;
    int shift = 48;
    for (const WideString &part : parts) {
        std::int32_t value = 0;
        if (!TryStrToInt(Trim(part), value) || value < 0 || value > 0xFFFF) {
            return 0;
        }
        // The first part goes into the highest 16 bits, and parts not given stay zero: "1.2" gives
        // 0x0001000200000000. An answer of 0 can mean an unreadable text as well as version
        // 0.0.0.0.
        version |= static_cast<std::uint64_t>(value) << shift;
        shift -= 16;
    }
    return version;
}

WideString VersionToStr(std::uint64_t version)
{
    WideString text;
    for (int shift = 48; shift >= 0; shift -= 16) {
        if (shift != 48) {
            text += u'.';
        }
        text += IntToStr(static_cast<std::uint32_t>((version >> shift) & 0xFFFF));
    }
    return text;
}

WideString IntToStrZeroPad(std::int32_t value, std::int32_t minWidth)
{
    WideString text = IntToStr(value);
    // The width is a minimum: 7 with width 3 gives "007", and longer texts are not cut. Testing
    // for a positive width first keeps a negative one from becoming huge in the cast.
    if (minWidth > 0 && text.size() < static_cast<std::size_t>(minWidth)) {
        text.insert(0, static_cast<std::size_t>(minWidth) - text.size(), u'0');
    }
    return text;
}

std::vector<double> StrToDoubleArray(std::u16string_view s, char16_t separator)
{
    // Each field is a full expression, so prefixes and arithmetic work inside lists too.
    return ConvertFields<double>(s, separator, [](const WideString &f) { return StrToFloatEx(f); });
}

std::vector<std::int64_t>
StrToFixedPointArray(std::u16string_view s, char16_t separator, std::int32_t fractionBits)
{
    return ConvertFields<std::int64_t>(s, separator, [fractionBits](const WideString &f) {
        // Scales by 2^fractionBits before rounding: "1.5" with 8 fraction bits gives 1.5 * 256 =
        // 384.
        return Round(std::ldexp(StrToFloatEx(f), fractionBits));
    });
}

std::vector<std::vector<std::int64_t>>
StrToFixedPointArray2D(std::u16string_view s, char16_t separator, std::int32_t fractionBits)
{
    return ConvertFields<std::vector<std::int64_t>>(
        s, separator, [fractionBits](const WideString &f) {
            // The given separator divides the rows, while values within a row are always divided
            // by commas: "1,2;3,4" with ";" gives two rows of two.
            return StrToFixedPointArray(f, u',', fractionBits);
        });
}

std::vector<std::uint8_t>
StrToByteArray(std::u16string_view s, char16_t separator, std::int32_t offset)
{
    return ConvertFields<std::uint8_t>(s, separator, [offset](const WideString &f) {
        // Added in 64 bits, so the offset cannot overflow, and then reduced to the low eight bits:
        // 250 with offset 10 gives 260, stored as 4.
        return static_cast<std::uint8_t>((static_cast<std::int64_t>(StrToIntEx(f)) + offset)
                                         & 0xFF);
    });
}

std::vector<std::vector<std::uint8_t>>
StrToByteArray2D(std::u16string_view s, char16_t separator, std::int32_t offset)
{
    return ConvertFields<std::vector<std::uint8_t>>(
        s, separator, [offset](const WideString &f) { return StrToByteArray(f, u',', offset); });
}

std::vector<bool> StrToBoolArray(std::u16string_view s, char16_t separator)
{
    // Fields go to StrToBool directly, without the expression evaluator.
    return ConvertFields<bool>(s, separator, [](const WideString &f) { return StrToBool(f); });
}

} // namespace kelvara
