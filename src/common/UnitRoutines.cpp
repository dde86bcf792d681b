/*
 * Does arithmetic on physical units held as text. TUnitParser turns a text into a list of names
 * with exponents, MergeUnitElements joins equal names, ApplyPair replaces registered compounds,
 * and ComposeUnit writes the list back; SimplifyUnit runs these in that order. The functions that
 * multiply, divide or raise units only join text, with parentheses where the parser needs them,
 * and leave the rest to SimplifyUnit when asked. The registered pairs are shared by the whole
 * program and have no lock, so they must not change while another thread simplifies.
 */
#include "common/UnitRoutines.h"

#include "common/JXUnitExceptions.h"
#include "common/JxMath.h"
#include "common/SIPrefixes.h"
#include "common/StringRoutines.h"
#include "common/UnitTexts.h"
#include "common/UnitTranslation.h"
#include "platform/rtl/NumberFormat.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <numbers>

namespace kelvara {

namespace {

constexpr std::u16string_view SquareRootText = u"SQRT";
// Bounds the recursion of TUnitParser into nested parentheses.
constexpr int MaxUnitNesting = 64;
// Ends the loop in SimplifyUnit when pairs undo each other, such as one that turns A into B and
// one that turns B into A.
constexpr int MaxSimplifyPasses = 10;
// Units are stored in English: exponents and factors are always written and read with ".".
constexpr TFormatSettings UnitNumberFormat{u'.', u','};

// The same pairs as text and as parsed elements, matched by index, so both lists must change
// together. SimplifyUnit uses the parsed ones.
std::vector<TUnitPair> UnitPairs;
std::vector<TUnitElementsPair> UnitElementsPairs;

bool IsOperatorChar(char16_t c)
{
    return c == u'*' || c == u'/';
}

bool EndsName(char16_t c)
{
    return IsOperatorChar(c) || c == u'^' || IsSuperscriptChar(c);
}

// The point is left out: after "^" the parser takes signs and digits, while a fractional exponent
// has to be in superscript form.
bool IsExponentChar(char16_t c)
{
    return c == u'+' || c == u'-' || (c >= u'0' && c <= u'9');
}

WideString ExponentText(double value)
{
    return FloatToStrGeneral(value, 15, UnitNumberFormat);
}

// Parse copies the text without blanks into FS and moves FPos over it; a compound group in
// parentheses goes to a new parser one level deeper. Equal names are not merged here, so "V*V"
// yields two elements.
class TUnitParser
{
public:
    TUnitParser(std::u16string_view text, int depth)
        : FText(text)
        , FDepth(depth)
    {}

    TUnitElementDynArray Parse()
    {
        if (FDepth > MaxUnitNesting) {
            throw EJXUInvalid();
        }
        for (char16_t c : FText) {
            if (c != u' ') {
                FS.push_back(c);
            }
        }
        TUnitElementDynArray result;
        float sign = 1;
        while (FPos < FS.size()) {
            // A factor 1 adds no element, so "1/s" leaves just s with power -1.
            if (FS[FPos] == u'1') {
                ++FPos;
            } else {
                ParseFactor(sign, result);
            }
            sign = 1;
            if (FPos >= FS.size()) {
                break;
            }
            // The last character is not tested: it starts a further factor.
            if (FPos + 1 < FS.size()) {
                if (!IsOperatorChar(FS[FPos])) {
                    throw EJXUInvalid();
                }
                // The sign holds for the next factor alone: in "a/b*c" b is negative and c is back
                // in the numerator.
                sign = FS[FPos] == u'/' ? -1.0f : 1.0f;
                ++FPos;
                if (FPos >= FS.size()) {
                    throw EJXUInvalid();
                }
            }
        }
        return result;
    }

private:
    void ParseFactor(float sign, TUnitElementDynArray &result)
    {
        float power = 1;
        // The root halves the power of the whole factor that follows: "1/SQRT(V*s)" gives V and s
        // with -0.5 each.
        if (std::u16string_view(FS).substr(FPos).starts_with(SquareRootText)) {
            FPos += SquareRootText.size();
            power = 0.5f;
        }
        WideString name;
        if (FPos < FS.size() && FS[FPos] == u'(') {
            int depth = 0;
            std::size_t close = FPos;
            for (; close < FS.size(); ++close) {
                // Counting the depth finds the partner of the first parenthesis, so the group in
                // "(V/(A*s))" ends at the last character and not at the inner one.
                depth += FS[close] == u'(' ? 1 : (FS[close] == u')' ? -1 : 0);
                if (depth == 0) {
                    break;
                }
            }
            if (close >= FS.size()) {
                throw EJXUInvalid();
            }
            name = FS.substr(FPos + 1, close - FPos - 1);
            FPos = close + 1;
        } else {
            const std::size_t start = FPos;
            while (FPos < FS.size() && !EndsName(FS[FPos])) {
                if (FS[FPos] == u'(' || FS[FPos] == u')') {
                    throw EJXUOperatorMissingBeforeParenthesis(FText);
                }
                ++FPos;
            }
            name = FS.substr(start, FPos - start);
        }
        if (name.empty()) {
            throw EJXUInvalid();
        }
        power *= ParseExponent();
        power *= sign;
        // A group hands its power down to its elements: "(m/s)^2" is read as m and s^-1 inside,
        // then multiplied by 2 to m^2 and s^-2.
        if (UnitHasOperator(name) || UnitHasExponent(name)) {
            for (TUnitElement &element : TUnitParser(name, FDepth + 1).Parse()) {
                element.rPower *= power;
                result.push_back(std::move(element));
            }
        } else {
            result.push_back({std::move(name), power});
        }
    }

    float ParseExponent()
    {
        WideString text;
        if (FPos < FS.size() && IsSuperscriptChar(FS[FPos])) {
            const std::size_t start = FPos;
            while (FPos < FS.size()
                   && (IsSuperscriptChar(FS[FPos]) || (FPos > start && FS[FPos] == u'.'))) {
                ++FPos;
            }
            text = FromSuperscript(std::u16string_view(FS).substr(start, FPos - start));
        } else if (FPos < FS.size() && FS[FPos] == u'^') {
            const std::size_t start = ++FPos;
            while (FPos < FS.size() && IsExponentChar(FS[FPos])) {
                ++FPos;
            }
            text = FS.substr(start, FPos - start);
        } else {
            return 1;
        }
        double value = 0;
        // Also refuses an empty exponent, as after a bare "^", and values beyond the range of
        // float, whose cast would be undefined.
        if (!TryStrToFloat(text, value, UnitNumberFormat) || !std::isfinite(value)
            || std::fabs(value) > std::numeric_limits<float>::max()) {
            throw EJXUInvalid();
        }
        return static_cast<float>(value);
    }

    std::u16string_view FText;
    int FDepth;
    WideString FS;
    std::size_t FPos = 0;
};

// Compares names exactly and gives the first match. The pointer leads into Elements and must not
// be used after that list changes.
const TUnitElement *FindElement(const TUnitElementDynArray &elements, std::u16string_view name)
{
    for (const TUnitElement &e : elements) {
        if (e.wsUnit == name) {
            return &e;
        }
    }
    return nullptr;
}

// Rewrites E with the pair Compound -> Simple when E holds every element of Compound with
// exponents in one common non-zero ratio.
bool ApplyPair(TUnitElementDynArray &e, const TUnitElementsPair &pair)
{
    const TUnitElementDynArray &c = pair.Unit1;
    const TUnitElementDynArray &p = pair.Unit2;
    if (c.empty() || e.size() < c.size()) {
        return false;
    }
    // Exponents of E divided by those of Compound must agree. With a pair V*A -> W, V^2*A^2 has
    // the ratio 2 and becomes W^2, while V^2*A gives 2 and 1 and stays as it is.
    double ratio = 0;
    for (std::size_t i = 0; i < c.size(); ++i) {
        const TUnitElement *found = FindElement(e, c[i].wsUnit);
        if (found == nullptr || c[i].rPower == 0) {
            return false;
        }
        const double r = double{found->rPower} / double{c[i].rPower};
        if (r == 0 || (i > 0 && !SameValueRelative(r, ratio))) {
            return false;
        }
        ratio = r;
    }
    // Simple's elements take the places of Compound's by index, which keeps the order of the unit.
    // Surplus compound elements vanish, surplus simple ones are appended.
    const std::size_t common = std::min(c.size(), p.size());
    TUnitElementDynArray result;
    for (const TUnitElement &element : e) {
        std::size_t i = 0;
        while (i < c.size() && c[i].wsUnit != element.wsUnit) {
            ++i;
        }
        if (i == c.size()) {
            result.push_back(element);
        } else if (i < common) {
            result.push_back({p[i].wsUnit, static_cast<float>(p[i].rPower * ratio)});
        }
    }
    for (std::size_t i = common; i < p.size(); ++i) {
        result.push_back({p[i].wsUnit, static_cast<float>(p[i].rPower * ratio)});
    }
    // A new name may already occur in E. Merging makes names unique again, which the next pair
    // needs because FindElement stops at the first match.
    e = MergeUnitElements(result);
    return true;
}

WideString Simplified(WideString unit, bool simplify)
{
    return simplify ? SimplifyUnit(unit) : unit;
}

} // namespace

TUnitElementDynArray ParseUnit(std::u16string_view s)
{
    return TUnitParser(s, 0).Parse();
}

// Sums the powers of equal names at the place of the first one, then drops those that cancel to 0,
// so m*s/m leaves s.
TUnitElementDynArray MergeUnitElements(const TUnitElementDynArray &elements)
{
    TUnitElementDynArray merged;
    for (const TUnitElement &element : elements) {
        auto it = std::find_if(merged.begin(), merged.end(), [&](const TUnitElement &m) {
            return m.wsUnit == element.wsUnit;
        });
        if (it == merged.end()) {
            merged.push_back(element);
        } else {
            it->rPower += element.rPower;
        }
    }
    std::erase_if(merged, [](const TUnitElement &m) { return m.rPower == 0; });
    return merged;
}

WideString ComposeUnit(const TUnitElementDynArray &elements)
{
    WideString numerator;
    WideString denominator;
    int negatives = 0;
    bool commonPower = true;
    float power = 0;
    // Finds out whether the negative powers are all equal. If so, the exponent is written once
    // behind the denominator, as in "m/(s*A)²" for s^-2 and A^-2; otherwise each element carries
    // its own, as in "m/(s²*A)".
    for (const TUnitElement &e : elements) {
        if (e.rPower < 0) {
            commonPower = commonPower && (negatives == 0 || e.rPower == power);
            power = e.rPower;
            ++negatives;
        }
    }
    for (const TUnitElement &e : elements) {
        if (e.rPower > 0) {
            WideString text = e.wsUnit;
            if (e.rPower != 1) {
                text += ToSuperscript(ExponentText(e.rPower));
            }
            AppendWithSeparator(numerator, text, u"*");
        } else if (e.rPower < 0) {
            WideString text = e.wsUnit;
            if (!commonPower && e.rPower != -1) {
                text += ToSuperscript(ExponentText(-e.rPower));
            }
            AppendWithSeparator(denominator, text, u"*");
        }
    }
    if (negatives == 0) {
        return numerator;
    }
    if (negatives > 1) {
        denominator = EncloseInParentheses(denominator);
    }
    WideString result = (numerator.empty() ? WideString(u"1") : numerator) + u"/" + denominator;
    if (commonPower && power != -1) {
        result += ToSuperscript(ExponentText(-power));
    }
    return result;
}

// Text that does not parse comes back unchanged instead of raising. Text that does is composed
// anew even if no pair applies, so "m/s/s" becomes "m/s²".
WideString SimplifyUnit(std::u16string_view s)
{
    try {
        TUnitElementDynArray e = MergeUnitElements(ParseUnit(s));
        for (int pass = 0; pass < MaxSimplifyPasses; ++pass) {
            bool applied = false;
            for (const TUnitElementsPair &pair : UnitElementsPairs) {
                // The call stands before "|| applied" on purpose: the other way round,
                // short-circuiting would skip the remaining pairs of a pass after the first hit.
                applied = ApplyPair(e, pair) || applied;
            }
            if (!applied) {
                break;
            }
        }
        return ComposeUnit(e);
    } catch (...) {
        return WideString(s);
    }
}

void RegisterUnitPair(std::u16string_view compound, std::u16string_view simple)
{
    // Parsing comes first, so malformed text raises before either list has grown.
    TUnitElementsPair parsed{ParseUnit(compound), ParseUnit(simple)};
    UnitPairs.push_back({WideString(compound), WideString(simple)});
    UnitElementsPairs.push_back(std::move(parsed));
}

void ClearUnitPairs() noexcept
{
    UnitPairs.clear();
    UnitElementsPairs.clear();
}

const std::vector<TUnitPair> &RegisteredUnitPairs() noexcept
{
    return UnitPairs;
}

void ValidateUnit(std::u16string_view s)
{
    static_cast<void>(ParseUnit(s));
}

// Factors need no parentheses because a slash binds just the factor after it: "V/A" times "s" is
// "V/A*s", read as V*s/A. Entries without a unit are left out.
WideString UnitMultiply(std::span<const WideString> units, bool simplify)
{
    WideString result;
    for (const WideString &unit : units) {
        if (!IsNoUnit(unit)) {
            AppendWithSeparator(result, unit, u"*");
        }
    }
    return Simplified(std::move(result), simplify);
}

WideString UnitDivide(std::u16string_view a, std::u16string_view b, bool simplify)
{
    if (SameUnit(a, b)) {
        return WideString(UnitNone);
    }
    if (IsNoUnit(a)) {
        return UnitReciprocal(b, simplify);
    }
    if (IsNoUnit(b)) {
        return Simplified(WideString(a), simplify);
    }
    // Without parentheses a divisor "A*s" would give "V/A*s", which puts s in the numerator.
    return Simplified(ParenthesizeUnit(a) + u"/" + ParenthesizeUnit(b), simplify);
}

WideString UnitReciprocal(std::u16string_view a, bool simplify)
{
    if (IsNoUnit(a)) {
        return WideString(a);
    }
    // Time and frequency are exchanged directly, so the result is the named unit even with
    // Simplify off or no pair registered.
    if (SameUnit(a, UnitTime)) {
        return UnitFrequency;
    }
    if (SameUnit(a, UnitFrequency)) {
        return UnitTime;
    }
    return Simplified(u"1/" + ParenthesizeUnit(a), simplify);
}

WideString UnitPower(std::u16string_view a, int exponent, bool simplify)
{
    if (IsNoUnit(a)) {
        return WideString(a);
    }
    WideString result = ParenthesizeUnitForPower(a);
    if (exponent == 2) {
        result += u'\u00B2';
    } else if (exponent == 3) {
        result += u'\u00B3';
    } else {
        result += u"^" + IntToStr(static_cast<std::int32_t>(exponent));
    }
    return Simplified(std::move(result), simplify);
}

WideString UnitSquareRoot(std::u16string_view a, bool simplify)
{
    if (IsNoUnit(a)) {
        return WideString(a);
    }
    return Simplified(WideString(SquareRootText) + EncloseInParentheses(a), simplify);
}

WideString UnitLogarithm(std::u16string_view a, double base, bool simplify)
{
    if (SameValueRelative(base, std::numbers::e)) {
        return Simplified(u"ln" + WideString(a), simplify);
    }
    WideString baseText;
    // Infinity equals its own trunc, hence the isfinite test. The largest double has 309 digits
    // before the point, which the 400 characters hold.
    if (std::isfinite(base) && std::trunc(base) == base) {
        char buffer[400];
        std::snprintf(buffer, sizeof buffer, "%.0f", base);
        baseText = Utf8ToWide(buffer);
    } else {
        char buffer[64];
        std::snprintf(buffer, sizeof buffer, "%.14E", base);
        baseText = Utf8ToWide(buffer);
    }
    return Simplified(u"log" + ToSubscript(baseText) + WideString(a), simplify);
}

WideString UnitWithFactor(double factor, std::u16string_view a, bool simplify)
{
    const WideString base = IsNoUnit(a) ? WideString(UnknownUnitText) : ParenthesizeUnit(a);
    const double decade = std::log10(factor);
    const double n = std::nearbyint(decade);
    WideString prefix;
    // A prefix needs a power of ten whose exponent is a multiple of 3 in the prefix range: 1000
    // gives n = 3 and group 1, while 50, at about 1.7, is written "[50]". Zero and negative
    // factors have no finite logarithm and get brackets too.
    if (std::isfinite(decade) && SameValueRelative(decade, n) && n >= 3 * LowestSIPrefixGroup
        && n <= 3 * HighestSIPrefixGroup && std::fmod(n, 3) == 0) {
        const char16_t letter = SIPrefixLetter(static_cast<int>(n / 3));
        if (letter != u' ') {
            prefix = letter;
        }
    } else {
        prefix = u"[" + ExponentText(factor) + u"]";
    }
    return Simplified(prefix + base, simplify);
}

WideString UnitWithFunctionPrefix(std::u16string_view a)
{
    return UnitDecibel + WideString(a);
}

bool IsLevelUnit(std::u16string_view unit) noexcept
{
    // Each string starts with an empty one, so without the first test an empty UnitDecibel would
    // make every unit a level.
    return !UnitDecibel.empty() && unit.starts_with(UnitDecibel);
}

WideString UnitOfDifference(std::u16string_view unit)
{
    // Subtracting two levels cancels their reference, so whatever follows the decibel text is
    // dropped.
    return IsLevelUnit(unit) ? UnitDecibel : WideString(unit);
}

WideString EncloseInParentheses(std::u16string_view s)
{
    return u"(" + WideString(s) + u")";
}

bool IsParenthesizedWhole(std::u16string_view s) noexcept
{
    if (s.size() < 2 || s.front() != u'(' || s.back() != u')') {
        return false;
    }
    int depth = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        depth += s[i] == u'(' ? 1 : (s[i] == u')' ? -1 : 0);
        // The first parenthesis must close at the very end: "(a*b)" passes, but in "(a)*(b)" the
        // depth is back at 0 after three characters.
        if (depth == 0) {
            return i + 1 == s.size();
        }
    }
    return false;
}

bool UnitHasOperator(std::u16string_view s) noexcept
{
    return s.find_first_of(u"*/()") != std::u16string_view::npos;
}

// Looks outside parentheses only, and counts a square root as an exponent if "(" follows it. The
// second substr runs only after the root text has matched, so its start cannot lie past the end
// and throw.
bool UnitHasExponent(std::u16string_view s) noexcept
{
    int depth = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        const char16_t c = s[i];
        if (c == u'(') {
            ++depth;
        } else if (c == u')') {
            --depth;
        } else if (depth == 0
                   && (c == u'^' || IsSuperscriptChar(c)
                       || (s.substr(i).starts_with(SquareRootText)
                           && s.substr(i + SquareRootText.size()).starts_with(u'(')))) {
            return true;
        }
    }
    return false;
}

WideString ParenthesizeUnit(std::u16string_view s)
{
    if (!UnitHasOperator(s) || IsParenthesizedWhole(s)) {
        return WideString(s);
    }
    return EncloseInParentheses(s);
}

// Unlike in ParenthesizeUnit, an exponent alone also calls for parentheses: squaring "s²" without
// them would give "s²²", which reads as the power 22.
WideString ParenthesizeUnitForPower(std::u16string_view s)
{
    if ((!UnitHasOperator(s) && !UnitHasExponent(s)) || IsParenthesizedWhole(s)) {
        return WideString(s);
    }
    return EncloseInParentheses(s);
}

// Searches at any position, so a function inside a compound unit counts, and so does a name that
// merely contains "ln" or "log".
bool UnitHasFunction(std::u16string_view s) noexcept
{
    return (!UnitDecibel.empty() && s.find(UnitDecibel) != std::u16string_view::npos)
           || s.find(u"log") != std::u16string_view::npos
           || s.find(u"ln") != std::u16string_view::npos;
}

bool IsPlainUnit(std::u16string_view s) noexcept
{
    for (std::uint32_t id : {0x1000A7u, 0x1000A8u}) {
        const WideString &excluded = GlobalUnitText(id);
        // An empty text excludes nothing; without this test it would match an empty S.
        if (!excluded.empty() && s == excluded) {
            return false;
        }
    }
    // Exponents are not tested, so they do not keep a unit from being plain.
    return !UnitHasFunction(s) && !UnitHasOperator(s);
}

bool EndsWithText(std::u16string_view s, std::u16string_view suffix) noexcept
{
    return s.ends_with(suffix);
}

WideString UnitFromStoredTextChecked(std::u16string_view s)
{
    ValidateUnit(s);
    return WideString(s);
}

WideString UnitFromStoredTextDef(std::u16string_view s, std::u16string_view defaultUnit)
{
    // Any exception leads to the default, which is returned as given, without validation.
    try {
        return UnitFromStoredTextChecked(s);
    } catch (...) {
        return WideString(defaultUnit);
    }
}

// For display alone: the parser and the pairs compare names exactly, so translated text has to go
// through UnitFromDisplayText before it is used as a unit again.
WideString UnitToDisplayText(std::u16string_view unit)
{
    return TranslateUnit(unit);
}

WideString UnitFromDisplayText(std::u16string_view s)
{
    return UntranslateUnit(s);
}

} // namespace kelvara
