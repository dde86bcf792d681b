#pragma once

#include "processing/blocks/TCustomFloatBlock.h"
#include "processing/workers/IGainOffset.h"
#include "processing/workers/TWorkerGainOffset.h"

#include <cstdint>

namespace kelvara {

// Scales its input and shifts it before and after: out = Gain·(in + InputOffset) +
// OutputOffset. The input offset can be set to the negated mean of the current block (once,
// or on the next block), and for spectra the gain can follow the input's bins per Hz so
// that the output is a spectral density. Setting changes made while an input's change is
// handled join that handling, so the output is computed once. Settings in the 36-byte
// record "GAOF". Loading with LoadSaveAskMass asks for the mass (the gain) when the output
// is a force; without a prompt the gain stays.
class TIOGainOffset : public TInterfaced<TCustomFloatBlock, IGainOffset>
{
public:
    KELVARA_PUBLISHED_CLASS
    KELVARA_CLASS_GUID("{75CDE129-8BEC-4D01-87E6-C45719A50811}")

    explicit TIOGainOffset(IInterface *controller = nullptr);

    double GetInputOffset() override { return FInputOffset; }
    double GetOutputOffset() override { return FOutputOffset; }
    double GetGain() override { return FGain; }
    void SetInputOffset(double value) override { SetValue(FInputOffset, value, "InputOffset"); }
    void SetOutputOffset(double value) override { SetValue(FOutputOffset, value, "OutputOffset"); }
    void SetGain(double value) override { SetValue(FGain, value, "Gain"); }

    double InputOffsetValue() const noexcept { return FInputOffset; }
    double OutputOffsetValue() const noexcept { return FOutputOffset; }
    double GainValue() const noexcept { return FGain; }
    TAutoGainSetting GetAutoGain() const noexcept { return FAutoGain; }
    // With an input, a density on a time-domain output becomes agOff.
    void SetAutoGain(TAutoGainSetting value);
    bool GetAutoNeutralizeInputOffset() const noexcept { return FAutoNeutralizeCount > 0; }
    void SetAutoNeutralizeInputOffset(bool value);
    std::uint32_t GetAutoNeutralizeInputOffsetCount() const noexcept
    {
        return FAutoNeutralizeCount;
    }
    void SetAutoNeutralizeInputOffsetCount(std::uint32_t value);
    // The input's unit; the output's without input.
    WideString GetInputOffsetUnit() const;
    WideString GetOutputOffsetUnit() const;
    // InputOffset := −(mean of the input's current block); nothing without samples.
    void NeutralizeInputOffset();

protected:
    KELVARA_SINK_BLOCK_OVERRIDES;
    void SourceConnected() override;

private:
    // Collected while an input's change is handled, else pretended by the input.
    void Announce(std::uint32_t changes);
    void SetValue(double &field, double value, const char *item);
    bool AllowedForOutput(TAutoGainSetting value) const;
    void SetOutputRange(ISource *aSource);

    bool FAddChanges = false;
    std::uint32_t FAddedChanges = 0;
    double FInputOffset = -1;
    double FGain = 0;
    double FOutputOffset = -1;
    TAutoGainSetting FAutoGain = TAutoGainSetting::agOff;
    std::uint32_t FAutoNeutralizeCount = 0;
};

} // namespace kelvara
