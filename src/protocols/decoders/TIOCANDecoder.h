#pragma once

#include "signals/TCustomWorkerSISO.h"

#include <array>
#include <cstdint>

namespace kelvara {

class TWorkerCANDecoder;

// Marks a CAN decoder block, so that other parts of the program find one among the active
// signals.
class IIOCANDecoder : public IInterface
{
public:
    static constexpr TGUID IID = TGUID::FromText("{8669EDD4-3246-424E-A195-7ACAC84A7B2B}");

protected:
    ~IIOCANDecoder() = default;
};

// The CAN decoder block: one measured CAN signal (high while the bus is dominant) into one
// TCANMessage record per frame over a base with each frame's sample range, decoded by its
// TWorkerCANDecoder. The user sets the bit rate ("BitRate", bit/s) and the mid level
// ("MidLevel", in the source's unit): both thresholds of the level detection take it, so
// the decoder works without hysteresis. A change decodes the current input again. The
// output's data is never saved; the settings are kept in "CAND" (bit rate, high level, low
// level as little-endian doubles); a missing or short chunk leaves the defaults 500000, 0.7,
// 0.7 of the fields it lacks. Main thread only.
class TIOCANDecoder : public TInterfaced<TCustomWorkerSISO, IIOCANDecoder>
{
public:
    KELVARA_PUBLISHED_CLASS
    KELVARA_CLASS_GUID("{35AD7690-B305-46B6-BCEF-BE7BB119D0BA}")

    // Bit rate, high level, low level.
    static constexpr std::array<double, 3> DefaultSettings{500000, 0.7, 0.7};

    explicit TIOCANDecoder(IInterface *controller = nullptr);

    // The mean of the two levels.
    double GetMidLevel() const;
    // Sets the high and then the low level, each change announced as "MidLevel", and decodes
    // the input again once; NaN and infinities raise Exception("Invalid property value!").
    void SetMidLevel(double value);
    // The first source's unit; without a source the volt.
    WideString GetMidLevelUnit() const;

    TWorkerCANDecoder *WorkerCANDecoder() const noexcept { return FWorkerCANDecoder; }

protected:
    TCustomSignal *NewInstance() const override;
    void CreateSubObjects() override;
    KELVARA_JX_DATA_CHUNK_OVERRIDES;
    void WorkerPropertyChanged(TObject *sender, std::string_view sName) override;
    // A new or changed unit of the source is the mid level's unit.
    void SourceChanged(ISource *aSource, std::uint32_t dwChanges) override;
    void SourceConnected() override;

private:
    TWorkerCANDecoder *FWorkerCANDecoder;
};

} // namespace kelvara
