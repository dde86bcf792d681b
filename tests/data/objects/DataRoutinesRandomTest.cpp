// Randomised robustness test of the data routines: small data of every class, cut, joined,
// translated, nested, flattened and resampled with random and edge arguments. The routines
// may raise the exceptions of the data model (or the floating-point ones) or answer nil;
// the sanitizers catch everything else, and a few invariants are checked on the results.

#include "DataTestSupport.h"
#include "data/arrays/ArrayCompare.h"
#include "data/arrays/ArrayConvert.h"
#include "data/arrays/ArrayNewGainOffset.h"
#include "data/arrays/JXArrayRoutines.h"
#include "data/arrays/TArrayLinear.h"
#include "data/arrays/TJXArray.h"
#include "data/objects/IJXDataFactory.h"
#include "data/objects/JXCatData.h"
#include "data/objects/JXDataCreation.h"
#include "data/objects/JXDataIndexRoutines.h"
#include "data/objects/JXDataQueries.h"
#include "data/objects/JXJoinData.h"
#include "data/objects/JXNestedData.h"
#include "data/objects/JXResample.h"
#include "data/objects/JXSectionData.h"
#include "data/objects/JXSubData.h"
#include "data/objects/TJXDataLinear.h"
#include "data/objects/TJXDataRanged.h"
#include "data/objects/TJXDataScaler.h"
#include "platform/rtl/Exception.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <random>

namespace kelvara {
namespace {

using data_test::Make;

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
// These two serve as edge indices and counts, and also as the widest possible bounds for CatArrays
// in CheckPairs.
constexpr std::int64_t I64Min = std::numeric_limits<std::int64_t>::min();
constexpr std::int64_t I64Max = std::numeric_limits<std::int64_t>::max();

// Builds random data and arguments from one seeded engine. Each draw advances that engine, so
// adding, removing or moving a draw changes everything drawn after it for the same seed. Several
// calls draw more than once in a single argument list, where C++ leaves the order open, and
// std::uniform_int_distribution is not specified bit for bit. The case behind a seed can therefore
// differ between toolchains.
class TGen
{
public:
    explicit TGen(std::uint32_t seed)
        : FRng(seed)
    {}

    // Both ends are inclusive, and the distribution requires lo <= hi.
    std::int64_t Int(std::int64_t lo, std::int64_t hi)
    {
        return std::uniform_int_distribution<std::int64_t>(lo, hi)(FRng);
    }
    // Compares a draw from 0 to 99, so Chance(30) is true for 0 to 29, Chance(0) never holds and
    // Chance(100) always does.
    bool Chance(int percent) { return Int(0, 99) < percent; }
    // The list must not be empty, because the index is drawn from 0 to size - 1. The reference
    // points into the list's own storage, which for a braced argument ends with the full
    // expression, so callers copy the result or use it within the same statement.
    template <class T>
    const T &Pick(std::initializer_list<T> items)
    {
        return items.begin()[Int(0, static_cast<std::int64_t>(items.size()) - 1)];
    }

    // Small counts and indices, with the edges mixed in.
    std::int64_t Index(std::int64_t low, std::int64_t high)
    {
        // Four draws in ten go to special values, the rest to the range widened by two on each
        // side. min and max are needed because an empty range arrives with high below low: low 0
        // and high -1 give Int(-3, 2). The bounds must stay a little away from the int64 limits,
        // since low - 1 and the widening by two would overflow there.
        switch (Int(0, 9)) {
        case 0:
            return Pick<std::int64_t>({I64Min, I64Max, I64Min + 1, I64Max - 1});
        case 1:
            return Pick<std::int64_t>({low - 1, high + 1, low, high});
        case 2:
            return Int(-3, 3);
        case 3:
            // The edges of 32-bit indices: 2^31 is the first value that no longer fits, 2^31 - 1
            // the largest that does, and -2^31 the smallest.
            return Pick<std::int64_t>(
                {std::int64_t{1} << 31, (std::int64_t{1} << 31) - 1, -(std::int64_t{1} << 31)});
        default:
            return Int(std::min(low, high) - 2, std::max(low, high) + 2);
        }
    }
    std::int64_t Count(std::int64_t length)
    {
        // Half-way between valid and absurd: negative counts, the int64 limits, zero, and up to
        // two more than length. With length 5 the ordinary case gives 0 to 7. The value 2^32
        // becomes 0 if it is narrowed to 32 bits, so a lost upper half would show as a wrong
        // length.
        switch (Int(0, 9)) {
        case 0:
            return Pick<std::int64_t>({-1, -5, I64Min, I64Max, std::int64_t{1} << 32});
        case 1:
            return 0;
        default:
            return Int(0, length + 2);
        }
    }
    double Real()
    {
        // A tenth of the draws are NaN and a tenth are huge, infinite or zero. Callers pass pairs
        // of these without sorting them, so a lower limit may exceed its upper one or fail every
        // comparison.
        switch (Int(0, 9)) {
        case 0:
            return NaN;
        case 1:
            return Pick<double>({1e300, -1e300, std::numeric_limits<double>::infinity(), 0.0});
        default:
            // The cast comes before the division to keep the quarters: 7 gives 1.75, not 1. Values
            // run from -10 to 10, and quarters are exact in binary.
            return static_cast<double>(Int(-40, 40)) / 4;
        }
    }
    std::int64_t Low()
    {
        // One draw in six gives a low index at or beyond the 32-bit limits. An array of four
        // elements from 2^31 - 2 has indices 2147483646 to 2147483649, so its last two no longer
        // fit 32 bits although its length is tiny.
        switch (Int(0, 11)) {
        case 0:
            return Pick<std::int64_t>({(std::int64_t{1} << 31) - 2, -(std::int64_t{1} << 31)});
        case 1:
            return Pick<std::int64_t>({std::int64_t{1} << 40, -(std::int64_t{1} << 40)});
        default:
            return Int(-3, 5);
        }
    }

    // A stored array of elementType with n elements from low, values small.
    TComPtr<IArrayNew> Array(TJXVarType elementType, std::int32_t n, std::int64_t low)
    {
        auto array = TJXArray::Create(elementType, n, low);
        // Relies on the order of the enumerators: types placed after vtFloat64 are returned just
        // as Create left them, and only those up to vtFloat64 go through the conversion below. An
        // empty array has nothing to fill.
        if (n == 0 || elementType > vtFloat64) {
            return array;
        }
        std::vector<double> values(n);
        for (auto &value : values) {
            // Whole numbers from 0 to 20 fit the 8-bit integer types as well as the wide ones, so
            // the conversion neither overflows nor rounds for them.
            value = static_cast<double>(Int(0, 20));
        }
        // The values are drawn as doubles and converted in one call, which spares a separate fill
        // loop for each element type. Source and target share low and length.
        auto source = Make<double>(values, low);
        TArrayDataPointer from(source.Get());
        TArrayDataPointer to(array.Get());
        ConvertValues(from.Get(), to.Get(), vtFloat64, elementType, n, 1, 0);
        return array;
    }

    // An increasing index or section array of n elements positioned within [0, span).
    TComPtr<IArrayNew> BaseArray(TJXVarType elementType, std::int32_t n, std::int64_t low)
    {
        // Positions start between -2 and 3, so the first ones may lie before index 0 of the base.
        // They never decrease. For example, a start of -2 and steps of 3, 0 and 1 give -2, 1, 1,
        // 2.
        std::vector<std::int64_t> positions(n);
        std::int64_t p = Int(-2, 3);
        for (auto &position : positions) {
            position = p;
            // One step in five may also be 0, which lets neighbouring elements share a position;
            // otherwise the step is 1 to 4.
            p += Int(Chance(20) ? 0 : 1, 4);
        }
        switch (elementType) {
        case vtIndex32: {
            std::vector<TIndex32> items;
            for (auto q : positions) {
                items.push_back({static_cast<std::int32_t>(q)});
            }
            return Make<TIndex32>(items, low);
        }
        case vtIndex64: {
            std::vector<TIndex64> items;
            for (auto q : positions) {
                items.push_back({q});
            }
            return Make<TIndex64>(items, low);
        }
        case vtIndexFloat64: {
            std::vector<TIndexFloat64> items;
            for (auto q : positions) {
                // The added half keeps each position between two whole base indices, so a routine
                // that needs a whole index has to round: 3 becomes 3.5.
                items.push_back({static_cast<double>(q) + 0.5});
            }
            return Make<TIndexFloat64>(items, low);
        }
        case vtSection32: {
            std::vector<TSection32> items;
            for (auto q : positions) {
                // In a tenth of the elements the second bound may end up one below the first, such
                // as 4 and 3, which makes an empty section. Sections can also overlap: positions 4
                // and 5 may give 4 to 6 and 5 to 5.
                items.push_back({static_cast<std::int32_t>(q),
                                 static_cast<std::int32_t>(q + Int(Chance(10) ? -1 : 0, 2))});
            }
            return Make<TSection32>(items, low);
        }
        case vtSection64: {
            std::vector<TSection64> items;
            for (auto q : positions) {
                items.push_back({q, q + Int(0, 2)});
            }
            return Make<TSection64>(items, low);
        }
        // Takes vtSectionFloat64, and also any type without a case above. A length of 1.5 makes
        // sections overlap when their positions are one apart: 4 to 5.5 and 5 to 6.5.
        default: {
            std::vector<TSectionFloat64> items;
            for (auto q : positions) {
                items.push_back({static_cast<double>(q), static_cast<double>(q) + 1.5});
            }
            return Make<TSectionFloat64>(items, low);
        }
        }
    }

    TComPtr<IJXData> Axis()
    {
        if (Chance(30)) {
            return DefaultLinearBase();
        }
        auto axis = NewData<TJXDataLinear>(Chance(80));
        axis->SetStart(Real());
        // In a tenth of these axes the step is itself random, so it may be zero, negative,
        // infinite or NaN, and a division by it or a search along the axis has no ordinary answer.
        // The start above is random in the same way.
        axis->SetDelta(Chance(90) ? 0.5 : Real());
        if (Chance(40)) {
            std::int64_t first = Int(-3, 3);
            // The end may be one below the start, which asks for an empty slice; the longest
            // request spans 31 indices.
            axis->SetArray(axis->GetArray()->SliceFromTo(first, first + Int(-1, 30)));
        }
        axis->SetUnit(Pick<const char16_t *>({u"s", u"?", u"Hz"}));
        return axis;
    }

    // A base: none, an axis, a plain section of an axis, index or section data over an axis.
    TComPtr<IJXData> Base(int depth)
    {
        // At depth 0 only nil and a plain axis can be drawn, which ends the recursion. With depth
        // left, values 4 and 5 both reach the default case, so a third of the bases are index or
        // section data.
        switch (Int(0, depth > 0 ? 5 : 2)) {
        case 0:
            return nullptr;
        case 1:
        case 2:
            return Axis();
        case 3: {
            std::int64_t first = Int(-3, 10);
            return CreateSectionData(first,
                                     first + Int(-1, 30),
                                     Axis(),
                                     static_cast<std::uint32_t>(Int(0, 7)),
                                     0,
                                     Low());
        }
        default: {
            auto data = NewData<TJXCustomData>();
            data->SetArray(BaseArray(Pick<TJXVarType>({vtIndex32,
                                                       vtIndex64,
                                                       vtIndexFloat64,
                                                       vtSection32,
                                                       vtSection64,
                                                       vtSectionFloat64}),
                                     static_cast<std::int32_t>(Int(0, 8)),
                                     Low()));
            // Each layer takes one level of depth, so Base(1) puts at most one index or section
            // array over an axis.
            data->SetBase(Base(depth - 1));
            data->SetFlags(static_cast<std::uint32_t>(Int(0, 7)));
            return data;
        }
        }
    }

    TComPtr<IJXData> Data(int depth)
    {
        // Drawn before the kind of data is chosen, as are the flags, n and low. The cases that
        // return an axis or scaled data leave them unused, but the draws still move the engine on.
        TComPtr<IJXData> base = Base(1);
        auto flags = static_cast<std::uint32_t>(Int(0, 7));
        auto n = static_cast<std::int32_t>(Chance(10) ? Int(0, 1) : Int(0, 12));
        std::int64_t low = Low();
        // At depth 0 the nested cases 8 and 9 are out of reach, which ends the recursion through
        // nested elements. Data(2) can thus hold nested data within nested data, but no deeper.
        // Values 5, 6 and 7 have no case of their own and make plain numeric data.
        switch (Int(0, depth > 0 ? 9 : 7)) {
        case 0: {
            auto data = NewData<TJXCustomData>();
            // One in five gets no array at all, so code using this data has to expect a nil
            // GetArray.
            if (Chance(80)) {
                data->SetArray(
                    BaseArray(Pick<TJXVarType>(
                                  {vtIndex32, vtIndex64, vtSection32, vtSection64, vtIndexFloat64}),
                              n,
                              low));
            }
            data->SetBase(base);
            data->SetFlags(flags);
            return data;
        }
        case 1:
            return Axis();
        case 2: {
            auto data = NewData<TJXDataRanged>();
            data->SetArray(Array(Pick<TJXVarType>({vtInt16, vtUInt8, vtInt32}), n, low));
            // Drawn independently, so the range may be reversed, empty, infinite or NaN.
            data->SetMin(Real());
            data->SetMax(Real());
            data->SetUnit(u"V");
            data->SetBase(base);
            data->SetFlags(flags);
            return data;
        }
        case 3: {
            // Data(0) can draw this case again and so stack scalers on each other. The stack has
            // no fixed limit, but each further layer has only a one in eight chance. Data that is
            // not numeric is handed back unscaled.
            TComPtr<IJXData> plain = Data(0);
            if (!IsNumericData(plain.Get())) {
                return plain;
            }
            return TComPtr<IJXData>(
                NewData<TJXDataScaler>(plain, Chance(80) ? 2.0 : Real(), Real(), u"mV"));
        }
        case 4: {
            auto data = NewData<TJXDataNumeric>();
            auto array = Array(Pick<TJXVarType>({vtInt16, vtFloat32, vtUInt8}), n, low);
            data->SetArray(CreateArrayGainOffset(array.Get(), 2, Chance(50) ? 1 : 0.5, true));
            data->SetUnit(u"V");
            data->SetBase(base);
            data->SetFlags(flags);
            return data;
        }
        case 8:
        case 9: {
            // At most three elements, which keeps the recursive build small: n of 7 gives 3, and n
            // of 12 gives none.
            std::vector<TComPtr<IJXData>> elements(n % 4);
            for (auto &element : elements) {
                // One element in twenty stays nil, so walking nested data must cope with holes.
                // The others lose one level of depth, and each draws its own base, flags and low
                // index.
                element = Chance(5) ? nullptr : Data(depth - 1);
            }
            auto data = NewData<TJXCustomData>();
            data->SetArray(Make<TComPtr<IJXData>>(elements, Chance(70) ? 0 : low));
            // Mostly no base of its own, so positions come from the bases of the elements; the
            // rest have a base at both levels.
            data->SetBase(Chance(70) ? nullptr : base);
            data->SetFlags(flags);
            return data;
        }
        default: {
            auto data = NewData<TJXDataNumeric>();
            if (Chance(95)) {
                data->SetArray(Array(Pick<TJXVarType>({vtInt8,
                                                       vtInt16,
                                                       vtInt32,
                                                       vtInt64,
                                                       vtUInt8,
                                                       vtUInt16,
                                                       vtUInt32,
                                                       vtFloat32,
                                                       vtFloat64,
                                                       vtBool8}),
                                     n,
                                     low));
            }
            data->SetUnit(Pick<const char16_t *>({u"V", u"?", u"A"}));
            data->SetBase(base);
            data->SetFlags(flags);
            data->SetTimeStamp(Chance(20) ? 5 : 0);
            return data;
        }
        }
    }

private:
    std::mt19937 FRng;
};

// Runs action; exceptions of the system are answers, anything else fails the test.
template <class F>
void Try(const char *what, F &&action)
{
    // An Exception is swallowed by the first handler, while another std::exception, such as
    // std::bad_alloc or std::out_of_range, is reported. The exception leaves action at the
    // throwing call, so later calls in the same lambda are skipped for that seed. Routines that
    // should run regardless of each other need a Try each. ADD_FAILURE does not stop the test, so
    // the next check still runs.
    try {
        action();
    } catch (const Exception &) {
    } catch (const std::exception &e) {
        ADD_FAILURE() << what << " raised " << typeid(e).name() << ": " << e.what();
    }
}

// Answers -1 when there is no data or no array, which keeps that apart from an empty array with
// length 0.
std::int64_t LengthOf(IJXData *data)
{
    TComPtr<IArrayNew> array = data ? data->GetArray() : nullptr;
    return array ? array->GetLength() : -1;
}

// Draws first, count and mode once and reuses them for several of the cutting routines. data
// itself must not be nil, but its array may be; low 0 and high -1 then stand for an empty range.
void CheckSubData(TGen &gen, IJXData *data)
{
    TComPtr<IArrayNew> array = data->GetArray();
    std::int64_t low = array ? array->GetLow() : 0;
    std::int64_t high = array ? array->GetHigh() : -1;
    std::int64_t first = gen.Index(low, high);
    std::int64_t count = gen.Count(array ? array->GetLength() : 0);
    auto mode = static_cast<std::uint8_t>(gen.Int(0, 2));
    Try("SubData", [&] {
        TComPtr<IJXData> part = SubData(data,
                                        first,
                                        count,
                                        mode,
                                        static_cast<std::uint32_t>(gen.Int(0, 2)),
                                        gen.Chance(50) ? ExtendToNeighbour : 1);
        TIndexRange section;
        // The length and content checks apply only if a part came back and the data has an array
        // of its own. Data recognised as a section of its base is left out.
        if (part && array && !IsSectionOfBase(data, section)) {
            // The requested count is expected even if first or count reaches outside the array. A
            // routine that cannot deliver it has to raise or answer nil, not return a shorter
            // part.
            EXPECT_EQ(LengthOf(part.Get()), count) << "first " << first << " mode " << int(mode);
            TComPtr<IArrayNew> cut = part->GetArray();
            if (cut && count > 0) {
                // The part keeps the numbering of its source: a cut from index 3 starts at 3, not
                // 0. The comparisons below depend on this, since they use the same index on both
                // sides.
                EXPECT_EQ(cut->GetLow(), first);
                // The factory may fold a scaling into the part's array: compare values.
                auto numericPart = Query<IJXDataNumeric>(part.Get());
                auto numericData = Query<IJXDataNumeric>(data);
                if (numericPart && numericData) {
                    for (std::int64_t i = first; i < first + count; ++i) {
                        const double expected = numericData->GetValue(i);
                        // A linear part computes from a moved start: equal up to rounding.
                        if (std::isfinite(expected)) {
                            // The tolerance is relative: an expected 10 allows 1e-11, while an
                            // expected 0 must match exactly.
                            EXPECT_NEAR(
                                numericPart->GetValue(i), expected, std::abs(expected) * 1e-12)
                                << i;
                        }
                    }
                } else {
                    // Without numeric access on both sides, the stored elements are compared over
                    // the indices that the two arrays share.
                    EXPECT_TRUE(ArraysEqualInOverlap(cut.Get(), array.Get()));
                }
            }
        }
    });
    Try("SubDataByBaseValue", [&] { (void)SubDataByBaseValue(data, gen.Real(), gen.Real()); });
    // KeepIndex is mixed in separately for each end, so either, both or neither may be left as it
    // is.
    Try("SubDataSection", [&] {
        (void)SubDataSection(data,
                             gen.Chance(30) ? KeepIndex : gen.Index(low, high),
                             gen.Chance(30) ? KeepIndex : gen.Index(low, high),
                             gen.Low(),
                             static_cast<std::uint32_t>(gen.Int(0, 7)));
    });
    Try("SubDataBySection", [&] {
        (void)SubDataBySection(data,
                               first,
                               count,
                               gen.Chance(50) ? KeepIndex : gen.Index(low, high),
                               gen.Chance(50) ? KeepIndex : gen.Index(low, high));
    });
    Try("SubDataBySectionFromTo",
        [&] { (void)SubDataBySectionFromTo(data, first, gen.Index(low, high)); });
    Try("SubDataSameIndexBase",
        [&] { (void)SubDataSameIndexBase(data, first, count, KeepIndex, KeepIndex); });
    Try("SubNestedData", [&] {
        (void)SubNestedData(
            data, first, gen.Chance(20) ? NestedCountToEnd : count, gen.Chance(50), mode, nullptr);
    });
}

// Runs the translations between data and a target base. No results are compared here; the calls
// only have to finish or raise an Exception.
void CheckIndexRoutines(TGen &gen, IJXData *data)
{
    TComPtr<IArrayNew> array = data->GetArray();
    std::int64_t low = array ? array->GetLow() : 0;
    std::int64_t high = array ? array->GetHigh() : -1;
    TComPtr<IJXData> base = data->GetBase();
    TComPtr<IJXData> root = GetRootBase(data, gen.Chance(50));
    // The target is nil, the direct base or the root base. It is a raw pointer, so base and root
    // above must stay alive until the last lambda has run. Data without a base makes the second
    // choice nil as well.
    IJXData *target = gen.Pick<IJXData *>({nullptr, base.Get(), root.Get()});
    // The option bits come from Index rather than Int, so values outside 0 to 3, including
    // negative and huge ones, reach FromBits too.
    Try("Translate", [&] {
        (void)TranslateIndexRecursive(data,
                                      gen.Index(low, high),
                                      gen.Chance(50),
                                      target,
                                      TTranslateOptions::FromBits(gen.Index(0, 3)));
    });
    Try("TranslateEx",
        [&] { (void)TranslateIndexToBaseEx(data, gen.Index(low, high), gen.Chance(50), target); });
    Try("BaseIndexRange", [&] {
        TIndexRange range;
        (void)GetBaseIndexRange(data, range, target);
        (void)GetIndexRangeIn(data, range, target, gen.Chance(50));
        (void)GetIndexCountIn(data, target);
        (void)GetDataIndexRange(data, range);
        (void)GetFirstIndexOfData(data);
    });
    // This index counts in the base, so low and high of the data's own array say nothing about it.
    // The fixed window of -5 to 40 covers the usual base positions and some on either side.
    Try("GetBaseIndex", [&] { (void)GetBaseIndex(data, gen.Index(-5, 40), gen.Chance(50)); });
    Try("ClampIndexToData",
        [&] { (void)ClampIndexToData(data, gen.Index(-5, 40), target, gen.Chance(50)); });
    Try("GetValueVariant", [&] { (void)GetValueVariant(data, gen.Index(low, high)); });
    Try("CheckIndexBase", [&] { (void)CheckIndexBase(data); });
    Try("Nested", [&] {
        std::int64_t element = 0;
        (void)NestingDepth(data);
        (void)GetNestedElement(data, TNestedElementOptions::FromBits(gen.Index(0, 7)));
        (void)GetNestedFirstBaseIndex(data, target);
        (void)GetNestedLastBaseIndex(data, target);
        (void)FindNestedElementAt(data, gen.Index(-5, 40), element, target, gen.Chance(50));
        double value = 0;
        (void)TryGetValueAtBaseIndex(data, gen.Index(-5, 40), value, target);
        (void)TranslateNestedIndexToBase(data, gen.Index(low, high), gen.Chance(50), target);
    });
    Try("NestedPath", [&] {
        TInt64DynArray path = GetNestedPathAt(data, gen.Index(-5, 40), target, gen.Chance(50));
        // Sometimes replaces the last step with an index taken from the outer array, so the path
        // may lead to no element. The test for an empty path is needed because back() on an empty
        // vector is undefined.
        if (gen.Chance(30) && !path.empty()) {
            path.back() = gen.Index(low, high);
        }
        // Sometimes rest starts out as the very data being cut, so CutNestedDataAtPath must cope
        // with both arguments naming one object.
        TComPtr<IJXData> rest = gen.Chance(30) ? TComPtr<IJXData>(data) : nullptr;
        (void)CutNestedDataAtPath(data,
                                  path,
                                  rest,
                                  TNestedCutOptions::FromBits(gen.Index(0, 3)),
                                  static_cast<std::uint8_t>(gen.Int(0, 2)));
    });
}

// The data is passed on whatever its kind, so routines meant for numbers also meet index, section
// and nested data and have to answer nil or raise.
void CheckQueries(TGen &gen, IJXData *data)
{
    Try("ScaleData", [&] {
        TComPtr<IJXData> scaled = ScaleData(data, gen.Real(), gen.Real(), u"mV");
        TComPtr<IJXDataScaled> view;
        (void)GetUnscaledData(scaled.Get(), view);
    });
    Try("DataWithRange", [&] { (void)DataWithRange(data, gen.Real(), gen.Real()); });
    Try("DataWithUnit", [&] { (void)DataWithUnit(data, u"A"); });
    Try("Resolution", [&] { (void)GetDataResolution(data); });
    Try("Range", [&] {
        double min = 0;
        double max = 0;
        (void)GetDataRange(data, min, max, true);
    });
    Try("Identical", [&] {
        TComPtr<IJXData> like = CreateDataLike(data);
        (void)SameData(data, like.Get());
        (void)IdenticalData(data, like.Get());
    });
    Try("Flags", [&] {
        (void)DataChangeFlags(data,
                              static_cast<std::uint32_t>(gen.Int(0, 7)),
                              static_cast<std::uint32_t>(gen.Int(0, 7)));
    });
    Try("Extremes", [&] { (void)DataAtExtremes(data, gen.Chance(50), gen.Real()); });
    Try("Range check", [&] { (void)IsSomeOutOfRange(data, gen.Real(), gen.Real()); });
    Try("Flatten", [&] {
        (void)FlattenNestedData(data,
                                gen.Chance(50),
                                gen.Pick<TJXVarType>({vtUndefined, vtFloat64, vtInt16, vtIndex32}),
                                nullptr,
                                gen.Pick<TJXVarType>({vtUndefined, vtIndex64}));
    });
    Try("Resample", [&] {
        // The two options are drawn independently, so all four combinations occur.
        TResampleOptions options;
        if (gen.Chance(70)) {
            options.Include(roPlace);
        }
        if (gen.Chance(50)) {
            options.Include(roKeepUnbased);
        }
        (void)ResampleToLinearBase(data, gen.Real(), options);
    });
    Try("Generator", [&] {
        (void)BuildGeneratorData(data,
                                 gen.Pick<TJXVarType>({vtFloat64, vtInt16, vtBool16, vtUInt8}));
    });
    Try("FillGenerator", [&] {
        // The -7 marks untouched samples. count is at most 12, so at least four of the 16 samples
        // lie behind the requested ones. With count 5, samples 5 to 15 must still hold -7
        // afterwards. This finds writes that stay inside the vector, which a sanitizer would not
        // notice. The vector holds doubles, so the type passed along must stay vtFloat64.
        std::vector<double> samples(16, -7);
        auto count = static_cast<std::int32_t>(gen.Int(0, 12));
        std::int64_t written =
            FillGeneratorSamples(data,
                                 samples.data(),
                                 vtFloat64,
                                 count,
                                 gen.Chance(50) ? NoFirstIndex : gen.Index(-3, 20),
                                 gen.Real());
        EXPECT_LE(written, count);
        for (std::size_t i = static_cast<std::size_t>(count); i < samples.size(); ++i) {
            EXPECT_EQ(samples[i], -7) << "FillGeneratorSamples wrote past count";
        }
    });
}

// Both a and b must be set, as their arrays are fetched straight away; the arrays themselves may
// be nil.
void CheckPairs(TGen &gen, IJXData *a, IJXData *b)
{
    TComPtr<IArrayNew> arrayA = a->GetArray();
    TComPtr<IArrayNew> arrayB = b->GetArray();
    Try("CatArrays", [&] {
        if (!arrayA || !arrayB) {
            return;
        }
        // The bounds span all of int64, so nothing should be cut away and the joined length can be
        // checked as a plain sum.
        TComPtr<IArrayNew> joined = CatArrays(arrayA.Get(), arrayB.Get(), I64Min, I64Max);
        // The result is checked only for a non-empty first array and equal element types. Three
        // elements from index 5 joined with four more must give seven elements from index 5, the
        // first three equal to the first array.
        if (joined && arrayA->GetLength() > 0
            && arrayA->GetElementType() == arrayB->GetElementType()) {
            EXPECT_EQ(joined->GetLength(), arrayA->GetLength() + arrayB->GetLength());
            EXPECT_EQ(joined->GetLow(), arrayA->GetLow());
            // The temporary TArrayDataPointer objects last until the end of the full expression,
            // so they still exist while CompareValues reads through them.
            EXPECT_EQ(CompareValues(TArrayDataPointer(joined.Get()).Get(),
                                    TArrayDataPointer(arrayA.Get()).Get(),
                                    arrayA->GetElementType(),
                                    arrayA->GetLength()),
                      0);
        }
    });
    Try("Cat", [&] {
        if (!arrayA || !arrayB) {
            return;
        }
        TComPtr<IArrayNew> buffer;
        // Half the runs pass a nil buffer, the others one modelled on the first array and starting
        // at its low index. Its 0 to 30 elements may be too few for the joined result.
        if (gen.Chance(50)) {
            buffer = TJXArray::CreateAs(
                arrayA.Get(), static_cast<std::int32_t>(gen.Int(0, 30)), arrayA->GetLow(), {});
        }
        (void)Cat(arrayA.Get(),
                  arrayB.Get(),
                  buffer,
                  static_cast<std::uint8_t>(gen.Int(0, 3)),
                  static_cast<std::int32_t>(gen.Pick<std::int64_t>({-1, 0, 5, 40, 1000})),
                  gen.Index(arrayA->GetLow(), arrayA->GetHigh()),
                  gen.Index(arrayB->GetLow(), arrayB->GetHigh()));
    });
    Try("CatData", [&] { (void)CatData(a, b); });
    Try("JoinAdjacentSections", [&] { (void)JoinAdjacentSections(a, b); });
    Try("AppendData", [&] { (void)AppendData(a, b); });
    Try("AppendDataSameBase", [&] { (void)AppendDataSameBase(a, b); });
    Try("DataAtIndexData", [&] { (void)DataAtIndexData(a, b); });
    Try("Gather", [&] {
        if (arrayA && arrayB) {
            (void)GatherArrayElements(arrayA.Get(), arrayB.Get());
        }
    });
    Try("CatDataEx", [&] {
        TComPtr<IJXData> buffer;
        TComPtr<IJXData> joined = CatDataEx(a,
                                            b,
                                            buffer,
                                            static_cast<std::uint8_t>(gen.Int(0, 2)),
                                            static_cast<std::int32_t>(gen.Int(-1, 30)));
        // Feeds the result back together with the buffer left by the first call, as a caller
        // collecting blocks would. This covers the case where joined and buffer are related, which
        // a single call cannot reach.
        if (joined && gen.Chance(50)) {
            (void)CatDataEx(joined.Get(), b, buffer, 0, 30);
        }
    });
    Try("AlignNestedData", [&] {
        TComPtr<IJXData> buffer;
        TComPtr<IJXData> acc;
        auto maxLength = static_cast<std::int32_t>(gen.Int(-1, 15));
        auto maxCount = static_cast<std::int32_t>(gen.Int(0, 4));
        // Streams four blocks through one accumulator and one buffer, starting from nil. The
        // limits are drawn once outside the loop and stay fixed for the stream, while the mode may
        // change with each block. An exception ends the stream.
        for (IJXData *block : {a, b, a, b}) {
            acc = AlignNestedData(acc.Get(),
                                  block,
                                  buffer,
                                  static_cast<std::uint8_t>(gen.Int(0, 1)),
                                  maxLength,
                                  maxCount);
        }
    });
    Try("Overlap", [&] {
        std::int64_t left = 0;
        std::int64_t right = 0;
        (void)GetOverlap(a, b, left, right);
    });
    Try("SameData", [&] { (void)IdenticalData(a, b); });
}

// Both arrays must be set; the caller checks this. Their element types and index ranges are
// unrelated, so mixed types are common here.
void CheckArrays(TGen &gen, IArrayNew *a, IArrayNew *b)
{
    Try("ConvertArray", [&] {
        TComPtr<IArrayNew> converted =
            CopyArrayAs(a,
                        gen.Pick<TJXVarType>({vtFloat64, vtInt8, vtUInt32, vtInt64, vtFloat32}),
                        gen.Real(),
                        gen.Real(),
                        static_cast<std::int32_t>(gen.Int(-15, 3)));
        (void)converted;
    });
    // The argument goes down to -15, below minus the 12 elements that Data requests at most for a
    // stored array, so it can take away more than such an array holds.
    Try("CopyArrayWithExtra",
        [&] { (void)CopyArrayWithExtra(a, static_cast<std::int32_t>(gen.Int(-15, 3))); });
    Try("CopyArrayElements", [&] {
        // Writes into a new array modelled on b, because b belongs to the test data and is still
        // compared below. Both positions and the count may be negative or reach past either array.
        auto copy = TJXArray::CreateAs(b, {});
        if (copy) {
            CopyArrayElements(a,
                              static_cast<std::int32_t>(gen.Int(-2, 10)),
                              copy.Get(),
                              static_cast<std::int32_t>(gen.Int(-2, 10)),
                              static_cast<std::int32_t>(gen.Int(-2, 10)));
        }
    });
    Try("Equal", [&] {
        (void)ArraysEqual(a, b);
        (void)ArraysEqualInOverlap(a, b);
        (void)CompareArrays(a, b);
    });
    Try("MinMax", [&] {
        double min = 0;
        double max = 0;
        ArrayMinMax(a, min, max);
        std::int64_t imin = 0;
        std::int64_t imax = 0;
        ArrayMinMaxInteger(a, imin, imax);
    });
    Try("Variant", [&] { (void)ArrayItemAsVariant(a, gen.Index(a->GetLow(), a->GetHigh())); });
    Try("CommonType", [&] {
        (void)ScaledArraysCommonType(a, gen.Real(), gen.Real(), b, gen.Real(), gen.Real());
    });
    Try("Hex", [&] { (void)ArrayToHexText(a); });
}

TEST(DataRoutinesRandomTest, RoutinesStayWithinBoundsOnRandomData)
{
    // The seeds are fixed, so a run repeats with the same build. Each seed has its own generator,
    // so a failing case can be run alone by narrowing the loop to the seed that SCOPED_TRACE
    // prints.
    for (std::uint32_t seed = 1; seed <= 300; ++seed) {
        SCOPED_TRACE(seed);
        TGen gen(seed);
        TComPtr<IJXData> a = gen.Data(2);
        TComPtr<IJXData> b;
        // In about a third of the cases b is cut from a. The pair then has related element types
        // and positions, which two independent draws seldom give, so the joining routines get past
        // their compatibility tests more often.
        if (gen.Chance(30)) {
            Try("SubData", [&] { b = SubData(a.Get(), gen.Int(-1, 3), gen.Int(0, 5), sbmKeep); });
        } else {
            b = gen.Data(2);
        }
        // b is still nil if the cut raised or answered nil, and CheckPairs dereferences it.
        if (!b) {
            b = gen.Data(1);
        }
        // The checks share one generator, so an extra draw in one of them changes the arguments of
        // those that follow. They also share a, so a routine that altered its input would affect
        // the later checks.
        CheckSubData(gen, a.Get());
        CheckIndexRoutines(gen, a.Get());
        CheckQueries(gen, a.Get());
        CheckPairs(gen, a.Get(), b.Get());
        TComPtr<IArrayNew> arrayA = a->GetArray();
        TComPtr<IArrayNew> arrayB = b->GetArray();
        if (arrayA && arrayB) {
            CheckArrays(gen, arrayA.Get(), arrayB.Get());
        }
    }
}

} // namespace
} // namespace kelvara
