/*
 * Turns settings in physical units into settings in codes, lets an owned raw worker generate the
 * block, and scales that block back. A run and an empty result both go through PrepareRawWorker
 * first, so they agree on element type, range and unit. The gain and offset it returns decide the
 * last step: with gain 1 and offset 0 the raw block is already physical and is passed on as it is.
 */
#include "synthesis/TWorkerSignalGenerator.h"

#include "common/JxMath.h"
#include "data/arrays/JXVarTypeRoutines.h"
#include "data/objects/JXDataQueries.h"
#include "platform/rtl/CheckedMath.h"
#include "platform/rtl/Exception.h"

#include <cmath>

namespace kelvara {

namespace {

bool IsIdentity(double gain, double offset) noexcept
{
    return gain == 1 && offset == 0;
}

} // namespace

TWorkerSignalGenerator::TWorkerSignalGenerator()
    : FWorkerSignalGeneratorRaw(CreateObject<TWorkerSignalGeneratorRaw>())
{}

TWorkerSignalGenerator::~TWorkerSignalGenerator()
{
    FWorkerSignalGeneratorRaw->Free();
}

void TWorkerSignalGenerator::PrepareRawWorker(double &gain, double &offset)
{
    TWorkerSignalGeneratorRaw &raw = *FWorkerSignalGeneratorRaw;
    if (FAutoDetermineRange && FNoiseAmplitude == 0) {
        // This overwrites the stored range, so the getters report the derived bounds afterwards. A
        // negative amplitude gives them in reverse: offset 1 with amplitude -3 yields 4 and -2,
        // hence the ordering step.
        FRangeMin = FOffset - FAmplitude;
        FRangeMax = FOffset + FAmplitude;
        OrderDouble(FRangeMin, FRangeMax);
    }
    // The bounds are compared as ordered numbers: a NaN is an invalid operation.
    if (std::isnan(FRangeMin) || std::isnan(FRangeMax)) {
        RaiseInvalidOp();
    }
    if (FRangeMin > FRangeMax) {
        throw Exception(ClassName() + " : RangeMax must be bigger than RangeMin.");
    }
    if (FRawMin > FRawMax || (FRawMin == FRawMax && FRawMin != 0)) {
        throw Exception(ClassName()
                        + " : RawMax must be bigger than RawMin, or both must be zero.");
    }

    if (FResolution >= 1 && FResolution <= 64) {
        const auto bits = static_cast<std::uint8_t>(FResolution);
        const double codes = std::ldexp(1.0, FResolution);
        const double half = std::ldexp(1.0, FResolution - 1);
        gain = (FRangeMax - FRangeMin) / codes;
        // Resolution 8 over -128..128 gives gain 256 / 256 = 1 from -128, so signed codes equal
        // the physical values.
        if (gain == 1 && FRangeMin == -half) {
            raw.SetDataType(SignedJXVarTypeForBits(bits));
            raw.SetRangeMin(-half);
            raw.SetRangeMax(half - 1);
            offset = 0;
        } else {
            // Resolution 8 over 0..10 gives gain 10 / 256 = 0.0390625 and codes 0..255; code 128
            // reads 5.
            raw.SetDataType(UnsignedJXVarTypeForBits(bits));
            raw.SetRangeMin(0);
            raw.SetRangeMax(codes - 1);
            offset = FRangeMin;
        }
    } else if (FRawMin != 0 || FRawMax != 0) {
        // The checks above leave RawMax greater than RawMin here, so subtracting 1 cannot
        // overflow.
        const std::int64_t top = FIsRangeMaxReachable ? FRawMax : FRawMax - 1;
        raw.SetRangeMin(static_cast<double>(FRawMin));
        raw.SetRangeMax(static_cast<double>(top));
        raw.SetDataType(JXVarTypeForRangeUnsigned(FRawMin, top));
        // The code span can exceed the signed 64-bit range (the whole Int64 codes); the
        // 64-bit mantissa of long double holds it exactly.
        const long double span = static_cast<long double>(FRawMax) - FRawMin;
        // The gain uses the full span even when RawMax itself is not reachable. Codes 100..300
        // over 0..50 give gain 0.25 and offset -25, so code 300 reads 50.
        gain = (FRangeMax - FRangeMin) / static_cast<double>(span);
        offset = FRangeMin - gain * static_cast<double>(FRawMin);
    } else {
        raw.SetDataType(vtFloat32);
        gain = 1;
        offset = 0;
    }

    if (IsIdentity(gain, offset)) {
        raw.SetUnit_(FUnit_);
        raw.SetRangeMin(FRangeMin);
        raw.SetRangeMax(FRangeMax);
        raw.SetAmplitude(FAmplitude);
        raw.SetOffset(FOffset);
        raw.SetNoiseAmplitude(FNoiseAmplitude);
    } else {
        raw.SetUnit_(u"?");
        raw.SetAmplitude(CheckedDivide(FAmplitude, gain));
        // The distance from the range's bottom is converted to codes and added to the lowest code:
        // in that example, offset 25 becomes 100 + 25 / 0.25 = 200.
        raw.SetOffset(raw.GetRangeMin() + CheckedDivide(FOffset - FRangeMin, gain));
        raw.SetNoiseAmplitude(CheckedDivide(FNoiseAmplitude, gain));
    }
}

void TWorkerSignalGenerator::DoWork()
{
    double gain = 1;
    double offset = 0;
    PrepareRawWorker(gain, offset);
    TComPtr<IJXData> block;
    FWorkerSignalGeneratorRaw->Process(block, GetInput(0).Get());
    if (!IsIdentity(gain, offset)) {
        block = ScaleData(block.Get(), gain, offset, FUnit_);
    }
    if (const PIJXData slot = GetOutput(0)) {
        *slot = block;
    }
}

TComPtr<IJXData> TWorkerSignalGenerator::GetEmptyResult()
{
    double gain = 1;
    double offset = 0;
    PrepareRawWorker(gain, offset);
    TComPtr<IJXData> result = FWorkerSignalGeneratorRaw->GetEmptyResult();
    if (!IsIdentity(gain, offset)) {
        result = ScaleData(result.Get(), gain, offset, FUnit_);
    }
    return result;
}

} // namespace kelvara
