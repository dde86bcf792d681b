#pragma once

#include "platform/rtl/WideString.h"

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace kelvara {

class TDataGridFrame;

// The renderings of a grid's rows, in the order the save dialog offers them.
enum class TDataGridFormat : std::uint8_t { HTML, RTF, CSV, UnicodeText, PlainText };

struct TDataGridFormatInfo
{
    TDataGridFormat Format;
    std::u16string_view Name;
    std::u16string_view Extension;
};

inline constexpr std::array<TDataGridFormatInfo, 5> DataGridFormats{{
    {TDataGridFormat::HTML, u"HTML Format", u".html"},
    {TDataGridFormat::RTF, u"Rich Text Format Without Objects", u".rtf"},
    {TDataGridFormat::CSV, u"CSV", u".csv"},
    {TDataGridFormat::UnicodeText, u"Unicode text", u".txt"},
    {TDataGridFormat::PlainText, u"Plain text", u".txt"},
}};

struct TDataGridRenderOptions
{
    // The CSV separator; 0 takes ListSeparator().
    char16_t Separator = 0;
    // The rich text's page: A4 landscape, else letter landscape.
    bool bMetricPage = true;
};

// Renders the visible columns in display order and the given rows (display positions) in
// the given order. Cell texts are the grid's. Tab- and comma-separated text: a caption line
// (captions unquoted), then one line per row, every line ended by CR LF; in CSV and Plain
// text a cell holding the separator or a double quote is quoted with inner quotes doubled,
// in Unicode text a cell holding a TAB is quoted and its quotes stay. CSV, Plain text and
// HTML are UTF-8, Unicode text UTF-16LE without byte-order mark, RTF ASCII (characters
// above 127 as \uN?). HTML runs from "<!DOCTYPE html>" to "</html>".
std::string RenderDataGrid(const TDataGridFrame &grid,
                           std::span<const std::int32_t> rows,
                           TDataGridFormat format,
                           const TDataGridRenderOptions &options = {});

// The save dialog's filter: "name (*ext)|*ext|" for every format in order.
WideString DataGridExportFilter();
// The file an export writes: the name with the format's extension appended unless it ends
// with it already (compared without regard to case).
WideString DataGridExportFileName(const WideString &fileName, TDataGridFormat format);
// Renders and writes the file through a new file beside it renamed over the old one, so a
// failed export leaves the old file as it was; EFCreateError when it cannot be made,
// EWriteError when the disk refuses it, both naming the file and the system's reason.
void ExportDataGrid(const TDataGridFrame &grid,
                    std::span<const std::int32_t> rows,
                    TDataGridFormat format,
                    const WideString &fileName);

// Whether the user's locale measures in metric units (from LC_ALL, LC_MEASUREMENT or LANG;
// the United States, Liberia and Myanmar measure otherwise).
bool LocaleMeasuresMetric();

} // namespace kelvara
