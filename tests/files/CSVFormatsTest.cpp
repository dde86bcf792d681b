/*
 * Compares the text tables written from signal sources with exact expected text, by three routes:
 * TASCIIFileFormat saving whole sources, WriteCSVRows writing rows straight into a memory stream,
 * and TCSVStreamFormat receiving blocks through a disk writer. The files have nine heading lines,
 * with names at index 7 and units at index 8, so data rows begin at index 9. Further tests store
 * and load the options as INI text and as a binary chunk, and check what out-of-range settings
 * turn into.
 */
#include "FormatTestSupport.h"
#include "chunkfiles/TIFFStream.h"
#include "common/MakerValues.h"
#include "common/SampleRoutines.h"
#include "files/ASCIIData.h"
#include "files/TASCIIFileFormat.h"
#include "files/TCSVStreamFormat.h"
#include "files/TTextFileWriter.h"
#include "platform/rtl/TMemIniFile.h"
#include "platform/rtl/TMemoryStream.h"

#include <charconv>
#include <cmath>
#include <random>
#include <set>

namespace kelvara {
namespace {

using format_test::FileText;
using format_test::TSources;

// Builds the expected first line from the same MakerValues the program uses; the address and its
// closing full stop appear together or not at all.
std::string CreatorLine()
{
    std::string line = "ASCII data file created with Velmor Kelvara software.";
    if (!MakerValues().WebAddress.empty()) {
        line += " " + WideToUtf8(MakerValues().WebAddress) + ".";
    }
    return line + "\r\n";
}

// The lines of a file (without CR LF); every line must end with CR LF.
std::vector<std::string> Lines(const std::string &text)
{
    std::vector<std::string> lines;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t end = text.find("\r\n", at);
        // EXPECT rather than ASSERT, because ASSERT needs a function returning void. An
        // unterminated rest is reported and left out, so the line counts in the callers fail too.
        EXPECT_NE(end, std::string::npos) << "a line without CR LF at " << at;
        if (end == std::string::npos) {
            break;
        }
        lines.push_back(text.substr(at, end - at));
        at = end + 2;
    }
    return lines;
}

// Each test gets its own format, sources and folder, so sources added in one test cannot show up
// as columns in another.
class TASCIIFileFormatTest : public ::testing::Test
{
protected:
    // Writes to the same file on each call, so a test may call it in a loop and read back the
    // latest table. Null options select the defaults: semicolon, relative time on, sample numbers
    // off.
    std::string Save(TMemIniFile *options)
    {
        const auto path = Folder / "table.csv";
        EXPECT_TRUE(Format.SaveObjectData(Sources.Objects(), Utf8ToWide(path.string()), options));
        return FileText(path);
    }
    // Puts the pairs into the section that the format reads its settings from; keys left out keep
    // their defaults.
    TMemIniFile Options(std::initializer_list<std::pair<const char16_t *, const char16_t *>> values)
    {
        TMemIniFile ini;
        for (const auto &[key, value] : values) {
            ini.WriteString(u"CSV files", key, value);
        }
        return ini;
    }

    TASCIIFileFormat Format;
    TSources Sources;
    testing::TTemporaryFolder Folder;
};

TEST_F(TASCIIFileFormatTest, TimeSignalWithSampleNumbersAndRelativeTime)
{
    auto *ch1 = Sources.Add(u"Ch1", dtFloat64, 16, std::vector<double>{0.5, -0.25, 1.0 / 3, 2.5e-7}, 1000);
    // Two samples before the trigger make the first number -2, and at 1000 samples per second its
    // time -2 / 1000 = -0.002. The values show the default of eight significant digits: 1/3
    // becomes 0.33333333.
    ch1->SetPreSamples(2);
    TMemIniFile ini = Options({{u"SampleNumber", u"1"}, {u"RelativeTime", u"1"}});
    EXPECT_EQ(Save(&ini), CreatorLine() + "\r\n\r\n\r\n\r\n\r\n\r\n"
                              "Sample number;Relative time;Ch1\r\n"
                              " ;s;V\r\n"
                              "-2;-0.002;0.5\r\n"
                              "-1;-0.001;-0.25\r\n"
                              "0;0.000;0.33333333\r\n"
                              "1;0.001;2.5E-7\r\n");
}

// The time column has one notation in all its rows, with the decimals its step and start
// need: a result whose samples lie half a step off (a derivative) keeps that half step.
TEST_F(TASCIIFileFormatTest, TheTimeColumnKeepsOneNotation)
{
    auto *d = Sources.Add(u"d", dtFloat64, 16, std::vector<double>{1, 2, 3}, 1e8);
    d->SetPreSamples(1);
    // The start value belongs to sample number 0, so the row before it lies one step of 10 ns
    // earlier: 9.995e-6 - 1e-8 = 9.985e-6. The step alone needs eight decimals, the half step in
    // the start a ninth.
    d->SetStartVal(9.995e-6);
    const std::vector<std::string> lines = Lines(Save(nullptr));
    ASSERT_EQ(lines.size(), 12u);
    EXPECT_EQ(lines[9], "0.000009985;1");
    EXPECT_EQ(lines[10], "0.000009995;2");
    EXPECT_EQ(lines[11], "0.000010005;3");

    // Start and step decide together: with a step of 1 the start 0.25 asks for two decimals, while
    // a step of 2 from 10 needs none. A step of 1e-17 yields -1 instead of a count.
    const struct
    {
        double StartValue;
        double Step;
        std::int32_t Decimals;
    } cases[] = {
        {0, 1e-3, 3},
        {-4e-6 + 5e-9, 1e-8, 9},
        {10, 2, 0},
        {0, 1.0 / 3, 4},
        {0.25, 1, 2},
        {0, 1e-17, -1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Step);
        EXPECT_EQ(
            CSVBaseDecimals({.FirstSampleNumber = 0, .StartValue = c.StartValue, .Step = c.Step}),
            c.Decimals);
    }
}

// Every row's time text gives back that row's own time, start + n x step, to a hundredth of
// the step, and no two rows share a text: for steps just below a power of ten, negative
// starts, the far end of a long recording and steps and starts drawn at random.
TEST_F(TASCIIFileFormatTest, EveryRowWritesItsOwnTime)
{
    constexpr std::int64_t Rows = 4000;
    auto *source = Sources.Add(u"Ch1", dtFloat64, 53, std::vector<double>(Rows, 0.5));
    // Steps just below a power of ten show rounding best: 1 / 1000.5 is about 0.0009995, so times
    // cut to three decimals would be up to half a step off. Large first numbers test the same far
    // into a recording.
    std::vector<TCSVTiming> cases{
        {0, 0, 1 / 1000.5},
        {0, 0, 1 / 1.0001e6},
        {0, 0, 1 / 100.02e6},
        {-Rows / 2, -0.25, 1 / 999.9},
        {-3, 0, 1 / 9.999e3},
        // A resample block's output rate.
        {0, -1.5e-3, 3 / 1e8},
        {4'000'000'000, 0, 1 / 1000.5},
        {9'000'000'000, -12.5, 1 / 100.02e6},
        {0, 1.0 / 3, 1e-3},
        // Below the reach of 15 decimals: the exponent form.
        {-1, 0, 1 / 3e13},
        {-2, 0, 1e-3},
    };
    // A fixed seed repeats the same draws from run to run with the same standard library, so a
    // failing case can be reproduced.
    std::mt19937_64 random(20261217);
    std::uniform_real_distribution<double> unit(0, 1);
    for (int i = 0; i < 60; ++i) {
        // The exponent is drawn evenly from -10 to 2, which spreads the steps over twelve decades
        // instead of crowding them near 100.
        const double step = std::pow(10.0, -10 + 12 * unit(random));
        const double start = (unit(random) - 0.7) * step * std::pow(10.0, 6 * unit(random));
        // First numbers range from -2e9 up to 8e9; the second factor pulls many of them towards
        // zero.
        const auto first = static_cast<std::int64_t>((unit(random) - 0.2) * 1e10 * unit(random));
        cases.push_back({first, start, step});
    }
    TCSVOptions options;
    // With the number in the first column, the expected time can be worked out from the row
    // itself.
    options.SampleNumber = true;
    ISource *const sources[] = {source};
    for (const TCSVTiming &timing : cases) {
        SCOPED_TRACE(::testing::Message()
                     << "step " << timing.Step << " start " << timing.StartValue << " first "
                     << timing.FirstSampleNumber);
        TMemoryStream stream;
        {
            // The writer is destroyed at the end of this inner block, before the stream's memory
            // is read.
            TTextFileWriter file(stream);
            ASSERT_TRUE(WriteCSVRows(file, sources, 0, Rows, timing, options));
        }
        const std::string text(reinterpret_cast<const char *>(stream.Memory()),
                               static_cast<std::size_t>(stream.Size()));
        const std::vector<std::string> lines = Lines(text);
        ASSERT_EQ(lines.size(), static_cast<std::size_t>(Rows));
        std::set<std::string> seen;
        std::int64_t far = 0;
        for (std::int64_t k = 0; k < Rows; ++k) {
            const std::string &line = lines[static_cast<std::size_t>(k)];
            const std::size_t a = line.find(';');
            const std::size_t b = line.find(';', a + 1);
            ASSERT_NE(b, std::string::npos) << line;
            std::int64_t n = 0;
            double time = 0;
            const auto [endN, errorN] = std::from_chars(line.data(), line.data() + a, n);
            const auto [endT, errorT] = std::from_chars(line.data() + a + 1, line.data() + b, time);
            // Parsing must stop exactly at the separator; otherwise a field with a readable
            // beginning and rubbish behind it would pass.
            ASSERT_TRUE(errorN == std::errc() && endN == line.data() + a) << line;
            ASSERT_TRUE(errorT == std::errc() && endT == line.data() + b) << line;
            ASSERT_EQ(n, timing.FirstSampleNumber + k) << line;
            // Worked out in long double to keep the test's own rounding small. Number
            // 9,000,000,000 at a step near 10 ns from -12.5 s lies near 77 s, where a hundredth of
            // a step is only about 1e-10 s.
            const long double own = static_cast<long double>(timing.StartValue)
                                    + static_cast<long double>(n) * timing.Step;
            if (std::fabs(static_cast<long double>(time) - own) > timing.Step / 100) {
                ++far;
                ADD_FAILURE() << line << " lies " << (time - own) / timing.Step << " steps off";
            }
            // Keeps the text, not the parsed number: the set reaches the row count only if no two
            // rows are written alike.
            seen.insert(line.substr(a + 1, b - a - 1));
            // Gives up at the fourth bad row, since a wrong notation would otherwise report
            // thousands.
            if (far > 3) {
                return;
            }
        }
        EXPECT_EQ(seen.size(), static_cast<std::size_t>(Rows)) << "rows share a time text";
    }
}

TEST_F(TASCIIFileFormatTest, HeaderDateLineAndColumnChoices)
{
    // A name holding both a quote and the separator: the field has to be quoted and its inner
    // quote doubled, giving "a""b;c".
    auto *a = Sources.Add(u"a\"b;c", dtFloat64, 16, std::vector<double>{1.5, -2}, 1000);
    auto *b = Sources.Add(u"B", dtFloat64, 16, std::vector<double>{3, 4}, 1000);
    // Without a unit the second column still keeps its place, so the unit line ends with an empty
    // field after the separator.
    b->SetUnit(u"");
    // 2018-05-01 14:25:03.027
    const double stamp = 43221.0 + (14 * 3600 + 25 * 60 + 3.027) / 86400.0;
    // The date line is filled when the stamps agree or when just the first source has one, and
    // stays empty when they differ or are both zero. With a comma as both separators the numbers
    // are quoted, even 3, which contains none. The number format applies to the values; the time
    // keeps its 0.000 in the exponent case as well.
    const struct
    {
        double StampA, StampB;
        std::initializer_list<std::pair<const char16_t *, const char16_t *>> Options;
        const char *Date;
        const char *Names;
        const char *Units;
        const char *Row;
    } cases[] = {
        {stamp, stamp, {}, "2018-05-01 14:25:03 027m", "Relative time;\"a\"\"b;c\";B", "s;V;", "0.000;1.5;3"},
        {stamp, 0, {{u"RelativeTime", u"0"}}, "2018-05-01 14:25:03 027m", "\"a\"\"b;c\";B", "V;", "1.5;3"},
        {stamp, stamp + 1, {{u"ColumnSeparator", u"tab"}}, "", "Relative time\t\"a\"\"b;c\"\tB", "s\tV\t", "0.000\t1.5\t3"},
        {0, 0, {{u"ColumnSeparator", u"Comma"}, {u"DecimalSeparator", u"comma"}}, "",
         "Relative time,\"a\"\"b;c\",B", "s,V,", "\"0,000\",\"1,5\",\"3\""},
        {0, 0, {{u"NumberFormat", u"exponent"}, {u"Precision", u"3"}, {u"Digits", u"2"}}, "",
         "Relative time;\"a\"\"b;c\";B", "s;V;", "0.000;1.50E+00;3.00E+00"},
        {0, 0, {{u"NumberFormat", u"Fixed"}, {u"Digits", u"2"}, {u"SampleNumber", u"1"}, {u"RelativeTime", u"0"}}, "",
         "Sample number;\"a\"\"b;c\";B", " ;V;", "0;1.50;3.00"},
    };
    for (const auto &c : cases) {
        a->SetDateTime(c.StampA);
        b->SetDateTime(c.StampB);
        TMemIniFile ini = Options(c.Options);
        const std::vector<std::string> lines = Lines(Save(&ini));
        // Nine heading lines and two rows. An empty date line is still written, so the later
        // indices hold for each case.
        ASSERT_EQ(lines.size(), 11u);
        SCOPED_TRACE(c.Names);
        EXPECT_EQ(lines[1], c.Date);
        EXPECT_EQ(lines[7], c.Names);
        EXPECT_EQ(lines[8], c.Units);
        EXPECT_EQ(lines[9], c.Row);
    }
}

TEST_F(TASCIIFileFormatTest, SpectraCountFrequenciesFromTheStartValue)
{
    auto *f = Sources.Add(u"F", dtFloat64, 16, std::vector<double>{1, 2, 3});
    f->SetDomain(TDomain::dmFrequency);
    // Half a bin per hertz makes bins 2 Hz wide, so the three rows stand at 10, 12 and 14 Hz.
    f->SetBinsPerHz(0.5);
    f->SetStartVal(10);
    // Must have no effect on a spectrum: counted as in a time signal, five bins before the start
    // would put the first row at 10 - 5 x 2 = 0 Hz.
    f->SetPreSamples(5);
    const std::vector<std::string> lines = Lines(Save(nullptr));
    ASSERT_EQ(lines.size(), 12u);
    EXPECT_EQ(lines[7], "Frequency;F");
    EXPECT_EQ(lines[8], "Hz;V");
    EXPECT_EQ(lines[9], "10;1");
    EXPECT_EQ(lines[11], "14;3");
}

TEST_F(TASCIIFileFormatTest, LongInt16TablesReadBackByPythonWithoutSeam)
{
    std::vector<std::int16_t> codes(20000);
    for (std::size_t k = 0; k < codes.size(); ++k) {
        // Runs from -10000 to 9999, one code per row, so a lost, repeated or shifted row changes a
        // value the script can predict.
        codes[k] = static_cast<std::int16_t>(static_cast<int>(k % 65536) - 10000);
    }
    // The limits -32768 and 32768 make a value equal to its code, which is why the script may
    // expect i - 10000.
    Sources.Add(u"Ch1", dtInt16, 16, codes, 1000, -32768, 32768);
    TMemIniFile ini = Options({{u"SampleNumber", u"1"}});
    const auto path = Folder / "long.csv";
    ASSERT_TRUE(Format.SaveObjectData(Sources.Objects(), Utf8ToWide(path.string()), &ini));
    // Checks number, time and value of each row against its index and prints up to three bad
    // indices, so a failure names where the table goes wrong.
    const std::string script = R"(
import sys, csv
rows = list(csv.reader(open(sys.argv[1], newline='', encoding='utf-8'), delimiter=';'))
data = rows[9:]
bad = [i for i, r in enumerate(data) if int(r[0]) != i or abs(float(r[1]) - i / 1000) > 1e-12 or float(r[2]) != i - 10000]
print(rows[7], len(data), bad[:3])
)";
    const mat_test::TRunResult read = mat_test::RunReader(Folder.Path(), script, path);
    ASSERT_EQ(read.Status, 0) << read.Output;
    EXPECT_EQ(read.Output, "['Sample number', 'Relative time', 'Ch1'] 20000 []\n");
}

TEST_F(TASCIIFileFormatTest, OptionsReadInAnyCaseAndStoreTheirNames)
{
    TMemIniFile ini = Options({{u"ColumnSeparator", u"space"}, {u"DecimalSeparator", u"COMMA"},
                               {u"NumberFormat", u"bogus"}, {u"Precision", u"40"}, {u"Digits", u"-3"}});
    const TCSVOptions o = ReadCSVOptions(ini, u"CSV files");
    // The unknown number format falls back to General, precision 40 is cut to 15 and digits -3 is
    // raised to 0. Relative time was not given and stays on.
    EXPECT_EQ(o, (TCSVOptions{u' ', u',', false, true, TFloatTextFormat::General, 15, 0}));
    TMemIniFile stored;
    WriteCSVOptions(stored, u"CSV files", {u'\t', u'.', true, false, TFloatTextFormat::Exponent, 3, 2});
    EXPECT_EQ(stored.ReadString(u"CSV files", u"ColumnSeparator", u""), u"TAB");
    EXPECT_EQ(stored.ReadString(u"CSV files", u"DecimalSeparator", u""), u"Dot");
    EXPECT_EQ(stored.ReadString(u"CSV files", u"NumberFormat", u""), u"Exponent");
    EXPECT_EQ(ReadCSVOptions(stored, u"CSV files"),
              (TCSVOptions{u'\t', u'.', true, false, TFloatTextFormat::Exponent, 3, 2}));
}

using TCSVStreamFormatTest = format_test::TStreamFixture<TCSVStreamFormat>;

TEST_F(TCSVStreamFormatTest, SampleNumbersRunOnAcrossTheBlocksOfAFile)
{
    Writer->SetAllSourcesInOne(true);
    StreamFormat().SetStoreSampleNumber(true);
    auto *a = Sources.Add(u"A", dtFloat64, 16, std::vector<double>{1, 2}, 10);
    auto *b = Sources.Add(u"B", dtFloat64, 16, std::vector<double>{5, 6}, 10);
    Connect(a);
    Connect(b);
    Deliver(a, false);
    Deliver(b, false);
    // The second block replaces the samples in the sources. Its row must carry on at number 2 and
    // time 0.2 instead of starting again at 0.
    TSources::Fill(a, std::vector<double>{3});
    TSources::Fill(b, std::vector<double>{7});
    Deliver(a, true);
    Deliver(b, true);
    // A new separator closes the file; the next block starts a new one with its header.
    StreamFormat().SetColumnSep(u',');
    // The sources still hold 3 and 7, so the new file gets one row with these values, numbered
    // from 0 again.
    Deliver(a, true);
    Deliver(b, true);
    const std::vector<std::string> names = Finish();
    ASSERT_EQ(names.size(), 2u);
    const std::vector<std::string> first = Lines(FileText(Folder / names[0]));
    ASSERT_EQ(first.size(), 12u);
    EXPECT_EQ(first[7], "Sample number;Relative time;A;B");
    EXPECT_EQ(first[9], "0;0.0;1;5");
    EXPECT_EQ(first[10], "1;0.1;2;6");
    EXPECT_EQ(first[11], "2;0.2;3;7");
    const std::vector<std::string> second = Lines(FileText(Folder / names[1]));
    ASSERT_EQ(second.size(), 10u);
    EXPECT_EQ(second[7], "Sample number,Relative time,A,B");
    EXPECT_EQ(second[9], "0,0.0,3,7");
}

TEST_F(TCSVStreamFormatTest, SettingsChunkLoadsWithinItsLimits)
{
    TMemoryStream stream;
    TIFFStream *iff = CreateObject<TIFFStream>(&stream, false, false);
    const PChunkItem root = iff->AddStdChunkIn(iff->Root(), TFourChars::FromText("FORM"), TFourChars::FromText("TEST"));
    StreamFormat().SetColumnSep(u'\t');
    StreamFormat().SetStoreSampleNumber(true);
    StreamFormat().SetFloatFormat(TFloatTextFormat::Exponent, 5, 3);
    StreamFormat().SaveSettings(iff, root, 0);
    std::uint8_t saved[16] = {};
    // The 16 bytes are: column and decimal separator as 16-bit characters, low byte first; sample
    // number and relative time as 32-bit flags, where on is stored as all ones; the number format
    // in two bytes; then precision and digits in one byte each.
    ASSERT_TRUE(iff->ReadChunkFrom(root, TFourChars::FromText("WRCS"), saved, 16));
    EXPECT_EQ(std::vector<std::uint8_t>(saved, saved + 16),
              (std::vector<std::uint8_t>{9, 0, '.', 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 2, 0, 5, 3}));

    // A flag of 1 loads as on, just like the stored all ones. In the first case precision 0 brings
    // back 8 and 0 digits, although the digits byte is 9. In the second, the unusable separators
    // and format 7 turn into defaults, and 20 and 30 are both limited to 15. The third chunk ends
    // after two bytes: the settings behind it take defaults, not the values left by the case
    // before.
    const struct
    {
        std::vector<std::uint8_t> Bytes;
        TCSVOptions Loaded;
    } cases[] = {
        {{',', 0, ',', 0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 9}, {u',', u',', true, false, TFloatTextFormat::Fixed, 8, 0}},
        {{'x', 0, ';', 0, 0, 0, 0, 0, 0, 0, 0, 0, 7, 0, 20, 30}, {u';', u'.', false, false, TFloatTextFormat::General, 15, 15}},
        {{' ', 0}, {u' ', u'.', false, true, TFloatTextFormat::General, 8, 0}},
    };
    for (const auto &c : cases) {
        iff->WriteChunkIn(root, TFourChars::FromText("WRCS"), c.Bytes.data(), static_cast<std::uint32_t>(c.Bytes.size()), true);
        StreamFormat().LoadSettings(iff, root, 0);
        EXPECT_EQ(StreamFormat().Options(), c.Loaded) << c.Bytes.size() << " bytes, first " << int(c.Bytes[0]);
    }
    // The object came from CreateObject and is released by hand, while the memory stream it works
    // on still exists.
    iff->Free();
}

} // namespace
} // namespace kelvara
