// Desktops that the file does not hold whole, made from a bench desktop that records
// channel 1 with a disk writer and takes its spectrum: a start from a script refuses them and
// saves nothing, and File > Open in the window names them and keeps the desktop it has. A
// desktop whole in structure that the program cannot take all of (a record too short for its
// content, a stored value it does not know, a form or object of a kind it does not know, a
// channel the instrument lacks) loads the rest, names what was left out, and a script saves
// nothing from it either.

#include "app/desktop/DesktopFile.h"
#include "app/desktop/FileLoadRules.h"
#include "app/program/ProgramRun.h"
#include "app/program/ProgramWalk.h"
#include "chunkfiles/IFFFiles.h"
#include "chunkfiles/ui/IFFFileDialogs.h"
#include "files/TSinkDiskWriter.h"
#include "processing/blocks/TIOFFT.h"
#include "signals/ISink.h"
#include "support/ScriptedModalWindows.h"

#include <cstdint>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace kelvara {
namespace {

namespace fs = std::filesystem;
using testing::TTemporaryFolder;

// One chunk of a file as its header says: where the header lies, its ID, the type of a
// container, its size field and the container that holds it (-1 at the top).
struct TChunkAt
{
    std::size_t Offset = 0;
    std::string ID;
    std::string Type;
    std::uint32_t Size = 0;
    int Parent = -1;
};

std::uint32_t SizeAt(const std::string &bytes, std::size_t at)
{
    std::uint32_t size = 0;
    for (int i = 3; i >= 0; --i) {
        size = size << 8 | static_cast<unsigned char>(bytes[at + 4 + static_cast<std::size_t>(i)]);
    }
    return size;
}

// The chunks from `from` to `to`, in file order, each container followed by what it holds.
void Walk(const std::string &bytes,
          std::size_t from,
          std::size_t to,
          int parent,
          std::vector<TChunkAt> &chunks)
{
    while (from + 8 <= to) {
        TChunkAt chunk;
        chunk.Offset = from;
        chunk.ID = bytes.substr(from, 4);
        chunk.Size = SizeAt(bytes, from);
        chunk.Parent = parent;
        const std::size_t end = from + 8 + chunk.Size;
        if (end > to) {
            return;
        }
        const bool container = chunk.ID == "RIFF" || chunk.ID == "LIST";
        if (container) {
            chunk.Type = bytes.substr(from + 8, 4);
        }
        chunks.push_back(chunk);
        if (container) {
            Walk(bytes, from + 12, end, static_cast<int>(chunks.size()) - 1, chunks);
        }
        from = end + (chunk.Size & 1);
    }
}

// The bytes with the four data bytes of the chunk at `at` replaced by `value`.
std::string WithValue(std::string bytes, std::size_t at, std::uint32_t value)
{
    for (std::size_t i = 0; i < 4; ++i) {
        bytes[at + 8 + i] = static_cast<char>(value >> (8 * i));
    }
    return bytes;
}

// The bytes with the channel settings chunk at `at` saying that its channel is enabled. The
// chunk holds four 8-byte header words (the third the mask of the values saved), then the
// value of each index from 2 on that the mask names, in index order; "enabled" is index 6.
std::string WithChannelEnabled(std::string bytes, std::size_t at)
{
    const std::size_t data = at + 8;
    std::uint64_t mask = 0;
    for (std::size_t i = 0; i < 8; ++i) {
        mask |= std::uint64_t{static_cast<unsigned char>(bytes[data + 16 + i])} << (8 * i);
    }
    constexpr int Enabled = 6;
    if ((mask >> Enabled & 1) == 0) {
        return bytes;
    }
    std::size_t offset = 32;
    for (int i = 2; i < Enabled; ++i) {
        offset += (mask >> i & 1) * 8;
    }
    for (std::size_t i = 0; i < 8; ++i) {
        bytes[data + offset + i] = static_cast<char>(i == 0 ? 1 : 0);
    }
    return bytes;
}

// The bytes with the four characters at `at` replaced by `text`.
std::string WithText(std::string bytes, std::size_t at, const char *text)
{
    return bytes.replace(at, 4, text, 4);
}

std::string WithSize(std::string bytes, std::size_t at, std::uint32_t size)
{
    for (std::size_t i = 0; i < 4; ++i) {
        bytes[at + 4 + i] = static_cast<char>(size >> (8 * i));
    }
    return bytes;
}

// The bytes with the data of chunks[index] cut to `size` (even, so its pad stays as it
// was), its size field and those of the containers around it shortened to match: the file
// stays whole in its structure.
std::string Shortened(const std::string &bytes,
                      const std::vector<TChunkAt> &chunks,
                      int index,
                      std::uint32_t size)
{
    const TChunkAt &chunk = chunks[static_cast<std::size_t>(index)];
    const std::uint32_t cut = chunk.Size - size;
    std::string shortened = bytes;
    shortened.erase(chunk.Offset + 8 + size, cut);
    shortened = WithSize(shortened, chunk.Offset, size);
    for (int at = chunk.Parent; at >= 0; at = chunks[static_cast<std::size_t>(at)].Parent) {
        const TChunkAt &parent = chunks[static_cast<std::size_t>(at)];
        shortened = WithSize(shortened, parent.Offset, parent.Size - cut);
    }
    return shortened;
}

// What a file gives: refused as damaged (nothing changes), loaded without what the left-out
// answer names and named, or loaded as whole (0).
struct TCase
{
    const char *Name;
    std::string Bytes;
    std::int32_t Outcome;
};
constexpr std::int32_t Damaged = FormLoadDamaged;
constexpr std::int32_t Whole = 0;

class DamagedDesktopWalkTest : public ProgramWalkTest
{
protected:
    // Saves the setup with a disk writer that records channel 1 as CSV files named after
    // records/run in the run's working folder and a spectrum of channel 1, to bench.jxs there.
    void SaveBench()
    {
        testing::TScriptedModalWindows windows;
        windows.OnOtherWindow = [](QDialog &) { return mrCancel; };
        fs::create_directories(FRun.Path("cwd") / "records");
        fs::create_directories(FRun.Path("cwd") / "out");
        const TComPtr<ISignal> recorder = AddObject(TSinkDiskWriter::ClassGUID());
        auto *disk = dynamic_cast<TSinkDiskWriter *>(recorder.Get());
        ASSERT_NE(disk, nullptr);
        for (std::size_t i = 0; i < disk->StreamFormats().size(); ++i) {
            if (disk->StreamFormats()[i].Format() == u"CSV") {
                disk->SetFormatIndex(static_cast<std::int32_t>(i));
            }
        }
        ASSERT_TRUE(disk->SetBaseFileNameCheck(
            Utf8ToWide((FRun.Path("cwd") / "records/run").string()), false));
        const TComPtr<ISource> channel = ScopeChannel(0);
        ASSERT_TRUE(channel);
        const TComPtr<ISink> sink = Query<ISink>(recorder.Get());
        ASSERT_EQ(sink->ConnectSource(channel.Get()), 0);
        const TComPtr<ISink> spectrum = Query<ISink>(AddObject(TIOFFT::ClassGUID()).Get());
        ASSERT_TRUE(spectrum);
        ASSERT_EQ(spectrum->ConnectSource(channel.Get()), 0);
        Form().SaveDesktopFile(Bench(), u"", 0, false);
        (void)spectrum->DisconnectSources();
        (void)sink->DisconnectSources();
        fs::remove_all(FRun.Path("cwd") / "records");
        fs::create_directories(FRun.Path("cwd") / "records");
    }
    WideString Bench() const { return Utf8ToWide((FRun.Path("cwd") / "bench.jxs").string()); }

    // Saves the bench and reads it back into FBench and FChunks.
    void ReadBench()
    {
        ASSERT_NO_FATAL_FAILURE(SaveBench());
        FBench = TTemporaryFolder::ReadFile(WideToUtf8(Bench()));
        Walk(FBench, 0, FBench.size(), -1, FChunks);
        ASSERT_FALSE(FChunks.empty());
        ASSERT_EQ(FChunks.front().Type, "DESK");
    }
    // The first chunk of that ID or container type, directly inside `parent` (anywhere for
    // -1); -1 when there is none.
    int Find(const char *id, int parent) const
    {
        for (std::size_t i = 0; i < FChunks.size(); ++i) {
            if ((FChunks[i].ID == id || FChunks[i].Type == id)
                && (parent < 0 || FChunks[i].Parent == parent)) {
                return static_cast<int>(i);
            }
        }
        return -1;
    }
    const TChunkAt &At(int index) const { return FChunks[static_cast<std::size_t>(index)]; }

    // Each case from a script and through File > Open.
    void RunCases(const std::vector<TCase> &cases)
    {
        using namespace program_test;
        // What the message of an outcome says, part by part, each with the file's name in
        // quotes before it: a damaged file, or each kind of part left out, in the message's order.
        struct TPhrase
        {
            std::int32_t Outcome;
            const char *Text;
        };
        const TPhrase phrases[] = {
            {Damaged, "\" is damaged or incomplete."},
            {FormLoadObjectsLeftOut, "\" holds could not be made: they were left out."},
            {FormLoadChannelsLeftOut, "\" are missing on the instrument that took their settings"},
            {FormLoadRecordsLeftOut, "\" holds are damaged and could not be read"},
            {FormLoadConnectionsLeftOut, "\" holds could be made: the objects concerned stay"},
        };
        // Whether the text names the file with each part of the outcome, in order, and no other.
        const auto namesOutcome =
            [&](const std::string &text, const std::string &file, std::int32_t outcome) {
                std::size_t at = 0;
                for (const TPhrase &phrase : phrases) {
                    const bool expected = outcome == Damaged
                                              ? phrase.Outcome == Damaged
                                              : phrase.Outcome != Damaged
                                                    && (outcome & phrase.Outcome) == phrase.Outcome;
                    const std::size_t found = text.find(file + phrase.Text);
                    if (expected != (found != std::string::npos) || (expected && found < at)) {
                        return false;
                    }
                    at = expected ? found : at;
                }
                return true;
            };
        for (const TCase &c : cases) {
            SCOPED_TRACE(c.Name);
            const fs::path file = FRun.Path("cwd") / (std::string(c.Name) + ".jxs");
            TTemporaryFolder::WriteFile(file, c.Bytes);
            const WideString name = Utf8ToWide(file.string());

            // From a script: one error names the file, no save runs, status 1; a whole one saves.
            // (Each starts with no records, which a writer of a desktop that loaded left.)
            fs::remove_all(FRun.Path("cwd") / "records");
            fs::create_directories(FRun.Path("cwd") / "records");
            const std::string saved = "out/" + std::string(c.Name) + "-all.jxs";
            TProgram program(FRun, {"-d", file.string(), "-SaveAll", saved});
            ASSERT_TRUE(program.WaitForLine("[commandline] operations done", 60s))
                << program.Text();
            program.Signal(SIGTERM);
            if (c.Outcome == Whole) {
                EXPECT_EQ(program.Wait(20s), 0) << program.Text();
                EXPECT_EQ(LineStarting(program.Text(), "error: "), "") << program.Text();
                EXPECT_TRUE(fs::is_regular_file(FRun.Path("cwd") / saved));
            } else {
                EXPECT_EQ(program.Wait(20s), 1) << program.Text();
                const std::string named = LineStarting(program.Text(), "error: ", file.string());
                EXPECT_TRUE(namesOutcome(named, file.string(), c.Outcome)) << program.Text();
                EXPECT_NE(LineStarting(program.Text(), "error: ", "-SaveAll " + saved)
                              .find("\" did not load"),
                          std::string::npos)
                    << program.Text();
                EXPECT_FALSE(fs::exists(FRun.Path("cwd") / saved));
            }
            if (c.Outcome == Damaged) {
                EXPECT_TRUE(fs::is_empty(FRun.Path("cwd") / "records"));
            }

            // File > Open: a damaged file is named in a box and the window keeps the bench
            // desktop; one with short records loads and names them; a whole one loads silently.
            // (The writer of a desktop that loads shows its window when its files are there.)
            testing::TScriptedModalWindows windows;
            windows.OnOtherWindow = [](QDialog &) { return mrCancel; };
            FDialogs->Messages.clear();
            FDialogs->OnIFFOpenDialog = [&](TIFFOpenDialogRequest &request) {
                request.Dialog.Preview(name);
                return request.Dialog.CanClose(name);
            };
            Form().Actions().Find("FAcLoad")->trigger();
            FLoop.ProcessMessages();
            // (A desktop that loads may bring its writer's own messages along.)
            std::size_t named = 0;
            for (const auto &shown : FDialogs->Messages) {
                const std::string text = WideToUtf8(shown.Text);
                const bool names = c.Outcome == Whole
                                       ? text.find(file.string()) != std::string::npos
                                       : namesOutcome(text, file.string(), c.Outcome);
                named += names ? 1 : 0;
            }
            EXPECT_EQ(named, c.Outcome == Whole ? 0U : 1U);
            if (c.Outcome == Damaged) {
                EXPECT_EQ(FDialogs->Messages.size(), 1U);
            }
            EXPECT_EQ(Form().DesktopFileInfo().wsFileName, c.Outcome == Damaged ? Bench() : name);
        }
    }

    program_test::TRunFolders FRun;
    std::string FBench;
    std::vector<TChunkAt> FChunks;
};

TEST_F(DamagedDesktopWalkTest, ADesktopNotHeldWholeIsRefusedByTheScriptAndByOpen)
{
    using namespace program_test;
    ASSERT_NO_FATAL_FAILURE(ReadBench());
    const std::string &bench = FBench;
    const std::vector<TChunkAt> &chunks = FChunks;
    // The first oscilloscope's form with its next settings and first channel's index, the
    // generator's settings and window-on-top field, the disk writer's settings record, its
    // container and class, and the desktop's object tree record.
    const int instrumentForm = Find("INST", -1);
    ASSERT_NE(instrumentForm, -1);
    const TChunkAt *instrument = &At(instrumentForm);
    const int nextSettings = Find("SANE", instrumentForm);
    const int generatorForm = Find("AWG ", 0);
    ASSERT_NE(generatorForm, -1);
    const int generatorSettings = Find("FGCU", generatorForm);
    const int onTop = Find("ATOP", generatorForm);
    ASSERT_NE(generatorSettings, -1);
    const int firstChannel = Find("SRC ", instrumentForm);
    ASSERT_NE(nextSettings, -1);
    ASSERT_NE(onTop, -1);
    ASSERT_EQ(At(onTop).Size, 4U);
    ASSERT_NE(firstChannel, -1);
    const int channelIndex = Find("OUT#", firstChannel);
    const int channelSettings = Find("SACU", firstChannel);
    ASSERT_NE(channelIndex, -1);
    ASSERT_NE(channelSettings, -1);
    ASSERT_EQ(At(channelIndex).Size, 4U);
    const int writerRecord = Find("SIWR", -1);
    ASSERT_NE(writerRecord, -1);
    const TChunkAt *writerSettings = &At(At(writerRecord).Parent);
    ASSERT_EQ(At(writerRecord).Size, 32U);
    const int writerClass = Find("CLID", At(writerRecord).Parent);
    ASSERT_NE(writerClass, -1);
    ASSERT_EQ(At(writerClass).Size, 16U);
    // The class of the first object inside the first graph (a line).
    const int graphForm = Find("GRPH", 0);
    ASSERT_NE(graphForm, -1);
    int lineClass = -1;
    for (std::size_t i = static_cast<std::size_t>(graphForm) + 1;
         lineClass == -1 && i < chunks.size()
         && chunks[i].Offset < At(graphForm).Offset + 8 + At(graphForm).Size;
         ++i) {
        if (chunks[i].ID == "CLID") {
            lineClass = static_cast<int>(i);
        }
    }
    ASSERT_NE(lineClass, -1);
    const int tree = Find("TREE", 0);
    ASSERT_NE(tree, -1);
    ASSERT_EQ(At(tree).Size, 4U);
    // The connection list ends the desktop: the last byte cut takes a byte of it.
    ASSERT_EQ(chunks.back().ID, "CLST");
    ASSERT_EQ(chunks.back().Offset + 8 + chunks.back().Size, bench.size());

    const std::vector<TCase> cases{
        {"last-byte-cut", bench.substr(0, bench.size() - 1), Damaged},
        {"instrument-size-0", WithSize(bench, instrument->Offset, 0), Damaged},
        {"instrument-size-max", WithSize(bench, instrument->Offset, 0x7FFFFFFF), Damaged},
        {"writer-settings-size-3", WithSize(bench, writerSettings->Offset, 3), Damaged},
        // Whole (these load, so they come after the cases that keep the bench desktop) in
        // structure, but records too short for their fixed part, a number field cut, settings
        // that do not hold what their mask names.
        {"writer-record-20", Shortened(bench, chunks, writerRecord, 20), FormLoadRecordsLeftOut},
        {"tree-record-2", Shortened(bench, chunks, tree, 2), FormLoadRecordsLeftOut},
        {"generator-on-top-2", Shortened(bench, chunks, onTop, 2), FormLoadRecordsLeftOut},
        {"generator-settings-cut",
         Shortened(bench, chunks, generatorSettings, At(generatorSettings).Size - 8),
         FormLoadRecordsLeftOut},
        {"instrument-settings-cut",
         Shortened(bench, chunks, nextSettings, At(nextSettings).Size - 8),
         FormLoadRecordsLeftOut},
        {"channel-index-2", Shortened(bench, chunks, channelIndex, 2), FormLoadRecordsLeftOut},
        // A recorder of a class the program does not know: it and its connection are left out.
        {"writer-class-unknown",
         WithValue(bench, At(writerClass).Offset, 0x0BADC1A5),
         FormLoadObjectsLeftOut | FormLoadConnectionsLeftOut},
        // A line of a class the program does not know: left out with its connection.
        {"line-class-unknown",
         WithValue(bench, At(lineClass).Offset, 0x0BADC1A5),
         FormLoadObjectsLeftOut | FormLoadConnectionsLeftOut},
        // The first channel, enabled, as a channel the instrument lacks; not enabled, it is
        // passed over without a word.
        {"channel-index-9-enabled",
         WithValue(
             WithChannelEnabled(bench, At(channelSettings).Offset), At(channelIndex).Offset, 9),
         FormLoadChannelsLeftOut},
        {"channel-index-9", WithValue(bench, At(channelIndex).Offset, 9), Whole},
        // The writer's record as older versions wrote it, without the file name options.
        {"writer-record-24", Shortened(bench, chunks, writerRecord, 24), Whole},
    };
    ASSERT_NO_FATAL_FAILURE(RunCases(cases));

    // The bench itself loads from a script, its writer records, and its desktop is saved.
    fs::remove_all(FRun.Path("cwd") / "records");
    fs::create_directories(FRun.Path("cwd") / "records");
    TProgram program(FRun, {"-d", WideToUtf8(Bench()), "-SaveAll", "out/whole-all.jxs"});
    ASSERT_TRUE(program.WaitForLine("[commandline] operations done", 60s)) << program.Text();
    program.Signal(SIGTERM);
    EXPECT_EQ(program.Wait(20s), 0) << program.Text();
    EXPECT_TRUE(fs::is_regular_file(FRun.Path("cwd") / "out/whole-all.jxs"));
    EXPECT_FALSE(fs::is_empty(FRun.Path("cwd") / "records"));
}

TEST_F(DamagedDesktopWalkTest, AFormOrValueTheLoadCannotTakeIsNamedByTheScriptAndByOpen)
{
    ASSERT_NO_FATAL_FAILURE(ReadBench());
    const std::string &bench = FBench;
    // The generator's form, the disk writer's form, settings record and name, the product
    // IDs of the instrument and the generator, and the spectrum's range.
    const int instrumentForm = Find("INST", -1);
    const int generatorForm = Find("AWG ", 0);
    ASSERT_NE(instrumentForm, -1);
    ASSERT_NE(generatorForm, -1);
    const int writerRecord = Find("SIWR", -1);
    ASSERT_NE(writerRecord, -1);
    const TChunkAt *writerSettings = &At(At(writerRecord).Parent);
    ASSERT_EQ(writerSettings->Type, "SINK");
    ASSERT_EQ(writerSettings->Parent, 0);
    const int writerName = Find("FINA", At(writerRecord).Parent);
    ASSERT_NE(writerName, -1);
    ASSERT_EQ(At(writerName).Size % 2, 0U);
    const int instrumentKind = Find("DVID", instrumentForm);
    const int generatorKind = Find("DVID", generatorForm);
    ASSERT_NE(instrumentKind, -1);
    ASSERT_NE(generatorKind, -1);
    // (The first word of the record, read as a size field four bytes before it.)
    ASSERT_EQ(SizeAt(bench, At(instrumentKind).Offset + 4), 1U);
    int spectrumRange = -1;
    for (std::size_t i = 0; i < FChunks.size(); ++i) {
        if (FChunks[i].ID == "MDR " && FChunks[i].Parent > 0 && At(FChunks[i].Parent).Type == "MIMO"
            && At(FChunks[i].Parent).Parent == 0) {
            spectrumRange = static_cast<int>(i);
        }
    }
    ASSERT_NE(spectrumRange, -1);

    const std::vector<TCase> cases{
        // A form whose type or group ID has one byte changed is named as an object that could
        // not be made (with the connections of the writer).
        {"generator-type-AWH",
         WithText(bench, At(generatorForm).Offset + 8, "AWH "),
         FormLoadObjectsLeftOut},
        {"generator-group-RIFG",
         WithText(bench, At(generatorForm).Offset, "RIFG"),
         FormLoadObjectsLeftOut},
        {"writer-type-SINJ",
         WithText(bench, writerSettings->Offset + 8, "SINJ"),
         FormLoadObjectsLeftOut | FormLoadConnectionsLeftOut},
        // Stored values the program cannot take: named as damaged settings.
        {"writer-format-251",
         WithValue(bench, At(writerRecord).Offset, 251),
         FormLoadRecordsLeftOut},
        {"writer-name-41",
         WithSize(bench, At(writerName).Offset, At(writerName).Size - 1),
         FormLoadRecordsLeftOut},
        {"spectrum-range-max",
         WithValue(bench, At(spectrumRange).Offset, 0x7FFFFFFF),
         FormLoadRecordsLeftOut},
        {"instrument-kind-9",
         WithValue(bench, At(instrumentKind).Offset, 9),
         FormLoadRecordsLeftOut},
        {"generator-kind-max",
         WithValue(bench, At(generatorKind).Offset, 0xFFFFFFFF),
         FormLoadRecordsLeftOut},
    };
    ASSERT_NO_FATAL_FAILURE(RunCases(cases));
}

} // namespace
} // namespace kelvara
