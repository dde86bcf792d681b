#pragma once

#include "processing/blocks/BlockMarkers.h"
#include "processing/blocks/TCustomFloatBlock.h"
#include "processing/workers/FourierWindow.h"
#include "processing/workers/MeasurementDataRange.h"
#include "processing/workers/TAlignedArrayDouble.h"
#include "processing/workers/TFourierTransformer.h"

#include <cstdint>

namespace kelvara {

// The longest transform the spectrum block runs.
inline constexpr std::int64_t SpectrumMaxLength = std::int64_t{1} << 27;

// The transform length for a wanted count of samples: 0 below 1; with bLimitTo2Powers the
// largest power of two not above it; then at most SpectrumMaxLength and lowered until the
// DFT size query accepts it. bWarn tells that the length differs from the wanted count.
struct TSpectrumLength
{
    std::int64_t nLength = 0;
    bool bWarn = false;
};
TSpectrumLength SpectrumLength(std::int64_t wanted, bool bLimitTo2Powers) noexcept;

// The amplitude spectrum of one time-domain input (64-bit floats or 16-bit unsigned codes):
// bins 0 … N div 2 − 1 of the windowed transform of N input samples, scaled so that a sine
// of amplitude A on a bin shows A and a constant c shows |c| at 0 Hz. N follows the input's
// record and MeasurementDataRange (all samples, those after the trigger point, those before
// it), optionally cut to a power of two. When N had to be shortened the user is warned
// (text 0x10043C; headless runs log it and go on with N).
//
// One aligned work buffer takes the scaled samples, the window and the transform's result;
// it and the transformer are set up again only when N changes (the transformer queues the
// plan off the main thread at once). Every spectrum ends its stream (0x20000000). An input
// sample frequency of 0 raises EZeroDivide at the bins-per-Hz step, which ends that handling.
// Settings "FWND" (window, only when not the rectangle), "LTTP" (written only when the limit
// is off; a chunk without it loads with the limit on) and "MDR ". Main thread only.
class TIOFFT : public TInterfaced<TCustomFloatBlock, IFFT>
{
public:
    KELVARA_PUBLISHED_CLASS
    static constexpr TGUID ClassGUID() noexcept { return CLSID_TIOFFT; }
    TGUID GetClassGUID() const noexcept override { return ClassGUID(); }

    explicit TIOFFT(IInterface *controller = nullptr);
    ~TIOFFT() override;

    TWindowType GetWindowType() override { return FWindowType; }
    TWindowType WindowTypeValue() const noexcept { return FWindowType; }
    // Traces the value; a different one recomputes the current spectrum at once.
    void SetWindowType(TWindowType value) override;
    bool GetLimitTo2Powers() const noexcept { return FLimitTo2Powers; }
    void SetLimitTo2Powers(bool value);
    TMeasurementDataRange GetMeasurementDataRange() const noexcept { return FMeasurementDataRange; }
    void SetMeasurementDataRange(TMeasurementDataRange value);

    // The transform length N; 0 while there is no spectrum.
    std::int64_t SrcDataLength() const noexcept { return FSrcDataLength; }

    // Compatible also asks for a time-domain input.
    bool Compatible(ISource *aSource) override;

protected:
    KELVARA_SINK_BLOCK_OVERRIDES;

private:
    // Derives N from the input; true (and the work buffer and output set up) when it changed.
    bool UpdateLength(ISource *aSource);
    // The spectrum of the input's current samples into FData; nothing while N is 0 or the
    // input holds fewer samples than the part needs.
    void Compute(ISource *aSource);
    void Trace(std::u16string_view property, std::string_view value) const;

    TFourierTransformer FTransformer;
    TWindowType FWindowType = TWindowType::wtRectangle;
    std::int64_t FSrcDataLength = 0;
    // Aligned for the widest vector unit (which also keeps the 16 bytes the transform needs).
    TAlignedArrayDouble FFFTData{0, 64};
    bool FLimitTo2Powers = false;
    TMeasurementDataRange FMeasurementDataRange = TMeasurementDataRange::mdrPostSamplesOnly;
};

} // namespace kelvara
