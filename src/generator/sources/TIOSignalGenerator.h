#pragma once

#include "signals/ISignalGenerator.h"
#include "signals/TCustomWorkerSISO.h"
#include "synthesis/SignalGeneratorRawTypes.h"

namespace kelvara {

class IJXDataLinear;
class TWorkerSignalGenerator;

// A processing block that computes a standard waveform (sine, triangle, square or noise) as
// one complete block with a TWorkerSignalGenerator. Without a connected input it makes its
// block itself whenever a setting changes, on its own time axis (SampleFrequency, DataLength
// samples); with one it works on the input's blocks like any worker block (the input gives
// the time axis and, in frequency-modulation mode, the modulating signal). Changes between
// HoldChanges and ReleaseChanges give one block. The settings are published properties and
// interface items and are saved in "SOGE"; the samples are not saved but made again on
// loading. The generator window's preview draws it; it is not offered for adding. Main
// thread.
class TIOSignalGenerator : public TInterfaced<TCustomWorkerSISO, ISignalGenerator>
{
public:
    KELVARA_PUBLISHED_CLASS
    KELVARA_CLASS_GUID("{375C0499-7D10-4208-A2B6-E83C12B311AD}")

    explicit TIOSignalGenerator(IInterface *controller = nullptr);
    ~TIOSignalGenerator() override;

    // Each setter clamps, and changes nothing for a value equal to the current one after
    // clamping or one that is not a finite number; otherwise it stores, announces the item
    // and asks for a new block.
    TSignalTypeSoft GetSignalType() override;
    // Noise disables the items Frequency and Phase; the other types enable them.
    void SetSignalType(TSignalTypeSoft value) override;
    double GetFrequency() const;
    // 0.01 .. 500000000 Hz.
    void SetFrequency(double value) override;
    TAngle GetPhase() const;
    // Cycles; the fraction of (value + 1), rounded toward zero.
    void SetPhase(TAngle value) override;
    double GetAmplitude() const;
    // -1000 .. 1000.
    void SetAmplitude(double value) override;
    double GetOffset() const;
    // -1000 .. 1000.
    void SetOffset(double value) override;
    TPercentage GetSymmetry() const;
    // 0 .. 1.
    void SetSymmetry(TPercentage value) override;
    // 1 without a time axis or with a zero step.
    double GetSampleFrequency() const;
    // 0.01 .. 1000000000 Hz; a new time axis.
    void SetSampleFrequency(double value) override;
    std::int32_t GetResolution() const;
    // 4 .. 52 bits.
    void SetResolution(std::int32_t value) override;
    TDataSize GetDataLength() override;
    // 2 .. 10000000 samples.
    void SetDataLength(TDataSize value) override;
    TGeneratorInputMode GetModulationMode() const;
    void SetModulationMode(TGeneratorInputMode value);
    // The range settings only store: no announcement, no new block.
    bool GetFixedRange() override;
    void SetFixedRange(bool value) override;
    double GetRangeMin() const;
    void SetRangeMin(double value);
    double GetRangeMax() const;
    void SetRangeMax(double value);

    // One level of deferral more, or less (the last release makes the block asked for).
    void HoldChanges(bool bFireChanging) override;
    void ReleaseChanges() override;

    // The published reads of the three interface getters.
    TSignalTypeSoft SignalType() const noexcept;
    TDataSize DataLength() const noexcept;
    bool FixedRange() const noexcept;

protected:
    TCustomSignal *NewInstance() const override;
    void CreateSubObjects() override;
    // Ends the deferral of the creation: the first block.
    void AfterInitialize() override;
    // Reads "SOGE" and the saved output's data length and sample frequency with the
    // deferral held; a block is made when anything changed or no samples were loaded.
    // The block without its samples, then "SOGE".
    KELVARA_JX_DATA_CHUNK_OVERRIDES;

private:
    using TWorker = TWorkerSignalGenerator;

    // Runs `body` between HoldChanges and ReleaseChanges (released also when it raises).
    template <class F>
    auto WithChangesHeld(F &&body);
    void Regenerate();
    void EndUpdate();
    // Announces the item and asks for a new block.
    void SettingChanged(std::string_view itemName);
    // Stores `value`, limited to low .. high, in the worker when it is a finite number that
    // differs from the worker's, and then announces the item.
    void SetWorkerNumber(double value,
                         double low,
                         double high,
                         double (TWorker::*get)() const noexcept,
                         void (TWorker::*set)(double) noexcept,
                         std::string_view itemName);

    TWorkerSignalGenerator *FWorkerSignalGenerator;
    TComPtr<IJXDataLinear> FLinearBase;
    std::int32_t FUpdateCount = 0;
    bool FNewDataNeeded = false;
    TSignalTypeSoft FSignalType = TSignalTypeSoft::ssSine;
};

} // namespace kelvara
