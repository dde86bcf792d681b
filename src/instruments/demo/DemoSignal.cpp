/*
 * Turns a channel's coupling into the amplitude and offset that its simulated samples get.
 */
#include "instruments/demo/DemoSignal.h"

#include <algorithm>

namespace kelvara {

void DemoCoupledLevel(const TDemoSignal &signal,
                      TDemoLevelCoupling coupling,
                      double &amplitude,
                      double &offset) noexcept
{
    const double a = signal.Amplitude;
    const double s = signal.Symmetry;
    amplitude = a;
    switch (coupling) {
    case TDemoLevelCoupling::dlcDC:
        offset = signal.Offset;
        break;
    case TDemoLevelCoupling::dlcOhm:
        // With amplitude 2 and offset 0.5 the offset becomes 2, so the wave runs from 0 to 4.
        offset = std::max(signal.Offset, a);
        break;
    case TDemoLevelCoupling::dlcAC:
        if (signal.Kind != TDemoSignalKind::dkBlock) {
            offset = 0;
        } else if (s == 0 || s == 1) {
            amplitude = 0;
            offset = 0;
        } else {
            // Minus the mean of the square wave: amplitude 2 and symmetry 0.25 give -(0.5 - 1.5) =
            // 1, so it is 3 for a quarter of the period and -1 for the rest.
            offset = -(a * s - a * (1 - s));
        }
        break;
    }
}

TDemoLevelCoupling LevelCouplingOf(std::int64_t couplingBit) noexcept
{
    switch (couplingBit) {
    case 2: // AC volts
    case 8: // AC amperes
        return TDemoLevelCoupling::dlcAC;
    case 16: // ohms
        return TDemoLevelCoupling::dlcOhm;
    default:
        return TDemoLevelCoupling::dlcDC;
    }
}

} // namespace kelvara
