#pragma once

#include "processing/workers/IGainOffset.h"
#include "processing/workers/TWorkerGainOffset.h"
#include "signals/TCustomWorkerSISO.h"

#include <cstdint>
#include <vector>

namespace kelvara {

// The gain/offset block run by a TWorkerGainOffset: its output is a view of the source's data
// scaled by Gain·(in + InputOffset) + OutputOffset, with the input offset neutralised on
// request and the gain taken from a spectrum's bin width (density). Settings are saved in the
// field "GAOF". The generator window's display preview makes one between its waveform source
// and its preview graph; the block is not offered for adding, and the object registry makes
// the older gain/offset block under the same class identifier. Loading with LoadSaveAskMass
// asks for the mass (the gain) when the output is a force. Main thread.
class TIOGainOffset2 : public TInterfaced<TCustomWorkerSISO, IGainOffset>
{
public:
    KELVARA_PUBLISHED_CLASS
    KELVARA_CLASS_GUID("{75CDE129-8BEC-4D01-87E6-C45719A50811}")

    explicit TIOGainOffset2(IInterface *controller = nullptr);

    double GetInputOffset() override { return InputOffsetValue(); }
    double GetOutputOffset() override { return OutputOffsetValue(); }
    double GetGain() override { return GainValue(); }
    void SetInputOffset(double value) override;
    void SetOutputOffset(double value) override;
    void SetGain(double value) override;

    double InputOffsetValue() const noexcept { return FWorkerGainOffset->GetInputOffset(); }
    double OutputOffsetValue() const noexcept { return FWorkerGainOffset->GetOutputOffset(); }
    double GainValue() const noexcept { return FWorkerGainOffset->GetGain(); }
    TAutoGainSetting GetAutoGain() const noexcept { return FWorkerGainOffset->GetAutoGain(); }
    // A density the source cannot give (see CanAutoGain) is stored as agOff.
    void SetAutoGain(TAutoGainSetting value);
    bool GetAutoNeutralizeInputOffset() const noexcept;
    // Neutralise on the next block (count 1), or not (count 0).
    void SetAutoNeutralizeInputOffset(bool value);
    std::uint32_t GetAutoNeutralizeInputOffsetCount() const noexcept;
    void SetAutoNeutralizeInputOffsetCount(std::uint32_t value);
    // The unit of source 0; the output's without a source.
    WideString GetInputOffsetUnit() const;
    WideString GetOutputOffsetUnit() const;

    // InputOffset := −(the mean of the source's current block); nothing without a source.
    void NeutralizeInputOffset();
    // False only for agSpec2Dens while the source's data lies over a base whose unit is not
    // per hertz: a density needs a spectrum.
    bool CanAutoGain(TAutoGainSetting value);

    // Limits and proposed values of the items.
    double OffsetMin() const noexcept { return -1e9; }
    double OffsetMax() const noexcept { return 1e9; }
    std::vector<double> OffsetValues() const;
    std::vector<double> GainValues() const;

protected:
    KELVARA_SINK_BLOCK_OVERRIDES;
    void SourceConnected() override;
    void WorkerPropertyChanged(TObject *sender, std::string_view sName) override;

private:
    // The current block of source 0 through the block's cache; nil without one.
    TComPtr<IJXData> SourceData();

    TWorkerGainOffset *FWorkerGainOffset;
};

} // namespace kelvara
