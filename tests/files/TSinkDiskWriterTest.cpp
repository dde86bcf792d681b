/*
 * Drives a TSinkDiskWriter with buffer sources and checks which files it names, opens, splits,
 * closes and gives up. A delivered block goes from the source's Changed to the writer, on to a
 * stream format, and through the writer thread's queue to the disk files. Most tests replace the
 * two ends: format doubles log their calls in gFormatCalls, and a memory disk can stall or fail.
 * Results of the thread are looked at after Drain, and messages to the user after the loop has
 * processed what was posted. A few tests use the system's disk, one of them from two processes.
 */
#include "files/TSinkDiskWriter.h"

#include "DiskWriterFilesDouble.h"
#include "ScriptedPrompts.h"
#include "StreamFormatDoubles.h"
#include "chunkfiles/TIFFHelper.h"
#include "chunkfiles/TIFFStream.h"
#include "common/RunStatus.h"
#include "common/TextTable.h"
#include "files/DiskWriterExamples.h"
#include "files/IDiskWriterFiles.h"
#include "files/TCSVStreamFormat.h"
#include "files/TDiskWriterThread.h"
#include "platform/messages/CurrentMessageLoop.h"
#include "platform/messages/TManualMessageLoop.h"
#include "platform/rtl/CategoryLog.h"
#include "platform/rtl/TMemoryStream.h"
#include "signals/SignalFlags.h"
#include "signals/SignalTestSupport.h"
#include "support/CatalogueTexts.h"
#include "support/TemporaryFolder.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <future>
#include <gtest/gtest.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace kelvara {
namespace {

using disk_test::gFormatCalls;
using disk_test::TMemoryDisk;
using disk_test::TMemoryDiskFiles;
using disk_test::TRegisteredFormatDoubles;
using disk_test::TScriptedPrompts;
using signal_test::Make;
using signal_test::TBufferSource;

// Added to a block's flags when the stream ends with that block; a block after it starts a new
// chunk even if it is marked as continuing.
constexpr std::uint32_t Ends = 0x20000000;
// These are positions in the list of registered format doubles, so they hold as long as that list
// keeps its order. The last test installs a list of its own and passes plain 0.
constexpr std::int32_t FormatMat = 0;
constexpr std::int32_t FormatBin = 1;
constexpr std::int32_t FormatCsv = 2;

// The log sink is a plain function without an object, so the lines are kept in a global, which the
// fixture empties before each test.
std::vector<std::string> gLogLines;
void KeepLogLine(std::string_view line)
{
    // The view is copied into a string of its own, since the list is read long after the call.
    gLogLines.emplace_back(line);
}

class TSinkDiskWriterTest : public ::testing::Test
{
protected:
    // The log is switched on for the writer's category before any writer exists, so the lines from
    // its first file are caught too.
    TSinkDiskWriterTest()
    {
        test::FillTextTablesFromCatalogue();
        LoadNewTexts(UITexts, EnglishTexts);
        SetCurrentMessageLoop(&Loop);
        SetLogCategories("diskwriter");
        SetLogSink(&KeepLogLine);
        gLogLines.clear();
    }
    // The writer lets go of its sources first, then both sides are released, and the loop runs
    // once more for messages still waiting before it is taken away. With the references gone,
    // gAlive must be 0: a source still alive was kept by someone.
    ~TSinkDiskWriterTest() override
    {
        // Tests that delete the writer themselves clear this reference, so there may be nothing
        // left to disconnect.
        if (WriterRef) {
            (void)WriterRef->DisconnectSources();
        }
        WriterRef = nullptr;
        SourceRefs.clear();
        Loop.ProcessMessages();
        SetLogSink(nullptr);
        SetLogCategories("");
        SetCurrentMessageLoop(nullptr);
        // The two queries are global functions that some tests replace; putting them back keeps
        // later tests independent.
        SetFileSystemLimitQuery(nullptr);
        SetFreeDiskSpaceQuery(nullptr);
        EXPECT_EQ(signal_test::gAlive, 0);
    }

    // A disk writer on the memory disk with base "<folder>/run".
    void MakeWriter(std::int32_t format, std::int64_t budget = TDiskWriterThread::DefaultBudget)
    {
        // Replaces the writer of an earlier call, so a test can use this in a loop. The files are
        // handed over before the base name is set.
        Writer = CreateObject<TSinkDiskWriter>();
        WriterRef = TComPtr<ISink>(static_cast<ISink *>(Writer));
        Writer->UseDiskWriterFiles(std::make_unique<TMemoryDiskFiles>(Disk), budget);
        Writer->SetFormatIndex(format);
        Writer->SetBaseFileName(Base);
    }
    // A sample is an int16, so 100 samples are a block of 200 bytes, the figure behind the size
    // limits in the tests. The writer must exist already, as the source is connected here.
    TBufferSource *AddSource(std::int64_t samples = 100, TDomain domain = TDomain::dmTime)
    {
        TBufferSource *source = nullptr;
        SourceRefs.push_back(Make<TBufferSource, ISource>(source));
        source->SetDataTypeSI(dtInt16);
        source->SetSampleFrequency(1000);
        source->SetDomain(domain);
        source->SetDataSize(samples);
        EXPECT_EQ(Writer->ConnectSource(source), 0);
        return source;
    }
    // Announces the buffer as it stands: calling this again without touching the samples sends the
    // same data once more.
    void Deliver(TBufferSource *source, std::uint32_t flags) { source->Changed(ChangeNewData | flags); }
    std::vector<std::string> Created() const
    {
        std::vector<std::string> names;
        for (const std::string &call : gFormatCalls) {
            if (call.starts_with("create ")) {
                // Seven characters are the word "create" and its space; the file name is left.
                names.push_back(call.substr(7));
            }
        }
        return names;
    }
    std::string Path(const std::string &name) const { return WideToUtf8(Folder) + name; }

    TRegisteredFormatDoubles Formats;
    TManualMessageLoop Loop;
    // The writer reaches this object through TMemoryDiskFiles and the tests read it directly, so
    // it has to outlive the writer.
    TMemoryDisk Disk;
    TScriptedPrompts Prompts;
    WideString Folder = u"/data/";
    WideString Base = u"/data/run";
    // For calls alone; WriterRef keeps the object alive, and after that is cleared this pointer is
    // stale.
    TSinkDiskWriter *Writer = nullptr;
    TComPtr<ISink> WriterRef;
    std::vector<TComPtr<ISource>> SourceRefs;
};

TEST_F(TSinkDiskWriterTest, FileNames)
{
    MakeWriter(FormatCsv);
    struct Case
    {
        const char *Name;
        std::int32_t Format;
        bool AllInOne;
        TFileNameOptions Options;
        std::int32_t File, Source, Chunk;
        double DateTime;
        const char16_t *Expected;
    };
    // 2018-05-01 14:25:03.027 in days since 1899-12-30.
    const double stamp = 43221.0 + (14 * 3600 + 25 * 60 + 3.027) / 86400.0;
    const TFileNameOptions number{TFileNameOption::fnoNumber};
    const TFileNameOptions dateTime{TFileNameOption::fnoDateTime};
    // With one file per chunk the name holds source and chunk number, or source and time stamp.
    // With everything in one file neither is needed: the first file is plain run.mat, and file
    // number 1 gives run1.mat when the first is full. The binary double keeps one chunk per file,
    // so even with both options on chunk 4 gives run_004, without a source number.
    const Case cases[] = {
        {"first chunk", FormatCsv, false, number, 0, 1, 0, 0, u"/data/run_01_000.csv"},
        {"second chunk", FormatCsv, false, number, 1, 1, 1, 0, u"/data/run_01_001.csv"},
        {"second source", FormatCsv, false, number, 0, 2, 0, 0, u"/data/run_02_000.csv"},
        {"all in one", FormatMat, true, number, 0, 1, 5, 0, u"/data/run.mat"},
        {"all in one, full", FormatMat, true, number, 1, 1, 9, 0, u"/data/run1.mat"},
        {"stamp", FormatBin, false, dateTime, 0, 1, 0, stamp, u"/data/run_01_20180501_142503-027.bin"},
        {"one chunk per file keeps its chunk number", FormatBin, true, number, 2, 3, 4, 0, u"/data/run_004.bin"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        Writer->SetFormatIndex(c.Format);
        Writer->SetAllSourcesInOne(c.AllInOne);
        Writer->SetAllChunksInOne(c.AllInOne);
        Writer->SetFileNameOptions(c.Options);
        EXPECT_EQ(WideToUtf8(Writer->GenerateFileName(Base, c.File, c.Source, c.Chunk, c.DateTime)),
                  WideToUtf8(c.Expected));
    }
    // An empty set would leave nothing to tell files apart, so it turns back into numbering.
    Writer->SetFileNameOptions({});
    EXPECT_EQ(Writer->GetFileNameOptions(), number);
}

// The examples show what the names will look like for the text being edited: bare file names
// without the folder, one line per source, or a single line if the sources share a file.
TEST_F(TSinkDiskWriterTest, ExampleNamesOfTheControlWindow)
{
    MakeWriter(FormatCsv);
    struct Case
    {
        const char *Name;
        std::int32_t Format;
        bool AllSources, AllChunks;
        const char16_t *Edited;
        const char16_t *First;
        const char16_t *Second;
    };
    // An extension typed by the user is dropped before numbers are added, so run.csv does not lead
    // to run.csv_01_000.csv. A dot in a folder, as in /a.b/run, is no extension.
    const Case cases[] = {
        {"per source", FormatCsv, false, false, u"/data/run", u"Signal source1: run_01_000.csv, run_01_001.csv ...",
         u"Signal source2: run_02_000.csv, run_02_001.csv ..."},
        {"typed with extension", FormatCsv, false, false, u"/data/run.csv",
         u"Signal source1: run_01_000.csv, run_01_001.csv ...", u"Signal source2: run_02_000.csv, run_02_001.csv ..."},
        {"all chunks in one", FormatMat, false, true, u"run", u"Signal source1: run_01.mat", u"Signal source2: run_02.mat"},
        {"all in one", FormatMat, true, true, u"/a.b/run", u"All sources: run.mat", u""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        Writer->SetFormatIndex(c.Format);
        Writer->SetAllSourcesInOne(c.AllSources);
        Writer->SetAllChunksInOne(c.AllChunks);
        const TDiskWriterExamples examples = DiskWriterExamples(*Writer, c.Edited);
        EXPECT_EQ(WideToUtf8(examples.First), WideToUtf8(c.First));
        EXPECT_EQ(WideToUtf8(examples.Second), WideToUtf8(c.Second));
    }
    EXPECT_EQ(BaseFileNameWithoutExtension(u"/a.b/run"), u"/a.b/run");
    // Just the last extension goes; the dot before it belongs to the name.
    EXPECT_EQ(BaseFileNameWithoutExtension(u"/a/run.x.csv"), u"/a/run.x");
}

TEST_F(TSinkDiskWriterTest, ContinuedBlocksFillFilesUpToTheSizeLimit)
{
    MakeWriter(FormatCsv);
    Writer->SetAllChunksInOne(true); // the CSV double keeps one chunk per file anyway
    // Two blocks make 400 bytes and a third would make 600, so a file takes two.
    Writer->SetUserFileSizeLimit(450);
    TBufferSource *source = AddSource(100); // 200 bytes a block
    // The first block is written by "open", so a file of two blocks shows one "append" in the call
    // list.
    Deliver(source, 0);
    Deliver(source, ChangeStreamContinues);
    Deliver(source, ChangeStreamContinues); // does not fit: a new file with the next chunk number
    Deliver(source, ChangeStreamContinues | Ends);
    Deliver(source, ChangeStreamContinues); // after the end: a new chunk
    EXPECT_EQ(Created(), (std::vector<std::string>{"run_01_000.csv", "run_01_001.csv", "run_01_002.csv"}));
    // The 0 behind a call is the index of the source. The third file appears without an end, since
    // nothing has closed it yet.
    EXPECT_EQ(gFormatCalls, (std::vector<std::string>{
                                "create run_01_000.csv", "open 0", "append 0", "end chunk 0", "close 0",
                                "create run_01_001.csv", "open 0", "append 0", "end chunk 0", "close 0",
                                "create run_01_002.csv", "open 0"}));
    Writer->CloseFiles();
    Writer->Writer().Drain();
    // The byte counts are read after closing and draining, when the queued data has reached the
    // disk.
    EXPECT_EQ(Disk.Content(Path("run_01_000.csv")).size(), 400u);
    EXPECT_EQ(Disk.Content(Path("run_01_001.csv")).size(), 400u);
}

// On the system's disk, a recording of a file per block whose user agreed to replace the
// files of an earlier run: those are replaced once each, the next ones are new, and the names
// the writer holds stay few however many files it writes.
TEST_F(TSinkDiskWriterTest, ARecordingOfManyFilesHoldsFewNames)
{
    const testing::TTemporaryFolder temporary;
    // These are the names the first three blocks will ask for, so the name check has something to
    // ask the user about.
    for (const char *file : {"run_01_000.csv", "run_01_001.csv", "run_01_002.csv"}) {
        testing::TTemporaryFolder::WriteFile(temporary / file, "old");
    }
    // Built without UseDiskWriterFiles, so this writer works on the system's disk and MakeWriter
    // cannot be used.
    Writer = CreateObject<TSinkDiskWriter>();
    WriterRef = TComPtr<ISink>(static_cast<ISink *>(Writer));
    Writer->SetFormatIndex(FormatCsv);
    Prompts.Answers = {PromptYes};
    ASSERT_TRUE(Writer->SetBaseFileNameCheck(Utf8ToWide((temporary / "run").string()), false));
    // The three names the user agreed to replace are remembered until their files are made.
    EXPECT_EQ(Writer->HeldFileNameCount(), 3u);
    TBufferSource *source = AddSource(10);
    constexpr int Blocks = 300;
    std::size_t most = 0;
    for (int i = 0; i < Blocks; ++i) {
        // No flag means a new chunk, and with the CSV double a new file per block.
        Deliver(source, 0);
        // Waiting for the thread lets it create the file, so the count below shows what stays held
        // and not what is merely queued.
        Writer->Writer().Drain();
        most = std::max(most, Writer->HeldFileNameCount());
    }
    // The folder is a local object and goes before the fixture releases the writer, so the files
    // have to be closed here.
    Writer->CloseFiles();
    Writer->Writer().Drain();
    EXPECT_LE(most, 3u);
    const std::vector<std::string> created = Created();
    ASSERT_EQ(created.size(), static_cast<std::size_t>(Blocks));
    EXPECT_EQ(created[0], "run_01_000.csv");
    EXPECT_EQ(created[3], "run_01_003.csv");
    EXPECT_EQ(created[Blocks - 1], "run_01_299.csv");
    // Three of the 300 files took the place of old ones, so there are 300 entries and not 303.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(temporary.Path()),
                            std::filesystem::directory_iterator()),
              Blocks);
    EXPECT_NE(testing::TTemporaryFolder::ReadFile(temporary / "run_01_000.csv"), "old");
}

// The system's files, whose first creation waits until the test lets it go: `gate` returns
// then, false when the creation is to fail.
class TGatedSystemFiles final : public IDiskWriterFiles
{
public:
    // The gate is called on the thread that creates the file, so a gate that blocks holds back the
    // writer thread and not the test.
    explicit TGatedSystemFiles(std::function<bool()> gate)
        : FGate(std::move(gate))
    {}
    std::int64_t Create(const std::string &path, bool replace) override
    {
        // The gate is taken out before it is called, so later creations find none and pass
        // straight on. With errno set and -1 returned, a closed gate looks like a failure of the
        // system.
        if (FGate && !std::exchange(FGate, nullptr)()) {
            errno = EIO;
            return -1;
        }
        return FSystem->Create(path, replace);
    }
    bool
    WriteAt(std::int64_t handle, std::int64_t offset, const void *data, std::int64_t count) override
    {
        return FSystem->WriteAt(handle, offset, data, count);
    }
    bool Truncate(std::int64_t handle, std::int64_t size) override
    {
        return FSystem->Truncate(handle, size);
    }
    bool Close(std::int64_t handle) override { return FSystem->Close(handle); }

private:
    // Empty once the first creation has used it.
    std::function<bool()> FGate;
    std::unique_ptr<IDiskWriterFiles> FSystem = CreateSystemDiskWriterFiles();
};

// Two writers of the same base name: while the first one's thread has not created its file
// yet, the second is not handed that name, and each writes a file of its own.
TEST_F(TSinkDiskWriterTest, TwoWritersOfOneBaseNameNeverShareAFileNotCreatedYet)
{
    const testing::TTemporaryFolder temporary;
    std::promise<void> open;
    const WideString base = Utf8ToWide((temporary / "run").string());
    TComPtr<ISink> refs[2];
    TSinkDiskWriter *writers[2] = {};
    for (int i = 0; i < 2; ++i) {
        writers[i] = CreateObject<TSinkDiskWriter>();
        refs[i] = TComPtr<ISink>(static_cast<ISink *>(writers[i]));
        if (i == 0) {
            // A std::function must be copyable and a plain future is not, hence the shared one.
            // Just the first writer is held back.
            writers[i]->UseDiskWriterFiles(
                std::make_unique<TGatedSystemFiles>([gate = open.get_future().share()] {
                    gate.wait();
                    return true;
                }),
                TDiskWriterThread::DefaultBudget);
        }
        writers[i]->SetFormatIndex(FormatCsv);
        // The second one's spelling of the folder differs.
        writers[i]->SetBaseFileName(i == 0 ? base : Utf8ToWide((temporary / "." / "run").string()));
    }
    TBufferSource *source = nullptr;
    SourceRefs.push_back(Make<TBufferSource, ISource>(source));
    source->SetDataTypeSI(dtInt16);
    source->SetSampleFrequency(1000);
    source->SetDataSize(10);
    // Both writers listen to one source, so the single Deliver below makes each of them choose a
    // name.
    ASSERT_EQ(refs[0]->ConnectSource(source), 0);
    ASSERT_EQ(refs[1]->ConnectSource(source), 0);
    Deliver(source, 0);
    // Comes after Deliver, so that the second writer chooses while the first file does not exist,
    // and before Drain, which would otherwise wait for a thread stuck at the gate.
    open.set_value();
    for (TSinkDiskWriter *writer : writers) {
        writer->CloseFiles();
        writer->Writer().Drain();
    }
    // The second name got the suffix although the disk showed no file of the first name.
    EXPECT_EQ(Created(), (std::vector<std::string>{"run_01_000.csv", "run_01_000_1.csv"}));
    EXPECT_EQ(testing::TTemporaryFolder::EntryCount(temporary.Path()), 2);
    // Once a file exists the disk itself guards its name, and the writer need not hold it any
    // longer.
    EXPECT_EQ(writers[0]->HeldFileNameCount(), 0u);
    for (TComPtr<ISink> &ref : refs) {
        (void)ref->DisconnectSources();
    }
}

// Two programs record with one base name into one folder, and both choose the name of their
// first file before either has made it: each records into a file of its own, and neither
// cuts the other's.
TEST_F(TSinkDiskWriterTest, TwoProgramsRecordingOneBaseNameIntoOneFolderShareNoFile)
{
    // Forked with one thread only (beside the thread checker's own, which takes care of
    // itself), the child may start threads of its own.
#if defined(__SANITIZE_THREAD__)
    constexpr int Threads = 2;
#else
    constexpr int Threads = 1;
#endif
    // A fork copies the calling thread alone; a lock held by another one would stay locked in the
    // child. The directory has one entry per thread.
    ASSERT_EQ(testing::TTemporaryFolder::EntryCount("/proc/self/task"), Threads);
    const testing::TTemporaryFolder temporary;
    const WideString base = Utf8ToWide((temporary / "run").string());
    constexpr std::int64_t Samples = 5000;
    // Pipes: the child's name is chosen; the parent's and the child's creation may go on.
    int named[2], parentGate[2], childGate[2];
    ASSERT_EQ(::pipe(named), 0);
    ASSERT_EQ(::pipe(parentGate), 0);
    ASSERT_EQ(::pipe(childGate), 0);
    // Records one block of `value`s; `between` runs once the file's name is chosen.
    const auto record = [&](int gate, std::int16_t value, const std::function<void()> &between) {
        // Parent and child both run this, each with a writer and a source of its own and a value
        // that marks its samples.
        TSinkDiskWriter *writer = CreateObject<TSinkDiskWriter>();
        TComPtr<ISink> ref(static_cast<ISink *>(writer));
        writer->UseDiskWriterFiles(std::make_unique<TGatedSystemFiles>([gate] {
                                       char go = 0;
                                       // Blocks until the other side writes a byte; if the pipe
                                       // ends instead, the creation fails and the recording counts
                                       // as unsuccessful.
                                       return ::read(gate, &go, 1) == 1;
                                   }),
                                   TDiskWriterThread::DefaultBudget);
        writer->SetFormatIndex(FormatCsv);
        writer->SetBaseFileName(base);
        TBufferSource *source = nullptr;
        const TComPtr<ISource> sourceRef = Make<TBufferSource, ISource>(source);
        source->SetDataTypeSI(dtInt16);
        source->SetSampleFrequency(1000);
        source->SetDataSize(Samples);
        std::fill_n(source->Samples<std::int16_t>(), Samples, value);
        const bool connected = ref->ConnectSource(source) == 0;
        // The name is chosen during this call, while the writer thread waits at the gate, so the
        // callback after it runs between naming and creating.
        Deliver(source, 0);
        between();
        writer->CloseFiles();
        writer->Writer().Drain();
        const bool recorded = connected && !writer->Writer().HasFailures();
        (void)ref->DisconnectSources();
        return recorded;
    };
    // The parent's log of its files.
    static std::vector<std::string> logged;
    // The lambda below captures nothing and can use the list because it is static; for the same
    // reason the list may hold lines of an earlier run and is emptied.
    logged.clear();
    SetLogCategories("diskwriter");
    SetLogSink([](std::string_view line) { logged.emplace_back(line); });
    const pid_t child = ::fork();
    // The child leaves through _exit, so it runs neither the rest of the test nor the fixture's
    // destructor, and its exit code carries the result of its recording.
    if (child == 0) {
        const bool recorded = record(childGate[0], 2222, [&] { (void)::write(named[1], "n", 1); });
        ::_exit(recorded ? 0 : 1);
    }
    ASSERT_GT(child, 0);
    // The parent has its own name when this runs and waits here for the child's. Both gates then
    // open with neither file made, and the two creations race for the same name.
    const bool recorded = record(parentGate[0], 1111, [&] {
        char n = 0;
        EXPECT_EQ(::read(named[0], &n, 1), 1);
        EXPECT_EQ(::write(parentGate[1], "g", 1), 1);
        EXPECT_EQ(::write(childGate[1], "g", 1), 1);
    });
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    for (int fd : {named[0], named[1], parentGate[0], parentGate[1], childGate[0], childGate[1]}) {
        ::close(fd);
    }
    EXPECT_TRUE(recorded);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;

    // One file each, whole, with its own writer's samples alone.
    std::vector<std::string> names;
    std::vector<std::int16_t> values;
    for (const auto &entry : std::filesystem::directory_iterator(temporary.Path())) {
        names.push_back(entry.path().filename().string());
        const std::string bytes = testing::TTemporaryFolder::ReadFile(entry.path());
        // A file cut or shared by the other program would differ from 5000 * 2 = 10000 bytes.
        ASSERT_EQ(bytes.size(), static_cast<std::size_t>(Samples) * 2) << names.back();
        std::vector<std::int16_t> samples(static_cast<std::size_t>(Samples));
        std::memcpy(samples.data(), bytes.data(), bytes.size());
        // Samples equal to the first one throughout mean that no block of the other program got
        // in.
        EXPECT_EQ(std::count(samples.begin(), samples.end(), samples[0]), Samples) << names.back();
        values.push_back(samples[0]);
    }
    // Which program wins the first name is open, so names and values are sorted and compared
    // separately.
    std::sort(names.begin(), names.end());
    std::sort(values.begin(), values.end());
    EXPECT_EQ(names, (std::vector<std::string>{"run_01_000.csv", "run_01_000_1.csv"}));
    EXPECT_EQ(values, (std::vector<std::int16_t>{1111, 2222}));

    // The parent's close is logged under the name of the file holding its own samples.
    SetLogSink(nullptr);
    SetLogCategories("");
    std::string parentFile;
    for (const std::string &name : names) {
        // Finds the parent's file by its content, since its name may be either of the two.
        const std::string bytes = testing::TTemporaryFolder::ReadFile(temporary / name);
        std::int16_t first = 0;
        std::memcpy(&first, bytes.data(), sizeof first);
        if (first == 1111) {
            parentFile = (temporary / name).string();
        }
    }
    // If the parent lost the race, the log has to show the name the file really got and not the
    // one chosen at first.
    const std::string closed = "[diskwriter] closed " + parentFile + ", " + std::to_string(Samples * 2) + " bytes";
    EXPECT_EQ(std::count(logged.begin(), logged.end(), closed), 1) << ::testing::PrintToString(logged);
}

TEST_F(TSinkDiskWriterTest, ChunksEndOnLayoutChangesSkippedBlocksAndFrequencyBlocks)
{
    MakeWriter(FormatMat);
    Writer->SetAllChunksInOne(true);
    // Of seven blocks the first, fourth and seventh are stored. Samples are missing between them,
    // so each opens a chunk of its own although the source marks them as continuing.
    Writer->SetStoreOneOfN(3);
    TBufferSource *source = AddSource(10);
    for (int block = 1; block <= 7; ++block) {
        Deliver(source, ChangeStreamContinues);
    }
    EXPECT_EQ(gFormatCalls, (std::vector<std::string>{"create run_01.mat", "open 0", "end chunk 0", "open 0",
                                                      "end chunk 0", "open 0"}));

    gFormatCalls.clear();
    Writer->SetStoreOneOfN(1);
    // A change of the sample frequency ends the chunk even in an unbroken stream; the unchanged
    // block after it is appended again.
    source->Changed(ChangeNewData | ChangeStreamContinues | 0x2); // sample frequency changed
    Deliver(source, ChangeStreamContinues);
    EXPECT_EQ(gFormatCalls, (std::vector<std::string>{"end chunk 0", "open 0", "append 0"}));

    gFormatCalls.clear();
    TBufferSource *spectrum = AddSource(10, TDomain::dmFrequency);
    Deliver(spectrum, 0);
    // A spectrum is complete in itself, so in the frequency domain the continue flag does not lead
    // to an append.
    Deliver(spectrum, ChangeStreamContinues);
    EXPECT_EQ(gFormatCalls, (std::vector<std::string>{"create run_02.mat", "open 1", "end chunk 1", "open 1"}));
}

TEST_F(TSinkDiskWriterTest, SynchronousSourcesShareAFileAndAnOverrunDisconnects)
{
    MakeWriter(FormatMat);
    Writer->SetAllSourcesInOne(true);
    Writer->SetAllChunksInOne(true);
    TBufferSource *first = AddSource(10);
    TBufferSource *second = AddSource(10);
    Deliver(first, 0);
    Deliver(second, 0);
    // There is one "open" for both sources, and its -1 stands where the index of a single source
    // would be.
    EXPECT_EQ(gFormatCalls, (std::vector<std::string>{"create run.mat", "open -1"}));
    // The first source delivers twice with nothing from the second in between. The joint block
    // cannot be completed, so the chunk and the file end and the first source is dropped.
    Deliver(first, ChangeStreamContinues);
    Deliver(first, ChangeStreamContinues);
    EXPECT_EQ(gFormatCalls, (std::vector<std::string>{"create run.mat", "open -1", "end chunk -1", "close -1"}));
    EXPECT_EQ(Writer->GetSourceCount(), 1);
    // The remaining source moves up to index 0.
    EXPECT_EQ(Writer->IndexOfSource(second), 0);
    // The message to the user is posted, so it shows up after the loop has run.
    Loop.ProcessMessages();
    EXPECT_EQ(Prompts.Remembered, (std::vector<std::uint32_t>{0x1002D6}));
    EXPECT_NE(Prompts.RememberedArgs[0].find(u"Disk writer"), WideString::npos);
}

TEST_F(TSinkDiskWriterTest, SourceNumbersAfterRemoval)
{
    // The source number is part of the file name. It may move up as long as no file carries it;
    // afterwards a shift would mix two sources in one series of names.
    MakeWriter(FormatCsv);
    TBufferSource *sources[3] = {AddSource(), AddSource(), AddSource()};
    EXPECT_EQ(Writer->SourceNumbers(), (std::vector<std::int32_t>{1, 2, 3}));
    // Before any file: the later sources move up.
    (void)Writer->DisconnectSource(sources[0]);
    EXPECT_EQ(Writer->SourceNumbers(), (std::vector<std::int32_t>{1, 2}));
    // The sources now have the numbers 1, 2 and 3, and the two deliveries below create files for 1
    // and 2.
    TBufferSource *third = AddSource();
    Deliver(sources[1], 0);
    Deliver(sources[2], 0);
    // Once files carry the numbers they stay; a new source takes the next one.
    (void)Writer->DisconnectSource(sources[1]);
    EXPECT_EQ(Writer->SourceNumbers(), (std::vector<std::int32_t>{2, 3}));
    (void)third;
    // The freed number 1 is not given out again, as its files are still there.
    AddSource();
    EXPECT_EQ(Writer->SourceNumbers(), (std::vector<std::int32_t>{2, 3, 4}));
}

TEST_F(TSinkDiskWriterTest, SettingsChunk)
{
    TMemoryStream stream;
    TIFFStream *iff = CreateObject<TIFFStream>(&stream, false, false);
    MakeWriter(FormatBin);
    Writer->SetAllSourcesInOne(true);
    // Five different bytes, so a wrong byte order or a limit cut to 32 bits would show in the
    // stored chunk, where they stand lowest first.
    Writer->SetUserFileSizeLimit(0x0102030405LL);
    Writer->SetFileNameOptions({TFileNameOption::fnoDateTime});
    PChunkItem chunk = iff->Root();
    bool parent = true;
    (void)Writer->SaveToIFFStream(iff, chunk, parent, 0);
    TIFFHelper fields(iff, chunk);
    std::uint8_t bytes[32] = {};
    ASSERT_EQ(fields.GetSize(TFourChars::FromText("SIWR")), 32u);
    ASSERT_TRUE(fields.Read(TFourChars::FromText("SIWR"), bytes, 32));
    const std::uint8_t expected[32] = {3,    0,    0,    0,    0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0,
                                       0x05, 0x04, 0x03, 0x02, 0x01, 0,    0,    0,    2, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(std::memcmp(bytes, expected, 32), 0);
    EXPECT_EQ(WideToUtf8(fields.ReadWS(TFourChars::FromText("FINA"), u"")), "/data/run");

    // An older 24-byte chunk with an unknown file type: format 0 and numbered names.
    const std::uint8_t older[24] = {77, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x40, 0x42, 0x0F, 0, 0, 0, 0, 0};
    // Replaces the 32 bytes under the same id and leaves the stored name alone. The bytes 0x40,
    // 0x42, 0x0F are 1000000, the limit expected after loading.
    fields.Write(TFourChars::FromText("SIWR"), older, 24, true);
    TSinkDiskWriter *loaded = CreateObject<TSinkDiskWriter>();
    const TComPtr<ISink> loadedRef(static_cast<ISink *>(loaded));
    // The stored folder does not exist here: the name is refused and the writer stays idle.
    (void)loaded->LoadFromIFFStream(iff, chunk, 0);
    EXPECT_EQ(loaded->GetFormatIndex(), FormatMat);
    EXPECT_TRUE(loaded->GetAllSourcesInOne());
    EXPECT_EQ(loaded->GetUserFileSizeLimit(), 1000000);
    // The short chunk ends before the name options, so loading falls back to numbering.
    EXPECT_EQ(loaded->GetFileNameOptions(), TFileNameOptions{TFileNameOption::fnoNumber});
    EXPECT_FALSE(loaded->BaseFileNameValid());
    ASSERT_FALSE(Prompts.Texts.empty());
    EXPECT_NE(Prompts.Texts.back().find(u"\"/data/\""), WideString::npos);
    // The IFF object works on the local stream, so it is freed while that still exists.
    iff->Free();
}

TEST_F(TSinkDiskWriterTest, FileSystemLimitAndPresets)
{
    // The query gets a path and gives the largest file its file system can hold, here 4294967295
    // bytes.
    SetFileSystemLimitQuery([](const std::string &) -> std::int64_t { return 4294967295LL; });
    MakeWriter(FormatBin);
    EXPECT_EQ(Writer->GetUserFileSizeLimitMax(), 4294967295LL);
    // With no limit set by the user, the one of the file system counts.
    EXPECT_EQ(Writer->FileSizeLimit(), 4294967295LL);
    // The presets are those that fit below the file system's limit; the closing 0 is offered in
    // both lists.
    EXPECT_EQ(Writer->GetUserFileSizeLimits(),
              (std::vector<std::uint32_t>{1000000, 10000000, 100000000, 1000000000, 2000000000, 4000000000u, 0}));
    SetFileSystemLimitQuery([](const std::string &) -> std::int64_t { return 50000000; });
    // Another folder may lie on another file system, so a new base name has to bring in the new
    // limit: of 50000000 the presets up to 10000000 are left.
    Writer->SetBaseFileName(u"/other/run");
    EXPECT_EQ(Writer->GetUserFileSizeLimits(), (std::vector<std::uint32_t>{1000000, 10000000, 0}));
    Writer->SetUserFileSizeLimit(20000);
    EXPECT_EQ(Writer->FileSizeLimit(), 20000);
}

TEST_F(TSinkDiskWriterTest, BlocksTheQueueCannotTakeAreCountedAndShownOnce)
{
    // Nothing leaves the queue while the disk is stalled, which makes the number of lost blocks
    // exact.
    Disk.Stall();
    // The budget is 1048576 bytes and a block 102400. Ten blocks take 1024000, an eleventh would
    // exceed the budget, so 50 of the 60 are lost.
    MakeWriter(FormatCsv, std::int64_t(1) << 20);
    Writer->SetAllChunksInOne(true);
    Writer->SetUserFileSizeLimit(0);
    TBufferSource *source = AddSource(50 * 1024); // 100 KiB a block
    for (int block = 0; block < 60; ++block) {
        // The first sample carries the block's number, by which the file is checked at the end.
        source->Samples<std::int16_t>()[0] = static_cast<std::int16_t>(block);
        Deliver(source, block == 0 ? 0 : ChangeStreamContinues);
    }
    const std::int64_t lost = Writer->GetLostBlockCount();
    EXPECT_EQ(lost, 50);
    std::int64_t lostLines = 0;
    for (const std::string &line : gLogLines) {
        lostLines += line.find("lost block") != std::string::npos ? 1 : 0;
    }
    EXPECT_EQ(lostLines, lost);
    Loop.ProcessMessages();
    // Fifty lost blocks give fifty log lines but a single message.
    ASSERT_EQ(Prompts.Texts.size(), 1u);
    EXPECT_NE(Prompts.Texts[0].find(u"Disk writer"), WideString::npos);
    Disk.Release();
    Writer->Writer().Drain();
    // Writing goes on with a new chunk.
    gFormatCalls.clear();
    // Samples are missing before this block, so it starts a new chunk in spite of its flag, and
    // with the CSV double a new file.
    Deliver(source, ChangeStreamContinues);
    EXPECT_EQ(gFormatCalls, (std::vector<std::string>{"close 0", "create run_01_001.csv", "open 0"}));
    Writer->CloseFiles();
    Writer->Writer().Drain();
    const auto first = Disk.Content(Path("run_01_000.csv"));
    ASSERT_EQ(first.size(), 10u * 100 * 1024);
    for (int block = 0; block < 10; ++block) {
        // On a little-endian machine this is the low byte of the first sample, enough for the
        // numbers 0 to 9.
        EXPECT_EQ(first[static_cast<std::size_t>(block) * 100 * 1024], block);
    }
}

// A disk that fails stops the recording: the file ends at its last commit, one error names
// the file and the reason, the run fails, and the writer keeps its source, so that a setup
// saved now records again; it records nothing more until it takes a base file name.
TEST_F(TSinkDiskWriterTest, AFailingDiskEndsTheFileAtItsLastCommitAndStopsKeepingItsSources)
{
    ResetRunFailed();
    // Blocks are 200 bytes: two are written, the third passes 500 and fails, and the file is left
    // with the 400 bytes of the first two.
    Disk.FailAfter = 500;
    MakeWriter(FormatMat);
    Writer->SetAllChunksInOne(true);
    TBufferSource *source = AddSource(100);
    for (int block = 0; block < 4; ++block) {
        Deliver(source, ChangeStreamContinues);
    }
    Writer->Writer().Drain();
    Loop.ProcessMessages();
    // Index 0 shows that the source is still connected.
    EXPECT_EQ(Writer->IndexOfSource(source), 0);
    EXPECT_EQ(Disk.Content(Path("run_01.mat")).size(), 400u);
    EXPECT_TRUE(Prompts.Remembered.empty());
    ASSERT_EQ(Prompts.Texts.size(), 1u);
    EXPECT_NE(Prompts.Texts[0].find(u"stopped recording"), WideString::npos);
    EXPECT_NE(Prompts.Texts[0].find(u"/data/run_01.mat"), WideString::npos);
    EXPECT_TRUE(RunFailed());
    ResetRunFailed();

    gFormatCalls.clear();
    // Neither a continuing nor a new block reaches the format once the writer has stopped, and no
    // second message comes.
    Deliver(source, ChangeStreamContinues);
    Deliver(source, 0);
    Writer->Writer().Drain();
    Loop.ProcessMessages();
    EXPECT_EQ(gFormatCalls, std::vector<std::string>{});
    EXPECT_EQ(Prompts.Texts.size(), 1u);

    // Takes the failure away; setting a base name is then what makes the writer record again.
    Disk.FailAfter = -1;
    Writer->SetBaseFileName(u"/data/again");
    Deliver(source, 0);
    EXPECT_EQ(gFormatCalls, (std::vector<std::string>{"create again_01.mat", "open 0"}));
    EXPECT_FALSE(RunFailed());
}

TEST_F(TSinkDiskWriterTest, WithoutAMessageLoopAFailureOfAClosedFileStopsEverySource)
{
    ResetRunFailed();
    // With no loop the failure cannot be posted to this thread, so the writer has to find it out
    // when the next block arrives.
    SetCurrentMessageLoop(nullptr);
    Disk.FailAfter = 500;
    MakeWriter(FormatCsv);
    TBufferSource *first = AddSource(100);
    TBufferSource *second = AddSource(100);
    // Each block ends its stream, so each file is closed before its bytes reach the disk.
    for (int block = 0; block < 4; ++block) {
        Deliver(first, Ends);
    }
    Writer->Writer().Drain();
    // The block of the other source meets the failure: it shows the message and creates no file.
    // Both sources stay connected.
    Deliver(second, 0);
    EXPECT_EQ(Writer->GetSourceCount(), 2);
    ASSERT_EQ(Prompts.Texts.size(), 1u);
    EXPECT_NE(Prompts.Texts[0].find(u"stopped recording"), WideString::npos);
    EXPECT_TRUE(RunFailed());
    EXPECT_FALSE(Disk.Exists(Path("run_02_000.csv")));
    EXPECT_EQ(Disk.Content(Path("run_01_002.csv")).size(), 0u);
    ResetRunFailed();
}

// Deleted while it records, the writer still closes its files, and a file whose data did
// not reach the disk is logged and shown, as while recording.
TEST_F(TSinkDiskWriterTest, DeletedWhileRecordingItReportsAFileThatDidNotReachTheDisk)
{
    // The writes succeed and the close fails, so the error comes up at the very end of the file.
    Disk.FailClosePath = Path("run_01.mat");
    MakeWriter(FormatMat);
    Writer->SetAllChunksInOne(true);
    TBufferSource *source = AddSource(100);
    Deliver(source, ChangeStreamContinues);
    // Taken now, because the writer cannot be asked for its name after it is freed.
    const WideString name = Writer->GetName(0, {TNameFlag::nfAliasIfAvailable, TNameFlag::nfShort});
    Writer->Free();
    WriterRef = nullptr;
    EXPECT_TRUE(std::any_of(gLogLines.begin(), gLogLines.end(), [](const std::string &line) {
        return line.find("writing /data/run_01.mat failed") != std::string::npos;
    }));
    // No loop has run since, so the message was shown during the deletion itself.
    ASSERT_EQ(Prompts.Texts.size(), 1u);
    EXPECT_NE(Prompts.Texts[0].find(name), WideString::npos);
    EXPECT_NE(Prompts.Texts[0].find(u"/data/run_01.mat"), WideString::npos);
}

// A file the writer thread cannot create is told as such, with the system's reason, in the
// log while recording and in the message when the writer goes - not as a refused write.
TEST_F(TSinkDiskWriterTest, AFileTheThreadCannotCreateIsToldWithTheReason)
{
    Disk.FailCreatePath = Path("run_01.mat");
    // The error number is what the last words of the expected text are made from.
    Disk.CreateError = ENOENT;
    const std::string expected =
        "The file \"/data/run_01.mat\" could not be created. No such file or directory";
    for (const bool recording : {true, false}) {
        SCOPED_TRACE(recording ? "recording" : "deleted");
        gLogLines.clear();
        Prompts.Texts.clear();
        // Each pass gets a new writer and a new source, as the one before has stopped or is gone.
        MakeWriter(FormatMat);
        Writer->SetAllChunksInOne(true);
        Deliver(AddSource(100), ChangeStreamContinues);
        if (recording) {
            Writer->Writer().Drain();
            Loop.ProcessMessages();
            EXPECT_TRUE(
                std::any_of(gLogLines.begin(), gLogLines.end(), [&](const std::string &line) {
                    return line.find(expected) != std::string::npos;
                }));
            // The writer stopped, keeps its source and says why.
            ASSERT_EQ(Prompts.Texts.size(), 1u);
            EXPECT_NE(WideToUtf8(Prompts.Texts[0]).find(expected), std::string::npos)
                << WideToUtf8(Prompts.Texts[0]);
            EXPECT_EQ(Writer->GetSourceCount(), 1);
            (void)WriterRef->DisconnectSources();
            ResetRunFailed();
        } else {
            // Here the thread is not waited for: the writer has to learn of the failure while it
            // goes and tell it then.
            Writer->Free();
            WriterRef = nullptr;
            ASSERT_EQ(Prompts.Texts.size(), 1u);
            EXPECT_NE(WideToUtf8(Prompts.Texts[0]).find(expected), std::string::npos)
                << WideToUtf8(Prompts.Texts[0]);
        }
        EXPECT_FALSE(Disk.Exists(Path("run_01.mat")));
    }
}

TEST_F(TSinkDiskWriterTest, WithoutABaseNameTheWriterStaysIdle)
{
    Writer = CreateObject<TSinkDiskWriter>();
    WriterRef = TComPtr<ISink>(static_cast<ISink *>(Writer));
    TBufferSource *source = nullptr;
    SourceRefs.push_back(Make<TBufferSource, ISource>(source));
    source->SetDataTypeSI(dtInt16);
    // No control window in a run without windows: the connection ends as when cancelled.
    EXPECT_EQ(Writer->ConnectSource(source), 0);
    EXPECT_EQ(Writer->GetSourceCount(), 0);
    EXPECT_TRUE(gFormatCalls.empty());
}

// Counted in a global because the window is installed as a plain function.
std::int32_t gControlWindowsOpened = 0;
bool CountControlWindow(TSinkDiskWriter &)
{
    ++gControlWindowsOpened;
    // Answers as a window that was cancelled, so the writer gets no new name from it.
    return false;
}

// A loaded writer whose files exist already, the user answering No to replacing them: with
// someone at the screen its window opens; in a run where nobody answers no window opens, the
// writer keeps its sources and the stored name (for the next save of the setup), records
// nothing, says so naming the files and fails the run.
TEST_F(TSinkDiskWriterTest, ALoadedNameThatIsRefusedOpensTheWindowOnlyWhenSomeoneCanAnswer)
{
    const testing::TTemporaryFolder temporary;
    const WideString base = Utf8ToWide((temporary / "run").string());
    // This is the first name the writer would use, so the name check finds it taken and asks.
    testing::TTemporaryFolder::WriteFile(temporary / "run_01_000.csv", "old");
    TMemoryStream stream;
    TIFFStream *iff = CreateObject<TIFFStream>(&stream, false, false);
    MakeWriter(FormatCsv);
    Writer->SetBaseFileName(base);
    PChunkItem chunk = iff->Root();
    bool parent = true;
    (void)Writer->SaveToIFFStream(iff, chunk, parent, 0);
    SetDiskWriterControlWindow(&CountControlWindow);
    for (const bool unattended : {false, true}) {
        SCOPED_TRACE(unattended ? "nobody answers" : "someone at the screen");
        SetRunsUnattended(unattended);
        ResetRunFailed();
        gControlWindowsOpened = 0;
        gLogLines.clear();
        Prompts.Answers = {PromptNo};
        TSinkDiskWriter *loaded = CreateObject<TSinkDiskWriter>();
        const TComPtr<ISink> loadedRef(static_cast<ISink *>(loaded));
        // Recording would go to the memory disk, while the check for existing files looks into the
        // real folder.
        loaded->UseDiskWriterFiles(std::make_unique<TMemoryDiskFiles>(Disk),
                                   TDiskWriterThread::DefaultBudget);
        (void)loaded->LoadFromIFFStream(iff, chunk, 0);
        EXPECT_FALSE(loaded->BaseFileNameValid());
        ASSERT_EQ(Prompts.Texts.size(), 1u);
        // Emptied after the check so that the second pass can again expect exactly one message.
        Prompts.Texts.clear();
        EXPECT_EQ(gControlWindowsOpened, unattended ? 0 : 1);
        EXPECT_EQ(RunFailed(), unattended);
        // Without anybody to choose another name the stored one is kept for saving, though it is
        // not valid for recording.
        EXPECT_EQ(loaded->GetBaseFileName(), unattended ? base : WideString());
        const bool told =
            std::any_of(gLogLines.begin(), gLogLines.end(), [&](const std::string &line) {
                return line.find("records nothing") != std::string::npos
                       && line.find("\"" + WideToUtf8(base) + "\"") != std::string::npos;
            });
        EXPECT_EQ(told, unattended);

        // A source connected now stays connected only while the writer holds the name, and
        // nothing is written.
        gFormatCalls.clear();
        TBufferSource *source = nullptr;
        const TComPtr<ISource> sourceRef = Make<TBufferSource, ISource>(source);
        source->SetDataTypeSI(dtInt16);
        source->SetSampleFrequency(1000);
        source->SetDataSize(100);
        EXPECT_EQ(loaded->ConnectSource(source), 0);
        EXPECT_EQ(loaded->GetSourceCount(), unattended ? 1 : 0);
        // With someone at the screen, connecting a source opens the window a second time, since
        // the writer still has no name.
        EXPECT_EQ(gControlWindowsOpened, unattended ? 0 : 2);
        Deliver(source, 0);
        EXPECT_TRUE(Created().empty());
        (void)loaded->DisconnectSources();
        Loop.ProcessMessages();
    }
    // The fixture does not put these three settings back, so the test does.
    SetRunsUnattended(false);
    ResetRunFailed();
    SetDiskWriterControlWindow(nullptr);
    iff->Free();
}

// The folder check speaks once, also when the name is checked without the dialog.
TEST_F(TSinkDiskWriterTest, ANameInAMissingFolderIsRefusedWithOneMessage)
{
    MakeWriter(FormatCsv);
    const testing::TTemporaryFolder temporary;
    const WideString name = Utf8ToWide((temporary / "missing" / "run").string());
    EXPECT_FALSE(Writer->SetBaseFileNameCheck(name, false));
    ASSERT_EQ(Prompts.Texts.size(), 1u);
    EXPECT_NE(Prompts.Texts[0].find(u"missing"), WideString::npos);
    // A refused name leaves the earlier one in place.
    EXPECT_EQ(Writer->GetBaseFileName(), Base);
}

// The query is a plain function, so a test sets its answer through this global.
std::int64_t gFreeBytes = 0;
std::int64_t FreeBytes(const std::string &)
{
    return gFreeBytes;
}

// A block the CSV format cannot write stops the recording with a message that names the
// file: the next file, which a disk too full for it does not let the format make, or the
// open file that did not take the block. The disk holds every write back meanwhile: bytes
// queued beyond the room on the disk leave no room, rather than a room nobody knows.
TEST_F(TSinkDiskWriterTest, ABlockNotWrittenStopsTheRecordingNamingItsFile)
{
    // The real CSV format takes the place of the doubles and is the one entry, hence format 0
    // below.
    StreamFormatClasses() = {StreamFormatClassOf<TCSVStreamFormat>()};
    SetFreeDiskSpaceQuery(&FreeBytes);
    const struct
    {
        const char *Name;
        bool Synchronous;
        const char *Expected;
    } cases[] = {
        {"disk full",
         false,
         "The file \"/data/run_01_001.csv\" could not be created. No space left on device"},
        {"block of unequal sources", true, "The file \"/data/run_000.csv\" could not be written."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        Prompts.Texts.clear();
        // Plenty of room for the first block; set anew in each pass because the first case leaves
        // it at 1 byte.
        gFreeBytes = std::int64_t(1) << 40;
        Disk.Stall();
        MakeWriter(0);
        // With the sources in one file the name has no source number, which is why the second case
        // expects run_000.csv.
        Writer->SetAllSourcesInOne(c.Synchronous);
        TBufferSource *first = AddSource(100);
        TBufferSource *second = c.Synchronous ? AddSource(100) : nullptr;
        for (TBufferSource *source : {first, second}) {
            if (source != nullptr) {
                Deliver(source, 0);
            }
        }
        if (c.Synchronous) {
            // The joint block would have 100 samples of one source and 50 of the other, which the
            // open file does not take.
            second->SetDataSize(50);
        } else {
            // From here the disk has a single byte left, so run_01_001.csv, which the second block
            // needs, cannot be made.
            gFreeBytes = 1;
        }
        for (TBufferSource *source : {first, second}) {
            if (source != nullptr) {
                Deliver(source, ChangeStreamContinues);
            }
        }
        // Must come before Drain, which waits for the writes being held back.
        Disk.Release();
        Writer->Writer().Drain();
        Loop.ProcessMessages();
        ASSERT_EQ(Prompts.Texts.size(), 1u);
        EXPECT_NE(Prompts.Texts[0].find(u"stopped recording"), WideString::npos);
        EXPECT_NE(WideToUtf8(Prompts.Texts[0]).find(c.Expected), std::string::npos)
            << WideToUtf8(Prompts.Texts[0]);
        (void)WriterRef->DisconnectSources();
        ResetRunFailed();
    }
}

} // namespace
} // namespace kelvara
