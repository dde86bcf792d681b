/*
 * Checks the complete CAN decoder on rendered bus voltages, from samples to finished message
 * records. The reference signal is decoded first, and its records then serve as the yardstick for
 * other sample types, a faster transmitter and streams cut at seeded points. Further tests pin
 * down how settings reach the stages, when a block yields nothing and how much idle bus closes a
 * frame. The last test runs the decoder beside a chain of separately built stage workers and
 * compares a text description of both results after each block. Workers keep stream state between
 * calls, so the blocks of a stream must go through the same worker in order.
 */
#include "protocols/decoders/CanReferenceSignal.h"
#include "support/BlockSplitter.h"

#include "data/objects/JXDataIndexRoutines.h"
#include "protocols/decoders/SectionRecords.h"
#include "protocols/decoders/TWorkerCANDecoder.h"
#include "protocols/decoders/TWorkerDecodeBitsCAN.h"
#include "protocols/decoders/TWorkerDestuffBits.h"
#include "data/objects/IJXDataFactory.h"
#include "data/objects/JXDataCreation.h"
#include "data/objects/JXDataQueries.h"
#include "data/objects/TJXCustomData.h"
#include "protocols/decoders/TWorkerDetectLevels.h"
#include "protocols/decoders/TWorkerSectionToBits.h"
#include "protocols/decoders/TWorkerSplitSections.h"
#include "platform/rtl/Exception.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <random>
#include <sstream>
#include <string>

namespace kelvara::test {
namespace {

// One decoded record in comparable form. Equality covers the number, the record bytes and the
// frame section, so comparing two vectors of these also catches a record that is right in content
// but numbered or placed differently.
struct TRecord
{
    std::int64_t nIndex = 0;
    std::string bytes;
    TSection64 frame{};
    bool operator==(const TRecord &o) const
    {
        return nIndex == o.nIndex && bytes == o.bytes && frame.nBegin == o.frame.nBegin
               && frame.nEnd == o.frame.nEnd;
    }
};

// The records of one result with their numbers and frame sections.
std::vector<TRecord> RecordsOf(IJXData *result)
{
    // A null result counts as no records, which lets callers pass on whatever a block produced. A
    // result that has records but no base is reported as a test failure instead of being read
    // through a null pointer.
    std::vector<TRecord> records;
    if (!result) {
        return records;
    }
    const TComPtr<IArrayNew> array = result->GetArray();
    if (!result->GetBase()) {
        ADD_FAILURE() << "records without frame sections, flags " << result->GetFlags() << ", "
                      << array->GetLength() << " records";
        return records;
    }
    const TComPtr<IArrayNew> sections = result->GetBase()->GetArray();
    EXPECT_EQ(sections->GetLength(), array->GetLength());
    // The second argument tells the reader whether the sections are stored in the 32-bit form; the
    // element type of the array decides it for each result.
    const std::vector<TSection64> frames = ReadSections(sections.Get(), sections->GetElementType() == vtSection32);
    for (std::int64_t i = array->GetLow(); i <= array->GetHigh(); ++i) {
        TCANMessage m{};
        array->GetItemRaw(i, &m);
        // Records of a later block start at a low bound above zero, while the section vector
        // starts at 0. With a low bound of 3, record 3 belongs to frames[0]. If sections are
        // missing, the length check above has already failed and the record gets a zero section.
        const auto k = static_cast<std::size_t>(i - array->GetLow());
        records.push_back({i, RecordHex(m), k < frames.size() ? frames[k] : TSection64{}});
    }
    return records;
}

// Holds one decoder worker, set to 500 kbit/s, for the length of a test. Free is called in the
// destructor body, so it runs before the pointer member releases its reference.
class TDecoder
{
public:
    TDecoder()
        : FWorker(NewWorker<TWorkerCANDecoder>())
    {
        FWorker->SetBitRate(500000);
    }
    ~TDecoder() { FWorker->Free(); }
    TWorkerCANDecoder &operator*() const { return *FWorker; }
    TWorkerCANDecoder *operator->() const { return FWorker.Get(); }

    // Feeds the blocks in order to the one worker and joins their records into a single list. The
    // worker is not renewed between calls, so a second Run also shows that a new record starts
    // afresh after the previous one.
    std::vector<TRecord> Run(const std::vector<TComPtr<IJXData>> &blocks)
    {
        std::vector<TRecord> all;
        for (const TComPtr<IJXData> &block : blocks) {
            TComPtr<IJXData> result;
            FWorker->Process(result, block.Get());
            const std::vector<TRecord> records = RecordsOf(result.Get());
            all.insert(all.end(), records.begin(), records.end());
        }
        return all;
    }

private:
    TComPtr<TWorkerCANDecoder> FWorker;
};

// Record bytes in hex with the low byte first: 23 01 00 00 is identifier 0x123, 02 00 is the DLC,
// 11 22 starts the data and B7 04 is the CRC 0x04B7. The last four bytes are the error flags.
const std::string First =
    "23 01 00 00 00 00 00 00 00 00 00 00 02 00 11 22 00 00 00 00 00 00 B7 04 FF FF FF FF 00 00 00 00";
const std::string Second =
    "00 04 F0 0C 00 00 FF FF 00 00 00 00 08 00 F0 FF 7D 40 1F 00 F0 FF 97 79 FF FF FF FF 00 00 00 00";
// Differs from the first record in bytes 26 to 31: the acknowledge field is 00 00 instead of FF
// FF, and the flags 00 02 00 00 read as 0x200.
const std::string FifthNotAcknowledged =
    "23 01 00 00 00 00 00 00 00 00 00 00 02 00 11 22 00 00 00 00 00 00 B7 04 FF FF 00 00 00 02 00 00";

TEST(TWorkerCANDecoder, DecodesTheReferenceSignalIntoOneRecordPerFrame)
{
    TDecoder decoder;
    const std::vector<TRecord> records = decoder.Run({Float64Record(ReferenceVolts(), SampleRate, 5)});
    ASSERT_EQ(records.size(), 6u);
    EXPECT_EQ(records[0].bytes, First);
    EXPECT_EQ(records[1].bytes, Second);
    EXPECT_EQ(records[4].bytes, FifthNotAcknowledged);
    // At 10 MSa/s and 500 kbit/s a bit is 20 samples long, so sample 400 means that 20 bit times
    // of idle bus precede the first frame.
    EXPECT_EQ(records[0].frame.nBegin, 400);
    for (std::size_t i = 0; i < records.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(records[i].nIndex, static_cast<std::int64_t>(i));
        // Each byte takes three characters, so character 78 is where byte 26 begins. The tail
        // compared here is the acknowledge field and the four flag bytes; only the fifth frame,
        // index 4, lacks its acknowledge.
        EXPECT_EQ(records[i].bytes.substr(78), i == 4 ? "00 00 00 02 00 00" : "FF FF 00 00 00 00");
    }

    // Without the idle tail every acknowledged frame decodes the same; the frame without
    // acknowledge ends at its last dominant bit inside the CRC.
    const std::vector<TRecord> single = decoder.Run({Float64Record(ReferenceVolts(), SampleRate, 4)});
    ASSERT_EQ(single.size(), 6u);
    for (const std::size_t i : {0u, 1u, 2u, 3u, 5u}) {
        EXPECT_EQ(single[i].bytes, records[i].bytes);
    }
    // Character 84 is byte 28, the start of the flags. 80 C2 00 00 reads as 0xC280, which is
    // 0xC080 together with the 0x200 seen for a missing acknowledge.
    EXPECT_EQ(single[4].bytes.substr(84), "80 C2 00 00");
}

TEST(TWorkerCANDecoder, GivesTheSameRecordsForCodesAFastTransmitterAndStreams)
{
    TDecoder reference;
    const std::vector<TRecord> whole = reference.Run({Float64Record(ReferenceVolts(), SampleRate, 5)});
    ASSERT_EQ(whole.size(), 6u);
    // Strips numbers and sections from the records. A transmitter with another clock moves every
    // frame to other sample positions, so only the message bytes can be expected to agree.
    const auto bytesOf = [](const std::vector<TRecord> &records) {
        std::vector<std::string> bytes;
        for (const TRecord &r : records) {
            bytes.push_back(r.bytes);
        }
        return bytes;
    };
    {
        SCOPED_TRACE("int8 codes under a gain of 0.02");
        TDecoder decoder;
        EXPECT_EQ(decoder.Run({CodeRecord<std::int8_t>(ReferenceVolts(), SampleRate, 5, 0.02)}), whole);
    }
    {
        SCOPED_TRACE("the transmitter 4 % fast");
        TRenderSettings fast;
        // Gives about -0.0385: a bit shrinks from 20 samples to 20 / 1.04, about 19.2. A positive
        // value lengthens the bit, as in the slow transmitter of the stage comparison further
        // down.
        fast.dClockError = 1 / 1.04 - 1;
        TDecoder decoder;
        EXPECT_EQ(bytesOf(decoder.Run({Float64Record(ReferenceVolts(fast), SampleRate, 5)})), bytesOf(whole));
    }
    const TComPtr<IJXData> codes = CodeRecord<std::int8_t>(ReferenceVolts(), SampleRate, 5, 0.02);
    // One decoder serves all 24 streams. Since each must equal the reference including the record
    // numbers, numbering has to return to 0 whenever a new stream begins.
    TDecoder decoder;
    for (std::uint64_t seed = 1; seed <= 24; ++seed) {
        // Works out to 42 - seed for these seeds: seed 1 gives 7919 % 40 = 39 and so 41 blocks,
        // seed 24 gives 18. Odd seeds use the float record and even seeds the int8 codes.
        const int blocks = 2 + static_cast<int>(seed * 7919 % 40);
        SCOPED_TRACE(::testing::Message() << "seed " << seed << ", " << blocks << " blocks");
        const TComPtr<IJXData> record = seed % 2 == 0 ? codes : Float64Record(ReferenceVolts(), SampleRate, 5);
        EXPECT_EQ(decoder.Run(SplitBlocks(record.Get(), RandomCuts(seed, 10500, blocks))), whole);
    }
}

TEST(TWorkerCANDecoder, MapsItsSettingsOntoTheStages)
{
    TDecoder decoder;
    std::vector<std::string> announced;
    // Collects the property names the decoder announces. It is attached after the constructor has
    // set 500000, so that first setting is not in the list.
    struct TListener : TObject
    {
        std::vector<std::string> *names = nullptr;
        void Changed(TObject *, std::string_view name) { names->emplace_back(name); }
    } listener;
    listener.names = &announced;
    decoder->FOnPropertyChanged = TOnPropertyChanged(&listener, &TListener::Changed);

    // The gap is 8 bit times and the bit is one: 8 / 125000 = 64e-6 and 1 / 125000 = 8e-6. The
    // order matters, because the last two rates are refused and must leave the values of the
    // 125000 case in place.
    struct TCase
    {
        double rate;
        double gap;
        double bit;
    } const cases[] = {
        {500000, 16e-6, 2e-6},
        {125000, 64e-6, 8e-6},
        {0.0005, 64e-6, 8e-6},
        {std::numeric_limits<double>::quiet_NaN(), 64e-6, 8e-6},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.rate);
        decoder->SetBitRate(c.rate);
        EXPECT_DOUBLE_EQ(decoder->SplitSections()->GetMinDistance(), c.gap);
        EXPECT_DOUBLE_EQ(decoder->SectionToBits()->GetBitDuration(), c.bit);
    }
    EXPECT_EQ(decoder->GetBitRate(), 125000);
    EXPECT_TRUE(decoder->SectionToBits()->GetInvert());
    EXPECT_DOUBLE_EQ(decoder->SectionToBits()->GetSamplePosition(), 0.5);

    decoder->SetHighLevel(1.2);
    decoder->SetLowLevel(1.2);
    decoder->SetLowLevel(1.2);
    EXPECT_EQ(decoder->DetectLevels()->GetActiveLevel(), 1.2);
    EXPECT_EQ(decoder->DetectLevels()->GetInactiveLevel(), 1.2);
    // An infinite level is refused with an exception, and the level set before stays in force.
    EXPECT_THROW(decoder->SetHighLevel(std::numeric_limits<double>::infinity()), Exception);
    EXPECT_EQ(decoder->GetHighLevel(), 1.2);
    // One entry per real change: setting 500000 again, the two refused rates, the repeated low
    // level and the infinite high level announce nothing.
    EXPECT_EQ(announced, (std::vector<std::string>{"BitRate", "HighLevel", "LowLevel"}));
}

TEST(TWorkerCANDecoder, ABlockInsideADominantRunGivesNoResult)
{
    TDecoder decoder;
    // The first frame begins at sample 400 and its start bit is followed by two dominant
    // identifier bits, since 0x123 is 00100100011. Samples 400 to 459 are thus dominant, and the
    // middle block, 410 to 419, contains no edge at all.
    const std::vector<TComPtr<IJXData>> blocks =
        SplitBlocks(Float64Record(ReferenceVolts(), SampleRate, 5).Get(), {410, 420});
    TComPtr<IJXData> result;
    decoder->Process(result, blocks[0].Get());
    decoder->Process(result, blocks[1].Get());
    // The pointer is the same for each call, so this looks at the outcome of the middle block
    // only. No result means a null pointer here, unlike the empty result below, which is an object
    // with a zero-length array.
    EXPECT_FALSE(result);
    decoder->Process(result, blocks[2].Get());
    EXPECT_EQ(RecordsOf(result.Get()).size(), 6u);
    const TComPtr<IJXData> empty = decoder->GetEmptyResult();
    EXPECT_EQ(empty->GetArray()->GetLength(), 0);
    EXPECT_EQ(empty->GetFlags(), 4u);
}

// A frame is reported once the data shows more than 8 idle bits (160 samples at 500 kbit/s
// and 10 MSa/s) after its last dominant bit, also when that is close to the end of a block.
// A single block without them reports nothing; in a stream the frame waits for the block that
// shows them, and a stream that ends without them reports nothing.
TEST(TWorkerCANDecoder, AFrameIsReportedOnceTheIdleBusAfterItShows)
{
    const TCanFrameFields sent = ReferenceFrames()[1];
    TBits bits(12, true);
    const TBits frame = CanFrameBits(sent);
    bits.insert(bits.end(), frame.begin(), frame.end());
    const std::vector<double> whole = RenderLevels(bits, {});
    // Finds the last sample above 1 V, the end of the acknowledge slot. Dominant is the high level
    // in these signals, and all idle counts below are measured from this sample.
    std::int64_t lastDominant = 0;
    for (std::size_t i = 0; i < whole.size(); ++i) {
        if (whole[i] > 1) {
            lastDominant = static_cast<std::int64_t>(i);
        }
    }
    // The ACK slot is followed by the ACK delimiter, end of frame and intermission: 11 bits.
    ASSERT_EQ(static_cast<std::int64_t>(whole.size()) - 1 - lastDominant, 220);

    // The limit is strict: 8 bits of 20 samples are 160 samples, which is not enough, while 161
    // is. A cut is the first sample of the next block, so lastDominant + 162 leaves exactly 161
    // idle samples in the block before it.
    struct TCase
    {
        const char *name;
        std::int64_t idle; // samples after the last dominant one
        std::vector<std::int64_t> cuts;
        std::vector<std::size_t> frames; // per block
    } const cases[] = {
        {"single block, the whole trailer", 220, {}, {1}},
        {"single block, nMin + 1 idle samples", 161, {}, {1}},
        {"single block, nMin idle samples", 160, {}, {0}},
        {"single block, the ACK delimiter only", 20, {}, {0}},
        {"stream cut 100 samples after the frame", 220, {lastDominant + 101}, {0, 1}},
        {"stream cut nMin + 1 samples after the frame", 220, {lastDominant + 162}, {1, 0}},
        {"stream cut inside the frame", 220, {lastDominant - 300}, {0, 1}},
        {"stream ending nMin samples after the frame", 160, {lastDominant - 300}, {0, 0}},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.name);
        // The end iterator is exclusive, hence the extra 1 that keeps the last dominant sample
        // itself in front of the idle samples.
        const std::vector<double> volts(whole.begin(), whole.begin() + lastDominant + 1 + c.idle);
        const TComPtr<IJXData> record = Float64Record(volts, SampleRate, 5);
        const std::vector<TComPtr<IJXData>> blocks = c.cuts.empty()
                                                         ? std::vector<TComPtr<IJXData>>{record}
                                                         : SplitBlocks(record.Get(), c.cuts);
        ASSERT_EQ(blocks.size(), c.frames.size());
        TDecoder decoder;
        for (std::size_t b = 0; b < blocks.size(); ++b) {
            SCOPED_TRACE(b);
            TComPtr<IJXData> result;
            decoder->Process(result, blocks[b].Get());
            const TComPtr<IArrayNew> records = result ? result->GetArray() : TComPtr<IArrayNew>();
            // Must stop the test on a mismatch, because the code below reads the first record. A
            // null result counts as 0 records.
            ASSERT_EQ(records ? static_cast<std::size_t>(records->GetLength()) : 0u, c.frames[b]);
            if (c.frames[b] == 0) {
                continue;
            }
            TCANMessage m{};
            records->GetItemRaw(records->GetLow(), &m);
            EXPECT_EQ(m.dwID, sent.nID);
            EXPECT_TRUE(IsTrue(m.bIDE));
            EXPECT_EQ(m.wDLC, sent.nDLC);
            EXPECT_EQ(std::vector<std::uint8_t>(m.byarData, m.byarData + 8),
                      std::vector<std::uint8_t>(sent.data.begin(), sent.data.end()));
            EXPECT_TRUE(IsTrue(m.bAcknowledged));
            EXPECT_EQ(m.dwFlags, 0u);
        }
    }
}

// ---------------------------------------------------------------------------------------------
// The decoder against its stages run one after another

// The five stages set as the decoder sets them, each handing its whole result to the next.
class TStagedDecoder
{
public:
    TStagedDecoder()
        : FLevels(NewWorker<TWorkerDetectLevels>())
        , FSplit(NewWorker<TWorkerSplitSections>())
        , FBits(NewWorker<TWorkerSectionToBitsReSync>())
        , FDestuff(NewWorker<TWorkerDestuffBits>())
        , FDecode(NewWorker<TWorkerDecodeBitsCAN>())
    {
        FLevels->SetActiveLevel(0.7);
        FLevels->SetInactiveLevel(0.7);
        // With the bit duration below, these are the same 16e-6 and 2e-6 that the settings test
        // expects of the decoder at 500 kbit/s. A change to the decoder's mapping or default
        // levels has to be repeated here, or the comparison fails.
        FSplit->SetMinDistance(8 / 500000.0);
        FBits->SetBitDuration(1 / 500000.0);
        // Dominant is the active, high level but stands for the logical 0, so the bits have to be
        // inverted.
        FBits->SetInvert(true);
        FDestuff->SetMaxConsecutiveBitCount(5);
    }
    ~TStagedDecoder()
    {
        FLevels->Free();
        FSplit->Free();
        FBits->Free();
        FDestuff->Free();
        FDecode->Free();
    }

    // Passes the block through the stages in signal order: levels to sections, sections to groups,
    // groups to bits, then destuffing and decoding. A stage without a result hands null to the
    // next one.
    TComPtr<IJXData> Process(IJXData *input)
    {
        TComPtr<IJXData> sections;
        TComPtr<IJXData> groups;
        TComPtr<IJXData> bits;
        TComPtr<IJXData> destuffed;
        TComPtr<IJXData> data;
        FLevels->Process(sections, input);
        FSplit->Process(groups, sections.Get());
        FBits->Process(bits, groups.Get());
        FDestuff->Process(destuffed, bits.Get());
        FDecode->Process(data, destuffed.Get());
        // An empty result of the decoding stage may come without a base. It is rebuilt with an
        // empty section array as base so that it describes the same as the decoder's own empty
        // result; otherwise the two texts would differ by the line for the base.
        if (data && !data->GetBase() && data->GetArray() && data->GetArray()->GetLength() == 0) {
            const TComPtr<IJXDataFactory> factory = CreateDataFactory(data.Get());
            factory->SetBase(CreateCustomData(vtSection32, 0));
            data = factory->Build();
        }
        return data;
    }

private:
    TComPtr<TWorkerDetectLevels> FLevels;
    TComPtr<TWorkerSplitSections> FSplit;
    TComPtr<TWorkerSectionToBitsReSync> FBits;
    TComPtr<TWorkerDestuffBits> FDestuff;
    TComPtr<TWorkerDecodeBitsCAN> FDecode;
};

// Everything a result shows: flags, time stamp and kind of the records and of their frame
// sections, the records' numbers and bytes, the sections, and the axis below them.
std::string Describe(IJXData *data)
{
    if (!data) {
        // Keeps a missing result apart from an empty one, whose text has at least the line with
        // its flags.
        return "nil";
    }
    std::ostringstream text;
    const auto head = [&](IJXData *d) {
        text << "flags " << d->GetFlags() << " time " << d->GetTimeStamp() << " numeric "
             << Supports<IJXDataNumeric>(d) << " linear " << Supports<IJXDataLinear>(d);
        if (const TComPtr<IArrayNew> array = d->GetArray()) {
            text << " type " << array->GetElementType() << " [" << array->GetLow() << ", " << array->GetHigh() << "]";
        }
        text << "\n";
    };
    head(data);
    const TComPtr<IArrayNew> array = data->GetArray();
    for (std::int64_t i = array->GetLow(); i <= array->GetHigh(); ++i) {
        TCANMessage m{};
        array->GetItemRaw(i, &m);
        text << RecordHex(m) << "\n";
    }
    const TComPtr<IJXData> base = data->GetBase();
    if (!base) {
        return text.str();
    }
    head(base.Get());
    const TComPtr<IArrayNew> sections = base->GetArray();
    if (sections && sections->GetLength() > 0) {
        for (const TSection64 &s : ReadSections(sections.Get(), sections->GetElementType() == vtSection32)) {
            text << s.nBegin << ".." << s.nEnd << " ";
        }
        text << "\n";
    }
    if (const TComPtr<IJXData> below = base->GetBase()) {
        head(below.Get());
        TComPtr<IJXDataLinear> axis;
        // The linear axis may lie deeper than the data directly below the sections, so the whole
        // base chain is searched for it.
        if (SupportsInBaseChain(below.Get(), axis)) {
            text << "axis " << axis->GetStart() << " " << axis->GetDelta() << "\n";
        }
    }
    return text.str();
}

// Frames of every kind at 500 kbit/s, each followed by an idle gap of 0 to 19 bits (gaps of
// up to 8 bits join frames into one group): base and extended identifiers, data of long equal
// runs (stuffing), remote frames, DLC above 8, frames not acknowledged, a spoilt CRC, a bit
// turned round (stuffing violations and form errors) and frames cut short.
TBits MixedFrames(std::uint64_t seed)
{
    // The generator's sequence is fixed by the C++ standard and is reduced with % instead of a
    // library distribution, so a seed gives the same bits on each platform. Adding or moving a
    // draw changes all frames after it.
    std::mt19937_64 random(seed);
    TBits bits(30, true);
    for (int k = 0; k < 14; ++k) {
        TCanFrameFields f;
        f.bExtended = random() % 2 == 0;
        f.nID = static_cast<std::uint32_t>(random() & (f.bExtended ? 0x1FFFFFFF : 0x7FF));
        f.bRemote = random() % 8 == 0;
        // One time in eight a DLC of 9 to 15, otherwise 0 to 8.
        f.nDLC = static_cast<std::uint8_t>(random() % 8 == 0 ? 9 + random() % 7 : random() % 9);
        for (std::uint8_t &byte : f.data) {
            // About a third of the bytes each are 0x00, 0xFF and random. The first two produce the
            // long equal runs that force stuff bits.
            byte = random() % 3 == 0 ? 0x00 : random() % 2 == 0 ? 0xFF : static_cast<std::uint8_t>(random());
        }
        f.bAcknowledged = random() % 6 != 0;
        TCanFrameFaults faults;
        // Three of the eight outcomes spoil the frame, each in one way; the other five leave it
        // intact.
        switch (random() % 8) {
        case 0:
            faults.bSpoilCrc = true;
            break;
        case 1:
            faults.nFlipBit = static_cast<int>(1 + random() % 60);
            break;
        case 2:
            faults.nCutAfter = static_cast<int>(20 + random() % 60);
            break;
        default:
            break;
        }
        const TBits frame = CanFrameBits(f, faults);
        bits.insert(bits.end(), frame.begin(), frame.end());
        bits.insert(bits.end(), random() % 20, true);
    }
    // Enough idle bus to close the last frame, even one that was cut short and has no trailer of
    // its own.
    bits.insert(bits.end(), 30, true);
    return bits;
}

TEST(TWorkerCANDecoder, GivesWhatItsStagesGiveOneAfterAnother)
{
    struct TCapture
    {
        const char *name;
        TComPtr<IJXData> record;
    };
    // Only the clock differs from the defaults here: a bit lasts 20.6 samples instead of 20, which
    // the bit stage has to follow by resynchronising.
    TRenderSettings noisy;
    noisy.dClockError = 0.03;
    const std::vector<double> mixed = RenderLevels(MixedFrames(7), {});
    const std::vector<double> oneFrame = RenderLevels(
        [] {
            TBits b(12, true);
            const TBits f = CanFrameBits(ReferenceFrames()[1]);
            b.insert(b.end(), f.begin(), f.end());
            b.insert(b.end(), 12, true);
            return b;
        }(),
        {});
    // Covers both continuity flags, float samples and scaled codes, and signals without any edge.
    // Under the negative gain a higher voltage has a lower code, so level detection on codes must
    // allow for the reversed order.
    const std::vector<TCapture> captures{
        {"reference, continuous", Float64Record(ReferenceVolts(), SampleRate, 5)},
        {"reference, not continuous", Float64Record(ReferenceVolts(), SampleRate, 4)},
        {"mixed frames", Float64Record(mixed, SampleRate, 5)},
        {"mixed frames, a transmitter 3 % slow", Float64Record(RenderLevels(MixedFrames(8), noisy), SampleRate, 5)},
        {"mixed frames as int8 codes", CodeRecord<std::int8_t>(mixed, SampleRate, 5, 0.02)},
        {"mixed frames under a negative gain", CodeRecord<std::int16_t>(mixed, SampleRate, 5, -0.001, 1.0)},
        {"one frame", Float64Record(oneFrame, SampleRate, 5)},
        {"idle only", Float64Record(std::vector<double>(5000, 0.0), SampleRate, 5)},
        {"dominant only", Float64Record(std::vector<double>(5000, 2.0), SampleRate, 5)},
    };
    for (const TCapture &capture : captures) {
        // A scaled record has no array of its own; its length is that of the plain codes it refers
        // to. The seeded cuts need this length.
        const std::int64_t length = capture.record->GetArray() ? capture.record->GetArray()->GetLength()
                                                               : Query<IJXDataScaled>(capture.record.Get())->GetPlainData()->GetArray()->GetLength();
        for (std::uint64_t seed = 0; seed <= 6; ++seed) {
            // Seed 0: one block; else a stream cut at seeded points, also inside frames.
            const int count = seed == 0 ? 1 : 2 + static_cast<int>(seed * 7 % 30);
            SCOPED_TRACE(::testing::Message()
                         << capture.name << ", seed " << seed << ", " << count << " blocks");
            const std::vector<TComPtr<IJXData>> blocks =
                seed == 0 ? std::vector<TComPtr<IJXData>>{capture.record}
                          : SplitBlocks(capture.record.Get(), RandomCuts(seed, length, count));
            // Both sides start new for each stream and see the same blocks in the same order, so
            // their inner states stay comparable.
            TDecoder decoder;
            TStagedDecoder staged;
            std::size_t records = 0;
            for (std::size_t b = 0; b < blocks.size(); ++b) {
                TComPtr<IJXData> result;
                decoder->Process(result, blocks[b].Get());
                const TComPtr<IJXData> expected = staged.Process(blocks[b].Get());
                // Compared after each block and not just at the end, so results must also appear
                // in the same block. The test stops at the first difference because later blocks
                // build on the same state.
                ASSERT_EQ(Describe(result.Get()), Describe(expected.Get())) << "block " << b;
                records += result && result->GetArray() ? static_cast<std::size_t>(result->GetArray()->GetLength()) : 0;
            }
            // Guards against two sides that agree merely because neither decodes anything. The
            // check goes by the name, so a new capture of mixed frames needs this prefix to be
            // covered.
            if (std::string(capture.name).starts_with("mixed frames")) {
                EXPECT_GE(records, 8u);
            }
        }
    }
}

} // namespace
} // namespace kelvara::test
