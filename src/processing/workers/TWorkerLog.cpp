/*
 * Maps numeric input to scaled logarithms in a new array. DoWork splits the input into raw
 * elements plus a linear scaling, derives the result's range from the input's where that is
 * possible, and then works through the elements in pieces: scale, take logarithms, store. The
 * range and the values for bases other than 10 share the Scaled helper, while base 10 values go
 * through the vector routine.
 */
#include "processing/workers/TWorkerLog.h"

#include "common/SeriesRoutines.h"
#include "common/UnitRoutines.h"
#include "data/arrays/JXElementKind.h"
#include "data/arrays/JXVarTypeRoutines.h"
#include "data/arrays/TJXArray.h"
#include "data/objects/JXDataCreation.h"
#include "data/objects/JXDataQueries.h"
#include "platform/rtl/Exception.h"
#include "platform/vector/VectorLog10.h"
#include "processing/workers/ScaledInput.h"
#include "processing/workers/WorkerResults.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <utility>

namespace kelvara {
namespace {

// Values converted and mapped at a time: the piece stays in the first-level cache.
constexpr std::int32_t MapPieceLength = 1024;

// The value written for values that are not positive.
constexpr double NoLogarithm = -1000;

} // namespace

TWorkerLog::TWorkerLog()
{
    SetBase(10);
    SetGain(20);
}

// A base that SetBase refuses leaves the constructor's base 10 in force for this record.
TComPtr<IJXData> TWorkerLog::Perform(IJXData *data, double gain, double base)
{
    return ProcessOnce<TWorkerLog>(data, [&](TWorkerLog &worker) {
        worker.SetGain(gain);
        worker.SetBase(base);
    });
}

void TWorkerLog::SetBase(double value)
{
    // Base 1 has no logarithm: every value would divide by ln 1 = 0.
    if (value > 0 && value != 1 && std::isfinite(value)) {
        ChangeProperty(FBase, value, "Base");
    }
}

void TWorkerLog::SetGain(double value)
{
    ChangeProperty(FGain, value, "Gain");
}

TComPtr<IJXData> TWorkerLog::GetEmptyResult()
{
    return CreateNumericData(u"?");
}

// Bases 10, e and 2 have their own library functions because the quotient of two rounded
// logarithms can miss exact powers: ln 1000 / ln 10 comes out just under 3 in double arithmetic.
// The base is compared exactly, so a value merely close to 10 takes the quotient.
double TWorkerLog::Scaled(double v) const noexcept
{
    if (FBase == 10) {
        return FGain * std::log10(v);
    }
    if (FBase == std::numbers::e) {
        return FGain * std::log(v);
    }
    if (FBase == 2) {
        return FGain * std::log2(v);
    }
    return FGain * (std::log(v) / std::log(FBase));
}

bool TWorkerLog::OutputRange(
    IJXData *plain, double gain, double offset, double &min, double &max) const
{
    double low = 0;
    double high = 0;
    if (!GetDataRange(plain, low, high, true)) {
        return false;
    }
    // The range of the raw values, scaled as the values are.
    low = low * gain + offset;
    high = high * gain + offset;
    if (low > high) {
        std::swap(low, high);
    }
    // The negated comparison also turns away a NaN. With no positive upper end there is no
    // logarithm to take, and the result goes without a range.
    if (!(high > 0) || !std::isfinite(high) || !std::isfinite(low)) {
        return false;
    }
    // For an input range of −10 to 10, a resolution of 8 and the default settings, the maximum is
    // 20 and the minimum 20·log10(10 / 4096), about −52.2, before the span is rounded to nice
    // divisions.
    max = Scaled(high);
    // Without a positive minimum: 16 times below the smallest step the data resolves.
    min = low > 0 ? Scaled(low) : Scaled(high / std::exp2(GetDataResolution(plain) + 4));
    if (!std::isfinite(min) || !std::isfinite(max)) {
        return false;
    }
    // A negative gain or a base below 1 turns the order of the two ends round.
    if (min > max) {
        std::swap(min, max);
    }
    // The range is optional, so a span that cannot be rounded costs the result only its range and
    // not its values.
    try {
        NiceSpanForDivisions(min, max);
    } catch (const Exception &) {
        return false;
    }
    return true;
}

void TWorkerLog::DoWork()
{
    const TNumericInput in = SplitNumericInput(GetInput(0).Get());
    if (!in.Array) {
        return;
    }
    // The scaling the kernel applies.
    const double gain = in.Gain;
    const double offset = in.Offset;
    const TJXVarType type = in.Array->GetElementType();
    const TJXVarType resultType = FloatJXVarTypeFor(type);
    if (resultType == vtUndefined) {
        return;
    }

    TComPtr<TJXDataNumeric> result;
    double min = 0;
    double max = 0;
    if (OutputRange(in.Plain.Get(), gain, offset, min, max)) {
        result = NewRangedResult(min, max);
    } else {
        result = NewData<TJXDataNumeric>();
    }
    const std::int32_t length = in.Array->GetLength();
    const TComPtr<IArrayNew> values = PlaceResult(*result,
                                                  in.Plain.Get(),
                                                  resultType,
                                                  length,
                                                  in.Array->GetLow(),
                                                  StreamFlags(in.Plain.Get()));
    const WideString logUnit = UnitLogarithm(in.Unit, FBase, true);
    // If the factor 1/Gain cannot be expressed and raises EMathError, the result keeps the bare
    // logarithmic unit.
    try {
        result->SetUnit(UnitWithFactor(1 / FGain, logUnit, true));
    } catch (const EMathError &) {
        result->SetUnit(logUnit);
    }

    const TComPtr<IArrayNewAccessor> source = in.Array->GetAccessor();
    const TComPtr<IArrayNewAccessor> target = values->GetAccessor();
    const void *raw = source->GetDataPointer();
    void *out = target->GetDataPointer();
    VisitElementKind(type, [&](auto kind) {
        using K = decltype(kind);
        if constexpr (K::Class == TElementClass::Number) {
            using T = typename K::Element;
            const auto *from = static_cast<const T *>(raw);
            // Conversion, scaling and logarithm all run in double on this stack buffer, whatever
            // the element type; the narrowing to Float32 comes last. A length of 2500 takes pieces
            // of 1024, 1024 and 452.
            std::array<double, MapPieceLength> piece;
            for (std::int32_t first = 0; first < length; first += MapPieceLength) {
                const std::int32_t count = std::min(MapPieceLength, length - first);
                for (std::int32_t i = 0; i < count; ++i) {
                    piece[i] = static_cast<double>(from[first + i]) * gain + offset;
                }
                if (FBase == 10) {
                    std::array<double, MapPieceLength> logs;
                    // Logarithms are taken of the whole piece, including values that have none.
                    // The loop below tests the scaled value and not the logarithm, so those
                    // results are dropped; a NaN fails the test too and gives −1000.
                    VectorLog10(piece.data(), logs.data(), static_cast<std::size_t>(count));
                    for (std::int32_t i = 0; i < count; ++i) {
                        piece[i] = piece[i] > 0 ? FGain * logs[i] : NoLogarithm;
                    }
                } else {
                    for (std::int32_t i = 0; i < count; ++i) {
                        piece[i] = piece[i] > 0 ? Scaled(piece[i]) : NoLogarithm;
                    }
                }
                if (resultType == vtFloat32) {
                    auto *to = static_cast<float *>(out) + first;
                    for (std::int32_t i = 0; i < count; ++i) {
                        to[i] = static_cast<float>(piece[i]);
                    }
                } else {
                    std::copy_n(piece.data(), count, static_cast<double *>(out) + first);
                }
            }
        }
    });
    if (const PIJXData slot = GetOutput(0)) {
        *slot = result;
    }
}

} // namespace kelvara
