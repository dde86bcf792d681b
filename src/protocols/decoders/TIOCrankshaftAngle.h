#pragma once

#include "signals/TCustomWorkerSISO.h"

#include <cstdint>

namespace kelvara {

class TWorkerCrankshaftAngle;

class IIOCrankshaftAngle : public IInterface
{
public:
    static constexpr TGUID IID = TGUID::FromText("{A48913ED-FBE7-40BF-B96D-3FDB63DDCDB2}");

protected:
    ~IIOCrankshaftAngle() = default;
};

// The crankshaft-angle block: the signal of a crankshaft position sensor (a toothed wheel
// with a gap of missing teeth) into the crankshaft angle in degrees at every sample, computed
// by a TWorkerCrankshaftAngle. A new block expects a 60 − 2 wheel, folds into a 720° cycle
// and counts before top dead centre. The settings are kept in "ANGL" (48 bytes; the older
// 44 bytes end before the TDC field, which then reads as ATDC). A pulses-per-revolution value
// that is not finite and positive, or a negative gap count, in a loaded "ANGL" leaves the
// current value. The block never saves its output data: the angle is made again from the
// source. Main thread only.
class TIOCrankshaftAngle : public TInterfaced<TCustomWorkerSISO, IIOCrankshaftAngle>
{
public:
    KELVARA_PUBLISHED_CLASS
    KELVARA_CLASS_GUID("{ACA4C456-B529-45BD-A4F7-B6C27F296EC7}")

    // The size of the current "ANGL" and of the older one without the TDC field.
    static constexpr std::uint32_t SettingsSize = 48;
    static constexpr std::uint32_t SettingsSizeWithoutTDC = 44;

    explicit TIOCrankshaftAngle(IInterface *controller = nullptr);

    // Source 0's unit; without a source the volt.
    WideString GetMidLevelUnit() const;
    WideString GetHysteresisUnit() const { return GetMidLevelUnit(); }

    TWorkerCrankshaftAngle *WorkerCrankshaftAngle() const noexcept { return FWorkerCrankshaftAngle; }

protected:
    KELVARA_SINK_BLOCK_OVERRIDES;

private:
    TWorkerCrankshaftAngle *FWorkerCrankshaftAngle;
};

} // namespace kelvara
