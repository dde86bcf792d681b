#pragma once

#include "platform/rtl/TypeInfo.h"

#include <array>
#include <cstdint>
#include <string_view>

namespace kelvara {

// The waveforms of a demonstration channel, and what its signal-type item offers: the
// three waveforms and, while a generator is linked, the generator.
enum class TDemoSignalTypeAndSource : std::uint8_t { dkSine, dkTriangle, dkBlock, dkDemoGenerator };
using TDemoSignalKind = TDemoSignalTypeAndSource;
enum class TDemoSignalSource : std::uint8_t { dssInternal, dssFunctionGenerator };

inline constexpr std::array<std::string_view, 4> DemoSignalTypeAndSourceNames{
    "dkSine", "dkTriangle", "dkBlock", "dkDemoGenerator"};
inline constexpr std::array<std::string_view, 3> DemoSignalKindNames{
    "dkSine", "dkTriangle", "dkBlock"};
inline constexpr std::array<std::string_view, 2> DemoSignalSourceNames{"dssInternal",
                                                                       "dssFunctionGenerator"};
inline constexpr TTypeInfo TypeInfoDemoSignalTypeAndSource =
    EnumerationTypeInfo("TDemoSignalTypeAndSource", DemoSignalTypeAndSourceNames);
inline constexpr TTypeInfo TypeInfoDemoSignalKind =
    EnumerationTypeInfo("TDemoSignalKind", DemoSignalKindNames);
inline constexpr TTypeInfo TypeInfoDemoSignalSource =
    EnumerationTypeInfo("TDemoSignalSource", DemoSignalSourceNames);

// The simulated signal of a demonstration channel. Frequency in Hz, amplitude and offset in
// the channel's unit, symmetry the fraction of a period during which the wave rises (a
// square wave: is high), phase in periods (0 to 1). The noise factor is kept and saved
// only; the samples' noise does not use it.
struct TDemoSignal
{
    TDemoSignalKind Kind = TDemoSignalKind::dkSine;
    double Frequency = 100000;
    double Amplitude = 0;
    double Offset = 0;
    double Symmetry = 0.5;
    double Phase = 0;
    double NoiseFactor = 0;
};

// How a coupling treats the signal's level: as it is, without its mean (AC), or lifted
// above 0 (ohm).
enum class TDemoLevelCoupling : std::uint8_t { dlcDC, dlcAC, dlcOhm };

// The level coupling of a channel coupling's bit: AC for AC volts (2) and AC amperes (8), ohm
// for ohms (16), else DC.
TDemoLevelCoupling LevelCouplingOf(std::int64_t couplingBit) noexcept;

// Amplitude and offset of the samples under a coupling: DC keeps them; ohm lifts the
// offset to at least the amplitude; AC removes the mean: a square wave's offset becomes
// A(1 - 2S), a constant square wave (symmetry exactly 0 or 1) is 0 altogether, sine and
// triangle lose their offset.
void DemoCoupledLevel(const TDemoSignal &signal,
                      TDemoLevelCoupling coupling,
                      double &amplitude,
                      double &offset) noexcept;

} // namespace kelvara
