#pragma once

#include "platform/rtl/WideString.h"

#include <cstdint>
#include <string_view>

namespace kelvara {

class TStream;

// Raw sample blocks described by a sample data-type code: sizes, texts, silence, range
// tests, conversion between the codes, resampling and interleaved reading. Stateless, safe
// on any thread.
//
// Each type has an older code and a flag code; both are accepted where a type is asked
// for, but conversions between different types take flag codes only. The extended float
// type is stored as an 8-byte double.
//
// Integer codes stand for values of a range RangeMin..RangeMax: an n-bit unsigned code u
// for RangeMin + u * (RangeMax - RangeMin) / 2^n, an n-bit signed code s for the same value
// as the unsigned code s + 2^(n-1). The top code lies one step below RangeMax.
//
// Buffers are aligned for their element type.

inline constexpr std::uint32_t dtInt8 = 0x400;
inline constexpr std::uint32_t dtInt16 = 0x800;
inline constexpr std::uint32_t dtInt32 = 0x1000;
inline constexpr std::uint32_t dtInt64 = 0x2000;
inline constexpr std::uint32_t dtUInt8 = 0x4000;
inline constexpr std::uint32_t dtUInt16 = 0x8000;
inline constexpr std::uint32_t dtUInt32 = 0x10000;
inline constexpr std::uint32_t dtUInt64 = 0x20000;
inline constexpr std::uint32_t dtFloat32 = 0x40000;
inline constexpr std::uint32_t dtFloat64 = 0x80000;
inline constexpr std::uint32_t dtFloat80 = 0x100000;
inline constexpr std::uint32_t dtSignedTypes = 0x3C00;
inline constexpr std::uint32_t dtUnsignedTypes = 0x3C000;
inline constexpr std::uint32_t dtIntegerTypes = 0x3FC00;
inline constexpr std::uint32_t dtFloatTypes = 0x1C0000;

// The older codes (no 64-bit unsigned one).
inline constexpr std::uint32_t dtOldInt8 = 1;
inline constexpr std::uint32_t dtOldInt16 = 2;
inline constexpr std::uint32_t dtOldInt32 = 4;
inline constexpr std::uint32_t dtOldInt64 = 8;
inline constexpr std::uint32_t dtOldUInt8 = 16;
inline constexpr std::uint32_t dtOldUInt16 = 32;
inline constexpr std::uint32_t dtOldUInt32 = 64;
inline constexpr std::uint32_t dtOldFloat32 = 128;
inline constexpr std::uint32_t dtOldFloat64 = 256;
inline constexpr std::uint32_t dtOldFloat80 = 512;

// Bytes per sample; 0 for unknown codes.
std::int32_t DataTypeSize(std::uint32_t dataType) noexcept;
// "INT8" ... "UINT64", "FLOAT32", "FLOAT64", "FLOAT80"; empty for unknown codes.
WideString DataTypeToStr(std::uint32_t dataType);
// The flag code of "INT", "UINT" or "FLOAT" (any case) followed by a decimal bit count
// (8, 16, 32, 64; floats 32, 64, 80); 0 for any other text.
std::uint32_t StrToDataType(std::u16string_view s) noexcept;
// The variant element type of a code: plain for an older code, with VT_ARRAY for a flag
// code; 0 for the 64-bit unsigned and extended types and for unknown codes.
std::uint16_t DataTypeToVarType(std::uint32_t dataType) noexcept;
// The inverse: a flag code with VT_ARRAY, an older code without; 0 for others.
std::uint32_t VarTypeToDataType(std::uint16_t varType) noexcept;
// Bytes of one element of a variant type; 24 for VT_VARIANT, 0 for types without a
// fixed element size.
std::int32_t VarTypeSize(std::uint16_t varType) noexcept;

// The smallest of 8, 16, 32, 64 that holds `bits`; -1 above 64.
std::int32_t RoundUpStorageBits(std::int32_t bits) noexcept;
// The unsigned flag code of exactly 8, 16, 32 or 64 bits; 0 otherwise.
std::uint32_t UnsignedDataTypeForBits(std::int32_t bits) noexcept;
// The float type whose mantissa holds `bits`: up to 24 Float32, above 52 Float80, else
// Float64.
std::uint32_t FloatDataTypeForBits(std::int32_t bits) noexcept;

void FillWords(std::uint16_t value, void *data, std::uint32_t count) noexcept;
// Sets `count` samples of a flag code to silence: zero bytes for signed and float types,
// the mid-scale code for unsigned ones. Older and unknown codes are left alone.
void FillSilence(void *data, std::uint32_t dataType, std::uint32_t count) noexcept;

// The range tests of float samples (older or flag codes; other types pass). `bits` is 0,
// 8, 16, 32 or 64: the top of the range is RangeMin + (RangeMax - RangeMin) * f, with
// f = (2^bits - 1) / 2^bits (1 for 0 and 64 bits).
// True when every sample lies in RangeMin..top; false for any other `bits`.
bool FloatSamplesInRange(const void *data,
                         std::uint32_t dataType,
                         std::uint32_t count,
                         double rangeMin,
                         double rangeMax,
                         std::int32_t bits) noexcept;
// True when every sample lies on the grid of 2^bits steps over the range: the fraction of
// (v - RangeMin) * 2^bits / (RangeMax - RangeMin), in single precision, is not strictly
// between 0.01 and 0.99. Samples below RangeMin are not refused here. For `bits` outside
// 0..31 the grid is one step over the range, so such data stays float.
bool FloatSamplesOnGrid(const void *data,
                        std::uint32_t dataType,
                        std::uint32_t count,
                        double rangeMin,
                        double rangeMax,
                        std::int32_t bits) noexcept;
// Clamps the samples into RangeMin..top in place; nothing for other `bits`.
void ClampFloatSamples(void *data,
                       std::uint32_t dataType,
                       std::uint32_t count,
                       double rangeMin,
                       double rangeMax,
                       std::int32_t bits) noexcept;

// Converts `count` samples between two flag codes; answers false, `dst` untouched, for a
// pair it does not convert. Same code: a copy (also for older codes). Integer to integer:
// the raw bits shifted to the target width, the top bit flipped between signed and
// unsigned; two different types of one width are not converted. Float to integer rounds
// halves to even and saturates: values at or above the top code's range give the top code,
// values below RangeMin and NaN the code of RangeMin; an empty or non-finite range answers
// false. Integer to float and float to float as the codes stand for; the ranges matter
// only between integers and floats.
bool ConvertSamples(const void *src,
                    void *dst,
                    std::uint32_t srcType,
                    std::uint32_t dstType,
                    std::uint32_t count,
                    double rangeMin,
                    double rangeMax) noexcept;

// Nothing when either count is below 1; equal counts copy. Fewer outputs: output i takes
// sample floor(i * srcCount / dstCount); more outputs: sample j is repeated up to output
// round((j + 1) * dstCount / srcCount).
void ResampleNearest(const double *src, double *dst, std::int32_t srcCount, std::int32_t dstCount);
// Nothing when either count is below 1; equal counts copy. Fewer outputs: output i is the
// mean of the samples from the previous bin end up to round((i + 1) * srcCount /
// dstCount). More outputs: linear interpolation between neighbours, the outputs beyond the
// last sample's position extrapolating the last slope. Rounding is half to even.
void ResampleAverage(const double *src, double *dst, std::int32_t srcCount, std::int32_t dstCount);

inline constexpr std::int32_t rmNearest = 0;
inline constexpr std::int32_t rmAverage = 1;

// Converts and resamples in one pass (mode rmAverage: ResampleAverage, else
// ResampleNearest). Equal counts only convert. Otherwise the samples go through 64-bit
// float blocks of about 2^18 samples on the longer side (at least one on the shorter), each
// block resampled on its own. Nothing and true when either count is below 1; false when a
// conversion fails (`dst` may then hold part of the result).
bool ResampleConvertSamples(const void *src,
                            void *dst,
                            std::uint32_t srcType,
                            std::uint32_t dstType,
                            std::int32_t srcCount,
                            std::int32_t dstCount,
                            double rangeMin,
                            double rangeMax,
                            std::int32_t mode);

// Reads `count` elements of `elemSize` bytes, skipping `gap` bytes after each; the
// position ends after the last element's gap. Raises the stream's EReadError when the
// elements are not all there; a missing last gap is not an error.
void ReadStrided(
    TStream &stream, void *dst, std::int32_t elemSize, std::int32_t gap, std::int32_t count);

// Reads `srcCount` samples of `srcType`, each followed by `gap` samples that are skipped
// (the other channels of an interleaved file), and delivers `dstCount` samples of
// `dstType`, resampled with ResampleNearest when the counts differ. True at once when
// either count is 0. False for negative counts or gap, an unknown type, too few bytes in
// the stream (checked before reading) and any failure inside; `dst` may then hold part of
// the samples.
bool ReadSamplesFromStream(TStream &stream,
                           std::int32_t srcCount,
                           std::uint32_t srcType,
                           void *dst,
                           std::int32_t dstCount,
                           std::uint32_t dstType,
                           double rangeMin,
                           double rangeMax,
                           std::int32_t gap) noexcept;

// Scales `count` singles to full range: the factor is 1 / max|src|, times (2^bits - 1) /
// 2^bits when bits > 0, in single precision. Answers the factor; 0 (and `dst` zeroed) when
// every sample is 0. `src` and `dst` may be the same buffer.
double NormalizeSingles(const float *src, float *dst, std::int32_t count, std::int32_t bits);

} // namespace kelvara
