#include "processing/workers/TWorkerFourier.h"

#include "common/UnitRoutines.h"
#include "common/UnitTexts.h"
#include "data/arrays/ArrayConvert.h"
#include "data/arrays/JXDataExceptions.h"
#include "data/arrays/KernelLevel.h"
#include "data/arrays/TJXArray.h"
#include "data/objects/JXDataCreation.h"
#include "data/objects/TJXDataLinear.h"
#include "data/objects/TJXDataNumeric.h"
#include "platform/rtl/PublishedMembers.h"
#include "processing/workers/SpectrumMagnitudes.h"
#include "signals/TMarkScope.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstddef>
#include <limits>
#include <type_traits>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace kelvara {
namespace {

// Samples converted and windowed at a time: the piece and its window table stay in the
// first-level cache between the two steps.
constexpr std::int32_t WindowPieceLength = 2048;

// The length of a bounded array; -1 for none and for an unbounded axis.
std::int64_t BoundedLength(IArrayNew *array)
{
    if (!array) {
        return -1;
    }
    const std::int64_t length = array->GetHigh() - array->GetLow() + 1;
    return length >= 0 && length <= std::numeric_limits<std::int32_t>::max() ? length : -1;
}

#if defined(__x86_64__)
// The scaling of ScaledWindowedV3 for four samples and for one, each step only where it
// applies.
struct TSampleScaling
{
    __m256d Gain;
    __m256d Offset;
    __m256d Constant;
    double GainValue;
    double OffsetValue;
    double ConstantValue;
    bool HasGain;
    bool HasOffset;
    bool HasConstant;
};

// The settings of ScaledWindowedV3 and V4: the gain and offset of the samples, the window
// table (nil: a window of ones) and the window's constant.
struct TScaledWindowing
{
    double Gain;
    double Offset;
    const double *Window;
    double Constant;
};

// Each step of the scaling only where it changes a value: a gain of 1, an offset of 0 and a
// constant of 1 are left out.
__attribute__((target("avx,avx2"))) inline TSampleScaling
SampleScaling(const TScaledWindowing &w) noexcept
{
    return TSampleScaling{_mm256_set1_pd(w.Gain),
                          _mm256_set1_pd(w.Offset),
                          _mm256_set1_pd(w.Constant),
                          w.Gain,
                          w.Offset,
                          w.Constant,
                          !(w.Gain == 1.0),
                          !(w.Offset == 0.0),
                          w.Constant != 1};
}

__attribute__((target("avx,avx2"))) inline __m256d FourSamples(const std::int16_t *codes) noexcept
{
    const __m128i four = _mm_loadl_epi64(reinterpret_cast<const __m128i *>(codes));
    return _mm256_cvtepi32_pd(_mm_cvtepi16_epi32(four));
}

__attribute__((target("avx,avx2"))) inline __m256d FourSamples(const double *values) noexcept
{
    return _mm256_loadu_pd(values);
}

// y·gain + offset, then times the window values w (none for a window of ones) and times the
// constant.
__attribute__((target("avx,avx2"))) inline __m256d
ScaledWindowed(__m256d y, const __m256d *w, const TSampleScaling &s) noexcept
{
    if (s.HasGain) {
        y = _mm256_mul_pd(y, s.Gain);
    }
    if (s.HasOffset) {
        y = _mm256_add_pd(y, s.Offset);
    }
    if (w) {
        y = _mm256_mul_pd(y, *w);
    }
    if (s.HasConstant) {
        y = _mm256_mul_pd(y, s.Constant);
    }
    return y;
}

inline double ScaledWindowed(double y, const double *w, const TSampleScaling &s) noexcept
{
    if (s.HasGain) {
        y = y * s.GainValue;
    }
    if (s.HasOffset) {
        y = y + s.OffsetValue;
    }
    if (w) {
        y = y * *w;
    }
    if (s.HasConstant) {
        y = y * s.ConstantValue;
    }
    return y;
}

// Samples into the transform input four at a time: each sample widened exactly, times the
// gain and plus the offset where they are not 1 and 0 (as the array conversion does), then
// times the window value and its constant (as TPreparedWindow::Apply does), so the same
// bits as the conversion followed by the window. window nil: a window of ones. The window
// is symmetric, so only its first half is read, each value for the sample at either end:
// the record passes once and the table's traffic is halved.
template <class T>
__attribute__((target("avx,avx2"))) void ScaledWindowedV3(const T *samples,
                                                          double *out,
                                                          std::int32_t n,
                                                          const TScaledWindowing &settings) noexcept
{
    const TSampleScaling s = SampleScaling(settings);
    const double *window = settings.Window;
    if (!window) {
        std::int32_t i = 0;
        for (; i + 4 <= n; i += 4) {
            _mm256_storeu_pd(out + i, ScaledWindowed(FourSamples(samples + i), nullptr, s));
        }
        for (; i < n; ++i) {
            out[i] = ScaledWindowed(static_cast<double>(samples[i]), nullptr, s);
        }
        return;
    }
    // Four samples from the front and, with the same window values in reverse, the four at
    // the mirrored places from the back, while the two do not meet.
    std::int32_t i = 0;
    for (; 2 * i + 8 <= n; i += 4) {
        const __m256d w = _mm256_loadu_pd(window + i);
        const __m256d mirrored = _mm256_permute4x64_pd(w, 0x1B);
        const std::int32_t back = n - 4 - i;
        _mm256_storeu_pd(out + i, ScaledWindowed(FourSamples(samples + i), &w, s));
        _mm256_storeu_pd(out + back, ScaledWindowed(FourSamples(samples + back), &mirrored, s));
    }
    for (std::int32_t j = i; j < n - i; ++j) {
        out[j] =
            ScaledWindowed(static_cast<double>(samples[j]), window + std::min(j, n - 1 - j), s);
    }
}

// x86-64-v4: the 512-bit vectors.
#define KELVARA_FOURIER_V4 __attribute__((target("avx512f,avx512bw,avx512dq,avx512vl,avx,avx2")))

// The scaling of ScaledWindowedV4 for eight samples.
struct TSampleScalingV4
{
    __m512d Gain;
    __m512d Offset;
    __m512d Constant;
};

// Eight samples widened exactly, then times the gain, plus the offset, times the window
// values w (none for a window of ones) and times the constant, each where it applies.
template <class T>
KELVARA_FOURIER_V4 inline __m512d EightScaledWindowed(const T *x,
                                                      const __m512d *w,
                                                      const TSampleScaling &s,
                                                      const TSampleScalingV4 &v) noexcept
{
    __m512d y;
    if constexpr (std::is_same_v<T, std::int16_t>) {
        y = _mm512_maskz_cvtepi32_pd(
            0xFF, _mm256_cvtepi16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i *>(x))));
    } else {
        y = _mm512_loadu_pd(x);
    }
    if (s.HasGain) {
        y = _mm512_mul_pd(y, v.Gain);
    }
    if (s.HasOffset) {
        y = _mm512_add_pd(y, v.Offset);
    }
    if (w) {
        y = _mm512_mul_pd(y, *w);
    }
    if (s.HasConstant) {
        y = _mm512_mul_pd(y, v.Constant);
    }
    return y;
}

// ScaledWindowedV3 eight samples at a time on 512-bit vectors: per sample the same
// operations in the same order, so the same bits. The window is read from both ends as
// there; the few samples in the middle where the two ends meet take the plain steps.
template <class T>
KELVARA_FOURIER_V4 void ScaledWindowedV4(const T *samples,
                                         double *out,
                                         std::int32_t n,
                                         const TScaledWindowing &settings) noexcept
{
    const TSampleScaling s = SampleScaling(settings);
    const TSampleScalingV4 v{_mm512_set1_pd(settings.Gain),
                             _mm512_set1_pd(settings.Offset),
                             _mm512_set1_pd(settings.Constant)};
    const double *window = settings.Window;
    if (!window) {
        std::int32_t i = 0;
        for (; i + 8 <= n; i += 8) {
            _mm512_storeu_pd(out + i, EightScaledWindowed(samples + i, nullptr, s, v));
        }
        for (; i < n; ++i) {
            out[i] = ScaledWindowed(static_cast<double>(samples[i]), nullptr, s);
        }
        return;
    }
    const __m512i reversed = _mm512_set_epi64(0, 1, 2, 3, 4, 5, 6, 7);
    std::int32_t i = 0;
    for (; 2 * i + 16 <= n; i += 8) {
        const __m512d w = _mm512_loadu_pd(window + i);
        const __m512d mirrored = _mm512_maskz_permutexvar_pd(0xFF, reversed, w);
        const std::int32_t back = n - 8 - i;
        _mm512_storeu_pd(out + i, EightScaledWindowed(samples + i, &w, s, v));
        _mm512_storeu_pd(out + back, EightScaledWindowed(samples + back, &mirrored, s, v));
    }
    for (std::int32_t j = i; j < n - i; ++j) {
        out[j] =
            ScaledWindowed(static_cast<double>(samples[j]), window + std::min(j, n - 1 - j), s);
    }
}
#endif

} // namespace

constexpr TPublishedProperty WorkerFourierProperties[] = {
    PublishedProperty<&TWorkerFourier::GetWindowType, &TWorkerFourier::SetWindowType>(
        "WindowType", TypeInfoWindowType),
};
constinit const TPublishedClass TWorkerFourier::Published{
    &TJXDataWorkerSISO::Published, WorkerFourierProperties, {}};

TWorkerFourier::TWorkerFourier()
    : FFFTData(0, 16)
{}

TWorkerFourier::~TWorkerFourier() = default;

TComPtr<IJXData> TWorkerFourier::Perform(IJXData *data, TWindowType windowType)
{
    return ProcessOnce<TWorkerFourier>(
        data, [&](TWorkerFourier &worker) { worker.SetWindowType(windowType); });
}

void TWorkerFourier::SetWindowType(TWindowType value)
{
    if (value != FWindowType) {
        FWindowType = value;
        PropertyChanged("WindowType");
    }
}

void TWorkerFourier::SetFFTInputLength(std::int32_t value)
{
    if (value != FFFTInputLength) {
        FFFTInputLength = value;
        FTransformer.SetCount(value);
    }
}

TComPtr<IJXData> TWorkerFourier::GetEmptyResult()
{
    return CreateCustomData(vtIJXData, 0);
}

std::int32_t TWorkerFourier::TransformLength(std::int64_t length) const noexcept
{
    if (length <= 0) {
        return 0;
    }
    const auto n = static_cast<std::int32_t>(length);
    // The largest power of two not above the length, in integers.
    return FLimitTo2Powers
               ? static_cast<std::int32_t>(std::bit_floor(static_cast<std::uint32_t>(n)))
               : n;
}

void TWorkerFourier::DoWork()
{
    FLeftValues = nullptr;
    FLeftCount = 0;
    const TComPtr<IJXData> input = GetInput(0);
    const TComPtr<IJXDataLinear> base =
        Query<IJXDataNumeric>(input) ? Query<IJXDataLinear>(input->GetBase()) : nullptr;
    if (!base) {
        throw EJXDUnsupportedInputData();
    }
    // The axis step divides: a step that is not a finite positive time has no spectrum.
    const double delta = base->GetDelta();
    if (!(delta > 0) || !std::isfinite(delta)) {
        throw EJXDUnsupportedInputData();
    }
    const TComPtr<IArrayNew> array = input->GetArray();
    const std::int32_t n = TransformLength(array ? array->GetLength() : 0);
    SetFFTInputLength(n);

    TComPtr<TJXDataNumeric> result = NewData<TJXDataNumeric>();
    const TComPtr<IArrayNew> values = TJXArray::CreateForOverwrite(vtFloat64, n / 2, 0);
    result->SetArray(values);
    result->SetFlags(DataFlagContinuous | DataFlagEnds);
    result->SetUnit(UnitDecibel);

    // Empty input: the axis of the base's record when it has a bounded one, else an axis of
    // step 1/Δt.
    std::int32_t axisLength = n;
    if (n <= 0) {
        axisLength =
            TransformLength(std::max<std::int64_t>(BoundedLength(base->GetArray().Get()), 0));
    }
    TComPtr<TJXDataLinear> axis = NewData<TJXDataLinear>(/*continuous=*/true);
    axis->SetStart(0);
    axis->SetDelta(1 / (static_cast<double>(std::max(axisLength, 1)) * delta));
    axis->SetArray(axis->GetArray()->Slice(0, axisLength / 2));
    axis->SetUnit(UnitReciprocal(base->GetUnit(), /*simplify=*/true));
    result->SetBase(axis);

    if (n > 0) {
        FFFTScale = 2.0 / n;
        const std::int32_t needed = std::max(n, 2 * FTransformer.GetDestComplexLengthMinimum());
        FFFTData.SetLength(needed);
        double *data = FFFTData.Data().data();
        FTransformer.SetSrcReal(data);
        FTransformer.SetDestComplex(reinterpret_cast<TComplexDouble *>(data));
        // A new length is planned by the layer in the background while the input converts.
        FTransformer.Prepare();
        FillBuffer(array.Get(), n);
        FTransformer.Execute();
        if (FDecibels && FLeaveDecibels) {
            FLeftValues = values;
            FLeftCount = n / 2;
        } else {
            const TComPtr<IArrayNewAccessor> target = values->GetAccessor();
            auto *out = static_cast<double *>(target->GetDataPointer());
            if (FDecibels) {
                HalvedZeroBinDecibels(data, out, n / 2);
            } else {
                HalvedZeroBinMagnitudes(data, out, n / 2);
            }
        }
    }
    if (const PIJXData slot = GetOutput(0)) {
        *slot = result;
    }
}

void TWorkerFourier::ProcessLeavingDecibels(TComPtr<IJXData> &result, IJXData *input)
{
    const TMarkScope leaving(FLeaveDecibels, FDecibels);
    Process(result, input);
}

void TWorkerFourier::WriteDecibels()
{
    if (!FLeftValues) {
        return;
    }
    const TComPtr<IArrayNewAccessor> target = FLeftValues->GetAccessor();
    HalvedZeroBinDecibels(
        FFFTData.Data().data(), static_cast<double *>(target->GetDataPointer()), FLeftCount);
    FLeftValues = nullptr;
    FLeftCount = 0;
}

void TWorkerFourier::DecibelPieces(std::int32_t first,
                                   std::int32_t last,
                                   const TDecibelSink &sink,
                                   const double *target) const
{
    const std::int32_t count = FLeftValues ? FLeftCount : 0;
    first = std::max(first, 0);
    last = std::min(last, count);
    if (first >= last) {
        return;
    }
    const double *bins = FFFTData.Data().data();
    std::array<double, LogarithmPieceLength> piece;
    // Whole pieces of the grid from bin 0, so that each value has the bits of the pass
    // over all bins.
    for (std::int32_t start = first - first % LogarithmPieceLength; start < last;
         start += LogarithmPieceLength) {
        // The target values of the next piece, as far as they reach.
        const std::int32_t next = start + LogarithmPieceLength;
        const double *ahead = target && next < last ? target + (next - first) : nullptr;
        HalvedZeroBinDecibelPiece(bins,
                                  piece.data(),
                                  start,
                                  std::min(next, count),
                                  ahead,
                                  ahead ? std::min(next + LogarithmPieceLength, last) - next : 0);
        const std::int32_t from = std::max(start, first);
        sink(piece.data() + (from - start),
             from,
             std::min(start + LogarithmPieceLength, last) - from);
    }
}

void TWorkerFourier::FillBuffer(IArrayNew *array, std::int32_t n)
{
    // A gain/offset view is read through its source's raw elements, its scaling joined with
    // 2/N: the conversion then makes each sample in one multiply and add.
    TComPtr<IArrayNew> source(array);
    double gain = FFFTScale;
    double offset = 0;
    if (const TComPtr<IArrayNewGainOffset> view = Query<IArrayNewGainOffset>(array)) {
        TComPtr<IArrayNew> raw = view->GetSource();
        const std::int64_t skip = array->GetLow() - raw->GetLow();
        if (skip == 0) {
            source = raw;
            gain = view->GetGain() * FFFTScale;
            offset = view->GetOffset() * FFFTScale;
        }
    }
    const TJXVarType type = source->GetElementType();
    const TComPtr<IArrayNewAccessor> accessor = source->GetAccessor();
    const auto *raw = static_cast<const std::byte *>(accessor->GetDataPointer());
    const auto size = static_cast<std::size_t>(source->GetElementSize());
    double *data = FFFTData.Data().data();
    const TPreparedWindow window(FWindowType, n, 1.0);
#if defined(__x86_64__)
    if (ActiveKernelLevel() >= TKernelLevel::X86_64_V3) {
        // The common samples of an oscilloscope in one pass; a scaling that is not finite
        // takes the conversion's checks.
        const TScaledWindowing windowing{gain, offset, window.Table(), window.Constant()};
        const bool v4 = ActiveKernelLevel() >= TKernelLevel::X86_64_V4;
        if (type == vtInt16 && std::isfinite(gain) && std::isfinite(offset)) {
            (v4 ? ScaledWindowedV4<std::int16_t>
                : ScaledWindowedV3<std::int16_t>)(reinterpret_cast<const std::int16_t *>(raw),
                                                  data,
                                                  n,
                                                  windowing);
            return;
        }
        // Values in one pass where the conversion's checks can find nothing: a gain of at
        // most 1 that is not 0, and no offset, neither overflow nor make a NaN of a number.
        if (type == vtFloat64 && std::fabs(gain) <= 1 && gain != 0 && offset == 0) {
            (v4 ? ScaledWindowedV4<double>
                : ScaledWindowedV3<double>)(reinterpret_cast<const double *>(raw),
                                            data,
                                            n,
                                            windowing);
            return;
        }
    }
#endif
    for (std::int32_t first = 0; first < n; first += WindowPieceLength) {
        const std::int32_t count = std::min(WindowPieceLength, n - first);
        if (!ConvertValues(raw + static_cast<std::size_t>(first) * size,
                           data + first,
                           type,
                           vtFloat64,
                           count,
                           gain,
                           offset)) {
            // Stale buffer contents would show as a spectrum.
            throw EJXDUnsupportedInputDataType(type, source->GetRecordInfo().Get());
        }
        window.Apply(data, first, count);
    }
}

} // namespace kelvara

#undef KELVARA_FOURIER_V4
