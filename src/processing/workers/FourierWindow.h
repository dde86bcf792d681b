#pragma once

#include "platform/rtl/TypeInfo.h"
#include "platform/vector/VecAlloc.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

namespace kelvara {

// The window function applied to a record before its spectrum is taken. Each window is
// symmetric over the N points of the record (period N − 1) and normalised to a mean of
// about 1, so that a sine keeps its amplitude in the spectrum.
enum class TWindowType : std::uint8_t {
    wtRectangle,
    wtHanning,
    wtHamming,
    wtBartlett,
    wtParzen,
    wtWelch,
    wtBlackman,
    wtBlackmanHarris,
    wtFlatTop
};

inline constexpr std::array<std::string_view, 9> WindowTypeNames{"wtRectangle",
                                                                 "wtHanning",
                                                                 "wtHamming",
                                                                 "wtBartlett",
                                                                 "wtParzen",
                                                                 "wtWelch",
                                                                 "wtBlackman",
                                                                 "wtBlackmanHarris",
                                                                 "wtFlatTop"};
// Its display texts are registered by RegisterProcessingWorkers.
inline constexpr TTypeInfo TypeInfoWindowType = EnumerationTypeInfo("TWindowType", WindowTypeNames);
// The English names written to usage traces, by ordinal.
inline constexpr std::array<std::string_view, 9> WindowTypeTraceNames{"Rectangle",
                                                                      "Hanning",
                                                                      "Hamming",
                                                                      "Bartlett",
                                                                      "Parzen",
                                                                      "Welch",
                                                                      "Blackman",
                                                                      "Blackman-Harris",
                                                                      "Flat top"};

// Multiplies the count values in place by gain times the normalised window of the type.
// count = 1 multiplies by gain alone; count ≤ 0 does nothing. Welch over 2 points is 0, 0.
// Any thread.
void ApplyWindow(double *values, std::int32_t count, TWindowType windowType, double gain);

// A window prepared for one length and gain, for callers that multiply a record in pieces
// (the Fourier spectrum worker windows each piece right after converting it). Value i is
// multiplied by Table[i] and then by Constant: the raw window (the Hann, Hamming and
// Blackman windows before their divisors 0.5, 0.54 and 0.42; the others for gain 1) and
// the gain over that divisor. The table of each (type, length) is made once and shared
// through a small cache of recent tables; an empty table stands for a window of ones. The
// table is symmetric bit for bit, Table[N − 1 − i] = Table[i], so that a caller may read its
// first (N + 1) div 2 values alone.
class TPreparedWindow
{
public:
    TPreparedWindow(TWindowType windowType, std::int32_t count, double gain);

    // Values[first … first + n − 1] of the record, n ≥ 0 and within the prepared count.
    void Apply(double *values, std::int32_t first, std::int32_t n) const noexcept;
    // The raw table; nil for a window of ones (the rectangle, or one point).
    const double *Table() const noexcept { return FTable ? FTable->data() : nullptr; }
    double Constant() const noexcept { return FConstant; }

private:
    std::shared_ptr<const std::vector<double, TVecStreamAllocator<double>>> FTable;
    double FConstant = 1;
};

} // namespace kelvara
