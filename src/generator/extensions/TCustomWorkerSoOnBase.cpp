/*
 * Computes a linear or exponential course over an index axis, whole or cut to a range. Each run
 * checks the base, takes the needed part of it and puts the result into output 0. The ramp also
 * records where its result ended, and CutFlags compares this with the next FLow to decide whether
 * the stream goes on.
 */
#include "generator/extensions/TCustomWorkerSoOnBase.h"

#include "data/arrays/JXDataExceptions.h"
#include "data/arrays/TJXArray.h"
#include "data/objects/JXDataCreation.h"
#include "data/objects/JXSubData.h"
#include "data/objects/TJXDataLinear.h"
#include "data/objects/TJXDataNumeric.h"

#include <cmath>

namespace kelvara {

void TCustomWorkerSoOnBase::SetBase(TComPtr<IJXData> value)
{
    if (value.Get() != FBase.Get()) {
        FBase = std::move(value);
        FPossiblyInStream = false;
    }
}

void TCustomWorkerSoOnBase::CheckBase() const
{
    if (FBase && !Supports<IJXDataLinear>(FBase.Get())) {
        throw EJXDUnsupportedInputBase();
    }
}

TComPtr<IJXData> TCustomWorkerSoOnBase::CutFlags(IJXData *data) const
{
    // A result with FLow 0 and FLength 100 leaves FLastHigh at 99, so only a next FLow of 100
    // continues it.
    const bool continues = FPossiblyInStream && FLow == FLastHigh + 1;
    return DataChangeFlags(
        data, DataFlagContinues | FExtraFlags, (continues ? DataFlagContinues : 0) | FExtraFlags);
}

TComPtr<IJXData> TCustomWorkerSoOnBase::BasePart() const
{
    if (!FBase || FLength <= 0) {
        return FBase;
    }
    return CutFlags(SubData(FBase.Get(), FLow, FLength).Get());
}

void TCustomWorkerSoOnBase::Bookkeeping() noexcept
{
    // A result flagged as ending its block is not continued, whatever the next FLow is.
    FPossiblyInStream = (FExtraFlags & DataFlagEnds) == 0;
    FLastHigh = FLow + FLength - 1;
}

void TWorkerSoRamp::DoWork()
{
    CheckBase();
    TComPtr<TJXDataLinear> ramp = NewData<TJXDataLinear>(/*continuous=*/true);
    ramp->SetBase(BasePart());
    ramp->SetStart(FStart);
    ramp->SetDelta(FDelta);
    ramp->SetUnit(FUnit);
    TComPtr<IJXData> result(ramp);
    if (FLength > 0) {
        result = CutFlags(SubData(result.Get(), FLow, FLength, sbmKeep).Get());
    }
    *GetOutput(0) = result;
    Bookkeeping();
}

void TWorkerSoExponential::DoWork()
{
    CheckBase();
    if (FElementType != vtFloat32 && FElementType != vtFloat64) {
        throw EJXDUnsupportedDataType();
    }
    const std::int32_t n = std::max(FLength, 0);
    TComPtr<IJXData> base = BasePart();
    TComPtr<TJXDataNumeric> course = CreateNumericData(FElementType, FUnit, FLow);
    course->SetBase(base);
    course->SetFlags(base ? base->GetFlags() : DataFlagContinuous | DataFlagEnds);
    TComPtr<IArrayNew> values = TJXArray::CreateForOverwrite(FElementType, n, FLow);
    {
        // Written under the array's write access, which its reference gives back on every
        // way out.
        const TComPtr<IArrayNewAccessor> access = values->GetAccessor();
        void *data = access->GetDataPointer();
        // The step is the logarithm of the ratio between neighbours, so FStart and FStop must be
        // nonzero and of the same sign. From 1000 to 8000 with n = 4 it is ln(8) / 3 = ln(2),
        // giving 1000, 2000, 4000, 8000.
        const double step = n >= 2 ? std::log(FStop / FStart) / (n - 1) : 0;
        for (std::int32_t i = 0; i < n; ++i) {
            // Both ends are stored as given, so rounding in exp cannot shift them; a single
            // element gets FStart.
            const double value = i == 0 ? FStart : i == n - 1 ? FStop : FStart * std::exp(i * step);
            if (FElementType == vtFloat32) {
                static_cast<float *>(data)[i] = static_cast<float>(value);
            } else {
                static_cast<double *>(data)[i] = value;
            }
        }
    }
    course->SetArray(values);
    *GetOutput(0) = TComPtr<IJXData>(course);
}

} // namespace kelvara
