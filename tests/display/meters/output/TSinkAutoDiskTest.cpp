#include "display/meters/output/TSinkAutoDisk.h"

#include "chunkfiles/ChunkTestSupport.h"
#include "chunkfiles/IFFFiles.h"
#include "chunkfiles/IFFPathSelect.h"
#include "chunkfiles/IIFFLoadSave.h"
#include "chunkfiles/TIFFHelper.h"
#include "chunkfiles/TIFFStream.h"
#include "common/IUserPrompts.h"
#include "common/RunStatus.h"
#include "common/TextTable.h"
#include "instruments/demo/DemoScopeTestSupport.h"
#include "instruments/hw/TCustomHW.h"
#include "platform/rtl/TFileStream.h"
#include "platform/rtl/TMemoryStream.h"
#include "signals/SignalFlags.h"
#include "signals/TActiveSignals.h"
#include "support/CatalogueTexts.h"
#include "support/LateWriteErrors.h"
#include "support/TemporaryFolder.h"

#include <deque>
#include <filesystem>
#include <gtest/gtest.h>
#include <regex>
#include <set>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace kelvara::test {
namespace {

namespace ins = instrument_index;

// Prompts that note every message and answer from a script (Cancel when it runs out).
class TScriptedPrompts final : public IUserPrompts
{
public:
    TScriptedPrompts() { FBefore = SetUserPrompts(this); }
    ~TScriptedPrompts() override { SetUserPrompts(FBefore); }
    TScriptedPrompts(const TScriptedPrompts &) = delete;
    TScriptedPrompts &operator=(const TScriptedPrompts &) = delete;

    TPromptResult Message(const WideString &text, TPromptType, TPromptButtons, std::int32_t) override
    {
        Texts.push_back(text);
        return Next();
    }
    TPromptResult RememberedMessage(std::span<const std::uint32_t>, TPromptType, TPromptButtons, std::int32_t,
                                    std::span<const Variant>, bool, bool, const WideString &) override
    {
        return Next();
    }
    bool PromptForFileName(WideString &fileName, const WideString &, const WideString &, const WideString &,
                           const WideString &, bool) override
    {
        ++FileDialogs;
        if (FileNames.empty()) {
            return false;
        }
        fileName = FileNames.front();
        FileNames.pop_front();
        return true;
    }

    std::vector<WideString> Texts;
    std::deque<TPromptResult> Answers;
    std::deque<WideString> FileNames;
    int FileDialogs = 0;

private:
    TPromptResult Next()
    {
        if (Answers.empty()) {
            return PromptCancel;
        }
        const TPromptResult answer = Answers.front();
        Answers.pop_front();
        return answer;
    }
    IUserPrompts *FBefore = nullptr;
};

// Records what the progress window would show.
class TRecordingWindow final : public IAutoDiskWindow
{
public:
    TRecordingWindow(const TAutoDisk &saver, std::vector<std::string> &log)
        : FSaver(saver)
        , FLog(log)
    {}
    ~TRecordingWindow() override { FLog.push_back("closed"); }
    void NewFile() override
    {
        FLog.push_back(WideToUtf8(AutoDiskFileText(FSaver)) + " " + std::to_string(AutoDiskProgress(FSaver)) + "%");
    }
    void CaptionChanged() override { FLog.push_back("caption " + WideToUtf8(FSaver.Caption())); }

private:
    const TAutoDisk &FSaver;
    std::vector<std::string> &FLog;
};

TEST(AutoDiskTest, NamesCarryNumberStampOrBoth)
{
    FillTextTablesFromCatalogue();
    const testing::TTemporaryFolder folder;
    const WideString base = Utf8ToWide((folder / "scope").string());
    struct TCase
    {
        TFileNameOptions Options;
        std::string Pattern;
    };
    const TCase cases[] = {
        {{TFileNameOption::fnoNumber}, R"(scope000000\.jxs)"},
        {{TFileNameOption::fnoNumber, TFileNameOption::fnoDateTime}, R"(scope000000_\d{8}_\d{6}-\d{3}\.jxs)"},
        {{TFileNameOption::fnoDateTime}, R"(scope_\d{8}_\d{6}-\d{3}\.jxs)"},
        // Without either the names are numbered.
        {{}, R"(scope000000\.jxs)"},
    };
    for (const TCase &c : cases) {
        TAutoDisk saver(base + u".jxs");
        saver.SetFileNameOptions(c.Options);
        (void)saver.CreateNextFile();
        const std::string name = std::filesystem::path(WideToUtf8(saver.LastFileName())).filename().string();
        EXPECT_TRUE(std::regex_match(name, std::regex(c.Pattern))) << name;
        EXPECT_EQ(saver.Counter(), 1u);
        std::filesystem::remove_all(folder.Path());
        std::filesystem::create_directories(folder.Path());
    }

    // A name in use is kept apart unless replacing was agreed.
    testing::TTemporaryFolder::WriteFile(folder / "scope000000.jxs", "old");
    TAutoDisk apart(base + u".jxs");
    (void)apart.CreateNextFile();
    EXPECT_EQ(std::filesystem::path(WideToUtf8(apart.LastFileName())).filename(), "scope000000_1.jxs");
    TAutoDisk replacing(base + u".jxs");
    replacing.SetReplaceAgreed(true);
    (void)replacing.CreateNextFile();
    EXPECT_EQ(std::filesystem::path(WideToUtf8(replacing.LastFileName())).filename(), "scope000000.jxs");
    // The agreement covers the files that existed then, not one that appeared later.
    testing::TTemporaryFolder::WriteFile(folder / "scope000001.jxs", "later");
    (void)replacing.CreateNextFile();
    EXPECT_EQ(std::filesystem::path(WideToUtf8(replacing.LastFileName())).filename(), "scope000001_1.jxs");
    // A file agreed to be replaced that another program made a link meanwhile: the link is
    // replaced, and the file it leads to, which this writer did not make, is not cut.
    TAutoDisk linked(base + u".jxs");
    testing::TTemporaryFolder::WriteFile(folder / "scope000000.jxs", "old");
    linked.SetReplaceAgreed(true);
    testing::TTemporaryFolder::WriteFile(folder / "other.jxs", "another program's");
    std::filesystem::remove(folder / "scope000000.jxs");
    std::filesystem::create_symlink(folder / "other.jxs", folder / "scope000000.jxs");
    (void)linked.CreateNextFile();
    EXPECT_EQ(std::filesystem::path(WideToUtf8(linked.LastFileName())).filename(), "scope000000.jxs");
    EXPECT_FALSE(std::filesystem::is_symlink(folder / "scope000000.jxs"));
    EXPECT_EQ(testing::TTemporaryFolder::ReadFile(folder / "other.jxs"), "another program's");
}

// Two programs saving numbered files from one base name into one folder, started together:
// each file is made by one of them and holds that one's record whole, and no record is lost
// to a file the other one cut.
TEST(AutoDiskTest, TwoProgramsOnOneBaseNameNeverWriteIntoOneFile)
{
    const testing::TTemporaryFolder folder;
    const WideString base = Utf8ToWide((folder / "scope").string());
    constexpr int Files = 1000;
    int start[2];
    ASSERT_EQ(::pipe(start), 0);
    // Each record is written in two parts, so that a file cut by the other writer between
    // them loses its first part.
    const auto save = [&](char writer) {
        char go = 0;
        if (::read(start[0], &go, 1) != 1) {
            return false;
        }
        TAutoDisk saver(base + u".jxs");
        for (int n = 0; n < Files; ++n) {
            const std::unique_ptr<TStream> file = saver.CreateNextFile();
            const std::string record = writer + std::to_string(n);
            file->WriteBuffer(record.data(), static_cast<std::int64_t>(record.size()));
            file->WriteBuffer(";", 1);
        }
        return true;
    };
    const pid_t child = ::fork();
    if (child == 0) {
        ::_exit(save('c') ? 0 : 1);
    }
    ASSERT_GT(child, 0);
    ASSERT_EQ(::write(start[1], "gg", 2), 2);
    const bool saved = save('p');
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ::close(start[0]);
    ::close(start[1]);
    EXPECT_TRUE(saved);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;

    std::multiset<std::string> records;
    for (const auto &entry : std::filesystem::directory_iterator(folder.Path())) {
        records.insert(testing::TTemporaryFolder::ReadFile(entry.path()));
    }
    std::multiset<std::string> expected;
    for (int n = 0; n < Files; ++n) {
        expected.insert("c" + std::to_string(n) + ";");
        expected.insert("p" + std::to_string(n) + ";");
    }
    EXPECT_EQ(records, expected);
}

// Saves `sink` into a new setup chunk, with `storedName` in place of its base name when one
// is given, and loads that into a new saver.
TComPtr<ISink> SavedAndLoaded(TSinkAutoDisk &sink, const WideString &storedName = {})
{
    TMemoryStream stream;
    TIFFStream *iff = CreateObject<TIFFStream>(&stream, false, false);
    PChunkItem chunk = iff->Root();
    bool parent = true;
    (void)sink.SaveToIFFStream(iff, chunk, parent, 0);
    if (!storedName.empty()) {
        TIFFHelper(iff, chunk).WriteWS(TFourChars::FromText("FINA"), storedName, true);
    }
    TComPtr<ISink> loaded(static_cast<ISink *>(CreateObject<TSinkAutoDisk>()));
    (void)static_cast<TSinkAutoDisk *>(loaded.Get())->LoadFromIFFStream(iff, chunk, 0);
    iff->Free();
    return loaded;
}

struct TSinkAutoDiskTest : DemoScopeFixture
{
    TSinkAutoDiskTest()
    {
        SetAutoDiskWindowFactory([this](const TAutoDisk &saver, std::function<void()> onStop) {
            Stop = std::move(onStop);
            return std::make_unique<TRecordingWindow>(saver, WindowLog);
        });
        Base = Utf8ToWide((Folder / "scope").string());
        MakeScope(u"CS31");
        EXPECT_EQ(Instrument().Put(ins::SampleFrequency, 100000 * (std::int64_t{1} << 20)), S_OK);
        EXPECT_EQ(Instrument().Put(ins::DataSize, 1000), S_OK);
    }
    ~TSinkAutoDiskTest() override
    {
        if (SinkRef) {
            (void)SinkRef->DisconnectSources();
        }
        SinkRef = nullptr;
        Active.Clear();
        Loop.ProcessMessages();
        SetAutoDiskWindowFactory(nullptr);
    }
    TSinkAutoDisk *MakeSink()
    {
        Sink = CreateObject<TSinkAutoDisk>();
        SinkRef = TComPtr<ISink>(static_cast<ISink *>(Sink));
        Active.Add(Query<ISignal>(SinkRef.Get()).Get());
        return Sink;
    }
    TComPtr<ISource> Channel0() { return Query<ISource>(Scope->ChannelObject(0)->Self()); }
    void Measure(std::int64_t count)
    {
        ASSERT_EQ(Instrument().Put(ins::MeasureCount, count), S_OK);
        for (int i = 0; i < 100 && Scope->Timer().Enabled(); ++i) {
            Loop.AdvanceTime(50);
        }
        Loop.ProcessMessages();
    }
    std::vector<std::string> Files() const
    {
        std::vector<std::string> names;
        for (const auto &entry : std::filesystem::directory_iterator(Folder.Path())) {
            names.push_back(entry.path().filename().string());
        }
        std::sort(names.begin(), names.end());
        return names;
    }

    testing::TTemporaryFolder Folder;
    WideString Base;
    TScriptedPrompts Prompts;
    TActiveSignals Active;
    std::vector<std::string> WindowLog;
    std::function<void()> Stop;
    TSinkAutoDisk *Sink = nullptr;
    TComPtr<ISink> SinkRef;
};

TEST_F(TSinkAutoDiskTest, AnEmptyBaseNameAsksAndACancelLeavesTheSinkUnconnected)
{
    MakeSink();
    EXPECT_TRUE(Sink->Compatible(Channel0().Get()));
    EXPECT_EQ(Sink->ConnectSource(Channel0().Get()), ConnectMaxReached);
    EXPECT_EQ(Prompts.FileDialogs, 1);
    EXPECT_TRUE(Prompts.Texts.empty());
    EXPECT_EQ(Sink->GetSourceCount(), 0);
    EXPECT_EQ(Sink->AutoDisk(), nullptr);
}

// Files of the name exist and the user refuses to replace them: with someone at the screen
// the file dialog offers another name; in a run where nobody answers no dialog opens, the
// files stay, one error line names the name and the run fails. The unattended sink keeps its
// channel and name, as a disk writer does, so that a setup saved now still holds both; it
// saves nothing and takes no second channel.
TEST_F(TSinkAutoDiskTest, ARefusedNameFailsAnUnattendedRunWithoutADialog)
{
    testing::TTemporaryFolder::WriteFile(Folder / "scope000001.jxs", "earlier");
    for (const bool unattended : {false, true}) {
        SCOPED_TRACE(unattended ? "nobody answers" : "someone at the screen");
        SetRunsUnattended(unattended);
        ResetRunFailed();
        Prompts.FileDialogs = 0;
        // Yes when the name is set, No when the connection asks again.
        Prompts.Answers = {PromptYes, PromptNo};
        MakeSink();
        ASSERT_TRUE(Sink->SetBaseFileNameCheck(Base, false));
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(Sink->ConnectSource(Channel0().Get()),
                  unattended ? ConnectDone : ConnectMaxReached);
        const std::string errors = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(Prompts.FileDialogs, unattended ? 0 : 1);
        EXPECT_EQ(RunFailed(), unattended);
        const bool told = errors.find("error: ") != std::string::npos
                          && errors.find("\"" + WideToUtf8(Base) + "\"") != std::string::npos;
        EXPECT_EQ(told, unattended) << errors;
        EXPECT_EQ(Sink->GetSourceCount(), unattended ? 1 : 0);
        EXPECT_EQ(Sink->GetBaseFileName(), Base);
        EXPECT_EQ(Sink->AutoDisk(), nullptr);
        const TComPtr<ISource> other = Query<ISource>(Scope->ChannelObject(1)->Self());
        EXPECT_EQ(Sink->Compatible(other.Get()), !unattended);
        if (unattended) {
            EXPECT_EQ(Sink->ConnectSource(other.Get()), ConnectMaxReached);
            Measure(2);
            EXPECT_EQ(Sink->GetSourceCount(), 1);
        }
        EXPECT_EQ(Files(), std::vector<std::string>{"scope000001.jxs"});
        if (SinkRef) {
            (void)SinkRef->DisconnectSources();
        }
        Active.Clear();
        SinkRef = nullptr;
    }
    SetRunsUnattended(false);
    ResetRunFailed();
}

// A name in a folder that does not exist is refused with one message, and the dialog opens
// again.
TEST_F(TSinkAutoDiskTest, ANameInAMissingFolderIsRefusedOnce)
{
    MakeSink();
    Prompts.FileNames = {Utf8ToWide((Folder / "missing" / "scope.jxs").string()), Base + u".jxs"};
    ASSERT_EQ(Sink->ConnectSource(Channel0().Get()), ConnectDone);
    EXPECT_EQ(Prompts.FileDialogs, 2);
    ASSERT_EQ(Prompts.Texts.size(), 1u);
    EXPECT_NE(Prompts.Texts[0].find(u"missing"), WideString::npos);
    EXPECT_EQ(Sink->GetBaseFileName(), Base);
}

TEST_F(TSinkAutoDiskTest, EveryCompletedMeasurementGoesToTheNextFile)
{
    // Files of an earlier run: the question comes with the sink's name; No asks for a name
    // again, Yes takes it.
    testing::TTemporaryFolder::WriteFile(Folder / "scope000000.jxs", "earlier");
    MakeSink();
    Prompts.FileNames = {Base + u".jxs", Base + u".jxs"};
    Prompts.Answers = {PromptNo, PromptYes};
    ASSERT_EQ(Sink->ConnectSource(Channel0().Get()), ConnectDone);
    EXPECT_EQ(Prompts.FileDialogs, 2);
    ASSERT_EQ(Prompts.Texts.size(), 2u);
    EXPECT_EQ(Prompts.Texts[0].rfind(Sink->GetName(0, {TNameFlag::nfAliasIfAvailable, TNameFlag::nfShort}) + u":\r\n", 0),
              0u);
    ASSERT_NE(Sink->AutoDisk(), nullptr);
    // One channel at a time.
    EXPECT_FALSE(Sink->Compatible(Query<ISource>(Scope->ChannelObject(1)->Self()).Get()));
    EXPECT_NE(Sink->GetName(1, {}).find(u"( "), WideString::npos);

    Measure(3);
    EXPECT_EQ(Files(), (std::vector<std::string>{"scope000000.jxs", "scope000001.jxs", "scope000002.jxs"}));
    ASSERT_GE(WindowLog.size(), 3u);
    EXPECT_EQ(WindowLog[WindowLog.size() - 3], "Last file: scope000000.jxs 0%");

    // Each file holds the instrument with the measurement it made, loadable into a clone.
    TIFFStream *iff = OpenIFFFile(Base + u"000002.jxs", fmOpenRead);
    ASSERT_NE(iff, nullptr);
    const std::vector<PChunkItem> containers = FindChunksIn(iff->Root(), {}, 1);
    ASSERT_EQ(containers.size(), 1u);
    const TComPtr<IInstrument> clone = Scope->Clone();
    ASSERT_TRUE(clone);
    // The saved instrument was measuring: the load says so and nothing else.
    EXPECT_EQ(Query<IIFFLoadSave>(clone.Get())->LoadFromIFFStream(iff, containers[0], 0), instrument_load::WasMeasuring);
    iff->Free();
    EXPECT_EQ(Query<ISource>(clone->GetChannel(0).Get())->GetDataSize(), 1000);

    // Stop ends the saving and the sink leaves the setup.
    ASSERT_TRUE(Stop);
    Stop();
    EXPECT_EQ(WindowLog.back(), "closed");
    EXPECT_EQ(Sink->AutoDisk(), nullptr);
    EXPECT_FALSE(Active.IsInList(SinkRef.Get()));
}

// Stamped names only: files of an earlier run are still asked about; options changed while
// saving take effect with the next file.
TEST_F(TSinkAutoDiskTest, StampedNamesAskAboutEarlierFilesAndOptionsApplyToTheNextFile)
{
    testing::TTemporaryFolder::WriteFile(Folder / "scope_20180501_142503-027.jxs", "earlier");
    MakeSink();
    Sink->SetFileNameOptions({TFileNameOption::fnoDateTime});
    Prompts.FileNames = {Base + u".jxs"};
    Prompts.Answers = {PromptYes};
    ASSERT_EQ(Sink->ConnectSource(Channel0().Get()), ConnectDone);
    EXPECT_EQ(Prompts.Texts.size(), 1u);
    Measure(1);
    Sink->SetFileNameOptions({TFileNameOption::fnoNumber});
    Measure(1);
    const std::vector<std::string> files = Files();
    ASSERT_EQ(files.size(), 3u);
    EXPECT_EQ(files[0], "scope000001.jxs");
    EXPECT_EQ(files[1], "scope_20180501_142503-027.jxs");
    EXPECT_TRUE(std::regex_match(files[2], std::regex(R"(scope_\d{8}_\d{6}-\d{3}\.jxs)"))) << files[2];
}

TEST_F(TSinkAutoDiskTest, AFailedSaveReportsOnceAndEndsTheSaving)
{
    MakeSink();
    Prompts.FileNames = {Base};
    ASSERT_EQ(Sink->ConnectSource(Channel0().Get()), ConnectDone);
    Measure(1);
    EXPECT_EQ(Files(), (std::vector<std::string>{"scope000000.jxs"}));
    // The next file cannot be made: its folder has gone.
    std::filesystem::remove_all(Folder.Path());
    Measure(2);
    EXPECT_FALSE(std::filesystem::exists(Folder.Path()));
    std::filesystem::create_directories(Folder.Path());
    ASSERT_EQ(Prompts.Texts.size(), 1u);
    // The file in quotes with the system's reason, as for every file not created.
    EXPECT_EQ(Prompts.Texts[0],
              u"The file \"" + Utf8ToWide((Folder / "scope000001.jxs").string())
                  + u"\" could not be created. No such file or directory");
    EXPECT_EQ(Sink->AutoDisk(), nullptr);
    EXPECT_FALSE(Active.IsInList(SinkRef.Get()));
}

// A measurement file whose data the disk refuses when it is flushed is no saved file: it is
// reported and removed.
TEST_F(TSinkAutoDiskTest, AFileTheDiskRefusesAtTheEndIsReportedAndRemoved)
{
    MakeSink();
    Prompts.FileNames = {Base};
    ASSERT_EQ(Sink->ConnectSource(Channel0().Get()), ConnectDone);
    {
        const TLateWriteError late(ENOSPC);
        Measure(1);
    }
    EXPECT_TRUE(Files().empty());
    ASSERT_EQ(Prompts.Texts.size(), 1u);
    EXPECT_NE(Prompts.Texts[0].find(u"scope000000.jxs"), WideString::npos);
    EXPECT_NE(Prompts.Texts[0].find(u"No space left on device"), WideString::npos);
    EXPECT_EQ(Sink->AutoDisk(), nullptr);
}

// The name typed in the file dialog keeps its dots: only the extension of the saved files
// goes, and the files, the sink and the setup all carry the same base name.
TEST_F(TSinkAutoDiskTest, TheNameTypedInTheDialogKeepsItsDots)
{
    std::filesystem::create_directories(Folder / "dir.x");
    struct TCase
    {
        std::filesystem::path Typed;
        std::filesystem::path Base;
        std::string FirstFile;
    };
    const TCase cases[] = {
        {Folder / "run.2024", Folder / "run.2024", "run.2024000000.jxs"},
        {Folder / "dir.x" / "run", Folder / "dir.x" / "run", "dir.x/run000000.jxs"},
        {Folder / "run.JXS", Folder / "run", "run000000.jxs"},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Typed.string());
        MakeSink();
        Prompts.FileNames = {Utf8ToWide(c.Typed.string())};
        ASSERT_EQ(Sink->ConnectSource(Channel0().Get()), ConnectDone);
        EXPECT_EQ(Sink->GetBaseFileName(), Utf8ToWide(c.Base.string()));
        Measure(1);
        EXPECT_TRUE(std::filesystem::exists(Folder / c.FirstFile));
        const TComPtr<ISink> loaded = SavedAndLoaded(*Sink);
        EXPECT_EQ(static_cast<TSinkAutoDisk *>(loaded.Get())->GetBaseFileName(),
                  Utf8ToWide(c.Base.string()));
        Sink->StopSaving();
        Loop.ProcessMessages();
    }
}

TEST_F(TSinkAutoDiskTest, ClosingTheInstrumentEndsTheSaving)
{
    MakeSink();
    Prompts.FileNames = {Base};
    ASSERT_EQ(Sink->ConnectSource(Channel0().Get()), ConnectDone);
    Measure(1);
    EXPECT_EQ(Files().size(), 1u);
    Scope->HideNotify();
    Loop.ProcessMessages();
    EXPECT_EQ(Sink->AutoDisk(), nullptr);
    EXPECT_FALSE(Active.IsInList(SinkRef.Get()));
    EXPECT_EQ(Files().size(), 1u);
}

TEST_F(TSinkAutoDiskTest, OptionsAndBaseNameAreSavedWithTheSetup)
{
    MakeSink();
    Sink->SetFileNameOptions({TFileNameOption::fnoDateTime});
    EXPECT_TRUE(Sink->SetBaseFileNameCheck(Base, false));
    // The same name in other letters is no change.
    EXPECT_FALSE(Sink->SetBaseFileNameCheck(Utf8ToWide((Folder / "SCOPE").string()), false));
    TMemoryStream stream;
    TIFFStream *iff = CreateObject<TIFFStream>(&stream, false, false);
    PChunkItem chunk = iff->Root();
    bool parent = true;
    (void)Sink->SaveToIFFStream(iff, chunk, parent, 0);

    TSinkAutoDisk *loaded = CreateObject<TSinkAutoDisk>();
    const TComPtr<ISink> loadedRef(static_cast<ISink *>(loaded));
    (void)loaded->LoadFromIFFStream(iff, chunk, 0);
    EXPECT_EQ(loaded->GetFileNameOptions(), TFileNameOptions{TFileNameOption::fnoDateTime});
    EXPECT_EQ(loaded->GetBaseFileName(), Base);

    // Without the options chunk the names are numbered.
    TIFFHelper(iff, chunk).Remove(TFourChars::FromText("AUDI"));
    TSinkAutoDisk *bare = CreateObject<TSinkAutoDisk>();
    const TComPtr<ISink> bareRef(static_cast<ISink *>(bare));
    (void)bare->LoadFromIFFStream(iff, chunk, 0);
    EXPECT_EQ(bare->GetFileNameOptions(), TFileNameOptions{TFileNameOption::fnoNumber});
    iff->Free();
}

const WideString &BaseNameOf(const TComPtr<ISink> &sink)
{
    return static_cast<TSinkAutoDisk *>(sink.Get())->GetBaseFileName();
}

TEST(SinkAutoDiskNameTest, OnlyTheExtensionOfTheSavedFilesLeavesATypedName)
{
    struct TCase
    {
        const char16_t *Typed;
        const char16_t *Base;
    };
    const TCase cases[] = {
        {u"/m/run.2024", u"/m/run.2024"},
        {u"/m/run.jxs", u"/m/run"},
        {u"/m/run.Jxs", u"/m/run"},
        {u"/m/run", u"/m/run"},
        {u"/m/dir.x/run", u"/m/dir.x/run"},
        {u"/m/dir.jxs/run", u"/m/dir.jxs/run"},
        {u"/m/run.jxs.2024", u"/m/run.jxs.2024"},
        {u"/m/v1.5.jxs.jxs", u"/m/v1.5"},
        {u"/m/run.", u"/m/run."},
        {u"/m/.jxs", u"/m/.jxs"},
        {u"/m/.jxs.jxs", u"/m/.jxs"},
        {u".jxs", u".jxs"},
        {u"", u""},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(WideToUtf8(c.Typed));
        EXPECT_EQ(AutoDiskBaseFileName(c.Typed, u".jxs"), c.Base);
    }
}

// Dots belong to the base name and survive any number of saves and loads; only the extension
// of the saved files is no part of it, whether it is given or stored with the name.
TEST(SinkAutoDiskNameTest, TheBaseNameLoadsAsItWasSaved)
{
    FillTextTablesFromCatalogue();
    const testing::TTemporaryFolder folder;
    const WideString dir = Utf8ToWide(folder.Path().string()) + u"/";
    struct TCase
    {
        WideString Given;
        WideString Kept;
    };
    const TCase cases[] = {
        {u"run.2024", u"run.2024"},
        {u"a.b.c", u"a.b.c"},
        {u"scope", u"scope"},
        {u"scope.jxs", u"scope"},
        {u"scope.JXS", u"scope"},
        {u"v1.5.jxs.jxs", u"v1.5"},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(WideToUtf8(c.Given));
        const TComPtr<ISink> ref(static_cast<ISink *>(CreateObject<TSinkAutoDisk>()));
        auto *sink = static_cast<TSinkAutoDisk *>(ref.Get());
        ASSERT_TRUE(sink->SetBaseFileNameCheck(dir + c.Given, false));
        EXPECT_EQ(sink->GetBaseFileName(), dir + c.Kept);
        const TComPtr<ISink> once = SavedAndLoaded(*sink);
        EXPECT_EQ(BaseNameOf(once), dir + c.Kept);
        EXPECT_EQ(BaseNameOf(SavedAndLoaded(*static_cast<TSinkAutoDisk *>(once.Get()))), dir + c.Kept);
        // The name as an earlier version may have stored it.
        EXPECT_EQ(BaseNameOf(SavedAndLoaded(*sink, dir + c.Given)), dir + c.Kept);
    }

    // A setup chunk naming the saver "a.b.c", as a fuzzer found it.
    const std::string bytes("RIFF\x16\0\0\0SINKFINA\x0a\0\0\0a\0.\0b\0.\0c\0", 30);
    chunk_test::TOpenIFF file(bytes);
    const TComPtr<ISink> ref(static_cast<ISink *>(CreateObject<TSinkAutoDisk>()));
    auto *sink = static_cast<TSinkAutoDisk *>(ref.Get());
    (void)sink->LoadFromIFFStream(file.IFF, file.IFF->Root()->pDeeper, 0);
    EXPECT_EQ(sink->GetBaseFileName(), u"a.b.c");
    EXPECT_EQ(BaseNameOf(SavedAndLoaded(*sink)), u"a.b.c");
}

} // namespace
} // namespace kelvara::test
