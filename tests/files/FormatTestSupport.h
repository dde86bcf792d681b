/*
 * Feeds hand-made sample buffers to a format under test and reads back the bytes it wrote. Sources
 * either go straight to an export as a list of objects or are connected to a writer whose files
 * live in memory. In the streaming case a test connects its sources, fills and delivers blocks,
 * then finishes, which copies the memory files into a temporary folder where the byte and text
 * readers can open them. The message loop and the list of stream format classes are global state,
 * set up and taken down with the fixture.
 */
#pragma once

// Sources, files and a streaming disk writer for the tests of the binary, WAVE and CSV
// formats.
#include "DiskWriterFilesDouble.h"
#include "MatReaders.h"
#include "common/TextTable.h"
#include "files/TDiskWriterThread.h"
#include "files/TSinkDiskWriter.h"
#include "platform/messages/CurrentMessageLoop.h"
#include "platform/messages/TManualMessageLoop.h"
#include "signals/SignalTestSupport.h"
#include "support/CatalogueTexts.h"
#include "support/TemporaryFolder.h"

#include <cstring>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <string>
#include <vector>

namespace kelvara::format_test {

using signal_test::Make;
using signal_test::TBufferSource;

inline constexpr std::uint32_t NewData = 0x80000000;
inline constexpr std::uint32_t Continues = 0x40000000;

// Sources kept alive for a test.
class TSources
{
public:
    // The returned pointer is a plain one: Refs holds the reference, so it must not be used after
    // Refs is cleared. T has to agree with the type and resolution given, because the samples are
    // copied in as raw bytes.
    template <class T>
    TBufferSource *Add(const char16_t *alias,
                       std::uint32_t type,
                       std::int32_t resolution,
                       const std::vector<T> &samples,
                       double sampleFrequency = 1000,
                       double minVal = -1,
                       double maxVal = 1)
    {
        TBufferSource *source = nullptr;
        Refs.push_back(Make<TBufferSource, ISource>(source));
        source->SetAlias(alias);
        source->SetUnit(u"V");
        source->SetDataTypeSI(type);
        source->SetResolution(resolution);
        source->SetMinVal(minVal);
        source->SetMaxVal(maxVal);
        source->SetSampleFrequency(sampleFrequency);
        Fill(source, samples);
        return source;
    }
    template <class T>
    static void Fill(TBufferSource *source, const std::vector<T> &samples)
    {
        // The size is a count of samples, while the copy below counts bytes: three floats give 3
        // here and 12 there.
        source->SetDataSize(static_cast<std::int64_t>(samples.size()));
        // An empty vector may have a null data pointer, which memcpy must not be given even for
        // zero bytes.
        if (!samples.empty()) {
            std::memcpy(source->Buffer.data(), samples.data(), samples.size() * sizeof(T));
        }
    }
    std::vector<TComPtr<IInterface>> Objects() const
    {
        std::vector<TComPtr<IInterface>> objects;
        for (const auto &ref : Refs) {
            objects.emplace_back(ref.Get());
        }
        return objects;
    }

    std::vector<TComPtr<ISource>> Refs;
};

// A file that cannot be opened gives an empty vector, not an error.
inline std::vector<std::uint8_t> FileBytes(const std::filesystem::path &path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline std::string FileText(const std::filesystem::path &path)
{
    const std::vector<std::uint8_t> bytes = FileBytes(path);
    return {bytes.begin(), bytes.end()};
}

inline std::uint32_t Le32(const std::vector<std::uint8_t> &b, std::size_t at)
{
    // Lowest byte first: 78 56 34 12 (hex) gives 0x12345678. The top byte is widened to unsigned
    // before its shift, since a value from 0x80 up would reach the sign bit of an int. The caller
    // ensures that at + 3 is inside the vector.
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}

// A disk writer on a memory disk with the one stream format `Format` and the sources
// connected; files are kept under "/data/run...".
template <class Format>
class TStreamFixture : public ::testing::Test
{
protected:
    TStreamFixture()
    {
        test::FillTextTablesFromCatalogue();
        SetCurrentMessageLoop(&Loop);
        // Replaces the whole list, so index 0 below can only mean Format, which the cast in
        // StreamFormat relies on.
        StreamFormatClasses() = {StreamFormatClassOf<Format>()};
        Writer = CreateObject<TSinkDiskWriter>();
        WriterRef = TComPtr<ISink>(static_cast<ISink *>(Writer));
        Writer->UseDiskWriterFiles(std::make_unique<disk_test::TMemoryDiskFiles>(Disk),
                                   TDiskWriterThread::DefaultBudget);
        Writer->SetFormatIndex(0);
        Writer->SetBaseFileName(u"/data/run");
    }
    ~TStreamFixture() override
    {
        (void)WriterRef->DisconnectSources();
        WriterRef = nullptr;
        Sources.Refs.clear();
        // Runs what is still queued while the loop is current; the loop is then unset because it
        // is a member and dies with the fixture.
        Loop.ProcessMessages();
        SetCurrentMessageLoop(nullptr);
        FreeStreamFormatClasses();
    }
    Format &StreamFormat() { return *dynamic_cast<Format *>(Writer->StreamFormat()); }
    void Connect(TBufferSource *source) { EXPECT_GE(Writer->ConnectSource(source), 0); }
    static void Deliver(TBufferSource *source, bool continues)
    {
        // A continuing block sends 0xC0000000, a block that starts afresh 0x80000000.
        source->Changed(NewData | (continues ? Continues : 0));
    }
    // Every file written so far, closed and on disk under the folder.
    std::vector<std::string> Finish()
    {
        Writer->CloseFiles();
        // Waits for the writer's queued work after the close, so that the disk is read only once
        // the files are complete.
        Writer->Writer().Drain();
        Loop.ProcessMessages();
        std::vector<std::string> names;
        for (const std::string &name : Disk.Names()) {
            const std::vector<std::uint8_t> bytes = Disk.Content(name);
            // "/data/run_01.csv" becomes "run_01.csv"; a name without a slash stays whole, as npos
            // + 1 wraps to 0.
            const std::string local = name.substr(name.find_last_of('/') + 1);
            std::ofstream(Folder / local, std::ios::binary)
                .write(reinterpret_cast<const char *>(bytes.data()),
                       static_cast<std::streamsize>(bytes.size()));
            names.push_back(local);
        }
        return names;
    }

    // Members are destroyed in reverse order, so the loop and the disk outlive the writer and the
    // sources.
    TManualMessageLoop Loop;
    disk_test::TMemoryDisk Disk;
    testing::TTemporaryFolder Folder;
    TSinkDiskWriter *Writer = nullptr;
    TComPtr<ISink> WriterRef;
    TSources Sources;
};

} // namespace kelvara::format_test
