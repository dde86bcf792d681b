/*
 * Checks how a data grid is turned into CSV, Unicode text, plain text, HTML and RTF, and how the
 * result is written to disk. Grids are filled from decoded CAN frames, from voltages or from
 * chosen cell texts, then rendered for a list of row numbers and compared as bytes. Visible
 * columns and their order decide what appears. CSV also depends on a separator, taken from the
 * options or from a process-wide setting that a test must put back after changing it.
 */
#include "protocols/elements/DataGridExport.h"

#include "platform/rtl/Exception.h"
#include "platform/rtl/ListSeparator.h"
#include "platform/rtl/NumberFormat.h"
#include "protocols/elements/DataGridTestData.h"
#include "support/ScopedEnvironment.h"
#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <numeric>
#include <string>

namespace kelvara {
namespace {

using testing::CanRecords;
using testing::RecordsOver;
using testing::SecondsAxis;
using testing::TGridTranslators;
using testing::TScopedEnvironment;
using testing::TTemporaryFolder;
using testing::ValuesOf;
using testing::Volts;

// Gives 0 to RowCount() - 1 in grid order, and an empty list for a grid without rows.
std::vector<std::int32_t> AllRows(const TDataGridFrame &grid)
{
    std::vector<std::int32_t> rows(static_cast<std::size_t>(grid.RowCount()));
    std::iota(rows.begin(), rows.end(), 0);
    return rows;
}

// Columns that come from no translator carry a negative translator index. Hiding them leaves the
// decoder's own columns, so the expected texts need not contain positions.
void HideInternalColumns(TDataGridFrame &grid)
{
    for (std::int32_t c = 0; c < grid.ColumnCount(); ++c) {
        if (grid.ColumnToTranslatorMap()[static_cast<std::size_t>(c)].nTranslatorIndex < 0) {
            grid.SetColumnVisible(c, false);
        }
    }
}

// The first two reference frames of the CAN decoder, over their sections in seconds.
TComPtr<IJXData> ReferenceFrames()
{
    // Fields not set below stay zero and show up as the 0 cells of the expected CSV.
    std::vector<TCANMessage> frames(2);
    frames[0].dwID = 0x123;
    frames[0].wDLC = 2;
    frames[0].byarData[0] = 0x11;
    frames[0].byarData[1] = 0x22;
    frames[0].wCRC = 0x04B7;
    frames[0].bCRCDelimiter = WordBoolTrue;
    frames[0].bAcknowledged = WordBoolTrue;
    // As a 29-bit J1939 identifier this splits into priority 3, reserved and data page 0, PDU
    // format 0xF0, PDU specific 0x04 and source address 0x00. With a format of 0xF0 or above both
    // PDU bytes count, so the PGN is 0xF004 = 61444.
    frames[1].dwID = 0x0CF00400;
    frames[1].bIDE = WordBoolTrue;
    frames[1].wDLC = 8;
    const std::uint8_t data[8] = {0xF0, 0xFF, 0x7D, 0x40, 0x1F, 0x00, 0xF0, 0xFF};
    std::copy(std::begin(data), std::end(data), frames[1].byarData);
    frames[1].wCRC = 0x7997;
    frames[1].bCRCDelimiter = WordBoolTrue;
    frames[1].bAcknowledged = WordBoolTrue;
    const std::vector<TSection64> sections{{400, 1639}, {2000, 3300}};
    TComPtr<IJXData> positions = RecordsOver(ValuesOf(sections), SecondsAxis(0, 1e-7));
    return RecordsOver(CanRecords(frames), positions);
}

// The texts a test puts into cells: the Begin column shows Texts[i] for row i.
class TTextGrid : public TDataGridFrame
{
public:
    // All values are the same 1.0. What tells the rows apart is their position, which starts at 0
    // and rises by 1, so the Begin value of a row is also its index into Texts. All other columns
    // are hidden.
    explicit TTextGrid(std::vector<WideString> texts)
        : Texts(std::move(texts))
    {
        std::vector<double> values(Texts.size(), 1.0);
        // Fatal assertions return from the function and cannot be used in a constructor, hence
        // EXPECT.
        EXPECT_TRUE(Add(Volts(values, 0, 1).Get(), 1));
        for (std::int32_t c = 0; c < ColumnCount(); ++c) {
            const TColumnFunction &f = ColumnToTranslatorMap()[static_cast<std::size_t>(c)];
            SetColumnVisible(c, f.nTranslatorIndex < 0 && f.nFieldIndex == icBegin);
        }
    }
    // Takes the number to be shown as an index, so 1.0 gives the second text. Values past the end
    // give "?", which would stand out in a comparison.
    WideString FormatBaseValue(double value, std::u16string_view /*unit*/) const override
    {
        const auto i = static_cast<std::size_t>(value);
        return i < Texts.size() ? Texts[i] : WideString(u"?");
    }
    // The first visible column in display order. The constructor leaves a single one, so this is
    // the complete header line of an export.
    WideString Caption() const
    {
        for (const std::int32_t c : ColumnOrder()) {
            if (GetColumnVisible(c)) {
                return Column(c).Caption;
            }
        }
        return {};
    }

    std::vector<WideString> Texts;
};

// Low byte first and without a byte order mark: 'I' becomes 49 00.
std::string Utf16LE(std::u16string_view text)
{
    std::string bytes;
    for (const char16_t ch : text) {
        bytes.push_back(static_cast<char>(ch & 0xFF));
        bytes.push_back(static_cast<char>(ch >> 8));
    }
    return bytes;
}

// Binary mode keeps CR LF as written, so the result can be compared byte by byte. A file that
// cannot be opened reads as empty.
std::string ReadFile(const std::filesystem::path &path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(DataGridExportTest, ReferenceFramesAsCSVAndUnicodeText)
{
    // Declared before the grid, so it is destroyed after it.
    const TGridTranslators translators;
    TDataGridFrame grid;
    ASSERT_TRUE(grid.Add(ReferenceFrames().Get(), 1));
    HideInternalColumns(grid);
    const std::vector<std::int32_t> rows = AllRows(grid);
    TDataGridRenderOptions options;
    // Fixed here so that the result does not depend on the decimal separator of the machine.
    options.Separator = u',';
    // Cells without a value still keep their separators. The first frame has a short identifier,
    // so its row ends in eight empty cells, from Flags to PDU Specific; the second leaves only
    // Flags empty.
    EXPECT_EQ(RenderDataGrid(grid, rows, TDataGridFormat::CSV, options),
              "ID,RTR,IDE,R1,R0,DLC,Data,CRC,CRCDelimiter,Ack,Flags,Priority,PGN,SourceAddress,"
              "Reserved,DataPage,PDU Format,PDU Specific\r\n"
              "0x00000123,0,0,0,0,2,11 22,0x04B7,1,1,,,,,,,,\r\n"
              "0x0CF00400,0,1,0,0,8,F0 FF 7D 40 1F 00 F0 FF,0x7997,1,1,,3,61444,0x00,0,0,0xF0,"
              "0x04\r\n");

    const std::string unicode = RenderDataGrid(grid, rows, TDataGridFormat::UnicodeText);
    ASSERT_GE(unicode.size(), 4U);
    EXPECT_EQ(unicode.size() % 2, 0U);
    // The length 4 is given because the literal contains zero bytes and would otherwise end at the
    // first one.
    EXPECT_EQ(unicode.substr(unicode.size() - 4), std::string("\x0D\x00\x0A\x00", 4));
    // Six bytes are three characters; the text starts with the first caption and has no byte order
    // mark.
    EXPECT_EQ(unicode.substr(0, 6), Utf16LE(u"ID\t"));
    // Plain text: the same lines in UTF-8.
    const std::string plain = RenderDataGrid(grid, rows, TDataGridFormat::PlainText);
    // Holds because no cell here contains a quotation mark, which the two formats treat
    // differently.
    EXPECT_EQ(Utf16LE(Utf8ToWide(plain)), unicode);

    // Only the given rows, in the given order; hidden columns stay out, a moved one moves.
    grid.MoveColumn(grid.ColumnCount() - 1, 0);
    EXPECT_EQ(RenderDataGrid(grid, std::vector<std::int32_t>{1}, TDataGridFormat::CSV, options)
                  .substr(0, 16),
              "PDU Specific,ID,");
}

TEST(DataGridExportTest, CellsAreQuotedAsEachFormatWants)
{
    const TGridTranslators translators;
    // CSV quotes a cell that holds the separator or a quotation mark, and leaves a tab alone.
    // Plain text quotes for a tab or a quotation mark. Both double the marks inside. Unicode text
    // quotes only for a tab and doubles nothing, so a tab between two marks just gets one more
    // mark on each side.
    struct TCase
    {
        WideString Cell;
        std::u16string CSV, Plain, Unicode;
    } const cases[] = {
        {u"plain", u"plain", u"plain", u"plain"},
        {u"a,b", u"\"a,b\"", u"a,b", u"a,b"},
        {u"a;b", u"a;b", u"a;b", u"a;b"},
        {u"say \"x\"", u"\"say \"\"x\"\"\"", u"\"say \"\"x\"\"\"", u"say \"x\""},
        {u"a\tb", u"a\tb", u"\"a\tb\"", u"\"a\tb\""},
        {u"\"\t\"", u"\"\"\"\t\"\"\"", u"\"\"\"\t\"\"\"", u"\"\"\t\"\""},
    };
    for (const TCase &c : cases) {
        TTextGrid grid({c.Cell});
        const std::vector<std::int32_t> rows{0};
        const std::u16string head = grid.Caption() + u"\r\n";
        TDataGridRenderOptions options;
        options.Separator = u',';
        EXPECT_EQ(RenderDataGrid(grid, rows, TDataGridFormat::CSV, options),
                  WideToUtf8(head + c.CSV + u"\r\n"))
            << WideToUtf8(c.Cell);
        EXPECT_EQ(RenderDataGrid(grid, rows, TDataGridFormat::PlainText),
                  WideToUtf8(head + c.Plain + u"\r\n"))
            << WideToUtf8(c.Cell);
        EXPECT_EQ(RenderDataGrid(grid, rows, TDataGridFormat::UnicodeText),
                  Utf16LE(head + c.Unicode + u"\r\n"))
            << WideToUtf8(c.Cell);
    }

    // CSV takes the list separator: ";" quotes what "," leaves.
    TTextGrid grid({u"a;b"});
    // Called without options, the renderer uses this process-wide separator. The check is not
    // fatal, so the old value is put back even after a mismatch.
    const char16_t before = SetListSeparator(u';');
    EXPECT_EQ(RenderDataGrid(grid, std::vector<std::int32_t>{0}, TDataGridFormat::CSV),
              WideToUtf8(grid.Caption() + u"\r\n\"a;b\"\r\n"));
    SetListSeparator(before);
}

// Numbers without a prefix: no cell of the export ends with a blank ("50", not "50 "), and
// one with a prefix keeps the blank before it ("500 m").
TEST(DataGridExportTest, NoCellEndsWithABlank)
{
    const TGridTranslators translators;
    TDataGridFrame grid;
    // Covers a plain number, one that needs a prefix (0.5 becomes 500 m) and a negative one.
    ASSERT_TRUE(grid.Add(Volts({50, 0.5, -2}, 0, 1).Get(), 1));
    TDataGridRenderOptions options;
    options.Separator = u',';
    const std::string csv = RenderDataGrid(grid, AllRows(grid), TDataGridFormat::CSV, options);
    SCOPED_TRACE(csv);
    std::size_t cells = 0;
    std::string cell;
    for (const char ch : csv) {
        // A comma or CR ends a cell and the LF is skipped. Splitting this simply works only while
        // no cell is quoted around a comma.
        if (ch == ',' || ch == '\r') {
            EXPECT_TRUE(cell.empty() || cell.back() != ' ') << "\"" << cell << "\"";
            ++cells;
            cell.clear();
        } else if (ch != '\n') {
            cell += ch;
        }
    }
    // Guards against an output so short that the loop proved nothing: a header and three rows with
    // at least two columns give 8 cells or more.
    EXPECT_GT(cells, 6U);
    EXPECT_NE(csv.find(",500 m"), std::string::npos);
    EXPECT_NE(csv.find(",50\r\n"), std::string::npos);
}

TEST(DataGridExportTest, ListSeparatorFollowsTheDecimalSeparator)
{
    // Expects that no other test has left its own separator behind.
    EXPECT_EQ(ListSeparator(), FormatSettings.DecimalSeparator == u',' ? u';' : u',');
    const char16_t before = SetListSeparator(u'\t');
    EXPECT_EQ(ListSeparator(), u'\t');
    // The setter returns the value it replaces, so this call both restores the old separator and
    // confirms the tab.
    EXPECT_EQ(SetListSeparator(before), u'\t');
}

TEST(DataGridExportTest, AnEmptyGridGivesTheCaptionsOnly)
{
    TDataGridFrame grid;
    // Without data there are no columns either, so the header line is empty and only its line end
    // remains.
    EXPECT_EQ(RenderDataGrid(grid, {}, TDataGridFormat::CSV), "\r\n");
    EXPECT_EQ(RenderDataGrid(grid, {}, TDataGridFormat::UnicodeText), std::string("\r\0\n\0", 4));
    const std::string html = RenderDataGrid(grid, {}, TDataGridFormat::HTML);
    // Searching backwards from position 0 can match only at the start, which makes this a test for
    // a prefix.
    EXPECT_EQ(html.rfind("<!DOCTYPE html>", 0), 0U);
    EXPECT_TRUE(html.ends_with("</html>"));
    EXPECT_NE(html.find("<table>"), std::string::npos);
    EXPECT_EQ(html.find("<td"), std::string::npos);
    const std::string rtf = RenderDataGrid(grid, {}, TDataGridFormat::RTF);
    EXPECT_EQ(rtf.rfind("{\\rtf1\\ansi\\ansicpg1252", 0), 0U);
    EXPECT_EQ(rtf.back(), '}');
    // RTF is plain bytes; a zero would point to UTF-16 text slipping into it.
    EXPECT_EQ(rtf.find('\0'), std::string::npos);
}

TEST(DataGridExportTest, HtmlAndRichTextEscapeTheCellTexts)
{
    const TGridTranslators translators;
    TTextGrid grid({u"<b>&\"x\"</b>", u"\\{µ}"});
    const std::vector<std::int32_t> rows{0, 1};
    const std::string html = RenderDataGrid(grid, rows, TDataGridFormat::HTML);
    EXPECT_NE(html.find("<th>" + WideToUtf8(grid.Caption()) + "</th>"), std::string::npos);
    EXPECT_NE(html.find(">&lt;b&gt;&amp;&quot;x&quot;&lt;/b&gt;</td>"), std::string::npos);
    // Backslash and braces mean nothing in HTML and pass unchanged, and the micro sign is written
    // as its two UTF-8 bytes.
    EXPECT_NE(html.find(">\\{\xC2\xB5}</td>"), std::string::npos);
    // The escaped cell must not appear as markup anywhere, and the page uses no such tag of its
    // own.
    EXPECT_EQ(html.find("<b>"), std::string::npos);

    TDataGridRenderOptions metric;
    const std::string rtf = RenderDataGrid(grid, rows, TDataGridFormat::RTF, metric);
    // RTF puts a backslash before each backslash and brace. The micro sign becomes its decimal
    // code 181 (0xB5), followed by the "?" shown by readers without Unicode.
    EXPECT_NE(rtf.find(" \\\\\\{\\u181?\\}\\cell"), std::string::npos);
    // Page sizes are in twips, 1440 to the inch. The default is A4 landscape, 297 by 210 mm; the
    // letter page below is 11 by 8.5 inches, 15840 by 12240.
    EXPECT_NE(rtf.find("\\paperw16838\\paperh11906\\landscape"), std::string::npos);
    // The cast matters where char is signed: a byte above 127 would be negative there and pass the
    // comparison.
    EXPECT_TRUE(std::all_of(rtf.begin(), rtf.end(), [](char ch) {
        return static_cast<unsigned char>(ch) < 128;
    }));
    // Header row and one row per exported row.
    std::size_t rowsFound = 0;
    for (std::size_t at = rtf.find("\\row"); at != std::string::npos; at = rtf.find("\\row", at + 1)) {
        ++rowsFound;
    }
    // One header and the two text rows.
    EXPECT_EQ(rowsFound, 3U);
    TDataGridRenderOptions letter;
    letter.bMetricPage = false;
    EXPECT_NE(RenderDataGrid(grid, rows, TDataGridFormat::RTF, letter)
                  .find("\\paperw15840\\paperh12240\\landscape"),
              std::string::npos);
}

TEST(DataGridExportTest, FilterAndFileNames)
{
    // Two formats share the .txt extension, so the format has to come from the chosen filter entry
    // and not from the file name.
    EXPECT_EQ(DataGridExportFilter(),
              u"HTML Format (*.html)|*.html|Rich Text Format Without Objects (*.rtf)|*.rtf|"
              u"CSV (*.csv)|*.csv|Unicode text (*.txt)|*.txt|Plain text (*.txt)|*.txt|");
    // The extension is added unless the name already ends with it, whatever the case. A different
    // extension is kept as part of the name: grid.txt saved as CSV becomes grid.txt.csv.
    struct TCase
    {
        std::u16string_view Chosen;
        TDataGridFormat Format;
        std::u16string_view Written;
    } const cases[] = {
        {u"grid.html", TDataGridFormat::HTML, u"grid.html"},
        {u"grid.HTML", TDataGridFormat::HTML, u"grid.HTML"},
        {u"grid", TDataGridFormat::HTML, u"grid.html"},
        {u"grid.txt", TDataGridFormat::CSV, u"grid.txt.csv"},
        {u"grid.txt", TDataGridFormat::UnicodeText, u"grid.txt"},
        {u"a.rtf.csv", TDataGridFormat::RTF, u"a.rtf.csv.rtf"},
    };
    for (const TCase &c : cases) {
        EXPECT_EQ(DataGridExportFileName(WideString(c.Chosen), c.Format), c.Written)
            << WideToUtf8(c.Chosen);
    }
}

TEST(DataGridExportTest, ExportWritesTheFileOrLeavesTheOldOne)
{
    const TGridTranslators translators;
    TDataGridFrame grid;
    ASSERT_TRUE(grid.Add(ReferenceFrames().Get(), 1));
    const TTemporaryFolder folder;
    const std::vector<std::int32_t> rows = AllRows(grid);
    const std::filesystem::path html = folder / "grid.html";
    ExportDataGrid(grid, rows, TDataGridFormat::HTML, Utf8ToWide(html.string()));
    EXPECT_EQ(ReadFile(html), RenderDataGrid(grid, rows, TDataGridFormat::HTML));
    // The name already had its extension, so none may be added on the way to the file.
    EXPECT_FALSE(std::filesystem::exists(folder / "grid.html.html"));

    // A folder of that name cannot be replaced: the export fails and leaves it.
    std::filesystem::create_directory(folder / "taken.csv");
    // The name "taken" gets its extension first and so meets the folder taken.csv.
    EXPECT_THROW(
        ExportDataGrid(grid, rows, TDataGridFormat::CSV, Utf8ToWide((folder / "taken").string())),
        Exception);
    EXPECT_TRUE(std::filesystem::is_directory(folder / "taken.csv"));
    std::size_t entries = 0;
    for ([[maybe_unused]] const auto &entry : std::filesystem::directory_iterator(folder.Path())) {
        ++entries;
    }
    // Just grid.html and the folder: the failed export must leave no partial or temporary file
    // behind.
    EXPECT_EQ(entries, 2U);
}

TEST(DataGridExportTest, MeasurementSystemFromTheLocale)
{
    // The region decides, not the language: en_US and en_GB differ. A character set suffix makes
    // no difference, and a locale without a region, such as C, counts as metric.
    struct TCase
    {
        const char *Locale;
        bool Metric;
    } const cases[] = {
        {"de_DE.UTF-8", true}, {"en_US.UTF-8", false}, {"en_GB", true}, {"C", true}, {"my_MM", false},
    };
    for (const TCase &c : cases) {
        // LC_ALL takes precedence over LANG and the single LC_ categories, so the machine's own
        // settings cannot affect the result.
        const TScopedEnvironment locale("LC_ALL", c.Locale);
        EXPECT_EQ(LocaleMeasuresMetric(), c.Metric) << c.Locale;
    }
}

} // namespace
} // namespace kelvara
