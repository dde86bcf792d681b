#pragma once

#include "platform/rtl/WideString.h"

#include <cstdint>
#include <string_view>
#include <vector>

namespace kelvara {

class TMemIniFile;

// The rules of the series view, in which the main window shows a long recording kept as
// numbered data files through a sliding time window: reading the index file, the window's
// size, step and range, which files a position shows and the names of those files and of
// their objects. Positions and durations are in seconds.

// One series of an index file (one section).
struct TJXIDXInfo
{
    WideString sName;
    // The stem of the data files, relative to the index file's folder.
    WideString sFileName;
    std::int32_t nFileCount = -1;
    // Samples per data file.
    std::int64_t nDataSize = -1;
    double dSampleFrequency = -1;
    // Seconds per data file.
    double dDuration = 0;
};

// The series of an index and the shape of the sliding window over them.
struct TJXIDXIndex
{
    std::vector<TJXIDXInfo> Series;
    // The length of the shown window: four files of the largest size, at most 50,000,000
    // samples, at the largest frequency.
    double ViewSize = 0;
    // One file of the largest size at the largest frequency (the two may come from
    // different series).
    double ViewStep = 0;
    // The largest start of the window: the longest series less the window; negative when
    // every series is shorter than the window.
    double PositionMax = 0;
    // The position label is shown only while every series has the first one's file count
    // and file duration.
    bool LabelVisible = true;
};

// More data files than this make an index malformed.
inline constexpr std::int32_t SeriesFileCountMax = 10000000;

// Reads the index: one series per section, in section order, from the keys "FileName",
// "FileCount" (32-bit, default -1), "DataSize" (64-bit, default -1) and "SampleFrequency"
// (default -1). False (the index is malformed) when there is no section, or a section has
// an empty file name or one holding a path separator or "..", a file count that is not in
// 1 .. SeriesFileCountMax, a data size below 1, or a sample frequency that is not a
// positive finite number, or when the durations and the window come out infinite.
bool ReadSeriesIndex(const TMemIniFile &ini, TJXIDXIndex &index);
bool ReadSeriesIndexText(std::u16string_view iniText, TJXIDXIndex &index);

// The window's start kept inside 0 .. PositionMax, the lower bound first and the upper
// bound after it, so a negative maximum wins over every request; a position that is not a
// number counts as 0.
double ClampSeriesPosition(double position, double positionMax) noexcept;

// Which way the navigation can move from `position`: back (first, previous view, previous)
// and forward (next, next view, last).
struct TSeriesNavigationState
{
    bool Back = false;
    bool Forward = false;
};
TSeriesNavigationState SeriesNavigationEnabled(const TJXIDXIndex &index, double position) noexcept;

// The data files of a series that the window at `position` shows: from floor(position /
// duration) to ceiling((position + view size) / duration) - 1, kept within the series'
// files. Empty (Last < First) when the window misses the series.
struct TSeriesFileRange
{
    std::int32_t First = 0;
    std::int32_t Last = -1;

    bool Contains(std::int32_t k) const noexcept { return k >= First && k <= Last; }
    bool Empty() const noexcept { return Last < First; }
};
TSeriesFileRange
SeriesFilesShown(const TJXIDXInfo &series, double position, double viewSize) noexcept;

// Data file k of the series: the index's folder + the stem + k with at least six digits +
// ".jxo".
WideString SeriesIndexDataFile(const WideString &folder, const TJXIDXInfo &series, std::int32_t k);
// The alias of the object of data file k: the series' name + "." + k with six digits.
WideString SeriesObjectAlias(const TJXIDXInfo &series, std::int32_t k);
// The position label: `format` with the first and last shown file counted from 1 and the
// file count.
WideString SeriesLabelCaption(std::u16string_view format,
                              std::int64_t first,
                              std::int64_t last,
                              std::int32_t fileCount);

} // namespace kelvara
