#include "protocols/decoders/TPLL.h"

#include <cmath>

namespace kelvara {

void TPLL::addEdge(std::int32_t place, bool edge)
{
    CANSignal.place.push_back(place);
    CANSignal.edge.push_back(edge);
}

double TPLL::getFrequency(std::int32_t lowesNBits)
{
    const std::size_t count = CANSignal.place.size();
    if (count < 2) {
        return 0;
    }
    DCOProperties.phaseDiff.resize(count - 1);
    DCOProperties.periodLog.resize(count - 1);
    DCOProperties.periodTime = lowesNBits;
    DCOProperties.periodLog[0] = lowesNBits;
    double sum = 0;
    std::size_t evaluated = 0;
    for (std::size_t i = 1; i < count; ++i) {
        const double d = static_cast<double>(static_cast<std::int64_t>(CANSignal.place[i])
                                             - CANSignal.place[i - 1]);
        const double period = DCOProperties.periodTime;
        if (d <= 1 || !(period > 0)) {
            continue;
        }
        // Ties go to the even count, as the default rounding mode does.
        const double n = std::nearbyint(d / period);
        const double phase = (d - n * period) / period;
        DCOProperties.phaseDiff[i - 1] = phase;
        const double periods = (d - phase * period) / period;
        // An interval shorter than half the estimate spans no whole period: it says nothing
        // about the period and is left out.
        if (!(periods > 0.5)) {
            continue;
        }
        const double next = d / periods;
        DCOProperties.periodLog[i - 1] = next;
        DCOProperties.periodTime = next;
        sum += next;
        ++evaluated;
    }
    return evaluated > 0 ? sum / static_cast<double>(evaluated) : 0;
}

void TPLL::Clear() noexcept
{
    CANSignal.place.clear();
    CANSignal.edge.clear();
}

} // namespace kelvara
