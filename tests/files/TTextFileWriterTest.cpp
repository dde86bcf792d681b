#include "files/TTextFileWriter.h"

#include "FormatTestSupport.h"
#include "files/TASCIIFileFormat.h"
#include "files/TCSVStreamFormat.h"

#include <fstream>

namespace kelvara {
namespace {

using format_test::TSources;

using TTextFileWriterTest = format_test::TStreamFixture<TCSVStreamFormat>;

// Names and units in any script reach the text tables in UTF-8, the system's character set,
// so that a reader that takes the system's text reads what the program shows: the export
// and a recording, read back by Python's csv module.
TEST_F(TTextFileWriterTest, NamesAndUnitsOfAnyScriptReadBackAsUtf8)
{
    auto *cyrillic = Sources.Add(u"Напряжение", dtFloat64, 16, std::vector<double>{1, 2}, 10);
    cyrillic->SetUnit(u"µV");
    auto *greek = Sources.Add(u"Ωμέγα", dtFloat64, 16, std::vector<double>{3, 4}, 10);
    greek->SetUnit(u"°C");
    auto *latin = Sources.Add(u"R1", dtFloat64, 16, std::vector<double>{5, 6}, 10);
    latin->SetUnit(u"Ω");

    TASCIIFileFormat format;
    const std::filesystem::path exported = Folder / "export.csv";
    ASSERT_TRUE(format.SaveObjectData(Sources.Objects(), Utf8ToWide(exported.string()), nullptr));

    Writer->SetAllSourcesInOne(true);
    for (TBufferSource *source : {cyrillic, greek, latin}) {
        Connect(source);
    }
    for (TBufferSource *source : {cyrillic, greek, latin}) {
        Deliver(source, false);
    }
    const std::vector<std::string> recorded = Finish();
    ASSERT_EQ(recorded.size(), 1u);

    const std::filesystem::path script = Folder / "reader.py";
    std::ofstream(script) << R"(
import sys, csv
for name in sys.argv[1:]:
    rows = list(csv.reader(open(name, newline='', encoding='utf-8'), delimiter=';'))
    print('|'.join(rows[7]), '|'.join(rows[8]), '|'.join(rows[10][1:]))
)";
    const mat_test::TRunResult read = mat_test::RunCommand(
        "PYTHONIOENCODING=utf-8 " + mat_test::Python() + " '" + script.string() + "' '"
        + exported.string() + "' '" + (Folder / recorded[0]).string() + "'");
    ASSERT_EQ(read.Status, 0) << read.Output;
    // The time column is left out: the values only show that the rows follow.
    const std::string line = "Relative time|Напряжение|Ωμέγα|R1 s|µV|°C|Ω 2|4|6\n";
    EXPECT_EQ(read.Output, line + line);
}

} // namespace
} // namespace kelvara
