/*
 * Takes a data object apart into array, base, flags, unit, axis, range and scaling, lets callers
 * replace single values and builds a new object from them. The switches for numeric, linear and
 * ranged decide which class Build makes, and the setters keep them consistent: setting an axis
 * value, a range limit or a unit turns on what it needs. SetArray derives several switches from
 * the new array, so values meant to override them must be set after it. Gain and offset are kept
 * apart from the raw array until Build puts them back.
 */
#include "data/objects/TJXDataFactory.h"

#include "common/UnitRoutines.h"
#include "data/arrays/ArrayNewGainOffset.h"
#include "data/arrays/JXArrayInterfacesImplicit.h"
#include "data/arrays/TArrayLinear.h"
#include "data/objects/JXDataRoutines.h"
#include "data/objects/TJXDataLinear.h"
#include "data/objects/TJXDataRanged.h"
#include "platform/rtl/Exception.h"

namespace kelvara {
namespace {

// Relies on the enum order: whatever lies between vtInt8 and vtFloat64 counts as numeric,
// including types inserted there later.
bool IsNumericElementType(TJXVarType type) noexcept
{
    return type >= vtInt8 && type <= vtFloat64;
}

// The unbounded axis itself (not a slice of it) stays unbounded when rebuilt.
bool IsWholeAxis(IArrayNew *array)
{
    return array->GetLow() == TJXVirtualArrayLinearFloat64::FixedLow
           && array->GetHigh() == TJXVirtualArrayLinearFloat64::FixedHigh;
}

} // namespace

TJXDataFactory::TJXDataFactory(IJXData *data, bool bWithScalerSupport)
    : FUnit(UnknownUnitText)
    , FScaledUnit(UnknownUnitText)
{
    if (!data) {
        return;
    }
    TComPtr<IJXData> plain(data);
    // Scaled data is replaced by its plain data, and its scaling is remembered as gain and offset;
    // everything below reads from plain.
    if (bWithScalerSupport) {
        if (TComPtr<IJXDataScaled> scaled = Query<IJXDataScaled>(data)) {
            plain = scaled->GetPlainData();
            FGain = scaled->GetGain();
            FOffset = scaled->GetOffset();
            FScaledUnit = scaled->GetUnit();
        }
    }
    FBase = plain->GetBase();
    FFlags = plain->GetFlags();
    FTimeStamp = plain->GetTimeStamp();
    FImplicit = true;
    FExplicit = true;
    FArray_ = plain->GetArray();

    if (TComPtr<IJXDataNumeric> numeric = Query<IJXDataNumeric>(plain)) {
        FNumeric = true;
        FUnit = numeric->GetUnit();
    } else if (FArray_ && FArray_->GetElementType() == vtIJXData) {
        FUnit = GetDataUnit(plain.Get());
    }
    if (TComPtr<IJXDataLinear> linear = Query<IJXDataLinear>(plain)) {
        FLinear = true;
        FStart = linear->GetStart();
        FDelta = linear->GetDelta();
    }
    if (TComPtr<IJXDataRanged> ranged = Query<IJXDataRanged>(plain)) {
        FRanged = true;
        FMin = ranged->GetMin();
        FMax = ranged->GetMax();
        if (TComPtr<IArrayNewGainOffset> view = Query<IArrayNewGainOffset>(FArray_)) {
            const double gain = view->GetGain();
            const double offset = view->GetOffset();
            // The range is brought back to raw values: shown limits -10..10 with gain 2 and offset
            // 4 become -7..3. A gain of 0 cannot be undone, so the range is dropped and the data
            // goes on as not ranged.
            if (gain == 0) {
                FMin = 0;
                FMax = 0;
                FRanged = false;
            } else {
                FMin = (FMin - offset) / gain;
                FMax = (FMax - offset) / gain;
            }
            // The view is kept so that Build can use it again if the scaling is still the same.
            FArrayWrapped = FArray_;
            FArray_ = view->GetSource();
            // Joins the outer scaling with the view's. Outer gain 2 and offset 1 over gain 3 and
            // offset 4 give offset 1 + 2 * 4 = 9 and gain 6. The offset must come first, as it
            // needs the old FGain.
            FOffset = FOffset + FGain * offset;
            FGain = FGain * gain;
        }
    }
}

void TJXDataFactory::SetImplicit(bool value)
{
    if (value == FImplicit) {
        return;
    }
    FImplicit = value;
    // A linear axis is always implicit, so it cannot outlast this switch.
    if (!value) {
        SetLinear(false);
    }
}

void TJXDataFactory::SetArray(TComPtr<IArrayNew> value)
{
    SetExplicit(static_cast<bool>(value));
    if (value) {
        SetNumeric(IsNumericElementType(value->GetElementType()));
    }
    SetImplicit(Supports<IJXArrayImplicit>(value.Get()));
    // Must follow the other switches, since turning linear on also turns on implicit and numeric.
    // Range, gain and offset stay as they were.
    SetLinear(Supports<IJXArrayLinear>(value.Get()));
    FArray_ = std::move(value);
    // The old view shows the previous array; reusing it in Build would bring back the replaced
    // samples.
    FArrayWrapped = nullptr;
}

void TJXDataFactory::SetUnit(WideString value)
{
    SetNumeric(true);
    FUnit = std::move(value);
}

void TJXDataFactory::SetLinear(bool value)
{
    if (value == FLinear) {
        return;
    }
    FLinear = value;
    // Turning linear off leaves implicit and numeric alone, as both can hold without an axis.
    if (value) {
        SetImplicit(true);
        SetNumeric(true);
    }
}

void TJXDataFactory::SetStart(double value)
{
    SetLinear(true);
    FStart = value;
}

void TJXDataFactory::SetDelta(double value)
{
    SetLinear(true);
    FDelta = value;
}

void TJXDataFactory::SetRanged(bool value)
{
    if (value == FRanged) {
        return;
    }
    FRanged = value;
    if (value) {
        SetNumeric(true);
    }
}

void TJXDataFactory::SetMin(double value)
{
    SetRanged(true);
    FMin = value;
}

void TJXDataFactory::SetMax(double value)
{
    SetRanged(true);
    FMax = value;
}

void TJXDataFactory::SetIsScaled(bool value)
{
    // Passing true changes nothing: whether data is scaled follows from gain and offset alone.
    if (!value) {
        FGain = 1;
        FOffset = 0;
    }
}

TComPtr<IJXData> TJXDataFactory::Build()
{
    const WideString unit = IsKnownUnit(FScaledUnit) ? FScaledUnit : FUnit;
    // The scaling still to put on the built object's array as a gain/offset view.
    double gain = FGain;
    double offset = FOffset;
    TComPtr<TJXCustomData> result;
    if (FNumeric && FLinear && !FRanged) {
        TComPtr<TJXDataLinear> linear;
        if (FArray_ && gain == 1 && offset == 0) {
            linear = NewData<TJXDataLinear>(FArray_, /*continuous=*/true);
        } else {
            linear = NewData<TJXDataLinear>(/*continuous=*/true);
            if (FDelta == 0) {
                throw Exception("TJXDataFactory: JXDataLinear.Delta may not be 0!");
            }
            // The scaling goes into the axis itself: start 10 and delta 0.5 with gain 2 and offset
            // 3 become start 23 and delta 1.
            linear->SetStart(gain * FStart + offset);
            linear->SetDelta(gain * FDelta);
            // The new axis is unbounded, so a bounded one is cut back to its old index range.
            if (FArray_ && !IsWholeAxis(FArray_.Get())) {
                linear->SetArray(
                    linear->GetArray()->SliceFromTo(FArray_->GetLow(), FArray_->GetHigh()));
            }
            // Already contained in start and delta; without this reset the view below would scale
            // the axis a second time.
            gain = 1;
            offset = 0;
        }
        linear->SetUnit(unit);
        result = linear;
    } else if (FNumeric && FRanged) {
        auto ranged = NewData<TJXDataRanged>();
        double min = FMin * gain + offset;
        double max = FMax * gain + offset;
        // A negative gain turns the limits around: 1..3 with gain -1 gives -1 and -3.
        if (min > max) {
            std::swap(min, max);
        }
        ranged->SetMin(min);
        ranged->SetMax(max);
        ranged->SetUnit(unit);
        ranged->SetArray(FArray_);
        result = ranged;
    } else if (FNumeric) {
        auto numeric = NewData<TJXDataNumeric>();
        numeric->SetUnit(unit);
        numeric->SetArray(FArray_);
        result = numeric;
    } else if (!FRanged) {
        result = NewData<TJXCustomData>();
        result->SetArray(FArray_);
    } else {
        // Ranged without being numeric: no class carries a range over non-numeric elements.
        return nullptr;
    }
    result->SetBase(FBase);
    result->SetFlags(FFlags);
    result->SetTimeStamp(FTimeStamp);

    TComPtr<IArrayNew> array = result->GetArray();
    if ((gain != 1 || offset != 0) && array) {
        TComPtr<IArrayNewGainOffset> wrapped = Query<IArrayNewGainOffset>(FArrayWrapped);
        // The old view fits only if its gain and offset equal the total scaling exactly; an
        // additional outer scaling needs a new view.
        if (wrapped && wrapped->GetGain() == gain && wrapped->GetOffset() == offset) {
            result->SetArray(FArrayWrapped);
        } else {
            result->SetArray(CreateArrayGainOffset(array.Get(), gain, offset, /*bMerge=*/true));
        }
    }
    return result;
}

TComPtr<IJXDataFactory> CreateDataFactory(IJXData *data)
{
    return TComPtr<IJXDataFactory>(new TJXDataFactory(data, /*bWithScalerSupport=*/true));
}

} // namespace kelvara
