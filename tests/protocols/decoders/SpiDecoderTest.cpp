/*
 * Tests the path from two sampled lines to SPI words, stage by stage and then as a whole. The
 * synchronous data decoder reads the data line at the clock edges and gives bits over sample
 * positions, the bits-to-words worker packs such bits into words with sections, and the SPI worker
 * gives message records from both lines. Helpers build the input blocks and flatten results into
 * lists of TWord, so that value and section are compared together. Workers keep state between
 * calls, so the stream tests feed one worker its blocks in order and compare the joined words with
 * those of a single uncut block.
 */
#include "DecoderTestSupport.h"
#include "data/arrays/JXArrayObjectStructs.h"
#include "data/arrays/JXDataExceptions.h"
#include "data/arrays/JXRecords.h"
#include "data/arrays/TJXArray.h"
#include "data/objects/JXDataCreation.h"
#include "data/objects/TJXCustomData.h"
#include "protocols/decoders/DecoderSamples.h"
#include "protocols/decoders/DecoderTestChain.h"
#include "protocols/decoders/TWorkerBitsToWord.h"
#include "protocols/decoders/TWorkerDetectEdges.h"
#include "protocols/decoders/TWorkerSPI.h"
#include "protocols/decoders/TWorkerSynchronousDataDecoder.h"
#include "support/BlockSplitter.h"
#include "support/SignalRenderer.h"
#include "support/SpiEncoder.h"

#include <array>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace kelvara::test {
namespace {

// Compares the dynamic type, so a class derived from C passes too. A null array gives false,
// because dynamic_cast of a null pointer is null.
template <class C>
bool IsA(IArrayNew *array)
{
    return dynamic_cast<C *>(array) != nullptr;
}

// One decoded word with the samples it covers. The member order matters, since the expected values
// are written as aggregates: {0xA1, {0, 6}} is value 0xA1 over samples 0 to 6.
struct TWord
{
    std::uint32_t value = 0;
    TSpan section;
    bool operator==(const TWord &) const = default;
};

// GoogleTest finds this operator through the namespace of TWord and prints failed comparisons with
// it. 0xA1 over 0 to 6 prints as "$a1 [0, 6]". The switch back to std::dec is needed because
// std::hex stays set on the stream and would also change the section bounds.
std::ostream &operator<<(std::ostream &out, const TWord &w)
{
    return out << std::hex << "$" << w.value << std::dec << " [" << w.section.nBegin << ", " << w.section.nEnd << "]";
}

// Bits read at the given sample positions (vtIndex32), as the clock sampling gives them.
TComPtr<IJXData> BitsAt(const std::string &bits, const std::vector<std::int32_t> &positions, std::uint32_t flags)
{
    // One 16-bit boolean for each character: '1' becomes 0xFFFF, whatever else stands in the
    // string becomes 0.
    std::vector<std::uint16_t> levels;
    for (const char c : bits) {
        levels.push_back(c == '1' ? 0xFFFF : 0);
    }
    // The result has three layers: the bits on top, their sample positions as base, and the linear
    // sample axis below. Bit i belongs to positions[i], so callers pass as many positions as bits.
    TComPtr<TJXCustomData> at = CreateCustomData(vtUndefined, 0);
    at->SetArray(TJXArray::CreateOfRaw(vtIndex32, positions.data(), static_cast<std::int32_t>(positions.size()), 0));
    at->SetBase(DefaultLinearBase());
    // Both layers get the same flags, so bits and positions agree on which part of a stream they
    // are. Bit 1 is added here, so callers pass only the part that tells first, middle, last or
    // single block.
    at->SetFlags(flags | 1);
    TComPtr<TJXCustomData> data = CreateCustomData(vtUndefined, 0);
    data->SetArray(TJXArray::CreateOfRaw(vtBool16, levels.data(), static_cast<std::int32_t>(levels.size()), 0));
    data->SetBase(at);
    data->SetFlags(flags | 1);
    return data;
}

// The words of a bits-to-words result.
std::vector<TWord> WordsOf(IJXData *words)
{
    // A missing result gives an empty list, just as a result without words does. Tests that must
    // tell the two apart assert the pointer first.
    std::vector<TWord> result;
    if (!words) {
        return result;
    }
    const TComPtr<IArrayNew> array = words->GetArray();
    const std::vector<TSpan> sections = SectionsOf(words->GetBase().Get());
    // Each word needs its own section, as the loop pairs them by index.
    EXPECT_EQ(sections.size(), static_cast<std::size_t>(array->GetLength()));
    for (std::int64_t i = 0; i < array->GetLength(); ++i) {
        // Cleared for each word, because the elements may be 8 or 16 bits wide while the variable
        // has 32. A raw read of a narrow element must not leave upper bytes of an earlier word
        // behind.
        std::uint32_t value = 0;
        // Items are addressed from GetLow(), which need not be 0, while the sections vector counts
        // from 0.
        array->GetItemRaw(array->GetLow() + i, &value);
        result.push_back({value, sections[static_cast<std::size_t>(i)]});
    }
    return result;
}

// The records of a SPI result, each with its section; the word size must be `size`.
std::vector<TWord> MessagesOf(IJXData *messages, std::uint8_t size)
{
    std::vector<TWord> result;
    if (!messages) {
        return result;
    }
    const TComPtr<IArrayNew> array = messages->GetArray();
    EXPECT_TRUE(IsA<TJXArraySPIMessage>(array.Get()));
    const std::vector<TSpan> sections = SectionsOf(messages->GetBase().Get());
    for (std::int64_t i = 0; i < array->GetLength(); ++i) {
        TSPIMessage m{};
        array->GetItemRaw(array->GetLow() + i, &m);
        // The word size is checked here for each record, since TWord has no place for it and a
        // later comparison would not notice a wrong one.
        EXPECT_EQ(m.byValueSize, size);
        result.push_back({m.dwValue, sections[static_cast<std::size_t>(i)]});
    }
    return result;
}

// ---------------------------------------------------------------------------------------------
// Bits to words

TEST(TWorkerBitsToWord, PacksBitsIntoWordsWithTheirSections)
{
    using O = TWorkerBitsToWordBitOrder;
    struct TCase
    {
        const char *name;
        std::string bits;
        std::vector<std::int32_t> positions; // empty: 0, 1, 2, ...
        std::int32_t wordSize;
        O order;
        std::vector<TWord> expected;
    };
    // The two eight-bit cases differ only in order: 10100001 has ones at bits 0, 2 and 7, which
    // read lowest bit first give 1 + 4 + 128 = 0x85. With exactly eight bits the section ends at
    // 6, one before the last bit. With ten bits, bit 8 already opens a next word, so the section
    // ends at 7 although that next word is never completed.
    const TCase cases[] = {
        {"MSB first", "10100001", {}, 8, O::boMSBFirst, {{0xA1, {0, 6}}}},
        {"LSB first", "10100001", {}, 8, O::boLSBFirst, {{0x85, {0, 6}}}},
        {"a word ends before the next word's first bit, the last before its own last bit",
         "1001", {10, 20, 30, 40}, 2, O::boMSBFirst, {{2, {10, 29}}, {1, {30, 39}}}},
        {"ten bits give one word, the last two dropped", "1111111100", {}, 8, O::boMSBFirst, {{0xFF, {0, 7}}}},
        {"seven bits give no word", "1111111", {}, 8, O::boMSBFirst, {}},
        {"32-bit words", std::string(32, '1'), {}, 32, O::boLSBFirst, {{0xFFFFFFFF, {0, 30}}}},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.name);
        TComPtr<TWorkerBitsToWord> worker = NewWorker<TWorkerBitsToWord>();
        // A failed ASSERT returns from the test body at once, so the worker is freed by a scope
        // object and not by a call at the end.
        const TFreeWorkerOnExit free(worker.Get());
        worker->SetWordSize(c.wordSize);
        worker->SetBitOrder(c.order);
        std::vector<std::int32_t> positions = c.positions;
        // Counts i from 0, so this fills an empty list with 0, 1, 2 and so on. A case gives either
        // no positions or one for each bit; a partly filled list would go on with wrong numbers.
        for (std::int32_t i = 0; positions.size() < c.bits.size(); ++i) {
            positions.push_back(i);
        }
        TComPtr<IJXData> words;
        // The temporary made by BitsAt lives until the end of the whole statement, so the raw
        // pointer stays valid throughout Process.
        worker->Process(words, BitsAt(c.bits, positions, 4).Get());
        ASSERT_TRUE(words);
        EXPECT_EQ(WordsOf(words.Get()), c.expected);
        // The input carried flags 5 (4 from the call, 1 from BitsAt); the words carry none of
        // them.
        EXPECT_EQ(words->GetFlags(), 0u);
        EXPECT_EQ(words->GetArray()->GetLow(), 0);
    }
}

// The element type is the narrowest of 8, 16 and 32 bits that holds a word, and the range runs
// from 0 to 2^n - 1. For 12 bits that is vtUInt16 and 4095, for 17 bits vtUInt32 and 131071.
TEST(TWorkerBitsToWord, WordTypeAndRangeFollowTheWordSize)
{
    struct TCase
    {
        std::int32_t wordSize;
        TJXVarType type;
        double max;
    };
    for (const TCase c : {TCase{2, vtUInt8, 3}, TCase{8, vtUInt8, 255}, TCase{12, vtUInt16, 4095},
                          TCase{17, vtUInt32, 131071}, TCase{32, vtUInt32, 4294967295.0}}) {
        SCOPED_TRACE(c.wordSize);
        TComPtr<TWorkerBitsToWord> worker = NewWorker<TWorkerBitsToWord>();
        const TFreeWorkerOnExit free(worker.Get());
        worker->SetWordSize(c.wordSize);
        TComPtr<IJXData> words;
        // A single bit completes no word at any of these sizes. The result must still be there,
        // with its type and range, so that they do not depend on words having been found.
        worker->Process(words, BitsAt("1", {5}, 4).Get());
        ASSERT_TRUE(words);
        EXPECT_EQ(words->GetArray()->GetElementType(), c.type);
        EXPECT_TRUE(IsA<TJXArraySection32>(words->GetBase()->GetArray().Get()));
        const TComPtr<IJXDataRanged> ranged = Query<IJXDataRanged>(words.Get());
        ASSERT_TRUE(ranged);
        EXPECT_EQ(ranged->GetMin(), 0);
        EXPECT_EQ(ranged->GetMax(), c.max);
        // The sections stand on the sample axis of the bit positions.
        EXPECT_TRUE(IsDefaultLinearBase(words->GetBase()->GetBase().Get()));
    }
}

TEST(TWorkerBitsToWord, IgnoresWordSizesOutsideTwoTo32AndAnnouncesChanges)
{
    TComPtr<TWorkerBitsToWord> worker = NewWorker<TWorkerBitsToWord>();
    const TFreeWorkerOnExit free(worker.Get());
    TChangeListener listener;
    worker->FOnPropertyChanged = TOnPropertyChanged(&listener, &TChangeListener::Changed);
    // 1, 33 and -4 are out of range and 8 is the size already set, so none of the four calls may
    // announce anything.
    for (const std::int32_t size : {1, 33, 8, -4}) {
        worker->SetWordSize(size);
    }
    EXPECT_EQ(worker->GetWordSize(), 8);
    worker->SetWordSize(12);
    // MSB first is already the order of a new worker, so only the change to LSB first is
    // announced. The value 7 names no order and leaves LSB first in place.
    worker->SetBitOrder(TWorkerBitsToWordBitOrder::boMSBFirst);
    worker->SetBitOrder(TWorkerBitsToWordBitOrder::boLSBFirst);
    worker->SetBitOrder(static_cast<TWorkerBitsToWordBitOrder>(7));
    EXPECT_EQ(listener.names, (std::vector<std::string>{"WordSize", "BitOrder"}));
    EXPECT_EQ(worker->GetBitOrder(), TWorkerBitsToWordBitOrder::boLSBFirst);
}

// The hard case is a cut right behind a word's last bit. The word's section ends one sample before
// the next bit, and that position is known only when the next block arrives, so the joined words
// match only if the worker carries this over.
TEST(TWorkerBitsToWord, AStreamCutAnywhereGivesTheWordsOfOneBlock)
{
    const std::string bits = "1010000111001010011";
    std::vector<std::int32_t> positions;
    for (std::int32_t i = 0; i < static_cast<std::int32_t>(bits.size()); ++i) {
        positions.push_back(100 + 7 * i);
    }
    TComPtr<TWorkerBitsToWord> whole = NewWorker<TWorkerBitsToWord>();
    const TFreeWorkerOnExit freeWhole(whole.Get());
    whole->SetWordSize(4);
    TComPtr<IJXData> wholeWords;
    whole->Process(wholeWords, BitsAt(bits, positions, 4).Get());
    const std::vector<TWord> expected = WordsOf(wholeWords.Get());
    // 19 bits make four words of 4 bits and leave 3 bits over.
    ASSERT_EQ(expected.size(), 4u);
    // The fourth word is made of bits 12 to 15, 1010. It starts at 100 + 7 * 12 = 184 and ends
    // before bit 16 at 212, so at 211.
    EXPECT_EQ(expected[3], (TWord{0xA, {184, 211}}));

    // Cut after every bit count from 1 to n - 1, and into single bits.
    for (std::size_t cut = 1; cut < bits.size(); ++cut) {
        SCOPED_TRACE(cut);
        TComPtr<TWorkerBitsToWord> worker = NewWorker<TWorkerBitsToWord>();
        const TFreeWorkerOnExit free(worker.Get());
        worker->SetWordSize(4);
        std::vector<TWord> got;
        for (std::size_t from = 0; from < bits.size(); from += cut) {
            const std::size_t to = std::min(bits.size(), from + cut);
            // The first block of a stream carries 0, middle blocks 2 and the last one 6, while a
            // single block carries 4. With a cut of 5 the blocks start at bits 0, 5, 10 and 15 and
            // carry 0, 2, 2 and 6. The first block is never also the last, because cut stays below
            // the bit count.
            const std::uint32_t flags = from == 0 ? 0 : (to == bits.size() ? 6 : 2);
            TComPtr<IJXData> words;
            // Bits and positions are cut at the same indices, so each bit keeps the sample
            // position it has in the whole block.
            worker->Process(words, BitsAt(bits.substr(from, to - from),
                                          {positions.begin() + static_cast<std::ptrdiff_t>(from),
                                           positions.begin() + static_cast<std::ptrdiff_t>(to)},
                                          flags)
                                       .Get());
            const std::vector<TWord> part = WordsOf(words.Get());
            got.insert(got.end(), part.begin(), part.end());
        }
        EXPECT_EQ(got, expected);
    }

    // A new stream (or a single block) forgets the bits left over.
    TComPtr<TWorkerBitsToWord> worker = NewWorker<TWorkerBitsToWord>();
    const TFreeWorkerOnExit free(worker.Get());
    TComPtr<IJXData> words;
    worker->SetWordSize(4);
    // This block opens a stream and leaves 3 bits waiting. If they were kept, the next call would
    // complete a word from sample 1 on, not the expected 0xF over 4 to 6.
    worker->Process(words, BitsAt("101", {1, 2, 3}, 0).Get());
    worker->Process(words, BitsAt("1111", {4, 5, 6, 7}, 4).Get());
    EXPECT_EQ(WordsOf(words.Get()), (std::vector<TWord>{{0xF, {4, 6}}}));
}

TEST(TWorkerBitsToWord, RefusesInputThatIsNotBitsOverPositions)
{
    TComPtr<TWorkerBitsToWord> worker = NewWorker<TWorkerBitsToWord>();
    const TFreeWorkerOnExit free(worker.Get());
    TComPtr<IJXData> words;
    EXPECT_THROW(worker->Process(words, Samples<double>({1, 0}, 4).Get()), EJXDUnsupportedInputData);
    // The values have the right type here, but they stand on floating point samples where sample
    // positions are needed, so the base is checked as well.
    TComPtr<TJXCustomData> overFloats = CreateCustomData(vtBool16, 0);
    overFloats->SetBase(Samples<double>({1, 0}, 4));
    EXPECT_THROW(worker->Process(words, overFloats.Get()), EJXDUnsupportedInputData);
    EXPECT_FALSE(words);

    // The empty result has the form of a real one, sections over a sample axis, with no words and
    // the flag of a single block.
    const TComPtr<IJXData> empty = worker->GetEmptyResult();
    EXPECT_EQ(empty->GetArray()->GetElementType(), vtUInt8);
    EXPECT_EQ(empty->GetFlags(), 4u);
    EXPECT_EQ(SectionsOf(empty->GetBase().Get()), std::vector<TSpan>{});
    EXPECT_EQ(SectionsOf(empty->GetBase()->GetBase().Get()), (std::vector<TSpan>{{0, 0}}));
}

// ---------------------------------------------------------------------------------------------
// Synchronous data decoder

TEST(TWorkerSynchronousDataDecoder, SetsBothDetectorsAndAnnouncesOnce)
{
    TComPtr<TWorkerSynchronousDataDecoder> decoder = NewWorker<TWorkerSynchronousDataDecoder>();
    const TFreeWorkerOnExit free(decoder.Get());
    EXPECT_EQ(decoder->GetHighLevel(), 2.0);
    EXPECT_EQ(decoder->GetLowLevel(), 0.8);
    TChangeListener listener;
    decoder->FOnPropertyChanged = TOnPropertyChanged(&listener, &TChangeListener::Changed);
    decoder->SetHighLevel(1.5);
    decoder->SetLowLevel(0.5);
    // Rising is the edge of a new decoder, so this call changes nothing and only the next one is
    // announced.
    decoder->SetClockEdge(TEdgesToBooleanClockEdge::ceRising);
    decoder->SetClockEdge(TEdgesToBooleanClockEdge::ceFalling);
    EXPECT_EQ(listener.names, (std::vector<std::string>{"HighLevel", "LowLevel", "ClockEdge"}));
    // Each level is set once on the decoder and must reach both edge detectors, yet the listener
    // hears of it once and not once per detector.
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(decoder->DetectEdges(i)->GetHighLevel(), 1.5);
        EXPECT_EQ(decoder->DetectEdges(i)->GetLowLevel(), 0.5);
    }
}

// A data change on the very sample of the clock edge counts as already done: the data line rises
// at 2 and at 6 together with the clock, and both bits read 1. The levels 0 and 3 lie clearly
// outside the default thresholds of 0.8 and 2.0.
TEST(TWorkerSynchronousDataDecoder, ReadsTheDataLineAtTheClockEdges)
{
    // Clock rising at 2 and 6, falling at 5; the data changes to 1 at the rising edge of 6.
    const TComPtr<IJXData> clock = SampleRecord<double>({0, 0, 3, 3, 3, 0, 3, 3}, 1e3, 4);
    const TComPtr<IJXData> data = SampleRecord<double>({0, 0, 3, 3, 0, 0, 3, 3}, 1e3, 4);
    TComPtr<TWorkerSynchronousDataDecoder> decoder = NewWorker<TWorkerSynchronousDataDecoder>();
    const TFreeWorkerOnExit free(decoder.Get());
    TComPtr<IJXData> bits;
    // The slots hold the address of bits, so each Process call below writes its result there.
    const std::array<PIJXData, 1> slots{&bits};

    // A lone line, or no data line yet, gives nothing.
    decoder->Process(std::array<TComPtr<IJXData>, 1>{clock}, slots);
    EXPECT_FALSE(bits);
    // Starts afresh after the call with a lone line, so that the next two calls alone account for
    // the result.
    decoder->InvalidateCache();
    decoder->Process(std::array<TComPtr<IJXData>, 2>{clock, nullptr}, slots);
    EXPECT_FALSE(bits);
    // The clock came with the call before. Bits appear now only because the decoder kept it until
    // the data line arrived.
    decoder->Process(std::array<TComPtr<IJXData>, 2>{nullptr, data}, slots);
    ASSERT_TRUE(bits);
    EXPECT_EQ(BitText(bits->GetArray().Get()), "11");
    const TComPtr<IArrayNew> at = bits->GetBase()->GetArray();
    ASSERT_EQ(at->GetElementType(), vtIndex32);
    std::array<std::int32_t, 2> positions{};
    at->GetItemRaw(at->GetLow(), &positions[0]);
    at->GetItemRaw(at->GetLow() + 1, &positions[1]);
    EXPECT_EQ(positions, (std::array<std::int32_t, 2>{2, 6}));
    EXPECT_EQ(bits->GetFlags(), 1u | 4u);

    // Three lines are too many, and a boolean array is no signal. After these refusals the slot is
    // empty, so the bits of the earlier call cannot be taken for a new result.
    EXPECT_THROW(decoder->Process(std::array<TComPtr<IJXData>, 3>{clock, data, data}, slots),
                 EJXDUnsupportedInputCount);
    EXPECT_THROW(decoder->Process(std::array<TComPtr<IJXData>, 2>{clock, CreateCustomData(vtBool16, 0)}, slots),
                 EJXDUnsupportedInputData);
    EXPECT_FALSE(bits);
}

// ---------------------------------------------------------------------------------------------
// The SPI worker

// Runs both lines through a worker, as one block each or cut into the blocks of a stream that
// arrive one source block at a time.
struct TSpiRun
{
    TComPtr<TWorkerSPI> worker = NewWorker<TWorkerSPI>();
    std::vector<TWord> words;
    std::uint8_t size = 8;
    // Frees the worker when the run goes out of scope, also when a failed ASSERT leaves the test
    // early.
    ~TSpiRun() { worker->Free(); }

    // A null pointer means that this line has no block in this call. The words are appended, so
    // after the last call the list holds the whole stream; a call without a result adds nothing.
    void Call(IJXData *clock, IJXData *data)
    {
        TComPtr<IJXData> result;
        worker->Process(result, std::array<TComPtr<IJXData>, 2>{TComPtr<IJXData>(clock), TComPtr<IJXData>(data)});
        const std::vector<TWord> part = MessagesOf(result.Get(), size);
        words.insert(words.end(), part.begin(), part.end());
    }
};

std::vector<std::uint32_t> Bytes(std::size_t count, std::uint32_t seed)
{
    std::vector<std::uint32_t> values;
    std::uint32_t x = seed;
    for (std::size_t i = 0; i < count; ++i) {
        // The arithmetic is unsigned and wraps at 2^32, so a seed gives the same values on each
        // run. The upper half is kept, which makes values of up to 16 bits and not single bytes:
        // seed 7 starts with 0xCC6C. Tests therefore compare with the words of the capture, not
        // with these values.
        x = x * 1103515245u + 12345u;
        values.push_back(x >> 16);
    }
    return values;
}

TEST(TWorkerSPI, DecodesTheWordsSentInEveryModeAndBitOrder)
{
    struct TCase
    {
        const char *name;
        int mode;
        int wordSize;
        bool bLSBFirst;
    };
    const TCase cases[] = {
        {"mode 0, bytes MSB first (the reference capture)", 0, 8, false},
        {"mode 1 reads at the falling edges", 1, 8, false},
        {"mode 2 reads at the falling edges", 2, 8, false},
        {"mode 3 reads at the rising edges", 3, 8, false},
        {"12-bit words LSB first", 0, 12, true},
        {"32-bit words", 1, 32, false},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.name);
        TSpiSettings settings;
        settings.nMode = c.mode;
        settings.nWordSize = c.wordSize;
        settings.bLSBFirst = c.bLSBFirst;
        const TSpiCapture capture = EncodeSpi(settings, Bytes(40, 7));
        TSpiRun run;
        run.size = static_cast<std::uint8_t>(c.wordSize);
        run.worker->SetMode(static_cast<std::uint8_t>(c.mode));
        // Mode, word size and bit order must match the settings given to the encoder, since the
        // worker cannot learn them from the signal.
        run.worker->BitsToWord()->SetWordSize(c.wordSize);
        run.worker->BitsToWord()->SetBitOrder(c.bLSBFirst ? TWorkerBitsToWordBitOrder::boLSBFirst
                                                          : TWorkerBitsToWordBitOrder::boMSBFirst);
        run.Call(SampleRecord(capture.clock, settings.dSampleRate, 4).Get(),
                 SampleRecord(capture.data, settings.dSampleRate, 4).Get());
        // Must stop the test on a mismatch, because the loop indexes the capture with the worker's
        // word count.
        ASSERT_EQ(run.words.size(), capture.words.size());
        for (std::size_t k = 0; k < run.words.size(); ++k) {
            SCOPED_TRACE(k);
            EXPECT_EQ(run.words[k].value, capture.words[k]);
            EXPECT_EQ(run.words[k].section.nBegin, capture.wordStarts[k]);
            // samplePositions has one entry per bit, so the last bit of word k is at (k + 1) *
            // wordSize - 1; for the first 8-bit word that is index 7.
            const std::int64_t lastBit = capture.samplePositions[(k + 1) * static_cast<std::size_t>(c.wordSize) - 1];
            // A word reaches up to the sample before the next word starts, pauses included. The
            // last word has no successor and ends one sample before its own last bit.
            const std::int64_t end = k + 1 < run.words.size() ? capture.wordStarts[k + 1] - 1 : lastBit - 1;
            EXPECT_EQ(run.words[k].section.nEnd, end);
        }
    }
}

TEST(TWorkerSPI, ModeSelectsTheClockEdgeAndIsAnnounced)
{
    TComPtr<TWorkerSPI> worker = NewWorker<TWorkerSPI>();
    const TFreeWorkerOnExit free(worker.Get());
    EXPECT_EQ(worker->GetMode(), 0);
    TChangeListener listener;
    worker->FOnPropertyChanged = TOnPropertyChanged(&listener, &TChangeListener::Changed);
    const std::pair<std::uint8_t, TEdgesToBooleanClockEdge> modes[] = {
        {1, TEdgesToBooleanClockEdge::ceFalling},
        {2, TEdgesToBooleanClockEdge::ceFalling},
        {3, TEdgesToBooleanClockEdge::ceRising},
        {4, TEdgesToBooleanClockEdge::ceRising},
        {0, TEdgesToBooleanClockEdge::ceRising},
    };
    for (const auto &[mode, edge] : modes) {
        worker->SetMode(mode);
        EXPECT_EQ(worker->SynchronousDataDecoder()->GetClockEdge(), edge) << int{mode};
    }
    EXPECT_EQ(worker->GetMode(), 0);
    // From 0 to 3 the clock edge stays: "Mode" only, the sampler keeps its state.
    EXPECT_EQ(listener.names, (std::vector<std::string>{"ClockEdge", "Mode", "Mode", "ClockEdge", "Mode", "Mode"}));
    // Changes made directly on the inner workers must reach the listener of the SPI worker too.
    worker->BitsToWord()->SetWordSize(16);
    worker->SynchronousDataDecoder()->SetHighLevel(3);
    EXPECT_EQ(listener.names.back(), "HighLevel");
    EXPECT_EQ(listener.names[listener.names.size() - 2], "WordSize");

    const TComPtr<IJXData> empty = worker->GetEmptyResult();
    EXPECT_TRUE(IsA<TJXArraySPIMessage>(empty->GetArray().Get()));
    EXPECT_EQ(empty->GetFlags(), 4u);
    EXPECT_EQ(empty->GetBase()->GetArray()->GetElementType(), vtSection32);
}

TEST(TWorkerSPI, GivesNothingForOneLineAndRefusesADataLineThatIsNoSignal)
{
    const TSpiCapture capture = EncodeSpi({}, {0xA5});
    const TComPtr<IJXData> clock = SampleRecord(capture.clock, 10e6, 4);
    TComPtr<TWorkerSPI> worker = NewWorker<TWorkerSPI>();
    const TFreeWorkerOnExit free(worker.Get());
    TComPtr<IJXData> result;
    worker->Process(result, std::array<TComPtr<IJXData>, 1>{clock});
    EXPECT_FALSE(result);
    // What the lone clock left must not meet the data line of a later call.
    worker->Process(result, std::array<TComPtr<IJXData>, 2>{nullptr, SampleRecord(capture.data, 10e6, 4)});
    EXPECT_FALSE(result);
    // The data line was kept from the call before and now meets its clock. One word 0xA5 comes
    // out, ending a sample before its eighth bit.
    worker->Process(result, std::array<TComPtr<IJXData>, 2>{clock, nullptr});
    ASSERT_TRUE(result);
    EXPECT_EQ(MessagesOf(result.Get(), 8), (std::vector<TWord>{{0xA5, {capture.wordStarts[0], capture.samplePositions[7] - 1}}}));
    // result still holds the word just decoded, so the check after the throw shows that a refused
    // call clears it.
    EXPECT_THROW(worker->Process(result, std::array<TComPtr<IJXData>, 2>{clock, CreateCustomData(vtBool16, 0)}),
                 EJXDUnsupportedInputData);
    EXPECT_FALSE(result);
}

TEST(TWorkerSPI, LinesCutIntoStreamsGiveTheWordsOfOneBlock)
{
    for (std::uint64_t seed = 1; seed <= 10; ++seed) {
        SCOPED_TRACE(::testing::Message() << "seed " << seed);
        TSpiSettings settings;
        // Seeds 1 to 10 run through all four modes, and every third seed uses 12-bit words. Seed
        // 3, for example, takes mode 3 with 12 bits.
        settings.nMode = static_cast<int>(seed % 4);
        settings.nWordSize = seed % 3 == 0 ? 12 : 8;
        settings.nWordsPerBurst = 3;
        const TSpiCapture capture = EncodeSpi(settings, Bytes(12, static_cast<std::uint32_t>(seed)));
        const TComPtr<IJXData> clock = SampleRecord(capture.clock, settings.dSampleRate, 5);
        const TComPtr<IJXData> data = SampleRecord(capture.data, settings.dSampleRate, 5);
        const auto setUp = [&](TSpiRun &run) {
            run.size = static_cast<std::uint8_t>(settings.nWordSize);
            run.worker->SetMode(static_cast<std::uint8_t>(settings.nMode));
            run.worker->BitsToWord()->SetWordSize(settings.nWordSize);
        };
        TSpiRun whole;
        setUp(whole);
        whole.Call(clock.Get(), data.Get());
        ASSERT_EQ(whole.words.size(), capture.words.size());

        const auto length = static_cast<std::int64_t>(capture.clock.size());
        std::vector<std::int64_t> clockCuts = RandomCuts(seed, length, 7);
        // One cut right at a sampled clock edge.
        clockCuts.push_back(capture.samplePositions[seed * 5 % capture.samplePositions.size()]);
        // std::unique removes only equal neighbours, so the cuts are sorted first. The added cut
        // may fall on one of the random ones.
        std::sort(clockCuts.begin(), clockCuts.end());
        clockCuts.erase(std::unique(clockCuts.begin(), clockCuts.end()), clockCuts.end());
        const auto clockBlocks = SplitBlocks(clock.Get(), clockCuts);
        // The data line has its own cuts, so its blocks rarely end where the clock's do and the
        // worker has to hold one line until the other catches up.
        const auto dataBlocks = SplitBlocks(data.Get(), RandomCuts(seed + 50, length, 5));
        for (const bool bClockFirst : {true, false}) {
            SCOPED_TRACE(bClockFirst ? "clock first" : "data line first");
            TSpiRun run;
            setUp(run);
            // The blocks of both lines in the order of their first samples; at a tie the line
            // named first.
            std::size_t c = 0;
            std::size_t d = 0;
            const auto start = [](IJXData *block) { return block->GetArray()->GetLow(); };
            while (c < clockBlocks.size() || d < dataBlocks.size()) {
                // The loop condition guarantees a clock block when the data blocks are used up.
                // Otherwise c is checked before indexing, so with no clock block left the data
                // line goes on. If both blocks start at the same sample, <= picks the clock and <
                // the data line.
                const bool takeClock =
                    d == dataBlocks.size()
                    || (c < clockBlocks.size()
                        && (bClockFirst ? start(clockBlocks[c].Get()) <= start(dataBlocks[d].Get())
                                        : start(clockBlocks[c].Get()) < start(dataBlocks[d].Get())));
                if (takeClock) {
                    run.Call(clockBlocks[c++].Get(), nullptr);
                } else {
                    run.Call(nullptr, dataBlocks[d++].Get());
                }
            }
            // Neither the cuts nor the order of arrival may change a value or a section.
            EXPECT_EQ(run.words, whole.words);
        }
    }
}

} // namespace
} // namespace kelvara::test
