/*
 * Saves test instruments as chunk files, loads the bytes into other instruments and compares
 * chunks, settings and result flags. The fixture writes raw values into the test device and then
 * reports their indices as a bit mask, which is how the instrument learns of them. Save returns
 * the whole file, and Load hands the first form below the root to the instrument. Cut and altered
 * files go the same way, with chunk reader exceptions accepted. The last test uses no file: it
 * checks when channels with sample buffers build a new data object.
 */
#include "chunkfiles/ChunkTestSupport.h"
#include "common/RangeVariant.h"
#include "common/SampleRoutines.h"
#include "data/arrays/IJXData.h"
#include "instruments/TextTablesFixture.h"
#include "instruments/hw/TestInstrument.h"
#include "platform/rtl/Exception.h"
#include "signals/SignalFlags.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace kelvara::test {
namespace {

// Puts a zero byte after each character, which is little-endian UTF-16 for ASCII text only: "Hi"
// becomes 48 00 69 00.
std::string Utf16(std::string_view text)
{
    std::string bytes;
    for (char c : text) {
        bytes += c;
        bytes += '\0';
    }
    return bytes;
}

// Instruments whose parts read masks and the value of index 5 (the instrument) or 6 (the
// channels) and write masks only; native masks 0x63 readable, 0x60 writable.
class InstrumentFormTest : public TextTablesFixture
{
protected:
    using enum TSettingsGroup;
    InstrumentFormTest() { RegisterRangeVariantType(); }

    static THeld<TTestInstrument> Make(std::int32_t channels)
    {
        auto instrument = MakeHeld<TTestInstrument>(channels);
        instrument->NativeGet = 0x63;
        instrument->NativeSet = 0x60;
        // Part -1 is the instrument itself; the channels count from 0.
        for (std::int32_t part = -1; part < channels; ++part) {
            for (auto group : {sgCur, sgNext}) {
                // 0x2B sets bits 0, 1, 3 and 5, and 0x43 sets bits 0, 1 and 6. The saved settings
                // chunks hold one word for each of these bits.
                instrument->Value(group, part, 0) = part < 0 ? 0x2B : 0x43;
                instrument->Value(group, part, 1) = 0x3;
                // 3 is bits 0 and 1, so both masks are announced in one report.
                instrument->Report(group, part, 3);
            }
        }
        return instrument;
    }
    static void SetValue(TTestInstrument &instrument,
                         TSettingsGroup group,
                         std::int32_t part,
                         int index,
                         std::int64_t value)
    {
        instrument.Value(group, part, index) = value;
        // The bit number is the setting's index: index 6 is reported as 0x40. The 64-bit one keeps
        // the shift valid for indices above 31.
        instrument.Report(group, part, std::uint64_t{1} << index);
    }
    static std::string Save(TCustomHW &instrument, std::uint32_t options = 0)
    {
        using namespace chunk_test;
        TOpenIFF file;
        PChunkItem chunk = file.IFF->Root();
        bool parent = true;
        (void)instrument.SaveToIFFStream(file.IFF, chunk, parent, options);
        return file.Bytes();
    }
    // Loads the first form of `bytes`; raises what the chunk reader raises.
    static std::uint32_t Load(TCustomHW &instrument, const std::string &bytes, std::uint32_t options = 0)
    {
        using namespace chunk_test;
        TOpenIFF file(bytes);
        PChunkItem form = file.IFF->Root()->pDeeper;
        // Without a form nothing is loaded, and the result 0 looks the same as a load that raised
        // no flags.
        return form ? instrument.LoadFromIFFStream(file.IFF, form, options) : 0;
    }
    static std::string ChunkData(TIFFStream &iff, PChunkItem parent, const char *id)
    {
        using namespace chunk_test;
        PChunkItem chunk = iff.FindChunkIn(parent, ID(id), 1);
        if (!chunk) {
            // A word instead of an empty string keeps an absent chunk apart from one that is there
            // but has no data.
            return "missing";
        }
        std::string data(iff.GetChunkSize(chunk), '\0');
        (void)iff.ReadChunkData(chunk, data.data(), static_cast<std::uint32_t>(data.size()), 0);
        return data;
    }
};

TEST_F(InstrumentFormTest, TwoChannelFormBytes)
{
    using enum TSettingsGroup;
    using namespace instrument_load;
    using namespace chunk_test;
    auto instrument = Make(2);
    instrument->DeviceInfo().DeviceBase.dwSerialNumber = 77;
    instrument->DeviceInfo().DeviceBase.dwKind = 6;
    SetValue(*instrument, sgCur, -1, 3, 0);
    SetValue(*instrument, sgCur, -1, 5, 2);
    SetValue(*instrument, sgNext, -1, 5, 1);
    SetValue(*instrument, sgCur, 1, 6, -1);
    instrument->ChannelObject(1)->SetProbeGain(2.5);
    const std::string bytes = Save(*instrument);

    // A settings chunk starts with the two native masks and goes on with the values whose bits are
    // set in the readable mask, in index order. For 0x2B these are 0x2B itself, 3, the 0 at index
    // 3 and the value at index 5, which is 2 in SACU and 1 in SANE.
    const std::string own =
        Chunk("NUM ", LE(77)) + Chunk("NAME", Utf16("nothing")) + Chunk("NMSH", Utf16("nothing"))
        + Chunk("OCNT", LE(2)) + Chunk("DVID", LE(6) + LE(0))
        + Chunk("SACU", Word(0x63) + Word(0x60) + Word(0x2B) + Word(3) + Word(0) + Word(2))
        + Chunk("SANE", Word(0x63) + Word(0x60) + Word(0x2B) + Word(3) + Word(0) + Word(1));
    // The first 12 bytes are the RIFF tag, the size and the form type, four bytes each. The size
    // is not compared, as the channel chunks that follow add to it.
    ASSERT_GT(bytes.size(), 12 + own.size());
    EXPECT_EQ(bytes.substr(0, 4), "RIFF");
    EXPECT_EQ(bytes.substr(8, 4), "INST");
    EXPECT_EQ(bytes.substr(12, own.size()), own);

    TOpenIFF file(bytes);
    PChunkItem form = file.IFF->Root()->pDeeper;
    std::vector<PChunkItem> channels;
    // pDeeper leads to the first child and pLower to the next sibling.
    for (PChunkItem child = form->pDeeper; child; child = child->pLower) {
        if (child->sTypeID == ID("SRC ")) {
            channels.push_back(child);
        }
    }
    ASSERT_EQ(channels.size(), 2u);
    for (std::uint32_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(ChunkData(*file.IFF, channels[i], "OUT#"), LE(i));
        // Only channel 1 had -1 stored at index 6 of the current settings, which is saved as a
        // 64-bit word of ones. Its next settings were left at 0.
        EXPECT_EQ(ChunkData(*file.IFF, channels[i], "SACU"),
                  Word(0x63) + Word(0x60) + Word(0x43) + Word(3) + Word(i == 1 ? ~0ull : 0));
        EXPECT_EQ(ChunkData(*file.IFF, channels[i], "SANE"),
                  Word(0x63) + Word(0x60) + Word(0x43) + Word(3) + Word(0));
    }
    double gain = 2.5;
    // Channel 0 kept its initial probe gain and gets no chunk; the 2.5 of channel 1 is stored as
    // the raw bytes of a double.
    EXPECT_EQ(ChunkData(*file.IFF, channels[0], "GAIN"), "missing");
    EXPECT_EQ(ChunkData(*file.IFF, channels[1], "GAIN"),
              std::string(reinterpret_cast<const char *>(&gain), sizeof gain));
    EXPECT_EQ(ChunkData(*file.IFF, form, "TIME"), "missing");
    EXPECT_EQ(ChunkData(*file.IFF, form, "CLID"), "missing");

    const std::string settingsOnly = Save(*instrument, SettingsOnly);
    TOpenIFF second(settingsOnly);
    EXPECT_EQ(ChunkData(*second.IFF, second.IFF->Root()->pDeeper, "SACU"), "missing");
}

TEST_F(InstrumentFormTest, LoadingRestoresSettingsButNotMeasuringOrEnabling)
{
    using enum TSettingsGroup;
    using namespace instrument_load;
    auto saved = Make(2);
    SetValue(*saved, sgCur, -1, 5, 2);
    SetValue(*saved, sgNext, -1, 5, 1);
    SetValue(*saved, sgCur, 0, 6, -1);
    SetValue(*saved, sgNext, 0, 6, -1);
    saved->SetLastMeasurementTime(45000.5);
    const std::string bytes = Save(*saved);

    auto loaded = Make(2);
    for (std::int32_t part = -1; part < 2; ++part) {
        for (auto group : {sgCur, sgNext}) {
            // Index 1 is the mask of writable settings. Make leaves it at 3, which lacks bits 5
            // and 6, so it is opened fully here to let the load write those settings.
            SetValue(*loaded, group, part, 1, -1);
        }
    }
    const std::uint32_t result = Load(*loaded, bytes);
    EXPECT_EQ(result & (WasMeasuring | MissingChannelEnabled), 0u);
    EXPECT_EQ(loaded->Value(sgCur, -1, 5), 2);
    EXPECT_EQ(loaded->Value(sgNext, -1, 5), 1);
    // The channel was saved as enabled in both groups. Only the current group gets the value back;
    // the next settings stay at 0, so loading does not switch the channel on.
    EXPECT_EQ(loaded->Value(sgCur, 0, 6), -1);
    EXPECT_EQ(loaded->Value(sgNext, 0, 6), 0);
    // No channel had data to load.
    EXPECT_EQ(loaded->GetLastMeasurementTime(), 0);
}

TEST_F(InstrumentFormTest, MissingChannelsAndMeasuringAreReported)
{
    using enum TSettingsGroup;
    using namespace instrument_load;
    struct TCase
    {
        const char *Name;
        std::int32_t EnabledChannel;
        std::int64_t MeasureCount;
        std::uint32_t Flags;
    };
    // Channel numbers count from 0 and the loading instrument has two channels. Numbers 2 and 3
    // therefore have no place to go, while 1 does.
    const TCase cases[] = {
        {"third channel enabled", 2, 0, MissingChannelEnabled},
        {"fourth channel enabled", 3, 0, MissingChannelEnabled},
        {"only present channels enabled", 1, 0, 0},
        {"measuring", -1, -1, WasMeasuring},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        auto saved = Make(4);
        for (std::int32_t part = -1; part < 4; ++part) {
            for (auto group : {sgCur, sgNext}) {
                saved->Value(group, part, 0) |= 0x8; // measure count readable
                // Only bit 0 is reported, as just the readable mask has changed.
                saved->Report(group, part, 1);
            }
        }
        if (c.EnabledChannel >= 0) {
            SetValue(*saved, sgCur, c.EnabledChannel, 6, -1);
        }
        SetValue(*saved, sgNext, -1, 3, c.MeasureCount);
        const std::string bytes = Save(*saved);
        auto loaded = Make(2);
        EXPECT_EQ(Load(*loaded, bytes) & (WasMeasuring | MissingChannelEnabled), c.Flags);
        // The saved count of -1 is reported through the flag but not written back, so loading
        // starts no measurement.
        EXPECT_EQ(loaded->Value(sgNext, -1, 3), 0);
    }
}

TEST_F(InstrumentFormTest, NegativeChannelIndexCountsAsMissing)
{
    using enum TSettingsGroup;
    using namespace instrument_load;
    using namespace chunk_test;
    auto saved = Make(2);
    SetValue(*saved, sgCur, 1, 6, -1);
    std::string bytes = Save(*saved);
    const std::string outIndex = Chunk("OUT#", LE(1));
    const std::size_t at = bytes.find(outIndex);
    ASSERT_NE(at, std::string::npos);
    // Both chunks have the same length, so the sizes stored around them stay right. 0xFFFFFFFF is
    // -1 when read as a signed index.
    bytes.replace(at, outIndex.size(), Chunk("OUT#", LE(0xFFFFFFFF)));

    auto loaded = Make(2);
    EXPECT_EQ(Load(*loaded, bytes) & MissingChannelEnabled, MissingChannelEnabled);
    // The settings of the renumbered channel must not end up in channel 1, where they came from.
    EXPECT_EQ(loaded->Value(sgCur, 1, 6), 0);
}

TEST_F(InstrumentFormTest, TruncatedAndCorruptFormsNeverCrash)
{
    using enum TSettingsGroup;
    using namespace chunk_test;
    auto saved = Make(2);
    SetValue(*saved, sgCur, 0, 6, -1);
    const std::string bytes = Save(*saved);
    std::vector<std::string> inputs;
    for (std::size_t size = 0; size < bytes.size(); size += 7) {
        std::string cut = bytes.substr(0, size);
        // Shorter cuts end before the size field is complete and are used as they are.
        if (cut.size() >= 8) {
            // Keep the outer size consistent so that the reader takes the form at all.
            const std::string size32 = LE(static_cast<std::uint32_t>(cut.size() - 8));
            // The size at offset 4 counts the bytes after the first 8, so a cut of 14 bytes gets
            // the size 6.
            cut.replace(4, 4, size32);
        }
        inputs.push_back(cut);
    }
    // Starting at 12 leaves the outer header intact, so the damage reaches the chunks inside the
    // form. XOR with a nonzero value changes the byte whatever it was.
    for (std::size_t at = 12; at < bytes.size(); at += 5) {
        std::string flipped = bytes;
        flipped[at] = static_cast<char>(flipped[at] ^ 0xA5);
        inputs.push_back(flipped);
    }
    for (const std::string &input : inputs) {
        // A new instrument for each input keeps a partly finished load from affecting the next
        // one. There is nothing to compare: the test passes if the loop gets to its end.
        auto loaded = Make(2);
        try {
            (void)Load(*loaded, input);
        } catch (const Exception &) {
            // A documented failure of the chunk reader.
        }
    }
}

// A channel whose samples are a buffer of doubles.
class TBufferChannel : public TCustomChannel
{
public:
    using TCustomChannel::TCustomChannel;
    // The data size counts samples, not bytes, and has to match the buffer. Assigning may move the
    // buffer, so a pointer taken earlier from GetDataPointer is no longer valid afterwards.
    void SetSamples(std::size_t count)
    {
        Samples.assign(count, 0.25);
        SetDataTypeSI(dtFloat64);
        SetDataSize(static_cast<std::int64_t>(count));
    }
    void *GetDataPointer() override { return Samples.empty() ? nullptr : Samples.data(); }
    std::vector<double> Samples;
};

class TBufferInstrument : public TTestInstrument
{
public:
    // The base gets a count of 0, which leaves channel numbers 0 and 1 to the two buffer channels
    // made here.
    TBufferInstrument()
        : TTestInstrument(0)
    {
        for (std::int32_t i = 0; i < 2; ++i) {
            CreateObject<TBufferChannel>(this, i)->SetSamples(100);
        }
    }
};

TEST_F(InstrumentFormTest, DataIsBuiltOncePerBlockOnTheSharedBase)
{
    using enum TSettingsGroup;
    auto instrument = MakeHeld<TBufferInstrument>();
    for (std::int32_t part = 0; part < 2; ++part) {
        // Index 12 is the sample frequency in fixed point, here one million shifted left by 24
        // bits. It is set for the channels, not for part -1.
        SetValue(*instrument, sgCur, part, 12, std::int64_t{1000000} << 24);
    }
    TCustomChannel &first = *instrument->ChannelObject(0);
    TCustomChannel &second = *instrument->ChannelObject(1);
    const TComPtr<IJXData> data = first.GetData();
    ASSERT_NE(data, nullptr);
    // Without a change in between, a second request returns the same object.
    EXPECT_EQ(first.GetData(), data);
    ASSERT_NE(instrument->Base(), nullptr);
    const TComPtr<IJXData> other = second.GetData();
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(other->GetBase(), instrument->Base());

    // This ends the block, so the next request has to build a new object. The old one is still
    // held by data, which means its address cannot be reused and the comparison of pointers is
    // sound.
    first.Changed(ChangeNewData);
    const TComPtr<IJXData> next = first.GetData();
    ASSERT_NE(next, nullptr);
    EXPECT_NE(next, data);
}

} // namespace
} // namespace kelvara::test
