/*
 * Builds the names of a series' files and writes its index. The time stamp comes first and goes
 * into both the index name and the prefix of the data files, which ties them together; the
 * collector's name is cleaned in one way for file names and in another for index sections.
 */
#include "processing/blocks/DataCollectorSeries.h"

#include "platform/rtl/TMemIniFile.h"

#include <cstdio>
#include <string>

namespace kelvara {

namespace {

WideString WithSlash(const WideString &folder)
{
    return !folder.empty() && folder.back() == u'/' ? folder : folder + u"/";
}

bool NotForFileNames(char16_t c) noexcept
{
    return c < 0x20 || c == 0x7F || c == u' ' || c == u'"' || c == u'*' || c == u'/' || c == u':'
           || c == u'<' || c == u'>' || c == u'?' || c == u'\\' || c == u'|';
}

} // namespace

WideString SeriesTimeStamp(TDateTime value)
{
    TDateTimeParts parts;
    // A value that cannot be decoded is replaced by the current time, so the name still gets a
    // stamp.
    if (!TryDecodeDateTime(value, parts)) {
        (void)TryDecodeDateTime(NowDateTime(), parts);
    }
    return Utf8ToWide(CompactDateTimeText(parts));
}

WideString SeriesFileNamePart(const WideString &blockName)
{
    WideString part = blockName;
    // Characters are replaced one for one, so the length stays the same.
    for (char16_t &c : part) {
        if (NotForFileNames(c)) {
            c = u'_';
        }
    }
    // Runs after the replacement above and sees its own changes: "a...b" becomes "a._.b", because
    // the second dot is already "_" when the third is reached.
    for (std::size_t i = 0; i + 1 < part.size(); ++i) {
        if (part[i] == u'.' && part[i + 1] == u'.') {
            part[i + 1] = u'_';
        }
    }
    return part;
}

WideString SeriesSectionName(const WideString &blockName)
{
    WideString section;
    for (const char16_t c : blockName) {
        // A "]" would end the section header early and a line break would split it; blanks may
        // stay, unlike in file names.
        if (c != u'\r' && c != u'\n' && c != u']') {
            section.push_back(c);
        }
    }
    return section;
}

WideString SeriesFilePrefix(const WideString &stamp, const WideString &blockName)
{
    return stamp + u"_" + SeriesFileNamePart(blockName) + u"_";
}

WideString SeriesDataFileName(const WideString &folder, const WideString &prefix, std::int64_t n)
{
    // Room for any 64-bit number with its sign. 42 gives "000042", and 1234567 keeps all seven
    // digits.
    char digits[32];
    std::snprintf(digits, sizeof digits, "%06lld", static_cast<long long>(n));
    return WithSlash(folder) + prefix + Utf8ToWide(digits) + u".jxo";
}

WideString SeriesIndexFile(const WideString &folder, const WideString &stamp)
{
    return WithSlash(folder) + stamp + u".jxidx";
}

void WriteSeriesIndexEntry(const WideString &indexFile, const TSeriesIndexEntry &entry)
{
    // The writes below change only the copy in memory; UpdateFile brings them to disk. The section
    // name is used as it stands, since SeriesSectionName does the cleaning.
    TMemIniFile ini(indexFile);
    ini.WriteString(entry.Section, u"FileName", entry.FileName);
    ini.WriteString(entry.Section, u"FileCount", Utf8ToWide(std::to_string(entry.FileCount)));
    ini.WriteString(entry.Section, u"DataSize", Utf8ToWide(std::to_string(entry.DataSize)));
    ini.WriteFloat(entry.Section, u"SampleFrequency", entry.SampleFrequency);
    ini.UpdateFile();
}

} // namespace kelvara
