#pragma once

#include "platform/rtl/TDateTime.h"
#include "platform/rtl/WideString.h"

#include <cstdint>

namespace kelvara {

// The names and the index of a data collector's series of files. A series lies in one
// folder: the index F + S + ".jxidx" (an ini file, one section per collector) and the data
// files F + P + n (six digits at least) + ".jxo", with S the time stamp of the series, P =
// S + "_" + the collector's name made fit for file names + "_" and n counting from 0.

// "yyyymmdd_hhmmss" of `value`; the same of the current time for a value that is no date.
WideString SeriesTimeStamp(TDateTime value);
// The collector's name as a part of file names: blanks and the characters that file names
// may not hold (control characters, " * / : < > ? \ |) become "_", and so do dots that would
// make ".." .
WideString SeriesFileNamePart(const WideString &blockName);
// The collector's name as an index section: without line breaks and "]".
WideString SeriesSectionName(const WideString &blockName);
// S + "_" + SeriesFileNamePart(blockName) + "_".
WideString SeriesFilePrefix(const WideString &stamp, const WideString &blockName);
// folder (with "/" added) + prefix + n with at least six digits + ".jxo".
WideString SeriesDataFileName(const WideString &folder, const WideString &prefix, std::int64_t n);
// folder (with "/" added) + stamp + ".jxidx".
WideString SeriesIndexFile(const WideString &folder, const WideString &stamp);

// One collector's entry in the index.
struct TSeriesIndexEntry
{
    WideString Section;
    WideString FileName;
    std::int64_t FileCount = 0;
    std::int64_t DataSize = 0;
    double SampleFrequency = 0;
};
// Writes the entry's four keys into its section of the index file, in the order "FileName",
// "FileCount", "DataSize", "SampleFrequency"; other sections and keys stay. The file is
// read, changed and written back through a new file renamed over it. Raises the file
// system's errors (EFOpenError, EFCreateError).
void WriteSeriesIndexEntry(const WideString &indexFile, const TSeriesIndexEntry &entry);

} // namespace kelvara
