/*
 * Writes signals as a text table: WriteCSVHeader puts down a fixed block of lines with column
 * names and units, then WriteCSVRows or WriteCSVRowsAt adds the values. Both row functions format
 * through TCSVRowWriter, which puts the sample number, the base value and the columns in the order
 * the header uses. A caller therefore has to give the header the same separator and the same two
 * column choices as the row options. The three writers return false on failure and hand a caught
 * exception to the caller through error, if that is given.
 */
#include "files/ASCIIData.h"

#include "common/MakerValues.h"
#include "common/SampleRoutines.h"
#include "common/UnitRoutines.h"
#include "files/MATFields.h"
#include "files/TTextFileWriter.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/TDateTime.h"
#include "signals/ISource.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

namespace kelvara {

namespace {

// Rows converted at a time. It bounds the buffer of each source that needs conversion to 8192
// doubles, or 64 KiB, however long the recording is.
constexpr std::int64_t BlockRows = 8192;

// The date-time the sources share (zero stamps left out); 0 when they differ.
double CommonDateTime(std::span<ISource *const> sources)
{
    // Stamps are compared exactly: 0, 5, 5 gives 5, while 5, 6 gives 0, and the header then has no
    // date.
    double common = 0;
    for (ISource *source : sources) {
        const double stamp = source->GetDateTime();
        if (stamp == 0) {
            continue;
        }
        if (common == 0) {
            common = stamp;
        } else if (stamp != common) {
            return 0;
        }
    }
    return common;
}

std::string DateLine(double stamp)
{
    TDateTimeParts p;
    // A stamp that cannot be decoded gives an empty text, which makes the header leave the line
    // blank.
    if (!TryDecodeDateTime(stamp, p)) {
        return {};
    }
    char text[48];
    const int n = std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d %03dm", p.Year,
                                p.Month, p.Day, p.Hour, p.Minute, p.Second, p.Millisecond);
    return {text, static_cast<std::size_t>(std::max(n, 0))};
}

void WriteFields(TTextFileWriter &file, const std::vector<WideString> &fields, char16_t sep)
{
    // Separators go between fields only. CSVField quotes a name that contains the separator, so it
    // cannot split into two columns.
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i > 0) {
            file.WriteText(std::u16string_view(&sep, 1));
        }
        file.WriteText(CSVField(fields[i], sep));
    }
    file.EndLine();
}

// Writes n in decimal at out and returns the position after the last digit; no terminating zero is
// written. The digits come out lowest first and are copied back in reverse: -120 is collected as
// "021" and written as "-120".
char *PutInteger(char *out, std::int64_t n)
{
    char text[24];
    std::int32_t count = 0;
    const bool negative = n < 0;
    // Negated as unsigned, because the lowest 64-bit integer has no positive counterpart and
    // negating it as signed would overflow.
    std::uint64_t u = negative ? 0 - static_cast<std::uint64_t>(n) : static_cast<std::uint64_t>(n);
    // The body runs at least once, so that 0 gives "0".
    do {
        text[count++] = static_cast<char>('0' + u % 10);
        u /= 10;
    } while (u != 0);
    if (negative) {
        *out++ = '-';
    }
    while (count > 0) {
        *out++ = text[--count];
    }
    return out;
}

// Formats the rows of one table as the options ask: the sample number, the base value at
// it, and the values of the columns; the base column in one notation for every row.
class TCSVRowWriter
{
public:
    // The other members are derived from the clamped FOptions, not from the argument, so FOptions
    // must stay declared first. Numbers are quoted when both separators are the same character:
    // with a comma for both, 1.5 and 2.5 become "1,5","2,5" and stay two columns.
    TCSVRowWriter(const TCSVOptions &options, const TCSVTiming &timing)
        : FOptions(ClampedCSVOptions(options))
        , FTiming(timing)
        , FSeparator(WideToAnsi(std::u16string_view(&FOptions.ColumnSep, 1))[0])
        , FPoint(static_cast<char>(FOptions.DecimalSep))
        , FQuote(FOptions.ColumnSep == FOptions.DecimalSep)
        , FBaseDecimals(CSVBaseDecimals(timing))
    {}

    // The row of sample number n; values[s][k] is column s's value.
    void Write(TTextFileWriter &file,
               std::int64_t n,
               const std::vector<const double *> &values,
               std::int64_t k) const
    {
        // Upper bound of the row's length: each value, plus the sample number and the base value,
        // gets FloatTextMax characters, two quotes and a separator, and the row ends in two
        // characters for the line break. The row is written straight into the reserved space
        // without further checks, so anything added to a row must be counted here.
        const std::size_t rowMax = (values.size() + 2) * (FloatTextMax + 3) + 2;
        char *const start = file.Reserve(rowMax);
        char *out = start;
        std::size_t next = 0;
        auto number =
            [&](double v, TFloatTextFormat format, std::int32_t precision, std::int32_t digits) {
                if (FQuote) {
                    *out++ = '"';
                }
                out += FormatFloatText(v, format, precision, digits, FPoint, out);
                if (FQuote) {
                    *out++ = '"';
                }
            };
        auto value = [&](std::size_t s) {
            number(values[s][k], FOptions.FloatFormat, FOptions.Precision, FOptions.Digits);
        };
        if (FOptions.SampleNumber) {
            out = PutInteger(out, n);
        }
        if (FOptions.Base) {
            if (FOptions.SampleNumber) {
                *out++ = FSeparator;
            }
            // Computed from n for each row instead of adding up steps, so rounding errors do not
            // accumulate. With start 0 and step 0.001, sample -5 gives -0.005. If no number of
            // decimals fits, exponent notation is used for the whole column.
            number(FTiming.StartValue + static_cast<double>(n) * FTiming.Step,
                   FBaseDecimals >= 0 ? TFloatTextFormat::Fixed : TFloatTextFormat::Exponent,
                   15,
                   std::max(FBaseDecimals, 0));
        }
        // With no leading column the first value opens the row without a separator, and the loop
        // goes on from the second. This reads values[0], so there must be at least one column; the
        // callers refuse an empty list.
        if (!FOptions.SampleNumber && !FOptions.Base) {
            value(0);
            next = 1;
        }
        for (std::size_t s = next; s < values.size(); ++s) {
            *out++ = FSeparator;
            value(s);
        }
        *out++ = '\r';
        *out++ = '\n';
        // Only the characters really written are committed; the rest of the reserved space is
        // given up.
        file.Commit(static_cast<std::size_t>(out - start));
    }

private:
    TCSVOptions FOptions;
    TCSVTiming FTiming;
    char FSeparator;
    char FPoint;
    bool FQuote;
    std::int32_t FBaseDecimals;
};

} // namespace

// A character that is not in the list gives 0, so the first entry of a list serves as its default
// and the result is a valid index for any list with entries.
std::int32_t CSVSeparatorIndex(std::span<const TCSVSeparator> list, char16_t c) noexcept
{
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (list[i].Char == c) {
            return static_cast<std::int32_t>(i);
        }
    }
    return 0;
}

// An unknown name falls back to the first entry, as with an unknown character.
std::int32_t CSVSeparatorIndexOfName(std::span<const TCSVSeparator> list,
                                     std::u16string_view name) noexcept
{
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (SameTextAscii(list[i].Name, name)) {
            return static_cast<std::int32_t>(i);
        }
    }
    return 0;
}

std::int32_t CSVFloatFormatIndexOfName(std::u16string_view name) noexcept
{
    for (std::size_t i = 0; i < CSVFloatFormatNames.size(); ++i) {
        if (SameTextAscii(CSVFloatFormatNames[i], name)) {
            return static_cast<std::int32_t>(i);
        }
    }
    return 0;
}

// Brings options from any origin into the range the row writer relies on. Unknown separators
// become the first of their list, a precision of 20 becomes 15 and digits of -1 become 0.
TCSVOptions ClampedCSVOptions(TCSVOptions options) noexcept
{
    options.ColumnSep =
        CSVColumnSeparators[CSVSeparatorIndex(CSVColumnSeparators, options.ColumnSep)].Char;
    options.DecimalSep =
        CSVDecimalSeparators[CSVSeparatorIndex(CSVDecimalSeparators, options.DecimalSep)].Char;
    // The enumeration may hold a number outside its named values, for instance after a cast, so
    // the number itself is tested.
    if (static_cast<std::uint8_t>(options.FloatFormat) > 2) {
        options.FloatFormat = TFloatTextFormat::General;
    }
    options.Precision = std::clamp(options.Precision, 1, 15);
    options.Digits = std::clamp(options.Digits, 0, 15);
    return options;
}

// Takes the base axis from the first source, which must not be null. A spectrum with 4 bins per Hz
// gets a step of 0.25 and starts at number 0. A time signal at 1000 Hz with 100 pre-samples gets a
// step of 0.001 and starts at number -100, so that number 0 is the first sample after them.
TCSVTiming CSVTimingOf(ISource *first)
{
    TCSVTiming timing;
    timing.StartValue = first->GetStartVal();
    const bool spectrum = first->GetDomain() == TDomain::dmFrequency;
    const double rate = spectrum ? first->GetBinsPerHz() : first->GetSampleFrequency();
    timing.FirstSampleNumber = spectrum ? 0 : -first->GetPreSamples();
    const double step = 1.0 / rate;
    // A rate of 0 makes the step infinite; 1 is used then, so that the base column still counts
    // up.
    timing.Step = std::isfinite(step) ? step : 1.0;
    return timing;
}

// Finds the fewest decimals, up to 15, that show the base value of each row well enough, or -1 if
// none do. Step 0.001 with start 0 gives 3, as both are then whole thousandths. Step 1/44100 is
// never whole, but at 8 decimals the rounding error of 5e-9 falls below a thousandth of the step,
// about 2.3e-8. A step of 1e-16 gives -1.
std::int32_t CSVBaseDecimals(const TCSVTiming &timing) noexcept
{
    const double step = std::fabs(timing.Step);
    // Written as !(step > 0) so that NaN is refused along with 0.
    if (!std::isfinite(timing.StartValue) || !(step > 0) || !std::isfinite(step)) {
        return -1;
    }
    // Whole numbers of the last decimal: the step to a millionth of a millionth of itself,
    // so that no drift builds up over the rows of a long recording, the start value to a
    // millionth of the step.
    const auto whole = [](double value, double scale, double tolerance) {
        const double scaled = value * scale;
        // The tolerance comes in the unit of value, so it is scaled in the same way before the
        // comparison.
        return std::fabs(std::nearbyint(scaled) - scaled) <= tolerance * scale;
    };
    double scale = 1;
    for (std::int32_t decimals = 0; decimals <= 15; ++decimals, scale *= 10) {
        // Fine enough for any row: rounding moves a time by a thousandth of the step at most.
        if (0.5 / scale <= step / 1000) {
            return decimals;
        }
        // Exact for every row: step and start are whole numbers of the last decimal, and so
        // is start + n x step.
        if (whole(step, scale, step * 1e-12) && whole(timing.StartValue, scale, step * 1e-6)) {
            return decimals;
        }
    }
    return -1;
}

WideString CSVField(std::u16string_view text, char16_t separator)
{
    // Text is quoted only if it holds the separator, a quote or a line break. Inner quotes are
    // doubled: a"b becomes "a""b".
    if (text.find_first_of(std::u16string{separator, u'"', u'\r', u'\n'}) == std::u16string_view::npos) {
        return WideString(text);
    }
    WideString field = u"\"";
    for (const char16_t c : text) {
        field += c;
        if (c == u'"') {
            field += c;
        }
    }
    field += u'"';
    return field;
}

bool WriteCSVHeader(TTextFileWriter &file,
                    std::span<ISource *const> sources,
                    bool bSampleNumber,
                    bool bBase,
                    char16_t columnSeparator,
                    std::exception_ptr *error)
{
    try {
        // Refused without setting error, so false with an empty error means unusable arguments and
        // not an exception.
        if (sources.empty()) {
            return false;
        }
        // The first source alone decides whether the base column is headed as frequency or as
        // time.
        const bool spectrum = sources[0]->GetDomain() == TDomain::dmFrequency;
        WideString creator = u"ASCII data file created with Velmor Kelvara software.";
        if (!MakerValues().WebAddress.empty()) {
            creator += u" " + MakerValues().WebAddress + u".";
        }
        file.WriteText(creator);
        file.EndLine();
        std::int32_t line = 2;
        const double stamp = CommonDateTime(sources);
        if (stamp > 0) {
            const std::string date = DateLine(stamp);
            if (!date.empty()) {
                file.Write(date);
                file.EndLine();
                ++line;
            }
        }
        for (; line <= 7; ++line) {
            file.EndLine();
        }
        std::vector<WideString> names;
        std::vector<WideString> units;
        // Every entry in names needs one in units, or the two rows would no longer line up. The
        // order is that of TCSVRowWriter::Write: sample number, base, sources.
        if (bSampleNumber) {
            names.emplace_back(u"Sample number");
            units.emplace_back(u" ");
        }
        if (bBase) {
            names.emplace_back(spectrum ? u"Frequency" : u"Relative time");
            units.emplace_back(spectrum ? u"Hz" : u"s");
        }
        for (ISource *source : sources) {
            names.push_back(MATObjectName(source, MATSourceNameOptions));
            units.push_back(UnitToStoredText(source->GetUnit()));
        }
        WriteFields(file, names, columnSeparator);
        WriteFields(file, units, columnSeparator);
        // Flushed inside the try block, so an exception raised here also ends in false.
        file.Flush();
        return true;
    } catch (const std::exception &) {
        if (error != nullptr) {
            *error = std::current_exception();
        }
        return false;
    }
}

// Writes count rows from position firstIndex of each source. The first row is numbered
// timing.FirstSampleNumber whatever firstIndex is, so a caller that starts further in has to set
// that number to match. A count of 0 succeeds without rows.
bool WriteCSVRows(TTextFileWriter &file,
                  std::span<ISource *const> sources,
                  std::int64_t firstIndex,
                  std::int64_t count,
                  const TCSVTiming &timing,
                  const TCSVOptions &options,
                  std::exception_ptr *error)
{
    try {
        if (sources.empty() || count < 0) {
            return false;
        }
        const TCSVRowWriter rows(options, timing);
        const std::size_t c = sources.size();
        std::vector<const std::uint8_t *> data(c);
        std::vector<std::uint32_t> types(c);
        std::vector<std::vector<double>> buffers(c);
        for (std::size_t s = 0; s < c; ++s) {
            types[s] = sources[s]->GetDataTypeSI();
            const std::int32_t size = DataTypeSize(types[s]);
            // All sources are checked before the first row goes out, so a source without data or
            // with too few samples leaves no partial table.
            if (size <= 0 || sources[s]->GetDataPointer() == nullptr
                || sources[s]->GetDataSize() < firstIndex + count) {
                return false;
            }
            data[s] = static_cast<const std::uint8_t *>(sources[s]->GetDataPointer())
                      + firstIndex * size;
            // Sources that already hold doubles are read in place and need no buffer.
            if (types[s] != dtFloat64) {
                buffers[s].resize(static_cast<std::size_t>(std::min(count, BlockRows)));
            }
        }
        std::vector<const double *> values(c);
        std::int64_t written = 0;
        while (written < count) {
            // A count of 20000 runs as blocks of 8192, 8192 and 3616 rows.
            const std::int64_t block = std::min(count - written, BlockRows);
            for (std::size_t s = 0; s < c; ++s) {
                if (types[s] == dtFloat64) {
                    values[s] = reinterpret_cast<const double *>(data[s]);
                } else {
                    // A conversion that fails in a later block returns false with the earlier rows
                    // already handed to the file.
                    if (!ConvertSamples(data[s], buffers[s].data(), types[s], dtFloat64,
                                        static_cast<std::uint32_t>(block), sources[s]->GetMinVal(),
                                        sources[s]->GetMaxVal())) {
                        return false;
                    }
                    values[s] = buffers[s].data();
                }
            }
            for (std::int64_t k = 0; k < block; ++k) {
                // k restarts at 0 in each block, as values points to the block's first sample;
                // written carries the numbering on.
                rows.Write(file, timing.FirstSampleNumber + written + k, values, k);
            }
            for (std::size_t s = 0; s < c; ++s) {
                // Each pointer moves by its own sample size, since the sources may differ in type.
                data[s] += block * DataTypeSize(types[s]);
            }
            written += block;
        }
        file.Flush();
        return true;
    } catch (const std::exception &) {
        if (error != nullptr) {
            *error = std::current_exception();
        }
        return false;
    }
}

// Writes rows for chosen samples, which need not be consecutive: the base value follows from each
// sample number, and timing.FirstSampleNumber is not used. The columns hold finished doubles, so
// nothing is converted.
bool WriteCSVRowsAt(TTextFileWriter &file,
                    std::span<const std::int64_t> sampleNumbers,
                    std::span<const std::vector<double>> columns,
                    const TCSVTiming &timing,
                    const TCSVOptions &options,
                    std::exception_ptr *error)
{
    try {
        if (columns.empty()) {
            return false;
        }
        for (const std::vector<double> &column : columns) {
            // Each column needs one value per sample number, because the row index k is used for
            // both. The check comes before any output.
            if (column.size() != sampleNumbers.size()) {
                return false;
            }
        }
        const TCSVRowWriter rows(options, timing);
        std::vector<const double *> values;
        for (const std::vector<double> &column : columns) {
            values.push_back(column.data());
        }
        for (std::size_t k = 0; k < sampleNumbers.size(); ++k) {
            rows.Write(file, sampleNumbers[k], values, static_cast<std::int64_t>(k));
        }
        file.Flush();
        return true;
    } catch (const std::exception &) {
        if (error != nullptr) {
            *error = std::current_exception();
        }
        return false;
    }
}

} // namespace kelvara
