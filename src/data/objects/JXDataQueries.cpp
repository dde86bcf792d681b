/*
 * Answers questions about data objects (time stamp, unit, range, resolution, scaling, equality)
 * and derives variants of them without altering the input. Simple questions are answered from the
 * object's array or by walking its base chain. Changes of unit, range or scaling load the object
 * into a data factory, adjust the factory and build a new object, and the input itself is returned
 * where nothing would change. Scaling is handled by taking a scaled view apart into plain data,
 * gain and offset, working on the plain data and, where needed, putting the view back with
 * ApplyScaling. The functions hold no state between calls.
 */
#include "data/objects/JXDataQueries.h"

#include "common/UnitRoutines.h"
#include "data/arrays/JXArrayRoutines.h"
#include "data/arrays/JXDataExceptions.h"
#include "data/objects/IJXDataFactory.h"
#include "data/objects/JXDataCreation.h"
#include "data/objects/JXDataRoutines.h"
#include "data/objects/TJXCustomData.h"
#include "data/objects/TJXDataRangedScaled.h"
#include "data/objects/TJXDataScaler.h"
#include "foundation/ValueRecords.h"

#include <algorithm>
#include <cmath>

namespace kelvara {
namespace {

// The unit a rebuilt data object carries: the factory builds its scaled unit in preference
// to the plain one, so a known unit goes into both where a scaled unit is present.
void SetFactoryUnit(IJXDataFactory *factory, std::u16string_view unit)
{
    // An unknown unit means no change: whatever units the factory already holds stay in place.
    if (IsUnknownUnit(unit)) {
        return;
    }
    factory->SetUnit(WideString(unit));
    if (IsKnownUnit(factory->GetScaledUnit())) {
        factory->SetScaledUnit(WideString(unit));
    }
}

TComPtr<IArrayNew> ArrayOf(IJXData *data)
{
    return data ? data->GetArray() : nullptr;
}

// Hands `data` to `result` when it `matches`, and answers that.
bool TakeWhen(bool matches, IJXData *data, TComPtr<IJXData> &result)
{
    // Without a match result keeps its old value, unlike TryGetData and TryGetDataWithArray, which
    // assign it in either case.
    if (matches) {
        result = data;
    }
    return matches;
}

// The tolerance is relative to the smaller magnitude but never below 1e-12 absolute. Around 1000 a
// difference of up to about 1e-9 passes; between 0 and 1e-13 the relative part is 0 and the
// absolute floor lets the pair pass. A NaN on either side compares as different.
bool SameWithin(double a, double b)
{
    constexpr double tolerance = 1e-12;
    return std::fabs(a - b)
           <= std::max(std::min(std::fabs(a), std::fabs(b)) * tolerance, tolerance);
}

// Steps 1 and 2 shared by SameData and IdenticalData; answers whether they decided.
bool DecidedAsSame(IJXData *a, IJXData *b, bool &result)
{
    if (SameObject(a, b)) {
        result = true;
        return true;
    }
    // A missing base and an explicit default linear axis mean the same thing, so nil equals such
    // an axis on either side. The recursive comparisons reach this test for the bases too.
    if ((!a && IsDefaultLinearBase(b)) || (!b && IsDefaultLinearBase(a))) {
        result = true;
        return true;
    }
    if (!a || !b) {
        result = false;
        return true;
    }
    // Undecided is only answered with both pointers non-nil, which is why the callers dereference
    // them without a further test.
    return false;
}

// The pointers refer into the storage of items. Resizing may move that storage, so all of them are
// written anew, not just those of added elements. Any later resize of items outside this function
// leaves the pointers dangling.
template <class T>
void ResizeWithPointers(std::vector<T> &items, std::vector<T *> &pointers, std::size_t count)
{
    items.resize(count);
    pointers.resize(count);
    for (std::size_t i = 0; i < count; ++i) {
        pointers[i] = &items[i];
    }
}

} // namespace

// The nearest non-zero stamp wins, starting with data itself and going down the bases. 0 counts as
// "no stamp" and is also the answer when no level has one, or for nil.
std::int64_t GetTimeStampRecursive(IJXData *data)
{
    for (TComPtr<IJXData> level(data); level; level = level->GetBase()) {
        if (const std::int64_t timeStamp = level->GetTimeStamp()) {
            return timeStamp;
        }
    }
    return 0;
}

TComPtr<IJXDataLinear> GetLinearBase(IJXData *data)
{
    TComPtr<IJXDataLinear> linear;
    if (SupportsInBase<IJXDataLinear>(data, linear)) {
        return linear;
    }
    // With no linear axis found, the shared default axis stands in, so callers need no separate
    // case for data without one.
    return Query<IJXDataLinear>(DefaultLinearBase());
}

TComPtr<IJXData> GetRootBase(IJXData *data, bool bUnscaled)
{
    if (!data) {
        return nullptr;
    }
    // The search starts at the base, so data without a base gives nil and not itself.
    TComPtr<IJXData> root = data->GetBase();
    if (!root) {
        return nullptr;
    }
    while (TComPtr<IJXData> below = root->GetBase()) {
        root = below;
    }
    // Only the root found is unwrapped; scaled views passed on the way down have no effect on the
    // result.
    if (bUnscaled) {
        if (TComPtr<IJXDataScaled> scaled = Query<IJXDataScaled>(root)) {
            return scaled->GetPlainData();
        }
    }
    return root;
}

bool IsNumericData(IJXData *data)
{
    return Supports<IJXDataNumeric>(data);
}

bool DataHasElements(IJXData *data)
{
    TComPtr<IArrayNew> array = data ? data->GetArray() : nullptr;
    return array && array->GetLength() > 0;
}

bool TryGetData(IJXData *data, TComPtr<IJXData> &result)
{
    result = data;
    return data != nullptr;
}

bool TryGetDataWithArray(IJXData *data, TComPtr<IJXData> &result)
{
    result = data;
    return data && data->GetArray();
}

// Either returns true or throws EJXDInvalidData. By the time it throws, result has already been
// assigned.
bool GetDataWithArray(IJXData *data, TComPtr<IJXData> &result)
{
    if (!TryGetDataWithArray(data, result)) {
        throw EJXDInvalidData();
    }
    return true;
}

bool IsIndexData(IJXData *data)
{
    return IsIndexArray(ArrayOf(data).Get());
}

bool TryGetIntegerIndexData(IJXData *data, bool &bIs32, TComPtr<IJXData> &result)
{
    return TakeWhen(IsIntegerIndexData(data, bIs32), data, result);
}

bool IsIntegerIndexData(IJXData *data, bool &bIs32)
{
    return IsIntegerIndexArray(ArrayOf(data).Get(), bIs32);
}

bool TryGetIntegerSectionData(IJXData *data, bool &bIs32, TComPtr<IJXData> &result)
{
    return TakeWhen(IsIntegerSectionData(data, bIs32), data, result);
}

bool IsIntegerSectionData(IJXData *data, bool &bIs32)
{
    return IsIntegerSectionArray(ArrayOf(data).Get(), bIs32);
}

bool IsSectionData(IJXData *data, TJXVarType &elementType)
{
    return IsSectionArray(ArrayOf(data).Get(), elementType);
}

bool TryGetDataUnit(IJXData *data, WideString &unit)
{
    unit = GetDataUnit(data);
    return IsKnownUnit(unit);
}

bool SameDataUnit(IJXData *a, IJXData *b)
{
    return SameUnit(GetDataUnit(a), GetDataUnit(b));
}

WideString GetBaseUnit(IJXData *data)
{
    TComPtr<IJXDataNumeric> numeric;
    if (SupportsInBase<IJXDataNumeric>(data, numeric)) {
        return numeric->GetUnit();
    }
    return WideString(UnknownUnitText);
}

TComPtr<IJXData> DataWithUnit(IJXData *data, std::u16string_view unit)
{
    TComPtr<IJXDataNumeric> numeric = Query<IJXDataNumeric>(data);
    // Data that is not numeric has no unit to replace and is returned as it is, as is data whose
    // unit does not differ from the wanted one.
    if (!numeric || !DifferentUnit(numeric->GetUnit(), unit)) {
        return data;
    }
    TComPtr<IJXDataFactory> factory = CreateDataFactory(data);
    SetFactoryUnit(factory.Get(), unit);
    return factory->Build();
}

// A range stored with the data takes precedence, and the array is scanned only on request. Without
// a stored range and without a scan, min and max are left unwritten.
bool GetDataRange(IJXData *data, double &min, double &max, bool bFromArray)
{
    if (TComPtr<IJXDataRanged> ranged = Query<IJXDataRanged>(data)) {
        min = ranged->GetMin();
        max = ranged->GetMax();
        return true;
    }
    TComPtr<IArrayNew> array = ArrayOf(data);
    if (bFromArray && array) {
        ArrayMinMax(array.Get(), min, max);
        return min != 0 && max != 0;
    }
    return false;
}

// min and max are given in the units of data as the caller sees it, and are converted step by step
// to those of the raw array before being stored.
TComPtr<IJXData> DataWithRange(IJXData *data, double min, double max)
{
    if (!data) {
        return nullptr;
    }
    if (TComPtr<IJXDataRanged> ranged = Query<IJXDataRanged>(data)) {
        if (ranged->GetMin() == min && ranged->GetMax() == max) {
            return data;
        }
    }
    TComPtr<IJXDataScaled> scaled;
    double gain = 1;
    double offset = 0;
    TComPtr<IJXData> plain = GetDataScaling(data, scaled, gain, offset);
    // A zero gain cannot be inverted, so the range has no counterpart in plain units and data is
    // returned unchanged.
    if (gain == 0) {
        return data;
    }
    // Inverts value = plain * gain + offset. With gain 2 and offset 10, a wanted range of 10 to 30
    // becomes 0 to 10 in plain units.
    if (scaled) {
        min = (min - offset) / gain;
        max = (max - offset) / gain;
    }
    TComPtr<IJXDataFactory> factory = CreateDataFactory(plain.Get());
    // The factory keeps the range in units of the raw array; ranged plain data over a
    // gain/offset view has been unwrapped into the factory's own gain and offset.
    const double rawGain = factory->GetGain();
    const double rawOffset = factory->GetOffset();
    if (rawGain != 1 || rawOffset != 0) {
        min = (min - rawOffset) / rawGain;
        max = (max - rawOffset) / rawGain;
    }
    factory->SetMin(min);
    factory->SetMax(max);
    TComPtr<IJXData> built = factory->Build();
    // The view removed above goes back on with its gain, offset and unit, so the result shows the
    // range the caller asked for. With scaled nil, built is returned as it is.
    return ApplyScaling(built.Get(), scaled.Get());
}

TComPtr<IJXData> DataWithBounds(IJXData *data, const TBounds &bounds)
{
    return DataWithRange(data, bounds.rLow, bounds.rHigh);
}

double GetDataResolution(IJXData *data)
{
    // Works on unscaled data because a range in scaled units would not count raw codes.
    TComPtr<IJXData> plain = GetUnscaledData(data);
    TComPtr<IArrayNew> array = ArrayOf(plain.Get());
    if (!array) {
        return 0;
    }
    std::pair<double, double> range;
    const TComPtr<IJXDataRanged> ranged = Query<IJXDataRanged>(plain);
    if (ranged) {
        range = {ranged->GetMin(), ranged->GetMax()};
    }
    return CodeResolution(array->GetElementType(), ranged ? &range : nullptr);
}

// The result is in bits. For integer types a range, both ends included, gives the logarithm of its
// number of codes: 0 to 4095 is 4096 codes, hence 12 bits. Without a range it is the full width of
// the type. The type test relies on the integer types lying together between vtInt8 and vtUInt64.
double CodeResolution(TJXVarType type, const std::pair<double, double> *rawRange)
{
    if (type >= vtInt8 && type <= vtUInt64) {
        if (rawRange) {
            const double span = rawRange->second - rawRange->first + 1;
            // An inverted range has no codes, and the logarithm is not defined for it.
            return span > 0 ? std::log2(span) : 0;
        }
        return 8.0 * JXVarTypeSize(type);
    }
    switch (type) {
    // The significand precision of IEEE single and double, counting the implicit leading bit.
    case vtFloat32:
        return 24;
    case vtFloat64:
        return 53;
    case vtBool8:
    case vtBool16:
        return 1;
    default:
        return 0;
    }
}

TComPtr<IJXData> ScaleData(IJXData *data, double gain, double offset, std::u16string_view unit)
{
    // An identity scaling can still be a change of unit, so data is returned here only if no unit
    // is asked for or it already has that unit.
    if (gain == 1 && offset == 0) {
        if (IsUnknownUnit(unit)) {
            return data;
        }
        TComPtr<IJXDataNumeric> numeric = Query<IJXDataNumeric>(data);
        if (numeric && SameUnit(numeric->GetUnit(), unit)) {
            return data;
        }
    }
    // Detects a scaling that undoes an existing view and returns the plain data instead of
    // stacking another. For a view with gain 2 and offset 3 that is gain 0.5 and offset -1.5. The
    // comparison is exact, so a pair that misses through rounding takes the general path below.
    // The test for zero also protects 1 / gain.
    if (gain != 0) {
        TComPtr<IJXDataScaled> view = Query<IJXDataScaled>(data);
        if (view && view->GetGain() == 1 / gain && offset == (0 - gain) * view->GetOffset()) {
            TComPtr<IJXData> plain = view->GetPlainData();
            if (TComPtr<IJXDataNumeric> numeric = Query<IJXDataNumeric>(plain)) {
                const WideString plainUnit = numeric->GetUnit();
                // The plain data may replace the view only if its unit is the one requested or,
                // with none requested, if dropping the view does not change the unit.
                if (SameUnit(unit, plainUnit)
                    || (IsUnknownUnit(unit) && SameUnit(plainUnit, view->GetUnit()))) {
                    return plain;
                }
            }
        }
    }
    if (!data) {
        return nullptr;
    }
    // No gain/offset view can stand over data objects: nested data gets a scaled view.
    if (TComPtr<IArrayNew> array = data->GetArray();
        array && array->GetElementType() == vtIJXData) {
        return NewData<TJXDataScaler>(TComPtr<IJXData>(data), gain, offset, WideString(unit));
    }
    TComPtr<IJXDataFactory> factory = CreateDataFactory(data);
    // Composes the two scalings into one: (raw * g + o) * gain + offset. A factory at gain 2 and
    // offset 3, scaled by 10 and 1, ends at gain 20 and offset 31.
    factory->SetGain(factory->GetGain() * gain);
    factory->SetOffset(factory->GetOffset() * gain + offset);
    SetFactoryUnit(factory.Get(), unit);
    return factory->Build();
}

TComPtr<IJXData> ApplyScaling(IJXData *data, IJXDataScaled *scaled)
{
    if (!scaled) {
        return data;
    }
    return ScaleData(data, scaled->GetGain(), scaled->GetOffset(), scaled->GetUnit());
}

// Takes off a scaling in either of its two forms: a scaled data object, or a gain/offset view used
// as the array. For the second form a raw object is built and a matching view is made for scaled,
// so callers can treat both alike. scaled is nil when there was nothing to take off, and data
// itself is returned.
TComPtr<IJXData> GetUnscaledData(IJXData *data, TComPtr<IJXDataScaled> &scaled)
{
    scaled = Query<IJXDataScaled>(data);
    if (scaled) {
        return scaled->GetPlainData();
    }
    TComPtr<IArrayNew> array = ArrayOf(data);
    TComPtr<IArrayNewGainOffset> view = Query<IArrayNewGainOffset>(array);
    if (!view) {
        return data;
    }
    TComPtr<IJXDataFactory> factory = CreateDataFactory(data);
    // The raw object gets no unit, since the unit belongs to the scaled values; it goes to the
    // view made below.
    factory->SetUnit(WideString(UnknownUnitText));
    factory->SetGain(1);
    factory->SetOffset(0);
    if (!factory->GetRanged()) {
        factory->SetArray(view->GetSource());
    }
    TComPtr<IJXData> raw = factory->Build();
    const WideString unit = GetDataUnit(data);
    // Ranged raw data gets the ranged kind of view, other data the plain scaler.
    if (Supports<IJXDataRanged>(raw.Get())) {
        scaled = NewData<TJXDataRangedScaled>(raw, view->GetGain(), view->GetOffset(), unit);
    } else {
        scaled = NewData<TJXDataScaler>(raw, view->GetGain(), view->GetOffset(), unit);
    }
    return raw;
}

TComPtr<IJXData> GetUnscaledData(IJXData *data)
{
    TComPtr<IJXDataScaled> scaled;
    return GetUnscaledData(data, scaled);
}

// For nil both outputs are cleared, so no value from an earlier call survives.
bool TryGetUnscaledData(IJXData *data, TComPtr<IJXData> &plain, TComPtr<IJXDataScaled> &scaled)
{
    if (!data) {
        plain = nullptr;
        scaled = nullptr;
        return false;
    }
    plain = GetUnscaledData(data, scaled);
    return true;
}

bool TryGetUnscaledDataWithArray(IJXData *data,
                                 TComPtr<IJXData> &plain,
                                 TComPtr<IJXDataScaled> &scaled)
{
    return TryGetUnscaledData(data, plain, scaled) && plain && plain->GetArray();
}

bool GetUnscaledDataWithArray(IJXData *data,
                              TComPtr<IJXData> &plain,
                              TComPtr<IJXDataScaled> &scaled)
{
    if (!TryGetUnscaledDataWithArray(data, plain, scaled)) {
        throw EJXDInvalidData();
    }
    return true;
}

// Recognises scaled data objects only. A gain/offset view used as the array is left in place and
// reported as gain 1 and offset 0, where GetUnscaledData would remove it.
TComPtr<IJXData>
GetDataScaling(IJXData *data, TComPtr<IJXDataScaled> &scaled, double &gain, double &offset)
{
    scaled = Query<IJXDataScaled>(data);
    if (scaled) {
        gain = scaled->GetGain();
        offset = scaled->GetOffset();
        return scaled->GetPlainData();
    }
    gain = 1;
    offset = 0;
    return data;
}

TComPtr<IJXData> GetDataScalingEx(IJXData *data, double &gain, double &offset)
{
    TComPtr<IJXDataScaled> scaled;
    return GetDataScaling(data, scaled, gain, offset);
}

bool TryGetDataScaling(IJXData *data, TComPtr<IJXData> &plain, double &gain, double &offset)
{
    // For nil only plain is set; gain and offset keep what the caller had in them.
    if (!data) {
        plain = nullptr;
        return false;
    }
    plain = GetDataScalingEx(data, gain, offset);
    return true;
}

bool TryGetDataScalingWithArray(IJXData *data,
                                TComPtr<IJXData> &plain,
                                double &gain,
                                double &offset)
{
    return TryGetDataScaling(data, plain, gain, offset) && plain && plain->GetArray();
}

TComPtr<IJXData> GetDataScalingAndUnit(
    IJXData *data, TComPtr<IJXDataScaled> &scaled, double &gain, double &offset, WideString &unit)
{
    TComPtr<IJXData> plain = GetDataScaling(data, scaled, gain, offset);
    // The view's unit is the one that fits the values of data; the plain data returned may carry
    // another.
    if (scaled) {
        unit = scaled->GetUnit();
    } else if (TComPtr<IJXDataNumeric> numeric = Query<IJXDataNumeric>(data)) {
        unit = numeric->GetUnit();
    } else {
        unit = WideString(UnknownUnitText);
    }
    return plain;
}

// Replaces data in place by its plain data. When it returns false, data is the same object as
// before and gain and offset are 1 and 0, so callers may apply them without asking.
bool UnwrapScaling(TComPtr<IJXData> &data, double &gain, double &offset)
{
    TComPtr<IJXDataScaled> scaled;
    data = GetDataScaling(data.Get(), scaled, gain, offset);
    return scaled != nullptr;
}

// Two interface pointers to one object can differ in address, so unequal pointers are compared
// again by object identity.
bool SameObject(IInterface *a, IInterface *b)
{
    return a == b || Identity(a) == Identity(b);
}

bool SameScaling(IJXDataScaled *a, IJXDataScaled *b)
{
    if (SameObject(a, b)) {
        return true;
    }
    // Only gain and offset count; views that differ just in unit have the same scaling. One nil
    // and one non-nil never match.
    return a && b && SameWithin(a->GetGain(), b->GetGain())
           && SameWithin(a->GetOffset(), b->GetOffset());
}

// The looser comparison: flags are ignored and the arrays need to agree only where they overlap.
// The recursion over the bases ends once DecidedAsSame settles a pair, at the latest when both are
// nil. The arrays come last, so they are compared only if everything else agrees.
bool SameData(IJXData *a, IJXData *b)
{
    bool result = false;
    if (DecidedAsSame(a, b, result)) {
        return result;
    }
    return a->GetTimeStamp() == b->GetTimeStamp() && SameDataUnit(a, b)
           && SameData(a->GetBase().Get(), b->GetBase().Get())
           && ArraysEqualInOverlap(a->GetArray().Get(), b->GetArray().Get());
}

// The strict counterpart of SameData: flags must match as well, the arrays must be equal as a
// whole, and the same strictness applies to all bases down the chain.
bool IdenticalData(IJXData *a, IJXData *b)
{
    bool result = false;
    if (DecidedAsSame(a, b, result)) {
        return result;
    }
    return a->GetFlags() == b->GetFlags() && a->GetTimeStamp() == b->GetTimeStamp()
           && SameDataUnit(a, b) && IdenticalData(a->GetBase().Get(), b->GetBase().Get())
           && ArraysEqual(a->GetArray().Get(), b->GetArray().Get());
}

// Existing elements up to count are kept. datas and pointers must be resized together through this
// function for the pointers to stay valid.
void SetDataArrayLength(TIJXDataDynArray &datas, TIJXDataPtrDynArray &pointers, std::size_t count)
{
    ResizeWithPointers(datas, pointers, count);
}

void SetArrayArrayLength(TIJXArrayDynArray &arrays,
                         TIJXArrayPtrDynArray &pointers,
                         std::size_t count)
{
    ResizeWithPointers(arrays, pointers, count);
}

} // namespace kelvara
