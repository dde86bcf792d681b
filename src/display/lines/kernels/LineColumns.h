#pragma once

#include "foundation/UIEnumerations.h"
#include "foundation/ValueRecords.h"

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace kelvara {

// A pixel column of a drawn line is a TMinMax (foundation/ValueRecords.h): the topmost (Min)
// and bottommost (Max) row the signal covers there, row 0 at the top of the drawing area. A
// column with Min > Max is empty and drawn as nothing; rows outside the drawing area are
// allowed.
inline constexpr TMinMax EmptyColumn{-1, -2};

enum TDrawStyle : std::uint8_t { dsNoInterpolation, dsLinearInterpolation, dsDot };
enum TGraphType : std::uint8_t { gtTime, gtFrequency, gtXY };

// One element per pixel column.
using TDrawArray = std::vector<TMinMax>;
// Element 0: the array on the screen (to be erased); element 1: the array to draw.
using TDrawList = std::array<TDrawArray, 2>;

// What the line's drawing reads of its source's current block.
struct TLineSourceInfo
{
    const void *Data = nullptr;
    std::int64_t DataSize = 0;
    std::int32_t DataTypeSI = 0; // a dt* code of common/SampleRoutines.h
    double MinVal = 0;
    double MaxVal = 0;
    double SampleFrequency = 0;
    double BinsPerHz = 0;
    std::int32_t Domain = 0; // 0 time, 1 frequency, other: neither
    std::int64_t PreSamples = 0;
    double StartVal = 0;
};

// What the column computation reads of the line, its graph and its scales.
struct TLineDrawSettings
{
    TDrawStyle DrawStyle = dsNoInterpolation;
    TGraphType GraphType = gtTime;
    bool HasXScale = false; // the first scale of the graph's bottom container
    double XMinVal = 0;
    double XMaxVal = 0;
    TBounds XBounds{0, 1};
    TAxisType XAxisType = TAxisType::atLinear;
    bool HasYScale = false; // the line's value scale
    double YMinVal = 0;
    double YMaxVal = 0;
    TBounds YBounds{0, 1};
};

// The mapping of samples to columns and of values to rows that one computation works out;
// positions are fractional, indexes and columns truncated. A geometry that is not Valid
// (a non-finite position) draws nothing.
struct TColumnGeometry
{
    bool Valid = false;
    bool LogX = false;
    TDrawStyle Style = dsNoInterpolation;
    std::int64_t N = 0;
    std::int32_t W = 0;
    double DataStart = 0, DataEnd = 0;
    double VisibleLow = 0, VisibleHigh = 0;
    double StartSample = 0, EndSample = 0;
    std::int64_t FirstSample = 0, LastSample = 0;
    double StartPixel = 0, EndPixel = 0;
    std::int32_t FirstColumn = 0, LastColumn = 0;
    double SamplesPerColumn = 0, ColumnsPerSample = 0;
    double RowScale = 0, RowOffset = 0; // row of a stored sample k is RowOffset - k * RowScale
};

// The geometry for W columns and H rows; integer samples have their source range folded
// into RowScale and RowOffset.
TColumnGeometry ComputeColumnGeometry(std::int32_t w,
                                      std::int32_t h,
                                      const TLineSourceInfo &info,
                                      const TLineDrawSettings &settings);

// How a block of an integer code stands for its source's range MinVal..MaxVal: a stored
// code k stands for MinVal + (MaxVal - MinVal) (k - Bottom) / Steps, so the lowest code of
// the type gives MinVal and the highest MaxVal. Nothing for a float or unknown code.
struct TIntegerCoding
{
    double Bottom = 0;
    double Steps = 1;
};
std::optional<TIntegerCoding> IntegerCodingOf(std::int32_t code) noexcept;

// The value that sample `index` of a block of `code` stands for, as the columns read it:
// integer codes spread over minVal..maxVal, floats as they are (the extended code is an
// 8-byte double). Nothing for an unknown code; the caller keeps index inside the block.
std::optional<double> SampleValueAt(
    const void *data, std::int32_t code, std::int64_t index, double minVal, double maxVal) noexcept;

// y rounded to the nearest row, halves to even, saturated to -32768..32767; NaN gives 32767.
std::int16_t RowFromDouble(double y) noexcept;

// Swaps the two arrays of the list and fills element 1 (sized by the caller, never resized)
// with one span per column for a drawing area of H rows. Columns without data are empty;
// nothing outside the array is written and no sample outside the block is read. NaN samples
// draw nothing; infinite ones take the saturated rows.
void CalculateDrawArray(TDrawList &list,
                        std::int32_t h,
                        const TLineSourceInfo &info,
                        const TLineDrawSettings &settings);

} // namespace kelvara
