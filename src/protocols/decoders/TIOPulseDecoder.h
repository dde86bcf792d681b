#pragma once

#include "platform/rtl/Variant.h"
#include "signals/TCustomWorkerMISO.h"

#include <array>
#include <cstdint>
#include <string_view>

namespace kelvara {

class TWorkerPulseDecoder;

// The pulse decoder block: the two tracks of an incremental encoder (source 0 track A,
// source 1 track B) into the running count of their edges, counted by a TWorkerPulseDecoder.
// The user picks the signal level, the hysteresis band of both tracks' edge detection, as a
// range ("SignalLevel"), with presets for 3.3 V, 5 V and 24 V logic (30 % to 70 % of the
// supply), and can swap the two tracks ("SwapInputs", offered while two sources are
// connected), which reverses the counting direction. The levels are kept in "PLSD"; a block
// saved in a desktop file with both sources connected keeps no output data, as the count is
// made again from the sources. Main thread only.
class TIOPulseDecoder : public TCustomWorkerMISO
{
public:
    KELVARA_PUBLISHED_CLASS
    KELVARA_CLASS_GUID("{C8936CA6-A28F-47FA-AE7F-9DB551C10932}")

    // The supply voltages of the signal-level presets.
    static constexpr std::array<double, 3> PresetVoltages{3.3, 5.0, 24.0};

    explicit TIOPulseDecoder(IInterface *controller = nullptr);

    // A range Variant from the worker's low level to its high level.
    Variant GetSignalLevel() const;
    // A range Variant, or anything that converts to one: the low level first, then the high
    // level; the current input is counted again once.
    void SetSignalLevel(const Variant &value);
    // With exactly two sources: tracks A and B change places, the worker starts afresh and
    // both sources' current blocks are counted again. Nothing otherwise.
    void SwapInputs();

    TWorkerPulseDecoder *WorkerPulseDecoder() const noexcept { return FWorkerPulseDecoder; }

protected:
    TCustomSignal *NewInstance() const override;
    void CreateSubObjects() override;
    // A missing or short "PLSD" leaves the levels.
    KELVARA_JX_DATA_CHUNK_OVERRIDES;
    // Only a desktop save with both tracks connected: with one the count cannot be made again.
    bool SavesOutputsWithoutData(std::uint32_t dwOptions) override;
    void SourceConnected() override;
    void SourceDisconnected() override;
    void WorkerPropertyChanged(TObject *sender, std::string_view sName) override;

private:
    TWorkerPulseDecoder *FWorkerPulseDecoder;
};

} // namespace kelvara
