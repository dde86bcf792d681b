#pragma once

#include "processing/blocks/BlockMarkers.h"
#include "processing/blocks/TCustomFloatBlock.h"

namespace kelvara {

// |x| of every input sample. The output's range is [0, input maximum]; the unit is the
// input's.
class TIOABS : public TInterfaced<TCustomFloatBlock, IABS>
{
public:
    KELVARA_CLASS_GUID("{87858644-7E00-4048-AFA1-23CFD6359B8C}")

    explicit TIOABS(IInterface *controller = nullptr);

protected:
    TCustomSignal *NewInstance() const override;
    void SourceChanged(ISource *aSource, std::uint32_t dwChanges) override;
};

// The square root of every input sample above 0, else 0; the unit is the input's root.
class TIOSqrt : public TCustomFloatBlock
{
public:
    KELVARA_CLASS_GUID("{F51D5228-3BCB-4B14-AA4D-D2F4469E876E}")

    explicit TIOSqrt(IInterface *controller = nullptr);

protected:
    TCustomSignal *NewInstance() const override;
    void SourceChanged(ISource *aSource, std::uint32_t dwChanges) override;
};

// The running integral of its input over time (or frequency), optionally leaking toward 0
// with the pole frequency; continued blocks of a stream go on from the last sum. A sum
// that would leave the double range raises EOverflow (samples written so far stay).
class TIOIntegrate : public TInterfaced<TCustomFloatBlock, IIntegrate>
{
public:
    KELVARA_PUBLISHED_CLASS
    KELVARA_CLASS_GUID("{E0EDEA77-DF80-4DFE-8E5A-A1D69C96578B}")

    explicit TIOIntegrate(IInterface *controller = nullptr);

    double GetPoleFrequency() const noexcept { return FPoleFrequency; }
    // 0 for an output in the frequency domain; recomputes with a source.
    void SetPoleFrequency(double value);

protected:
    KELVARA_SINK_BLOCK_OVERRIDES;
    void SourceConnected() override;

private:
    void NewData(ISource *aSource);

    double FLastSum = 0;
    double FPoleFrequency = 1;
};

// A first-order low pass with a gain, for time-domain inputs. A block that does not
// continue a stream starts settled on its first sample.
class TIOLowPass : public TInterfaced<TCustomFloatBlock, ILowPass>
{
public:
    KELVARA_PUBLISHED_CLASS
    KELVARA_CLASS_GUID("{7E5AC515-D59A-40F6-A598-D7EB3F6C6732}")

    explicit TIOLowPass(IInterface *controller = nullptr);

    double GetFilterFrequency() const noexcept { return FFilterFrequency; }
    void SetFilterFrequency(double value);
    double GetGain() const noexcept { return FGain; }
    void SetGain(double value);

    bool Compatible(ISource *aSource) override;

protected:
    KELVARA_SINK_BLOCK_OVERRIDES;

private:
    void NewData(ISource *aSource, std::uint32_t dwChanges);

    double FFilterFrequency = 1001;
    double FGain = 2;
    double FLastValue = 0;
};

// Gain × log to Base of every input sample (64-bit floats, or 16-bit codes over the input's
// range); samples that are not positive give −1000. Named after its function ("20*log10").
class TIOLog : public TInterfaced<TCustomFloatBlock, ILog>
{
public:
    KELVARA_PUBLISHED_CLASS
    KELVARA_CLASS_GUID("{6B0E646D-6742-4295-B5B5-CA1E45334F95}")

    explicit TIOLog(IInterface *controller = nullptr);

    double GetGain() const noexcept { return FGain; }
    void SetGain(double value);
    double GetBase() const noexcept { return FBase; }
    void SetBase(double value);

protected:
    KELVARA_SINK_BLOCK_OVERRIDES;

private:
    void ComposeName();
    double Log(double value) const noexcept;
    void NewData(ISource *aSource);

    double FGain = 0;
    double FBase = 0;
};

} // namespace kelvara
