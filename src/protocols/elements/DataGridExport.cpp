/*
 * Turns the rows of a data grid into the bytes of one of five formats and writes them to disk.
 * ExportDataGrid chooses the page size from the locale, has RenderDataGrid build the whole content
 * in memory and then replaces the file. RenderDataGrid passes the work to a separated-text, HTML
 * or rich text renderer, and each of these takes its columns from VisibleColumns, so the formats
 * agree on what is shown and in which order. Separated text and HTML are built in UTF-16 and
 * encoded once at the end, while rich text is built directly as ASCII.
 */
#include "protocols/elements/DataGridExport.h"

#include "platform/rtl/FileReplace.h"
#include "platform/rtl/ListSeparator.h"
#include "protocols/elements/TDataGridFrame.h"

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <vector>

namespace kelvara {
namespace {

// Column widths of the rich text, in twips: from the longest text of a column, within
// bounds.
constexpr std::int32_t RtfTwipsPerChar = 110;
// The bounds act after the 120 twips of padding: 4 characters give 4 * 110 + 120 = 560, raised to
// 600, and 36 give 4080, cut to 4000.
constexpr std::int32_t RtfMinWidth = 600;
constexpr std::int32_t RtfMaxWidth = 4000;
// Bounds the measuring pass on long grids. A longer text below these rows is still written in full
// but does not widen its column.
constexpr std::size_t RtfWidthSampleRows = 200;

// The result holds the grid's own column numbers, not display positions, because Column and
// GetCellText are called with them.
std::vector<std::int32_t> VisibleColumns(const TDataGridFrame &grid)
{
    std::vector<std::int32_t> columns;
    for (const std::int32_t c : grid.ColumnOrder()) {
        if (grid.GetColumnVisible(c)) {
            columns.push_back(c);
        }
    }
    return columns;
}

// Appends one cell, quoted only when its text would otherwise be misread. With a comma and
// bDoubleQuotes, a"b becomes "a""b"; with a TAB and no doubling, a"b is written as it is, since
// only the separator then calls for quotes.
void AppendCell(std::u16string &out, std::u16string_view text, char16_t separator, bool bDoubleQuotes)
{
    const bool quote = bDoubleQuotes
                           ? text.find_first_of(std::u16string{separator, u'"'}) != text.npos
                           : text.find(separator) != text.npos;
    if (!quote) {
        out.append(text);
        return;
    }
    out.push_back(u'"');
    for (const char16_t ch : text) {
        if (ch == u'"' && bDoubleQuotes) {
            out.push_back(u'"');
        }
        out.push_back(ch);
    }
    out.push_back(u'"');
}

// Separators go between cells, never after the last one. Without rows the result is the caption
// line alone.
std::u16string RenderSeparated(const TDataGridFrame &grid,
                               std::span<const std::int32_t> rows,
                               char16_t separator,
                               bool bDoubleQuotes)
{
    const std::vector<std::int32_t> columns = VisibleColumns(grid);
    std::u16string out;
    for (std::size_t i = 0; i < columns.size(); ++i) {
        if (i > 0) {
            out.push_back(separator);
        }
        out.append(grid.Column(columns[i]).Caption);
    }
    out.append(u"\r\n");
    for (const std::int32_t row : rows) {
        for (std::size_t i = 0; i < columns.size(); ++i) {
            if (i > 0) {
                out.push_back(separator);
            }
            AppendCell(out, grid.GetCellText(row, columns[i]), separator, bDoubleQuotes);
        }
        out.append(u"\r\n");
    }
    return out;
}

// Splits each code unit by value, low byte first, so the result does not depend on the byte order
// of the machine: U+20AC becomes AC 20. Surrogate pairs pass through as two units.
std::string Utf16LEBytes(std::u16string_view text)
{
    std::string bytes;
    bytes.resize(text.size() * 2);
    for (std::size_t i = 0; i < text.size(); ++i) {
        bytes[2 * i] = static_cast<char>(text[i] & 0xFF);
        bytes[2 * i + 1] = static_cast<char>(text[i] >> 8);
    }
    return bytes;
}

// The characters that HTML text must escape, with their entities.
struct THtmlEntity
{
    char16_t Char;
    std::u16string_view Entity;
};
constexpr THtmlEntity HtmlEntities[] = {
    {u'&', u"&amp;"}, {u'<', u"&lt;"}, {u'>', u"&gt;"}, {u'"', u"&quot;"}};

// Looks up each source character once and never rescans the output, so the "&" of an inserted
// entity is not escaped again and the order of the table does not matter.
void AppendHtmlEscaped(std::u16string &out, std::u16string_view text)
{
    for (const char16_t ch : text) {
        const auto *entity = std::find_if(std::begin(HtmlEntities),
                                          std::end(HtmlEntities),
                                          [ch](const THtmlEntity &e) { return e.Char == ch; });
        if (entity != std::end(HtmlEntities)) {
            out.append(entity->Entity);
        } else {
            out.push_back(ch);
        }
    }
}

// The returned attribute begins with a blank because it is appended directly to "<td". Left is the
// browser's default for cells and needs no attribute.
std::u16string_view HtmlAlign(TAlignment alignment)
{
    switch (alignment) {
    case TAlignment::taRightJustify:
        return u" style=\"text-align:right\"";
    case TAlignment::taCenter:
        return u" style=\"text-align:center\"";
    case TAlignment::taLeftJustify:
        break;
    }
    return u"";
}

// The text is collected in UTF-16 and converted at the end; that encoding must stay in step with
// the charset named in the head.
std::string RenderHtml(const TDataGridFrame &grid, std::span<const std::int32_t> rows)
{
    const std::vector<std::int32_t> columns = VisibleColumns(grid);
    std::u16string out = u"<!DOCTYPE html>\r\n<html>\r\n<head>\r\n<meta charset=\"utf-8\">\r\n"
                         u"<style>\r\ntable { border-collapse: collapse; }\r\n"
                         u"th, td { border: 1px solid #c0c0c0; padding: 1px 4px; "
                         u"white-space: nowrap; font-family: sans-serif; font-size: 9pt; }\r\n"
                         u"th { background: #f0f0f0; font-weight: normal; }\r\n"
                         u"</style>\r\n</head>\r\n<body>\r\n<table>\r\n<tr>";
    for (const std::int32_t c : columns) {
        out.append(u"<th>");
        AppendHtmlEscaped(out, grid.Column(c).Caption);
        out.append(u"</th>");
    }
    out.append(u"</tr>\r\n");
    for (const std::int32_t row : rows) {
        out.append(u"<tr>");
        for (const std::int32_t c : columns) {
            out.append(u"<td");
            out.append(HtmlAlign(grid.Column(c).Alignment));
            out.push_back(u'>');
            AppendHtmlEscaped(out, grid.GetCellText(row, c));
            out.append(u"</td>");
        }
        out.append(u"</tr>\r\n");
    }
    out.append(u"</table>\r\n</body>\r\n</html>");
    return WideToUtf8(out);
}

// Keeps the output ASCII. A backslash or brace gets a backslash before it, since bare ones would
// be read as control words or groups, and a control character becomes a hexadecimal escape, so TAB
// gives \'09.
void AppendRtfEscaped(std::string &out, std::u16string_view text)
{
    for (const char16_t ch : text) {
        if (ch == u'\\' || ch == u'{' || ch == u'}') {
            out.push_back('\\');
            out.push_back(static_cast<char>(ch));
        } else if (ch > 127) {
            // Signed 16-bit, as readers of rich text expect; '?' for readers without Unicode.
            out.append("\\u");
            out.append(std::to_string(static_cast<std::int16_t>(ch)));
            out.push_back('?');
        } else if (ch < 32) {
            static constexpr char Hex[] = "0123456789abcdef";
            out.append("\\'");
            out.push_back(Hex[ch >> 4]);
            out.push_back(Hex[ch & 15]);
        } else {
            out.push_back(static_cast<char>(ch));
        }
    }
}

std::string_view RtfAlign(TAlignment alignment)
{
    switch (alignment) {
    case TAlignment::taRightJustify:
        return "\\qr";
    case TAlignment::taCenter:
        return "\\qc";
    case TAlignment::taLeftJustify:
        break;
    }
    return "\\ql";
}

// Builds the row definition once from the measured widths and repeats it before the caption row
// and each data row, so all rows share the same cell edges.
std::string RenderRtf(const TDataGridFrame &grid,
                      std::span<const std::int32_t> rows,
                      bool bMetricPage)
{
    const std::vector<std::int32_t> columns = VisibleColumns(grid);
    // Widths from the captions and the first rows.
    std::string rowHeader = "\\trowd\\trgaph60\\trleft0";
    std::int32_t right = 0;
    for (const std::int32_t c : columns) {
        std::size_t chars = grid.Column(c).Caption.size();
        for (std::size_t r = 0; r < std::min(rows.size(), RtfWidthSampleRows); ++r) {
            chars = std::max(chars, grid.GetCellText(rows[r], c).size());
        }
        // \cellx takes the right edge of a cell, not its width, so the widths are summed. Columns
        // of 10 and 4 characters measure 1220 and 600 twips and end at 1220 and 1820.
        right += std::clamp(static_cast<std::int32_t>(chars) * RtfTwipsPerChar + 120,
                            RtfMinWidth,
                            RtfMaxWidth);
        rowHeader += "\\clbrdrt\\brdrs\\brdrw10\\clbrdrl\\brdrs\\brdrw10"
                     "\\clbrdrb\\brdrs\\brdrw10\\clbrdrr\\brdrs\\brdrw10\\cellx";
        rowHeader += std::to_string(right);
    }
    rowHeader += "\r\n";
    // Landscape pages in twips: A4 297 mm x 210 mm, letter 11 in x 8.5 in.
    std::string out = "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fswiss Arial;}}"
                      "{\\colortbl;\\red0\\green0\\blue0;\\red240\\green240\\blue240;}\r\n";
    // There are 1440 twips to the inch, so letter is 11 * 1440 = 15840 by 8.5 * 1440 = 12240.
    out += bMetricPage ? "\\paperw16838\\paperh11906" : "\\paperw15840\\paperh12240";
    out += "\\landscape\\margl720\\margr720\\margt720\\margb720\r\n";
    out += rowHeader;
    for (const std::int32_t c : columns) {
        // The blank at the end closes the control word \b; without it the first letters of the
        // caption would be read as part of that word.
        out += "\\pard\\intbl\\plain\\f0\\fs18\\b ";
        AppendRtfEscaped(out, grid.Column(c).Caption);
        out += "\\cell";
    }
    out += "\\row\r\n";
    for (const std::int32_t row : rows) {
        out += rowHeader;
        for (const std::int32_t c : columns) {
            out += "\\pard\\intbl\\plain\\f0\\fs18";
            out += RtfAlign(grid.Column(c).Alignment);
            // Ends the alignment word in the same way: "\ql" followed directly by "abc" would be
            // read as the unknown word \qlabc.
            out.push_back(' ');
            AppendRtfEscaped(out, grid.GetCellText(row, c));
            out += "\\cell";
        }
        out += "\\row\r\n";
    }
    // \pard leaves the table's paragraph settings, and the brace closes the group opened by
    // {\rtf1.
    out += "\\pard\\par}";
    return out;
}

// A format that is not in the table gives an empty extension, which leaves a file name unchanged.
std::u16string_view ExtensionOf(TDataGridFormat format)
{
    for (const TDataGridFormatInfo &info : DataGridFormats) {
        if (info.Format == format) {
            return info.Extension;
        }
    }
    return {};
}

} // namespace

// The switch has no default; a value outside the enumeration falls through to an empty string.
std::string RenderDataGrid(const TDataGridFrame &grid,
                           std::span<const std::int32_t> rows,
                           TDataGridFormat format,
                           const TDataGridRenderOptions &options)
{
    switch (format) {
    case TDataGridFormat::HTML:
        return RenderHtml(grid, rows);
    case TDataGridFormat::RTF:
        return RenderRtf(grid, rows, options.bMetricPage);
    case TDataGridFormat::CSV:
        return WideToUtf8(RenderSeparated(
            grid, rows, options.Separator != 0 ? options.Separator : ListSeparator(), true));
    case TDataGridFormat::UnicodeText:
        return Utf16LEBytes(RenderSeparated(grid, rows, u'\t', false));
    case TDataGridFormat::PlainText:
        return WideToUtf8(RenderSeparated(grid, rows, u'\t', true));
    }
    return {};
}

// The entry for CSV reads "CSV (*.csv)|*.csv|". The last entry keeps its closing bar too, and the
// entries follow the table, which has the order of the enumeration.
WideString DataGridExportFilter()
{
    WideString filter;
    for (const TDataGridFormatInfo &info : DataGridFormats) {
        filter.append(info.Name);
        filter.append(u" (*");
        filter.append(info.Extension);
        filter.append(u")|*");
        filter.append(info.Extension);
        filter.push_back(u'|');
    }
    return filter;
}

// Only the chosen format's extension counts: for CSV, "scan.CSV" stays as it is, while "scan.txt"
// becomes "scan.txt.csv".
WideString DataGridExportFileName(const WideString &fileName, TDataGridFormat format)
{
    const std::u16string_view extension = ExtensionOf(format);
    // The length test must come first, because the subtraction is unsigned and would wrap for a
    // name shorter than the extension.
    if (fileName.size() >= extension.size()
        && SameTextAscii(std::u16string_view(fileName).substr(fileName.size() - extension.size()),
                         extension)) {
        return fileName;
    }
    return fileName + WideString(extension);
}

void ExportDataGrid(const TDataGridFrame &grid,
                    std::span<const std::int32_t> rows,
                    TDataGridFormat format,
                    const WideString &fileName)
{
    // Separator stays 0, so a CSV file gets the list separator.
    TDataGridRenderOptions options;
    options.bMetricPage = LocaleMeasuresMetric();
    // Both arguments are complete before the replacement starts, so an exception while rendering
    // leaves the disk untouched.
    ReplaceFileContents(DataGridExportFileName(fileName, format),
                        RenderDataGrid(grid, rows, format, options));
}

// The first variable that is set and not empty decides alone: with LC_ALL=C and LANG=en_US the
// answer is metric, because "C" names no territory. With no variable set it is metric as well.
bool LocaleMeasuresMetric()
{
    const char *locale = nullptr;
    for (const char *name : {"LC_ALL", "LC_MEASUREMENT", "LANG"}) {
        const char *value = std::getenv(name);
        if (value != nullptr && *value != '\0') {
            locale = value;
            break;
        }
    }
    if (locale == nullptr) {
        return true;
    }
    // language_TERRITORY.codeset@modifier
    const std::string_view text(locale);
    const std::size_t underscore = text.find('_');
    if (underscore == text.npos) {
        return true;
    }
    // Takes at most two characters after the underscore, so "en_US.UTF-8" gives "US". A text
    // ending in the underscore gives an empty territory and counts as metric.
    const std::string_view territory = text.substr(underscore + 1, 2);
    return territory != "US" && territory != "LR" && territory != "MM";
}

} // namespace kelvara
