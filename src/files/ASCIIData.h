#pragma once

#include "common/FloatTexts.h"
#include "platform/rtl/WideString.h"

#include <array>
#include <cstdint>
#include <exception>
#include <span>
#include <vector>

namespace kelvara {

class ISource;
class TTextFileWriter;

// One entry of a separator list: the character, the name stored in options and the text a
// list shows.
struct TCSVSeparator
{
    char16_t Char;
    const char16_t *Name;
    const char16_t *Shown;
};
inline constexpr std::array<TCSVSeparator, 4> CSVColumnSeparators{{
    {u';', u"SemiColon", u";"},
    {u',', u"Comma", u","},
    {u'\t', u"TAB", u"TAB"},
    {u' ', u"Space", u"Space"},
}};
inline constexpr std::array<TCSVSeparator, 2> CSVDecimalSeparators{{
    {u'.', u"Dot", u"."},
    {u',', u"Comma", u","},
}};
inline constexpr std::array<const char16_t *, 3> CSVFloatFormatNames{u"General", u"Fixed",
                                                                      u"Exponent"};

// The options of a text table, shared by the CSV save and the CSV stream format.
struct TCSVOptions
{
    char16_t ColumnSep = u';';
    char16_t DecimalSep = u'.';
    bool SampleNumber = false;
    bool Base = true;
    TFloatTextFormat FloatFormat = TFloatTextFormat::General;
    std::int32_t Precision = 8;
    std::int32_t Digits = 0;

    bool operator==(const TCSVOptions &) const = default;
};

// The list position of a separator character (the first entry for one not listed) and
// back.
std::int32_t CSVSeparatorIndex(std::span<const TCSVSeparator> list, char16_t c) noexcept;
// The position of a name, any letter case; the first entry for an unknown name.
std::int32_t CSVSeparatorIndexOfName(std::span<const TCSVSeparator> list,
                                     std::u16string_view name) noexcept;
std::int32_t CSVFloatFormatIndexOfName(std::u16string_view name) noexcept;
// Every value brought into its list or range: unknown separators give the first entry,
// precision 1..15, digits 0..15.
TCSVOptions ClampedCSVOptions(TCSVOptions options) noexcept;

// How the base column and the sample numbers of a block run: value = StartValue + n x Step
// for sample number n from FirstSampleNumber on.
struct TCSVTiming
{
    std::int64_t FirstSampleNumber = 0;
    double StartValue = 0;
    double Step = 1;
};
// From the first source: frequencies from 0 in steps of 1 / bins per Hz for spectra, else
// times from minus the pre-samples in steps of 1 / sample frequency; step 1 when the
// division fails.
TCSVTiming CSVTimingOf(ISource *first);
// The decimals the base column is written with, the same in every row: the fewest (0 to 15)
// that give every row's own value back, either exactly (step and start value are whole
// numbers of the last decimal) or to a thousandth of the step (rounding moves no value
// further), so that no two rows share a text however long the recording; -1 when even 15 do
// not (steps below about 10^-12), and the column is written in the exponent form with 15
// digits.
std::int32_t CSVBaseDecimals(const TCSVTiming &timing) noexcept;

// Lines 1 to 9: the creator line, the common date-time (when the sources share one) and
// empty lines up to line 7, the column names on line 8 and the units on line 9. False, the
// exception caught, on any failure; the exception goes into `error` when given, so that a
// caller can tell the user why.
bool WriteCSVHeader(TTextFileWriter &file,
                    std::span<ISource *const> sources,
                    bool bSampleNumber,
                    bool bBase,
                    char16_t columnSeparator,
                    std::exception_ptr *error = nullptr);
// `count` rows of every source from data index `firstIndex` on, the sample numbers and base
// values running from `timing`, the base values in fixed notation with CSVBaseDecimals. False, the
// exception caught (into `error` when given), on any failure.
bool WriteCSVRows(TTextFileWriter &file,
                  std::span<ISource *const> sources,
                  std::int64_t firstIndex,
                  std::int64_t count,
                  const TCSVTiming &timing,
                  const TCSVOptions &options,
                  std::exception_ptr *error = nullptr);

// One row per entry of `sampleNumbers`, for values that stand at sample numbers of their own:
// the sample number n, the base value start value + n x step of `timing` (its first sample
// number is not used) and the k-th value of every column; each column holds one value per
// row. False, the exception caught (into `error` when given), on any failure.
bool WriteCSVRowsAt(TTextFileWriter &file,
                    std::span<const std::int64_t> sampleNumbers,
                    std::span<const std::vector<double>> columns,
                    const TCSVTiming &timing,
                    const TCSVOptions &options,
                    std::exception_ptr *error = nullptr);

// A name or unit as a field: in double quotes, inner quotes doubled, when it holds the
// separator, a double quote or a line break.
WideString CSVField(std::u16string_view text, char16_t separator);

} // namespace kelvara
