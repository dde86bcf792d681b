#pragma once

#include "processing/workers/FourierWindow.h"
#include "processing/workers/TAlignedArrayDouble.h"
#include "processing/workers/TFourierTransformer.h"
#include "signals/TJXDataWorkerSISO.h"

#include <cstdint>
#include <functional>

namespace kelvara {

// Turns one record of sampled data into its single-sided amplitude spectrum: the magnitude
// of every frequency bin from 0 up to half the sample frequency (exclusive), scaled so that
// a sine of amplitude A reads A in its bin and bin 0 holds the mean. The input is numeric
// data on a linear time axis (step Δt); the result has N div 2 Float64 values on a linear
// axis from 0 in steps of 1/(N·Δt), in the reciprocal unit of the input's axis (seconds give
// hertz). The result carries the decibel unit text, which the EMI worker that owns this
// worker replaces with its own unit.
//
// Per record the input is converted into one aligned buffer, scaled by 2/N and windowed in
// one sweep, transformed in place and reduced to magnitudes. The buffer and the
// transformer's plan are kept from record to record of one length. Owned by one worker or
// block; one thread at a time.
class TWorkerFourier : public TJXDataWorkerSISO
{
public:
    KELVARA_PUBLISHED_CLASS

    TWorkerFourier();
    ~TWorkerFourier() override;

    // A worker for one record: the spectrum of data through the window.
    static TComPtr<IJXData> Perform(IJXData *data, TWindowType windowType);

    TWindowType GetWindowType() const noexcept { return FWindowType; }
    // Reports "WindowType" as changed when the value differs.
    void SetWindowType(TWindowType value);
    // Transform only the first 2^k samples, 2^k the largest power of two not above the
    // record's length. A plain setting without notification.
    bool GetLimitTo2Powers() const noexcept { return FLimitTo2Powers; }
    void SetLimitTo2Powers(bool value) noexcept { FLimitTo2Powers = value; }
    // The transform length of the last run (0 before the first).
    std::int32_t GetFFTInputLength() const noexcept { return FFFTInputLength; }
    // Values in decibels, 20·log10 of each amplitude (−1000 where it is 0), made in the
    // pass that takes the amplitudes; bit for bit what the logarithm worker (gain 20, base
    // 10) makes of the amplitude spectrum. For owners that show the spectrum in decibels
    // (the EMI worker). A plain setting without notification.
    bool GetDecibels() const noexcept { return FDecibels; }
    void SetDecibels(bool value) noexcept { FDecibels = value; }

    // For an owner that takes the decibels itself (the EMI worker): Process with Decibels
    // set, except that the result's values are left unwritten. Right after it the owner
    // either has them written by WriteDecibels or takes bins it needs through
    // DecibelPieces and drops the result.
    void ProcessLeavingDecibels(TComPtr<IJXData> &result, IJXData *input);
    // Writes the values left by ProcessLeavingDecibels, as Process would have.
    void WriteDecibels();
    // The decibels of bins first … last − 1 of the record that ProcessLeavingDecibels
    // transformed, handed to sink in order, a piece at a time: sink(values, first bin,
    // count). Each value has the bits of the one Process writes. target, when given, is
    // where the sink combines the values: bin k with target[k − first]. The target values of
    // the next piece are then brought toward the cache while a piece is made.
    using TDecibelSink = std::function<void(const double *, std::int32_t, std::int32_t)>;
    void DecibelPieces(std::int32_t first,
                       std::int32_t last,
                       const TDecibelSink &sink,
                       const double *target = nullptr) const;

    bool HasEmptyResult() override { return true; }
    // Empty custom data whose array holds data objects.
    TComPtr<IJXData> GetEmptyResult() override;

protected:
    // Raises EJXDUnsupportedInputData for input that is not numeric or whose base is not a
    // linear axis with a finite positive step, and EJXDUnsupportedInputDataType for elements
    // that do not convert to numbers.
    void DoWork() override;
    // Stores the length and hands it to the transformer when it differs.
    virtual void SetFFTInputLength(std::int32_t value);

private:
    // The transform length for a record of `length` samples.
    std::int32_t TransformLength(std::int64_t length) const noexcept;
    // Converts the first N samples of `array` into the buffer, scaled by 2/N and windowed.
    void FillBuffer(IArrayNew *array, std::int32_t n);

    TFourierTransformer FTransformer;
    TWindowType FWindowType = TWindowType::wtRectangle;
    bool FLimitTo2Powers = false;
    bool FDecibels = false;
    // Set by ProcessLeavingDecibels for its call.
    bool FLeaveDecibels = false;
    // The result array whose decibels are left to the owner, and their count.
    TComPtr<IArrayNew> FLeftValues;
    std::int32_t FLeftCount = 0;
    std::int32_t FFFTInputLength = 0;
    TAlignedArrayDouble FFFTData;
    double FFFTScale = 0;
};

} // namespace kelvara
