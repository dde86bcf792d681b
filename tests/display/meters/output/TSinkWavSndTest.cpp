/*
 * Runs the sink that plays sampled sources as sound against test output devices whose received
 * buffers can be read back. A source's Changed call makes the sink convert the block to the rate
 * and sample size of the open device and queue it there as one buffer. The selected device also
 * limits how many sources can connect. The current sound output is shared state set through
 * SetSoundOutput, so the fixture swaps it in before a sink exists and puts the former one back at
 * the end. The last test lets Python read the wave file a device wrote.
 */
#include "display/meters/output/TSinkWavSnd.h"

#include "chunkfiles/TIFFHelper.h"
#include "chunkfiles/TIFFStream.h"
#include "common/TextTable.h"
#include "foundation/TJxInterfaceItemListObjectForward.h"
#include "foundation/TJxInterfaceItemObject.h"
#include "platform/messages/CurrentMessageLoop.h"
#include "platform/messages/TManualMessageLoop.h"
#include "platform/rtl/TMemoryStream.h"
#include "platform/system/TSoundOutputDevices.h"
#include "signals/SignalFlags.h"
#include "signals/SignalTestSupport.h"
#include "support/CatalogueTexts.h"
#include "support/SystemPython.h"
#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

namespace kelvara {
namespace {

using signal_test::Make;
using signal_test::TBufferSource;

// Passed to Changed to announce a fresh block; in these tests this is what triggers playing.
constexpr std::uint32_t NewData = 0x80000000;

TEST(SoundFormatTest, TheFirstStandardFormatTheDeviceOffersIsTaken)
{
    struct TCase
    {
        std::uint32_t Formats;
        std::uint16_t Channels;
        bool Found;
        TSoundFormat Expected;
    };
    // The rate ranks above the sample size: 4M08 with 1M16 gives 44100 Hz at 8 bits, although 16
    // bits are on offer at a lower rate. At equal rates 16 bits win, as 2M08 with 2M16 shows.
    const TCase cases[] = {
        {0xFFF, 1, true, {44100, 1, 16}},
        {0xFFF, 2, true, {44100, 2, 16}},
        {SoundFormat2M08 | SoundFormat2M16, 1, true, {22050, 1, 16}},
        {SoundFormat4M08 | SoundFormat1M16, 1, true, {44100, 1, 8}},
        {SoundFormat1S08, 2, true, {11025, 2, 8}},
        // A stereo format does not serve one channel, nor a mono one two.
        {SoundFormat4S16, 1, false, {}},
        {SoundFormat4M16, 2, false, {}},
        {0xFFF, 3, false, {}},
    };
    for (const TCase &c : cases) {
        TSoundFormat format;
        EXPECT_EQ(ChooseSoundFormat(c.Formats, c.Channels, format), c.Found) << c.Formats;
        // Without a match there is no expected format, so the content of the variable is left
        // unchecked.
        if (c.Found) {
            EXPECT_EQ(format, c.Expected) << c.Formats;
        }
    }
    // A name of 40 characters comes back with exactly the permitted length.
    EXPECT_EQ(SoundDeviceName(std::string(40, 'x')).size(), SoundDeviceNameLength);
}

class TSinkWavSndTest : public ::testing::Test
{
protected:
    TSinkWavSndTest()
    {
        test::FillTextTablesFromCatalogue();
        SetCurrentMessageLoop(&Loop);
        // The former output is kept so that the destructor can restore it.
        FBefore = SetSoundOutput(&Devices);
    }
    ~TSinkWavSndTest() override
    {
        // A test may have dropped its sink already, hence the check. Sink and sources go while
        // Devices is still installed, and the loop runs before the output is restored, so late
        // messages still find their surroundings.
        if (SinkRef) {
            (void)SinkRef->DisconnectSources();
        }
        SinkRef = nullptr;
        SourceRefs.clear();
        Loop.ProcessMessages();
        SetSoundOutput(FBefore);
        SetCurrentMessageLoop(nullptr);
        EXPECT_EQ(signal_test::gAlive, 0);
    }

    // Kept out of the constructor so that a test can install another output first. A second call
    // replaces the reference to the earlier sink.
    void MakeSink()
    {
        Sink = CreateObject<TSinkWavSnd>();
        SinkRef = TComPtr<ISink>(static_cast<ISink *>(Sink));
    }
    // A float source of `samples` samples at `fs` over [-1, 1], starting at `start` seconds.
    TBufferSource *MakeSource(std::int64_t samples, double fs, double start = 0.0, double value = 0.0)
    {
        TBufferSource *source = nullptr;
        SourceRefs.push_back(Make<TBufferSource, ISource>(source));
        source->SetDataTypeSI(dtFloat64);
        source->SetSampleFrequency(fs);
        source->SetMinVal(-1.0);
        source->SetMaxVal(1.0);
        source->SetStartVal(start);
        source->SetDataSize(samples);
        // The fill stops at 2^20 = 1048576 samples; the largest block used here, 1000000, stays
        // below that.
        for (std::int64_t i = 0; i < std::min<std::int64_t>(samples, 1 << 20); ++i) {
            source->Samples<double>()[i] = value;
        }
        return source;
    }
    // Counts buffers of the fixture's own Devices, not those of an output a test installs itself.
    std::size_t PlayedCount() const { return Devices.Played().size(); }

    TManualMessageLoop Loop;
    // The position in this list is the device number: 0 is a mono card with a single format, 1 a
    // stereo card with twelve format bits set.
    TNullSoundOutput Devices{{{u"Mono card", 1, SoundFormat4M16}, {u"Stereo card", 2, 0xFFF}}};
    TSinkWavSnd *Sink = nullptr;
    TComPtr<ISink> SinkRef;
    std::vector<TComPtr<ISource>> SourceRefs;

private:
    ISoundOutput *FBefore = nullptr;
};

TEST_F(TSinkWavSndTest, TheDeviceDecidesHowManySourcesPlay)
{
    MakeSink();
    // The default device is the first, a mono one.
    EXPECT_EQ(Sink->GetWaveOutID(), SoundDefaultDevice);
    TBufferSource *left = MakeSource(100, 1000);
    TBufferSource *right = MakeSource(100, 1000);
    EXPECT_EQ(Sink->ConnectSource(left), ConnectDone);
    // The mono card has one channel, and left already occupies it.
    EXPECT_NE(Sink->ConnectSource(right), ConnectDone);
    EXPECT_EQ(Devices.OpenFormat(), (TSoundFormat{44100, 1, 16}));

    Sink->SetWaveOutID(1);
    // Two channels are available now, and left stayed connected through the change of device.
    EXPECT_EQ(Sink->ConnectSource(right), ConnectDone);
    EXPECT_EQ(Sink->GetSourceCount(), 2);
    EXPECT_EQ(Devices.OpenDevice(), 1u);
    EXPECT_EQ(Devices.OpenFormat(), (TSoundFormat{44100, 2, 16}));

    // Back on the mono card the second source goes; a number beyond the last device selects
    // the default.
    Sink->SetWaveOutID(0);
    EXPECT_EQ(Sink->GetSourceCount(), 1);
    Sink->SetWaveOutID(7);
    EXPECT_EQ(Sink->GetWaveOutID(), SoundDefaultDevice);
}

// Counts every opening asked for, also the refused ones.
class TCountingSoundOutput : public TNullSoundOutput
{
public:
    using TNullSoundOutput::TNullSoundOutput;
    std::unique_ptr<ISoundStream>
    Open(std::uint32_t device, const TSoundFormat &format, TMessageTarget &receiver) override
    {
        ++Attempts;
        return TNullSoundOutput::Open(device, format, receiver);
    }
    int Attempts = 0;
};

TEST_F(TSinkWavSndTest, ARefusingDeviceIsAskedOnceAndLosesEverySource)
{
    struct TCase
    {
        const char *What;
        // The first source then opens the device normally, and the refusal hits the reopening for
        // two channels.
        bool SecondSource; // the refusal comes when a second source joins a stereo device
        bool Changing;     // the sources are in the middle of a change
    };
    const TCase cases[] = {
        {"one source", false, false},
        {"one source in a change", false, true},
        {"second source", true, false},
        {"second source in a change", true, true},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.What);
        TCountingSoundOutput device{{{u"Stereo card", 2, 0xFFF}}};
        // Has to come before MakeSink, so that the sink works with the refusing device of this
        // pass.
        SetSoundOutput(&device);
        MakeSink();
        TBufferSource *left = MakeSource(100, 1000);
        TBufferSource *right = MakeSource(100, 1000);
        if (c.Changing) {
            left->HoldChanges(true);
            right->HoldChanges(true);
        }
        if (c.SecondSource) {
            ASSERT_EQ(Sink->ConnectSource(left), ConnectDone);
            ASSERT_TRUE(device.IsOpen());
        }
        device.RefuseOpen = true;
        // The opening for the first source is already counted, so the difference covers just the
        // connection below.
        const int before = device.Attempts;
        EXPECT_NO_THROW((void)Sink->ConnectSource(c.SecondSource ? right : left));
        // A single attempt means that neither the failed connection nor the removal of the sources
        // tries to open the device again.
        EXPECT_EQ(device.Attempts - before, 1);
        // The source that was connected before the refusal is lost as well, not just the one being
        // added.
        EXPECT_EQ(Sink->GetSourceCount(), 0);
        EXPECT_EQ(left->GetSinkCount(), 0);
        EXPECT_EQ(right->GetSinkCount(), 0);
        EXPECT_FALSE(Sink->IsDeviceOpen());
        if (c.Changing) {
            // The held change is let go after the sink has dropped its sources, and this must not
            // raise anything either.
            EXPECT_NO_THROW(left->ReleaseChanges());
            EXPECT_NO_THROW(right->ReleaseChanges());
        }
        // The device is a local of this pass, so the sink is released first and the fixture's
        // output is put back.
        SinkRef = nullptr;
        SetSoundOutput(&Devices);
    }
}

TEST_F(TSinkWavSndTest, ABlockBecomesOneBufferAtTheDeviceRate)
{
    MakeSink();
    TBufferSource *source = MakeSource(1000, 1e6, 0.0, 1.0);
    ASSERT_EQ(Sink->ConnectSource(source), ConnectDone);
    // Connecting prepares what the source holds; it plays with the next block.
    EXPECT_EQ(PlayedCount(), 0u);
    source->Changed(NewData);
    ASSERT_EQ(PlayedCount(), 1u);
    // 1000 samples at 1 MHz are 1 ms: 44 samples at 44100 Hz, full scale.
    const std::vector<std::uint8_t> &bytes = Devices.Played().back().Bytes;
    ASSERT_EQ(bytes.size(), 88u);
    // Samples are stored low byte first. The value 1.0 is the top of the range [-1, 1] and should
    // reach 32767; one step is allowed for rounding.
    EXPECT_GE(static_cast<std::int16_t>(bytes[0] | (bytes[1] << 8)), 32766);

    // Ten seconds at most: 10^6 samples at 10 Hz play the first ten seconds.
    TBufferSource *slow = MakeSource(1000000, 10.0);
    (void)Sink->DisconnectSources();
    // The default device is mono, so the earlier source had to go before this one could connect.
    ASSERT_EQ(Sink->ConnectSource(slow), ConnectDone);
    slow->Changed(NewData);
    // Ten seconds at 44100 Hz are 441000 samples of two bytes each.
    EXPECT_EQ(Devices.Played().back().Bytes.size(), 441000u * 2);
}

TEST_F(TSinkWavSndTest, TwoSourcesPlayOnlyTheSpanBothCover)
{
    MakeSink();
    // Two sources need the stereo card; the default one would refuse the second.
    Sink->SetWaveOutID(1);
    TBufferSource *left = MakeSource(1000, 1000, 0.0, 1.0);
    TBufferSource *right = MakeSource(1000, 1000, 0.5, -1.0);
    ASSERT_EQ(Sink->ConnectSource(left), ConnectDone);
    ASSERT_EQ(Sink->ConnectSource(right), ConnectDone);
    // A change of one source is enough to play both channels.
    left->Changed(NewData);
    // [0, 1) and [0.5, 1.5) overlap for half a second: 22050 stereo frames.
    const std::vector<std::uint8_t> &bytes = Devices.Played().back().Bytes;
    ASSERT_EQ(bytes.size(), 22050u * 4);
    // A frame is four bytes: the left sample in bytes 0 and 1, the right one in 2 and 3. The
    // opposite values 1.0 and -1.0 would expose swapped channels.
    EXPECT_GT(static_cast<std::int16_t>(bytes[0] | (bytes[1] << 8)), 32000);
    EXPECT_LT(static_cast<std::int16_t>(bytes[2] | (bytes[3] << 8)), -32000);

    // Spans that do not meet play nothing and raise nothing.
    right->SetStartVal(5.0);
    // The right source now covers [5, 6) and the left one [0, 1), so no common span is left.
    const std::size_t before = PlayedCount();
    EXPECT_NO_THROW(right->Changed(NewData));
    EXPECT_NO_THROW(left->Changed(NewData));
    // Gives a delayed buffer the chance to appear before the count is compared.
    Loop.ProcessMessages();
    EXPECT_EQ(PlayedCount(), before);
}

TEST_F(TSinkWavSndTest, ThreeBuffersRingAndPlayRepeatsTheLast)
{
    MakeSink();
    // Play does nothing before a buffer exists.
    Sink->Play();
    // No reset means that Play did not touch the device.
    EXPECT_EQ(Devices.ResetCount(), 0);
    EXPECT_FALSE(Sink->InterfaceItems().InterfaceItemObjectOf("Play")->GetEnabled());

    TBufferSource *source = MakeSource(100, 44100, 0.0, 0.5);
    ASSERT_EQ(Sink->ConnectSource(source), ConnectDone);
    // Connecting has prepared a buffer, so there is something to repeat although nothing has been
    // played yet.
    EXPECT_TRUE(Sink->InterfaceItems().InterfaceItemObjectOf("Play")->GetEnabled());
    // Each new block is queued at once while the device takes it: none reports done here.
    source->Changed(NewData);
    source->Changed(NewData);
    source->Changed(NewData);
    EXPECT_EQ(Devices.PendingCount(), 3u);
    // All three buffers are queued: the next block is dropped.
    source->Samples<double>()[0] = -0.5;
    source->Changed(NewData);
    EXPECT_EQ(PlayedCount(), 3u);

    // Once the device finished one, the next block is queued again.
    ASSERT_TRUE(Devices.FinishNext());
    // The sink learns of the finished buffer through the message loop; until this runs, it still
    // counts the buffer as queued.
    Loop.ProcessMessages();
    source->Changed(NewData);
    EXPECT_EQ(PlayedCount(), 4u);
    // A copy, because Play adds to the list this entry lives in.
    const std::vector<std::uint8_t> last = Devices.Played().back().Bytes;

    Sink->Play();
    EXPECT_EQ(Devices.ResetCount(), 1);
    // Three buffers were waiting again: two left over and the new one. The reset clears them, and
    // the repeated buffer is the one that remains.
    EXPECT_EQ(Devices.PendingCount(), 1u);
    EXPECT_EQ(Devices.Played().back().Bytes, last);
}

TEST_F(TSinkWavSndTest, TheDeviceChoiceIsSavedWithTheSetup)
{
    MakeSink();
    Sink->SetWaveOutID(1);
    TMemoryStream stream;
    TIFFStream *iff = CreateObject<TIFFStream>(&stream, false, false);
    PChunkItem chunk = iff->Root();
    bool parent = true;
    (void)Sink->SaveToIFFStream(iff, chunk, parent, 0);
    // The fallback is 0, so a field that was not written would read as 0 and fail here.
    EXPECT_EQ(TIFFHelper(iff, chunk).ReadDWORD(TFourChars::FromText("SSND"), 0), 1u);

    TSinkWavSnd *loaded = nullptr;
    const TComPtr<ISink> loadedRef = Make<TSinkWavSnd, ISink>(loaded);
    (void)loaded->LoadFromIFFStream(iff, chunk, 0);
    EXPECT_EQ(loaded->GetWaveOutID(), 1u);

    // A setup without the field selects the default device.
    TIFFHelper(iff, chunk).Remove(TFourChars::FromText("SSND"));
    (void)loaded->LoadFromIFFStream(iff, chunk, 0);
    // The sink held device 1 from the first load, so this shows that a missing field resets the
    // choice instead of keeping it.
    EXPECT_EQ(loaded->GetWaveOutID(), SoundDefaultDevice);
    // Released while the memory stream it was created on still exists.
    iff->Free();
}

TEST_F(TSinkWavSndTest, TheWaveFileDeviceHoldsWhatWasPlayed)
{
    const testing::TTemporaryFolder folder;
    const std::string file = (folder / "played.wav").string();
    // Both formats on offer are 8-bit at 22050 Hz, so two sources lead to the stereo one.
    TWavFileSoundOutput wav(file, {{u"File", 2, SoundFormat2S08 | SoundFormat2M08}});
    SetSoundOutput(&wav);
    MakeSink();
    TBufferSource *left = MakeSource(2000, 1000, 0.0, 1.0);
    TBufferSource *right = MakeSource(2000, 1000, 0.0, -1.0);
    ASSERT_EQ(Sink->ConnectSource(left), ConnectDone);
    ASSERT_EQ(Sink->ConnectSource(right), ConnectDone);
    left->Changed(NewData);
    Loop.ProcessMessages();

    const std::string script = (folder / "check.py").string();
    // The temporary stream closes at the end of this statement, so the script is complete on disk
    // before Python starts. Samples of 8-bit wave files are unsigned, so full scale is near 255
    // and the bottom near 0, hence the limits 250 and 5.
    std::ofstream(script) << "import wave, sys\n"
                             "w = wave.open(sys.argv[1])\n"
                             "frames = w.readframes(w.getnframes())\n"
                             "print(w.getnchannels(), w.getsampwidth(), w.getframerate(), w.getnframes(),"
                             " frames[0] > 250, frames[1] < 5)\n";
    const std::string out = (folder / "out.txt").string();
    // The device object still exists at this point, so the file has to be readable without the
    // device being destroyed first.
    ASSERT_EQ(
        std::system(
            (std::string(testing::SystemPython) + " " + script + " " + file + " > " + out).c_str()),
        0);
    std::string line;
    std::getline(std::ifstream(out), line);
    // Two seconds of 8-bit stereo at 22050 Hz; left at the top, right at the bottom.
    EXPECT_EQ(line, "2 1 22050 44100 True True");
    (void)Sink->DisconnectSources();
    // The wave device is a local and ends before the fixture's destructor runs, so the
    // longer-lived Devices takes its place.
    SetSoundOutput(&Devices);
}

} // namespace
} // namespace kelvara
