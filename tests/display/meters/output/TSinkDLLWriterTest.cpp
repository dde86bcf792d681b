/*
 * Runs the sink against a test plug-in library and compares the calls and bytes that arrive there
 * with the expected ones. The library is opened a second time by the test program; the loader
 * shares one loaded image between both handles, so what the sink hands over can be read back here.
 * The fixture installs a message loop, builds int16 sources and releases sink and sources before
 * the loop goes. A separate test without a sink covers sample type codes and the messages for
 * libraries that fail to load.
 */
#include "display/meters/output/TSinkDLLWriter.h"

#include "common/TextTable.h"
#include "platform/messages/CurrentMessageLoop.h"
#include "platform/messages/TManualMessageLoop.h"
#include "platform/rtl/Exception.h"
#include "signals/SignalFlags.h"
#include "signals/SignalTestSupport.h"
#include "support/CatalogueTexts.h"
#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>

namespace kelvara {
namespace {

using signal_test::Make;
using signal_test::TBufferSource;

// Flags for Changed. NewData alone starts a new record, which the sink announces with
// NewSetting(0,64,0); adding Continues leaves that setting out.
constexpr std::uint32_t NewData = 0x80000000;
constexpr std::uint32_t Continues = 0x40000000;

// The test plug-in beside the test program, opened once more to read what it was handed.
class TPluginLog
{
public:
    TPluginLog()
    {
        // The file name is appended directly, so the folder text has to end with a separator.
        const std::string path = WideToUtf8(WriterLibraryFolder()) + "libkelvara-writer.so";
        FHandle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (FHandle != nullptr) {
            FLog = reinterpret_cast<const char *(*)()>(::dlsym(FHandle, "WriterTestLog"));
            FReset = reinterpret_cast<void (*)(std::uint32_t)>(::dlsym(FHandle, "WriterTestReset"));
            FBytes = reinterpret_cast<const unsigned char *(*)(std::uint32_t *)>(::dlsym(FHandle, "WriterTestBytes"));
        }
    }
    ~TPluginLog()
    {
        if (FHandle != nullptr) {
            ::dlclose(FHandle);
        }
    }
    // Has to hold before Take, SetCapacity or Bytes is called, because these go through the
    // function pointers unchecked. A failed dlopen and a missing symbol both show up here as a
    // null pointer.
    bool Loaded() const { return FLog != nullptr && FReset != nullptr && FBytes != nullptr; }
    std::string Take()
    {
        // The text is copied before the reset, which may change the buffer the pointer refers to.
        // Passing FCapacity again keeps a limit set earlier in force.
        std::string log = FLog();
        FReset(FCapacity);
        return log;
    }
    void SetCapacity(std::uint32_t capacity)
    {
        FCapacity = capacity;
        FReset(capacity);
    }
    std::vector<unsigned char> Bytes() const
    {
        std::uint32_t size = 0;
        const unsigned char *bytes = FBytes(&size);
        return {bytes, bytes + size};
    }

private:
    void *FHandle = nullptr;
    const char *(*FLog)() = nullptr;
    void (*FReset)(std::uint32_t) = nullptr;
    const unsigned char *(*FBytes)(std::uint32_t *) = nullptr;
    // Room in bytes the plug-in offers. With zero, the tests below see a whole eight-byte block
    // accepted.
    std::uint32_t FCapacity = 0;
};

class TSinkDLLWriterTest : public ::testing::Test
{
protected:
    TSinkDLLWriterTest()
    {
        test::FillTextTablesFromCatalogue();
        SetCurrentMessageLoop(&Loop);
    }
    ~TSinkDLLWriterTest() override
    {
        // Connections are undone before the references go, and the loop delivers what is still
        // queued while it is current. The count of living signal objects is meaningful after that.
        if (SinkRef) {
            (void)SinkRef->DisconnectSources();
        }
        SinkRef = nullptr;
        SourceRefs.clear();
        Loop.ProcessMessages();
        SetCurrentMessageLoop(nullptr);
        EXPECT_EQ(signal_test::gAlive, 0);
    }
    // The samples count up from 100, so a byte dump shows which ones arrived. The frequency, range
    // and resolution set here reappear in the logged settings. SourceRefs keeps the object alive,
    // so the raw pointer stays valid until teardown.
    TBufferSource *MakeSource(std::int64_t samples = 4)
    {
        TBufferSource *source = nullptr;
        SourceRefs.push_back(Make<TBufferSource, ISource>(source));
        source->SetDataTypeSI(dtInt16);
        source->SetSampleFrequency(1000);
        source->SetMinVal(-2.0);
        source->SetMaxVal(2.0);
        source->SetResolution(12);
        source->SetDataSize(samples);
        for (std::int64_t i = 0; i < samples; ++i) {
            source->Samples<std::int16_t>()[i] = static_cast<std::int16_t>(100 + i);
        }
        return source;
    }

    TManualMessageLoop Loop;
    TPluginLog Plugin;
    TSinkDLLWriter *Sink = nullptr;
    TComPtr<ISink> SinkRef;
    std::vector<TComPtr<ISource>> SourceRefs;
};

TEST(WriterPluginTest, SampleTypesAndLoadingFailures)
{
    struct TCase
    {
        std::uint32_t DataType;
        std::uint32_t Expected;
    };
    // For the three named types the low byte of the code equals the sample size in bytes: 2, 4 and
    // 8.
    for (const TCase &c : {TCase{dtInt16, 0x202}, TCase{0x4000, 0x001}, TCase{dtFloat32, 0x304},
                           TCase{dtFloat64, 0x308}}) {
        EXPECT_EQ(WriterSampleType(c.DataType), c.Expected) << std::hex << c.DataType;
    }

    const testing::TTemporaryFolder empty;
    TWriterLibrary library;
    EXPECT_EQ(LoadWriterLibrary(Utf8ToWide(empty.Path().string()), library),
              u"DLL \"libkelvara-writer.so\" not found.");
    EXPECT_EQ(library.Handle, nullptr);

    EXPECT_EQ(LoadWriterLibrary(Utf8ToWide(KELVARA_PARTIAL_WRITER_FOLDER), library),
              u"One or more functions in DLL not found.");
    // A library that lacks functions is reported as an error but stays open, so the caller has to
    // close the handle.
    ASSERT_NE(library.Handle, nullptr);
    ::dlclose(library.Handle);

    // A file that is no library.
    const testing::TTemporaryFolder broken;
    testing::TTemporaryFolder::WriteFile(broken / "libkelvara-writer.so", "not a library");
    const WideString path = Utf8ToWide((broken / "libkelvara-writer.so").string());
    EXPECT_EQ(LoadWriterLibrary(Utf8ToWide(broken.Path().string()), library),
              u"Error while opening DLL \"" + path + u"\".");

    // A library in the current folder only is not taken.
    const std::filesystem::path before = std::filesystem::current_path();
    // The partial library lies here under the searched name; picking it up would give the message
    // about missing functions instead.
    std::filesystem::current_path(KELVARA_PARTIAL_WRITER_FOLDER);
    EXPECT_EQ(LoadWriterLibrary(Utf8ToWide(empty.Path().string()), library),
              u"DLL \"libkelvara-writer.so\" not found.");
    EXPECT_EQ(LoadWriterLibrary(u"", library), u"DLL \"libkelvara-writer.so\" not found.");
    // The current folder belongs to the whole process. A failed EXPECT does not leave the test, so
    // it is restored in that case too.
    std::filesystem::current_path(before);
}

TEST_F(TSinkDLLWriterTest, ConnectionHandsSettingsAndTheRecordInOrder)
{
    ASSERT_TRUE(Plugin.Loaded()) << "the test plug-in lies beside the test program";
    Plugin.Take();
    Sink = CreateObject<TSinkDLLWriter>();
    SinkRef = TComPtr<ISink>(static_cast<ISink *>(Sink));
    TBufferSource *source = MakeSource();
    ASSERT_EQ(Sink->ConnectSource(source), ConnectDone);
    // A first argument of -1 addresses the sink as a whole, 0 the first source. 514 is 0x202, the
    // int16 code checked above, and four samples of two bytes give the 8 in the last two calls.
    EXPECT_EQ(Plugin.Take(), "NewSetting(-1,1,1)\n"
                             "NewSetting(0,2,514)\n"
                             "NewSetting(0,4,-2)\n"
                             "NewSetting(0,8,2)\n"
                             "NewSetting(0,16,1000)\n"
                             "NewSetting(0,32,12)\n"
                             "NewSetting(0,64,0)\n"
                             "GetDataPointer(0,8)\n"
                             "DataReady(0,8)\n");
    EXPECT_EQ(Plugin.Bytes(), (std::vector<unsigned char>{100, 0, 101, 0, 102, 0, 103, 0}));

    // A block that continues a stream comes without the new-record setting.
    source->Changed(NewData | Continues);
    EXPECT_EQ(Plugin.Take(), "GetDataPointer(0,8)\nDataReady(0,8)\n");

    // A library with less room gets that many bytes.
    Plugin.SetCapacity(3);
    source->Changed(NewData);
    // The sink still asks for 8 bytes but copies and reports 3, which cuts the second sample in
    // half: 100, 0, 101.
    EXPECT_EQ(Plugin.Take(), "NewSetting(0,64,0)\nGetDataPointer(0,8)\nDataReady(0,3)\n");
    EXPECT_EQ(Plugin.Bytes(), (std::vector<unsigned char>{100, 0, 101}));
}

TEST_F(TSinkDLLWriterTest, DisconnectionNamesThePositionAndThe33rdSourceIsRefused)
{
    ASSERT_TRUE(Plugin.Loaded());
    Sink = CreateObject<TSinkDLLWriter>();
    SinkRef = TComPtr<ISink>(static_cast<ISink *>(Sink));
    std::vector<TBufferSource *> sources;
    for (int i = 0; i < TSinkDLLWriter::MaxSources; ++i) {
        sources.push_back(MakeSource());
        ASSERT_EQ(Sink->ConnectSource(sources.back()), ConnectDone);
    }
    EXPECT_EQ(Sink->ConnectSource(MakeSource()), ConnectMaxReached);
    // Removing from the end leaves sources[0] to sources[2] at positions 0 to 2.
    while (Sink->GetSourceCount() > 3) {
        (void)Sink->DisconnectSource(Sink->GetSource(Sink->GetSourceCount() - 1).Get());
    }
    Plugin.Take();
    (void)Sink->DisconnectSource(sources[1]);
    // 258 is 0x102: the low byte matches the two sources left, the next byte the position 1 of the
    // removed one.
    EXPECT_EQ(Plugin.Take(), "NewSetting(-1,1,258)\n");
}

} // namespace
} // namespace kelvara
