// libFuzzer target for series index files: the input is read as the ini text of an index
// (UTF-8), and a well-formed index is shown at a few positions. Any crash or sanitizer
// report is a finding, and so is
//  - a well-formed index whose series do not follow its sections, or whose window is not a
//    positive finite length;
//  - a shown position outside 0 .. the largest start (a negative largest start wins over
//    any position), or a navigation that moves beyond it;
//  - a shown file outside the series' files;
//  - a data file name outside the index's folder.
// Built by KELVARA_FUZZER=SeriesIndexFuzzer scripts/fuzz-chunks, not part of the test run.
#include "app/desktop/SeriesIndexRules.h"
#include "platform/rtl/TMemIniFile.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

namespace kelvara {
namespace {

void Check(bool condition, const char *what)
{
    if (!condition) {
        std::fprintf(stderr, "series index fuzzer: %s\n", what);
        std::abort();
    }
}

constexpr std::u16string_view Folder = u"/index/folder/";

void CheckName(const TJXIDXInfo &series, std::int32_t k)
{
    const WideString name = SeriesIndexDataFile(WideString(Folder), series, k);
    Check(name.starts_with(Folder), "a data file outside the folder");
    const std::u16string_view rest = std::u16string_view(name).substr(Folder.size());
    Check(rest.find_first_of(u"/\\") == std::u16string_view::npos, "a data file in a subfolder");
    Check(rest.find(u"..") == std::u16string_view::npos, "a data file name with \"..\"");
    Check(rest.ends_with(u".jxo"), "a data file without its extension");
}

void ShowAt(const TJXIDXIndex &index, double request)
{
    const double p = ClampSeriesPosition(request, index.PositionMax);
    Check(!std::isnan(p), "a position that is not a number");
    if (index.PositionMax >= 0) {
        Check(p >= 0 && p <= index.PositionMax, "a position outside its range");
    } else {
        Check(p == index.PositionMax, "a position other than a negative largest start");
    }
    const TSeriesNavigationState moves = SeriesNavigationEnabled(index, p);
    Check(!moves.Forward || p < index.PositionMax, "a forward move beyond the largest start");
    Check(!moves.Back || p > 0, "a backward move before the start");
    for (const TJXIDXInfo &series : index.Series) {
        const TSeriesFileRange range = SeriesFilesShown(series, p, index.ViewSize);
        if (range.Empty()) {
            continue;
        }
        Check(range.First >= 0 && range.Last < series.nFileCount, "a file outside the series");
        CheckName(series, range.First);
        CheckName(series, range.Last);
        (void)SeriesObjectAlias(series, range.Last);
    }
}

} // namespace
} // namespace kelvara

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    using namespace kelvara;
    const std::string bytes(reinterpret_cast<const char *>(data), size);
    TMemIniFile ini;
    ini.SetText(Utf8ToWide(bytes));
    TJXIDXIndex index;
    if (!ReadSeriesIndex(ini, index)) {
        return 0;
    }
    const std::vector<WideString> sections = ini.ReadSections();
    Check(index.Series.size() == sections.size(), "series and sections differ");
    for (std::size_t i = 0; i < sections.size(); ++i) {
        Check(index.Series[i].sName == sections[i], "a series out of section order");
        Check(index.Series[i].nFileCount > 0 && index.Series[i].nFileCount <= SeriesFileCountMax,
              "a file count out of range");
    }
    Check(std::isfinite(index.ViewSize) && index.ViewSize > 0, "a window that is no length");
    Check(std::isfinite(index.PositionMax), "a largest start that is not finite");
    // Positions of the navigation, and one taken from the input's last bytes.
    double taken = 0;
    if (size >= sizeof taken) {
        std::memcpy(&taken, data + size - sizeof taken, sizeof taken);
    }
    for (const double request : {0.0, -1.0, index.ViewStep, index.PositionMax / 2,
                                 index.PositionMax, index.PositionMax + index.ViewSize,
                                 std::numeric_limits<double>::quiet_NaN(),
                                 std::numeric_limits<double>::infinity(), 1e300, taken}) {
        ShowAt(index, request);
    }
    return 0;
}
