/*
 * Records blocks of two int16 sources through a TSinkDiskWriter with TMATStreamFormat onto a
 * memory disk, then lets outside readers open the MAT file and compares what they print with
 * values computed here. A test calls Deliver for its blocks, Writer().Drain() so that the writer
 * thread catches up, and Read, which copies the file out of the memory disk and runs the Python
 * script on it. Rows and AsSingle bring the expected values into the script's format, so a
 * comparison is a search for a line of text. The shared Disk also counts writes and makes them
 * fail on request.
 */
#include "files/TMATStreamFormat.h"

#include "DiskWriterFilesDouble.h"
#include "MatReaders.h"
#include "ScriptedPrompts.h"
#include "common/RunStatus.h"
#include "common/SampleRoutines.h"
#include "common/TextTable.h"
#include "files/TDiskWriterThread.h"
#include "files/TSinkDiskWriter.h"
#include "platform/messages/CurrentMessageLoop.h"
#include "platform/messages/TManualMessageLoop.h"
#include "signals/SignalFlags.h"
#include "signals/SignalTestSupport.h"
#include "support/CatalogueTexts.h"
#include "support/TemporaryFolder.h"

#include <array>
#include <cstdio>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <vector>

namespace kelvara {
namespace {

using disk_test::TMemoryDisk;
using disk_test::TMemoryDiskFiles;
using disk_test::TScriptedPrompts;
using signal_test::Make;
using signal_test::TBufferSource;


// Prints the number of elements of "jxd", then per element the Data matrix's shape and its
// values row by row.
constexpr const char *JxdScript = R"(
import sys
import scipy.io as sio
m = sio.loadmat(sys.argv[1])
jxd = m['jxd']
print('jxd', jxd.shape, jxd.dtype.names)
for i in range(jxd.size):
    e = jxd.flat[i]
    d = e['Data']
    print('data', i, d.dtype, d.shape, '[' + ', '.join('[' + ', '.join('%.9g' % x for x in row) + ']' for row in d) + ']')
    print('names', i, [str(x[0]) for x in e['Name'].flat], [str(x[0]) if x.size else '' for x in e['Unit'].flat])
)";

class TMATStreamFormatTest : public ::testing::Test
{
protected:
    TMATStreamFormatTest()
    {
        test::FillTextTablesFromCatalogue();
        SetCurrentMessageLoop(&Loop);
        // The list is replaced as a whole, which makes TMATStreamFormat index 0, the one
        // SetFormatIndex(0) picks below.
        StreamFormatClasses() = {StreamFormatClassOf<TMATStreamFormat>()};
        Writer = CreateObject<TSinkDiskWriter>();
        WriterRef = TComPtr<ISink>(static_cast<ISink *>(Writer));
        Writer->UseDiskWriterFiles(std::make_unique<TMemoryDiskFiles>(Disk),
                                   TDiskWriterThread::DefaultBudget);
        Writer->SetFormatIndex(0);
        Writer->SetAllSourcesInOne(true);
        Writer->SetAllChunksInOne(true);
        Writer->SetBaseFileName(u"/data/run");
        for (int i = 0; i < 2; ++i) {
            TBufferSource *source = nullptr;
            Refs.push_back(Make<TBufferSource, ISource>(source));
            source->SetAlias(i == 0 ? u"A" : u"B");
            source->SetUnit(u"V");
            source->SetDataTypeSI(dtInt16);
            source->SetResolution(16);
            // With 16 bits over -1..1 one code step is 2 / 65536, the factor Deliver uses for its
            // expected values.
            source->SetMinVal(-1);
            source->SetMaxVal(1);
            source->SetSampleFrequency(1000);
            EXPECT_EQ(Writer->ConnectSource(source), 0);
            Sources.push_back(source);
        }
    }
    // The sources are disconnected while the writer still exists; then writer and sources are
    // released, and what they left in the loop is processed before it stops being the current one.
    // The format classes go last, after the writer that used them.
    ~TMATStreamFormatTest() override
    {
        (void)WriterRef->DisconnectSources();
        WriterRef = nullptr;
        Refs.clear();
        Loop.ProcessMessages();
        SetCurrentMessageLoop(nullptr);
        FreeStreamFormatClasses();
    }

    // A block of n samples of both sources: source s holds 1000 s + k / 4 (codes of the
    // range -1..1), and the values read back.
    void Deliver(std::int32_t n, bool continues, std::vector<std::vector<double>> &expected)
    {
        // Both buffers are filled before the first notification below, so a writer that joins the
        // sources finds the new samples of both.
        for (std::size_t s = 0; s < Sources.size(); ++s) {
            Sources[s]->SetDataSize(n);
            for (std::int32_t k = 0; k < n; ++k) {
                // Source A gets 7k modulo 30000 and source B its negative, so exchanged rows would
                // show; the modulo keeps the code within int16.
                const auto code = static_cast<std::int16_t>((s == 0 ? 1 : -1) * (k * 7 % 30000));
                Sources[s]->Samples<std::int16_t>()[k] = code;
                // Codes start at -32768, so the value comes to code / 32768: k = 3 gives code 21
                // and 0.000640869 for A, -0.000640869 for B. Values are appended, so passing one
                // vector for several continued blocks collects a whole measurement.
                expected[s].push_back(-1.0 + (code + 32768.0) * 2.0 / 65536.0);
            }
        }
        for (TBufferSource *source : Sources) {
            // Without ChangeStreamContinues a block begins a new measurement, which becomes a
            // further element of jxd; with it the block lengthens the current element.
            source->Changed(ChangeNewData | (continues ? ChangeStreamContinues : 0));
        }
    }
    // The file as the system's reader sees it.
    std::string Read(const std::string &name)
    {
        // The readers are programs of their own and cannot see the memory disk, so the bytes go
        // into a real folder. The unnamed stream closes at the end of its statement, before a
        // reader opens the file.
        const std::vector<std::uint8_t> bytes = Disk.Content("/data/" + name);
        std::ofstream(Folder / name, std::ios::binary)
            .write(reinterpret_cast<const char *>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
        const mat_test::TRunResult read =
            mat_test::RunReader(Folder.Path(), JxdScript, Folder / name);
        EXPECT_EQ(read.Status, 0) << read.Output;
        // A second reader has to accept the same file, so the result does not rest on what scipy
        // tolerates.
        EXPECT_EQ(mat_test::RunMatdump(Folder / name).Status, 0);
        return read.Output;
    }
    // The values as "%.9g", the way the script prints them.
    static std::string Rows(const std::vector<std::vector<double>> &values)
    {
        std::ostringstream text;
        text << "[";
        for (std::size_t s = 0; s < values.size(); ++s) {
            text << (s > 0 ? ", " : "") << "[";
            for (std::size_t k = 0; k < values[s].size(); ++k) {
                // Nine significant digits tell any two float32 values apart, so equal text means
                // equal stored values.
                std::array<char, 32> number{};
                std::snprintf(number.data(), number.size(), "%.9g", values[s][k]);
                text << (k > 0 ? ", " : "") << number.data();
            }
            text << "]";
        }
        return text.str() + "]";
    }
    // Float32 values as Python prints them.
    static std::vector<std::vector<double>> AsSingle(std::vector<std::vector<double>> values)
    {
        for (auto &row : values) {
            for (double &v : row) {
                // The file keeps float32; narrowing and widening again gives the expected value
                // the same rounding before it is printed.
                v = static_cast<float>(v);
            }
        }
        return values;
    }

    TManualMessageLoop Loop;
    // Shared with the writer through TMemoryDiskFiles, which is how a test sees the bytes written
    // and can make writes fail.
    TMemoryDisk Disk;
    TScriptedPrompts Prompts;
    testing::TTemporaryFolder Folder;
    // A plain pointer for calls; WriterRef holds the reference, so this one must not be used after
    // WriterRef is cleared.
    TSinkDiskWriter *Writer = nullptr;
    TComPtr<ISink> WriterRef;
    // Holds the references to the objects Sources points to; both lists keep the order A, B.
    std::vector<TComPtr<ISource>> Refs;
    std::vector<TBufferSource *> Sources;
};

// The blocks of 5 + 7 + 3, 1 + 9 and 11 + 1 + 1 samples must come back as elements of 15, 10 and
// 13 columns, with one row per source.
TEST_F(TMATStreamFormatTest, MeasurementsOfContinuedOddBlocksBecomeElementsOfOneFile)
{
    std::vector<std::vector<std::vector<double>>> expected(3, std::vector<std::vector<double>>(2));
    const std::int32_t blocks[3][3] = {{5, 7, 3}, {1, 9, 0}, {11, 1, 1}};
    for (int m = 0; m < 3; ++m) {
        for (int b = 0; b < 3; ++b) {
            // A zero in the table stands for no block at all, as at the end of the second
            // measurement.
            if (blocks[m][b] > 0) {
                Deliver(blocks[m][b], b > 0, expected[static_cast<std::size_t>(m)]);
            }
        }
    }
    // Closing is work for the writer thread too, so Drain has to come after CloseFiles for Read to
    // get the finished bytes.
    Writer->CloseFiles();
    Writer->Writer().Drain();
    ASSERT_EQ(Writer->GetSourceCount(), 2);
    const std::string out = Read("run.mat");
    EXPECT_NE(out.find("jxd (3, 1) ('Name', 'DateTime', 'RangeMin', 'RangeMax', 'SampleFrequency', "
                       "'PreSampleCount', 'StartValue', 'Unit', 'Data')"),
              std::string::npos)
        << out;
    for (int m = 0; m < 3; ++m) {
        const auto &values = expected[static_cast<std::size_t>(m)];
        std::ostringstream line;
        line << "data " << m << " float32 (2, " << values[0].size() << ") "
             << Rows(AsSingle(values)) << "\n";
        EXPECT_NE(out.find(line.str()), std::string::npos) << line.str() << "---\n" << out;
    }
    EXPECT_NE(out.find("names 0 ['A', 'B'] ['V', 'V']"), std::string::npos) << out;
}

// The first element gets 5 + 3 samples, the second 7. The append that fails belongs to the second,
// which must still read back with its 7 columns.
TEST_F(TMATStreamFormatTest, AWriteFailingInAnAppendLeavesEveryEarlierElementReadable)
{
    std::vector<std::vector<std::vector<double>>> expected(2, std::vector<std::vector<double>>(2));
    Deliver(5, false, expected[0]);
    Deliver(3, true, expected[0]);
    Deliver(7, false, expected[1]);
    Writer->Writer().Drain();
    const std::size_t before = Disk.Content("/data/run.mat").size();
    // Ten more bytes get through, so the 301 samples, 301 * 2 * 4 = 2408 bytes, break off part way
    // and the file has to return to its earlier size.
    Disk.FailAfter = Disk.Written + 10;
    std::vector<std::vector<double>> lost(2);
    Deliver(301, true, lost);
    Writer->Writer().Drain();
    // Handles what the failure posted to this thread, so the checks below see the writer after it
    // has stopped.
    Loop.ProcessMessages();
    // The writer stopped and keeps its sources.
    EXPECT_EQ(Writer->GetSourceCount(), 2);
    // The mark of a failed run is global and would otherwise carry over into later tests.
    ResetRunFailed();
    EXPECT_EQ(Disk.Content("/data/run.mat").size(), before);
    const std::string out = Read("run.mat");
    EXPECT_NE(out.find("jxd (2, 1)"), std::string::npos) << out;
    EXPECT_NE(out.find("data 1 float32 (2, 7) " + Rows(AsSingle(expected[1])) + "\n"),
              std::string::npos)
        << out;
}

// A struct array has one set of field names. A frequency block has BinsPerHz where a time block
// has SampleFrequency and PreSampleCount, so the two cannot share one jxd.
TEST_F(TMATStreamFormatTest, AChunkOfAnotherDomainStartsANewFile)
{
    std::vector<std::vector<double>> values(2);
    Deliver(5, false, values);
    for (TBufferSource *source : Sources) {
        source->SetDomain(TDomain::dmFrequency);
        source->SetBinsPerHz(0.5);
    }
    Deliver(4, false, values);
    Writer->CloseFiles();
    Writer->Writer().Drain();
    const std::vector<std::string> names = Disk.Names();
    ASSERT_EQ(names.size(), 2u);
    // Six characters are the folder "/data/", which Read puts in front again.
    EXPECT_NE(Read(names[0].substr(6)).find("'SampleFrequency', 'PreSampleCount'"),
              std::string::npos);
    EXPECT_NE(Read(names[1].substr(6)).find("'RangeMax', 'BinsPerHz', 'StartValue'"),
              std::string::npos);
}

TEST_F(TMATStreamFormatTest, AnAppendCostsTheSamplesAndAFixedNumberOfCountWritesHoweverLongTheFile)
{
    // Per append: the samples with their padding, the Data matrix's columns, and the counts
    // of the data element, the Data matrix and "jxd" - each one positional write.
    std::vector<std::vector<double>> values(2);
    std::vector<std::int64_t> writes;
    std::vector<std::int64_t> growth;
    for (int measurement = 0; measurement < 20; ++measurement) {
        Deliver(3, false, values);
        for (int block = 0; block < 2; ++block) {
            // The block just delivered opens an element; draining before the counters are read
            // keeps its writes out of the append's figures.
            Writer->Writer().Drain();
            const std::int64_t calls = Disk.WriteCalls;
            const std::size_t size = Disk.Content("/data/run.mat").size();
            Deliver(1 + block * 2, true, values);
            Writer->Writer().Drain();
            writes.push_back(Disk.WriteCalls - calls);
            growth.push_back(
                static_cast<std::int64_t>(Disk.Content("/data/run.mat").size() - size));
        }
    }
    for (std::size_t i = 0; i < writes.size(); ++i) {
        SCOPED_TRACE(i);
        // The first append and the fortieth cost the same, so no earlier element is written again.
        // The growth of 8 or 24 bytes is a multiple of 8 and needs no padding.
        EXPECT_EQ(writes[i], 5);
        // One and three samples of two sources at 4 bytes each.
        EXPECT_EQ(growth[i], i % 2 == 0 ? 8 : 24);
    }
}

} // namespace
} // namespace kelvara
