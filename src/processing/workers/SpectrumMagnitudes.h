#pragma once

#include <cstdint>

namespace kelvara {

// The amplitudes of `count` bins of a transform output: magnitudes[k] := √(Re² + Im²) of
// the (Re, Im) pair k at `bins`, bin 0 first halved in both parts (it holds the mean, the
// other bins twice their share). bins is not changed. Vectorised; any thread.
void HalvedZeroBinMagnitudes(const double *bins, double *magnitudes, std::int32_t count) noexcept;

// The same amplitudes in decibels, made in the same pass: decibels[k] := 20·log10 of
// amplitude k, or −1000 where the amplitude is 0. Each value equals the logarithm worker's
// (gain 20, base 10) on the amplitudes, bit for bit. Any thread.
void HalvedZeroBinDecibels(const double *bins, double *decibels, std::int32_t count) noexcept;

// The decibels of bins first … last − 1 alone, written to decibels[0 … last − first − 1]:
// one of the pieces of HalvedZeroBinDecibels, with its bits when first is a multiple of
// LogarithmPieceLength and last − first at most that. While the logarithms are taken (the
// longest step, done on values in the cache) the aheadCount values at `ahead` are brought
// toward the cache, so that a caller about to combine the piece into values it keeps
// elsewhere meets them there. Any thread.
void HalvedZeroBinDecibelPiece(const double *bins,
                               double *decibels,
                               std::int32_t first,
                               std::int32_t last,
                               const double *ahead = nullptr,
                               std::int32_t aheadCount = 0) noexcept;

// Values through the logarithm worker's pieces: the vector logarithm is applied to pieces
// of this many values from the first, so that equal pieces give equal bits.
inline constexpr std::int32_t LogarithmPieceLength = 1024;

} // namespace kelvara
