/*
 * Turns an index file into series records and window measures, and answers the view's questions
 * from them. ReadSeriesIndex must succeed first, since the other functions rely on its durations
 * and limits. A requested position is then clamped to PositionMax, used to decide which way
 * navigation can move, and mapped per series to a range of file numbers, from which file names and
 * aliases are built. Nothing is kept between calls; the state lives in the caller's TJXIDXIndex.
 */
#include "app/desktop/SeriesIndexRules.h"

#include "platform/rtl/NumberFormat.h"
#include "platform/rtl/TMemIniFile.h"
#include "platform/rtl/TextFormat.h"
#include "processing/blocks/DataCollectorSeries.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace kelvara {
namespace {

// At most this many samples are shown at once.
constexpr double ViewSamplesMax = 50000000;
constexpr double ViewFiles = 4;

// A stem that stays inside the index's folder.
bool IsPlainStem(const WideString &stem)
{
    return !stem.empty() && stem.find_first_of(u"/\\") == WideString::npos
           && stem.find(u"..") == WideString::npos;
}

std::int64_t ReadInt64(const TMemIniFile &ini, std::u16string_view section, std::u16string_view key)
{
    std::int64_t value = -1;
    if (!TryStrToInt64(ini.ReadString(section, key, u""), value)) {
        // Resets the value, so that text that is no number yields -1 whatever the failed
        // conversion left behind; the caller rejects it as a size below 1.
        value = -1;
    }
    return value;
}

WideString SixDigits(std::int32_t k)
{
    // Six is a minimum width: 42 gives "000042" and 1234567 keeps its seven digits. Sixteen bytes
    // hold any 32-bit number with sign and terminator.
    char digits[16];
    std::snprintf(digits, sizeof digits, "%06d", k);
    return Utf8ToWide(digits);
}

} // namespace

bool ReadSeriesIndex(const TMemIniFile &ini, TJXIDXIndex &index)
{
    index = TJXIDXIndex{};
    const std::vector<WideString> sections = ini.ReadSections();
    if (sections.empty()) {
        return false;
    }
    bool wellFormed = true;
    double maxSize = 0;
    double maxFrequency = 0;
    double longest = 0;
    index.Series.reserve(sections.size());
    for (const WideString &section : sections) {
        TJXIDXInfo &info = index.Series.emplace_back();
        info.sName = section;
        info.sFileName = ini.ReadString(section, u"FileName", u"");
        info.nFileCount = ini.ReadInteger(section, u"FileCount", -1);
        info.nDataSize = ReadInt64(ini, section, u"DataSize");
        info.dSampleFrequency = ini.ReadFloat(section, u"SampleFrequency", -1);
        if (!IsPlainStem(info.sFileName) || info.nFileCount <= 0
            || info.nFileCount > SeriesFileCountMax || info.nDataSize <= 0
            || !std::isfinite(info.dSampleFrequency) || info.dSampleFrequency <= 0) {
            wellFormed = false;
            // Reading goes on after a bad section, so index.Series still gets an entry for each
            // one, but the window measures stay at 0 and the result is false.
            continue;
        }
        const double size = static_cast<double>(info.nDataSize);
        info.dDuration = size / info.dSampleFrequency;
        const TJXIDXInfo &first = index.Series.front();
        // The comparison is exact, so durations that differ only by rounding also hide the label.
        if (info.dDuration != first.dDuration || info.nFileCount != first.nFileCount) {
            index.LabelVisible = false;
        }
        longest = std::max(longest, info.nFileCount * info.dDuration);
        maxSize = std::max(maxSize, size);
        maxFrequency = std::max(maxFrequency, info.dSampleFrequency);
    }
    if (!wellFormed) {
        return false;
    }
    // With one series of 10 files, 1,000,000 samples each at 1000 Hz, the window is 4000 s, the
    // step 1000 s and PositionMax 10000 - 4000 = 6000 s. Files of 20,000,000 samples would reach
    // the sample limit, giving 50000 s instead of 80000 s.
    index.ViewSize = std::min(ViewFiles * maxSize, ViewSamplesMax) / maxFrequency;
    index.ViewStep = maxSize / maxFrequency;
    index.PositionMax = longest - index.ViewSize;
    // Valid inputs can still overflow or underflow in the division, so the results are checked
    // too; a duration of 0 would later be a divisor.
    const bool finite = std::all_of(index.Series.begin(),
                                    index.Series.end(),
                                    [](const TJXIDXInfo &info) {
                                        return std::isfinite(info.dDuration) && info.dDuration > 0;
                                    })
                        && std::isfinite(index.ViewSize) && std::isfinite(index.ViewStep)
                        && std::isfinite(index.PositionMax);
    return finite;
}

bool ReadSeriesIndexText(std::u16string_view iniText, TJXIDXIndex &index)
{
    TMemIniFile ini;
    ini.SetText(iniText);
    return ReadSeriesIndex(ini, index);
}

double ClampSeriesPosition(double position, double positionMax) noexcept
{
    // Both bounds apply in turn: a negative maximum overrides the lower bound, so every
    // request to a series shorter than the window lands on that maximum.
    if (std::isnan(position) || position < 0) {
        position = 0;
    }
    return position > positionMax ? positionMax : position;
}

TSeriesNavigationState SeriesNavigationEnabled(const TJXIDXIndex &index, double position) noexcept
{
    // A window that covers every series has nowhere to go.
    const bool movable = index.PositionMax > 0;
    return {movable && position > 0, movable && index.PositionMax > position};
}

TSeriesFileRange
SeriesFilesShown(const TJXIDXInfo &series, double position, double viewSize) noexcept
{
    // Written as a negation so that a NaN duration also gives the empty range.
    if (!(series.dDuration > 0) || series.nFileCount <= 0) {
        return {};
    }
    // With 10 s files and a 40 s window, position 15 shows files 1 to 5, as ceil(5.5) - 1 = 5.
    // Position 20 ends exactly on a file boundary and shows 2 to 5, without file 6.
    const double first = std::max(0.0, std::floor(position / series.dDuration));
    const double last = std::min(std::ceil((position + viewSize) / series.dDuration) - 1,
                                 static_cast<double>(series.nFileCount - 1));
    // Compared before the casts, so a window past the last file, or a NaN, never reaches the
    // conversion to integer.
    if (!(first <= last)) {
        return {};
    }
    return {static_cast<std::int32_t>(first), static_cast<std::int32_t>(last)};
}

WideString SeriesIndexDataFile(const WideString &folder, const TJXIDXInfo &series, std::int32_t k)
{
    return SeriesDataFileName(folder, series.sFileName, k);
}

WideString SeriesObjectAlias(const TJXIDXInfo &series, std::int32_t k)
{
    return series.sName + u"." + SixDigits(k);
}

WideString SeriesLabelCaption(std::u16string_view format,
                               std::int64_t first,
                               std::int64_t last,
                               std::int32_t fileCount)
{
    // File numbers count from 0 inside the program and from 1 in the label.
    return WideFormat(format, {Variant(first + 1), Variant(last + 1), Variant(fileCount)});
}

} // namespace kelvara
