// libFuzzer target: sample blocks of any element type (values, cut points, flags, levels,
// minimum gap and bit duration from the input) through level detection, section splitting,
// re-synchronised bit sampling, destuffing (run length and strictness from the input) and
// CAN frame decoding, stage by stage and through the whole CAN decoder chain; the raw bytes
// also go as one bit frame through destuffing and decoding. Any sanitizer report, a hang, an
// unexpected exception or a broken invariant (sections ascending with a sample between them,
// nEnd >= nBegin, numbering without a gap, no bit array longer than its frame allows, a
// destuffed frame longer than its input, a record whose flags contradict each other or
// whose data bytes go past its DLC, CAN frame data over a base without one frame section per
// record) is a finding. A second part takes two lines (the samples and the samples read
// backwards, over one axis) with block cuts of their own through edge detection, the
// same-index merge and clock sampling, block by block and each line in calls of its own; the
// merged positions must ascend and be numbered on, the sampled positions must be merged
// ones, and the stream must sample what one block of each line samples. The same two lines,
// as an encoder's tracks A and B, go through the pulse decoder likewise: every count must be
// one step from the one before it within a stream, and the stream must count what one block
// of each track counts. The input read once more as an edge stream (positions in any order,
// also outside the block) goes through the edges-to-angle kernel into a block of its own
// size: nothing may be written outside it, and a finite positive cycle must fold every
// number into [0, cycle).
// The same two lines and cuts also go through the SPI worker (mode, word size and bit order
// from the input): every record must carry the word size and a value that fits it, the word
// sections must follow one another without gap or overlap, and the stream must give the
// words of one block of each line.
// The input also goes as float64 samples, in blocks of one stream and as one block, through
// the UART analyser under a configuration from the input: no log line may hold a control
// character, the line states and frame positions must stay in their ranges, and with a fixed
// bit rate and mid level the stream must log what the one block logs once its first frame
// synchronises the decoder.
// Two lines from the input (two-level lines from its bits, or raw numbers) go as SCL and SDA,
// in blocks of one stream, through the I2C analyser at a bus voltage from the input, with the
// inputs swapped, the voltage changed and the log cleared between blocks: the decoder state
// must keep its flags (a transfer flag under every other), the line it builds must be in the
// log, and the log must keep to its limit.
// Built and run by KELVARA_FUZZER=DecoderSamplesFuzzer scripts/fuzz-chunks; not part of the
// tests.
#include "FuzzElementTypes.h"
#include "FuzzInput.h"
#include "common/RangeVariant.h"
#include "common/SampleRoutines.h"
#include "data/arrays/JXDataExceptions.h"
#include "data/arrays/TJXArray.h"
#include "data/objects/JXDataCreation.h"
#include "data/objects/JXDataIndexRoutines.h"
#include "data/objects/JXNestedData.h"
#include "data/objects/TJXCustomData.h"
#include "data/objects/TJXDataLinear.h"
#include "data/objects/TJXDataNumeric.h"
#include "data/objects/TJXDataScaler.h"
#include "protocols/decoders/SectionRecords.h"
#include "protocols/decoders/TSinkI2CAnalyzer.h"
#include "protocols/decoders/TSinkSerialAnalyzer.h"
#include "protocols/decoders/TWorkerBitsToWord.h"
#include "protocols/decoders/TWorkerCANDecoder.h"
#include "protocols/decoders/TWorkerDecodeBitsCAN.h"
#include "protocols/decoders/TWorkerDestuffBits.h"
#include "protocols/decoders/TWorkerDetectEdges.h"
#include "protocols/decoders/TWorkerDetectLevels.h"
#include "protocols/decoders/TWorkerEdgesToAngle.h"
#include "protocols/decoders/TWorkerEdgesToBoolean.h"
#include "protocols/decoders/TWorkerPulseDecoder.h"
#include "protocols/decoders/TWorkerSPI.h"
#include "protocols/decoders/TWorkerSameIndexBase.h"
#include "protocols/decoders/TWorkerSectionToBits.h"
#include "protocols/decoders/TWorkerSplitSections.h"
#include "protocols/decoders/TWorkerSynchronousDataDecoder.h"
#include "signals/SignalFlags.h"
#include "signals/TCustomSource.h"
#include "support/BlockSplitter.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <vector>

namespace kelvara {
namespace {

using TReader = fuzz::TInputReader;
using fuzz::Fail;

// Checks one result of level detection and the numbering across the stream.
void CheckSections(IJXData *sections, std::int64_t &nextNumber, std::int64_t &lastEnd)
{
    const TComPtr<IArrayNew> array = sections->GetArray();
    if (array->GetLow() != nextNumber) {
        Fail("section numbering has a gap");
    }
    bool is32 = array->GetElementType() == vtSection32;
    for (const TSection64 &s : ReadSections(array.Get(), is32)) {
        if (s.nEnd < s.nBegin) {
            Fail("nEnd < nBegin");
        }
        if (s.nBegin < lastEnd + 2) {
            Fail("sections not ascending with a sample between them");
        }
        lastEnd = s.nEnd;
    }
    nextNumber = array->GetHigh() + 1;
}

// The flags of a decoded record agree with its fields.
void CheckRecord(const TCANMessage &m)
{
    const std::uint32_t f = m.dwFlags;
    if ((f & (CAN_ERR_ID | CAN_ERR_RTR)) != 0) {
        Fail("a flag the decoder never sets");
    }
    if ((f & CAN_ERR_SIZE) != 0 && (f & (CAN_ERR_INVALID | CAN_ERR_CRC)) != (CAN_ERR_INVALID | CAN_ERR_CRC)) {
        Fail("a size error without invalid and CRC");
    }
    if ((f & CAN_ERR_INVALID) != 0 && (f & (CAN_ERR_SIZE | CAN_ERR_DLC)) == 0) {
        Fail("invalid without a size or DLC error");
    }
    if (((f & CAN_ERR_DLC) != 0) != (m.wDLC > 8) || m.wDLC > 15) {
        Fail("DLC error and DLC disagree");
    }
    if (((f & CAN_ERR_R0) != 0) != IsTrue(m.bR0) || ((f & CAN_ERR_R1) != 0) != IsTrue(m.bR1)) {
        Fail("reserved-bit flags and fields disagree");
    }
    if (!IsTrue(m.bIDE) && (m.dwID > 0x7FF || IsTrue(m.bR1))) {
        Fail("a base frame with extended fields");
    }
    if (m.dwID > 0x1FFFFFFF || m.wCRC > 0x7FFF) {
        Fail("identifier or CRC too wide");
    }
    const std::size_t bytes = IsTrue(m.bRTR) || m.wDLC > 8 ? 0 : m.wDLC;
    for (std::size_t k = bytes; k < 8; ++k) {
        if (m.byarData[k] != 0) {
            Fail("a data byte past the DLC");
        }
    }
}

// One frame of bits through destuffing and decoding.
void CheckFrame(IArrayNew *bits, std::int32_t maxRun, bool strict)
{
    TComPtr<TJXCustomData> frame = CreateCustomData(vtUndefined, 0);
    frame->SetArray(bits);
    frame->SetFlags(4);
    const TComPtr<IJXData> destuffed = TWorkerDestuffBits::Perform(frame.Get(), maxRun, strict);
    if (!destuffed || destuffed->GetArray()->GetLength() > bits->GetLength()) {
        Fail("destuffed frame longer than its input");
    }
    const TComPtr<IJXData> decoded = TWorkerDecodeBitsCAN::Perform(destuffed.Get());
    if (!decoded || decoded->GetArray()->GetLength() != 1) {
        Fail("a frame without exactly one record");
    }
    TCANMessage m{};
    decoded->GetArray()->GetItemRaw(decoded->GetArray()->GetLow(), &m);
    CheckRecord(m);
}

// The whole chain's result: records, with one frame section each over input with a base,
// each record consistent.
void CheckChainResult(IJXData *result, bool withBase)
{
    if (!result) {
        return;
    }
    const TComPtr<IArrayNew> records = result->GetArray();
    const TComPtr<IJXData> base = result->GetBase();
    if (!records || records->GetElementType() != vtRecord
        || ((withBase || records->GetLength() == 0)
            && (!base || !base->GetArray() || base->GetArray()->GetLength() != records->GetLength()))) {
        Fail("CAN frame data without one frame section per record");
    }
    for (std::int64_t i = records->GetLow(); i <= records->GetHigh(); ++i) {
        TCANMessage m{};
        records->GetItemRaw(i, &m);
        CheckRecord(m);
    }
}


std::vector<std::int64_t> ReadPositions(IArrayNew *array)
{
    std::vector<std::int64_t> result;
    const bool is32 = array->GetElementType() == vtIndex32;
    for (std::int64_t i = array->GetLow(); i <= array->GetHigh(); ++i) {
        std::int64_t p = 0;
        if (is32) {
            std::int32_t q = 0;
            array->GetItemRaw(i, &q);
            p = q;
        } else {
            array->GetItemRaw(i, &p);
        }
        result.push_back(p);
    }
    return result;
}

// Two lines through edge detection, merge and clock sampling, with what was sampled.
struct TTwoLineChain
{
    TComPtr<TWorkerDetectEdges> clock = NewWorker<TWorkerDetectEdges>();
    TComPtr<TWorkerDetectEdges> data = NewWorker<TWorkerDetectEdges>();
    TComPtr<TWorkerSameIndexBase> merge = NewWorker<TWorkerSameIndexBase>();
    TComPtr<TWorkerEdgesToBoolean> sample = NewWorker<TWorkerEdgesToBoolean>();
    std::vector<std::int64_t> positions;
    std::vector<std::uint16_t> bits;
    std::int64_t nextMerged = 0;
    std::int64_t lastMerged = std::numeric_limits<std::int64_t>::min();

    TTwoLineChain(double high, double low, std::uint8_t edge)
    {
        for (TWorkerDetectEdges *w : {clock.Get(), data.Get()}) {
            w->SetHighLevel(high);
            w->SetLowLevel(low);
        }
        sample->SetClockEdge(static_cast<TEdgesToBooleanClockEdge>(edge % 3));
    }
    ~TTwoLineChain()
    {
        clock->Free();
        data->Free();
        merge->Free();
        sample->Free();
    }

    void Call(IJXData *clockBlock, IJXData *dataBlock)
    {
        TComPtr<IJXData> a;
        TComPtr<IJXData> b;
        if (clockBlock) {
            clock->Process(a, clockBlock);
        }
        if (dataBlock) {
            data->Process(b, dataBlock);
        }
        std::array<TComPtr<IJXData>, 2> merged;
        const std::array<TComPtr<IJXData>, 2> in{a, b};
        const std::array<PIJXData, 2> slots{&merged[0], &merged[1]};
        merge->Process(in, slots);
        if (!merged[0]) {
            return;
        }
        if (merged[0]->GetBase().Get() != merged[1]->GetBase().Get()) {
            Fail("merged outputs over different positions");
        }
        const TComPtr<IArrayNew> at = merged[0]->GetBase()->GetArray();
        if ((merged[0]->GetFlags() & 2) == 0) {
            nextMerged = 0;
            lastMerged = std::numeric_limits<std::int64_t>::min();
        }
        if (at->GetLow() != nextMerged || merged[0]->GetArray()->GetLength() != at->GetLength()) {
            Fail("merged positions not numbered on");
        }
        const std::vector<std::int64_t> all = ReadPositions(at.Get());
        for (const std::int64_t p : all) {
            if (p <= lastMerged) {
                Fail("merged positions not ascending");
            }
            lastMerged = p;
        }
        nextMerged = at->GetHigh() + 1;
        if ((merged[0]->GetFlags() & 4) != 0) {
            nextMerged = 0;
            lastMerged = std::numeric_limits<std::int64_t>::min();
        }
        TComPtr<IJXData> sampled;
        const std::array<TComPtr<IJXData>, 2> lines{merged[0], merged[1]};
        const std::array<PIJXData, 1> out{&sampled};
        sample->Process(lines, out);
        if (!sampled) {
            Fail("clock sampling gave nothing for merged lines");
        }
        for (const std::int64_t p : ReadPositions(sampled->GetBase()->GetArray().Get())) {
            if (!std::binary_search(all.begin(), all.end(), p)) {
                Fail("a sample at a position that was not merged");
            }
            positions.push_back(p);
        }
        const TComPtr<IArrayNew> levels = sampled->GetArray();
        for (std::int64_t i = levels->GetLow(); i <= levels->GetHigh(); ++i) {
            std::uint16_t v = 0;
            levels->GetItemRaw(i, &v);
            bits.push_back(v);
        }
    }
};

// Two tracks through the pulse decoder, with the positions and counts it gave.
struct TPulseChain
{
    TComPtr<TWorkerPulseDecoder> decoder = NewWorker<TWorkerPulseDecoder>();
    std::vector<std::int64_t> positions;
    std::vector<double> counts;
    bool bInStream = false;

    TPulseChain(double high, double low)
    {
        decoder->SetHighLevel(high);
        decoder->SetLowLevel(low);
    }
    ~TPulseChain() { decoder->Free(); }

    void Call(IJXData *a, IJXData *b)
    {
        const std::array<TComPtr<IJXData>, 2> in{TComPtr<IJXData>(a), TComPtr<IJXData>(b)};
        TComPtr<IJXData> out;
        decoder->Process(out, in);
        if (!out) {
            return;
        }
        const TComPtr<IArrayNew> array = out->GetArray();
        const TComPtr<IJXDataNumeric> numeric = Query<IJXDataNumeric>(out.Get());
        if (!array || !numeric || !out->GetBase() || !out->GetBase()->GetArray()
            || out->GetBase()->GetArray()->GetLength() != array->GetLength()) {
            Fail("counts without one position each");
        }
        if ((out->GetFlags() & 2) == 0) {
            bInStream = false;
        }
        for (const std::int64_t p : ReadPositions(out->GetBase()->GetArray().Get())) {
            positions.push_back(p);
        }
        for (std::int64_t i = array->GetLow(); i <= array->GetHigh(); ++i) {
            const double count = numeric->GetValue(i);
            if (bInStream && std::fabs(count - counts.back()) != 1) {
                Fail("a count that is not one step from the one before");
            }
            counts.push_back(count);
            bInStream = true;
        }
        if ((out->GetFlags() & 4) != 0) {
            bInStream = false;
        }
    }
};

// The SPI worker over two lines, with the words and sections it gave.
struct TSpiChain
{
    TComPtr<TWorkerSPI> worker = NewWorker<TWorkerSPI>();
    std::vector<std::uint32_t> words;
    std::vector<TSection64> sections;
    std::int32_t wordSize;

    TSpiChain(double high, double low, std::uint8_t mode, std::int32_t size, bool lsbFirst)
        : wordSize(size)
    {
        worker->SynchronousDataDecoder()->SetHighLevel(high);
        worker->SynchronousDataDecoder()->SetLowLevel(low);
        worker->SetMode(mode);
        worker->BitsToWord()->SetWordSize(size);
        worker->BitsToWord()->SetBitOrder(lsbFirst ? TWorkerBitsToWordBitOrder::boLSBFirst
                                                   : TWorkerBitsToWordBitOrder::boMSBFirst);
    }
    ~TSpiChain() { worker->Free(); }

    void Call(IJXData *clockBlock, IJXData *dataBlock)
    {
        TComPtr<IJXData> result;
        const std::array<TComPtr<IJXData>, 2> in{TComPtr<IJXData>(clockBlock), TComPtr<IJXData>(dataBlock)};
        worker->Process(result, in);
        if (!result) {
            return;
        }
        const TComPtr<IArrayNew> records = result->GetArray();
        const TComPtr<IJXData> base = result->GetBase();
        if (!base || !base->GetArray() || base->GetArray()->GetLength() != records->GetLength()
            || records->GetLength() == 0) {
            Fail("SPI records without one word section each");
        }
        const bool is32 = base->GetArray()->GetElementType() == vtSection32;
        const std::vector<TSection64> spans = ReadSections(base->GetArray().Get(), is32);
        for (std::int64_t i = records->GetLow(); i <= records->GetHigh(); ++i) {
            TSPIMessage m{};
            records->GetItemRaw(i, &m);
            if (m.byValueSize != wordSize || (wordSize < 32 && (m.dwValue >> wordSize) != 0)) {
                Fail("an SPI record that does not fit its word size");
            }
            words.push_back(m.dwValue);
        }
        for (const TSection64 &span : spans) {
            if (span.nEnd < span.nBegin || (!sections.empty() && span.nBegin != sections.back().nEnd + 1)) {
                Fail("SPI word sections overlap, leave a gap or run backwards");
            }
            sections.push_back(span);
        }
    }
    bool operator==(const TSpiChain &other) const
    {
        if (words != other.words || sections.size() != other.sections.size()) {
            return false;
        }
        for (std::size_t i = 0; i < sections.size(); ++i) {
            if (sections[i].nBegin != other.sections[i].nBegin || sections[i].nEnd != other.sections[i].nEnd) {
                return false;
            }
        }
        return true;
    }
};

// The samples as a clock line and the samples read backwards as a data line, each cut at
// points of its own, through the two-line chain in several orders.
void CheckTwoLines(TJXVarType type,
                   const std::vector<std::uint8_t> &raw,
                   std::size_t count,
                   bool withBase,
                   bool scaled,
                   double high,
                   double low,
                   std::uint8_t edge,
                   std::uint64_t seed,
                   int blocks)
{
    const auto elementSize = static_cast<std::size_t>(JXVarTypeSize(type));
    std::vector<std::uint8_t> reversed(raw.size());
    for (std::size_t i = 0; i < count; ++i) {
        std::memcpy(&reversed[i * elementSize], &raw[(count - 1 - i) * elementSize], elementSize);
    }
    TComPtr<TJXDataLinear> axis = NewData<TJXDataLinear>(true);
    axis->SetDelta(1);
    auto line = [&](const std::vector<std::uint8_t> &bytes) {
        TComPtr<TJXDataNumeric> record = NewData<TJXDataNumeric>();
        record->SetArray(TJXArray::CreateOfRaw(type, bytes.data(), static_cast<std::int32_t>(count), 0));
        record->SetFlags(5);
        if (withBase) {
            record->SetBase(axis);
        }
        TComPtr<IJXData> input = record;
        if (scaled) {
            input = NewData<TJXDataScaler>(input, 0.5, 1.0, WideString(u"V"));
        }
        return input;
    };
    const TComPtr<IJXData> clockLine = line(raw);
    const TComPtr<IJXData> dataLine = line(reversed);
    const auto length = static_cast<std::int64_t>(count);
    const auto clockBlocks = test::SplitBlocks(clockLine.Get(), test::RandomCuts(seed, length, blocks));
    const auto dataBlocks =
        test::SplitBlocks(dataLine.Get(), test::RandomCuts(seed * 31 + 7, length, 1 + (blocks * 5) % 8));
    try {
        TTwoLineChain whole(high, low, edge);
        whole.Call(test::SplitBlocks(clockLine.Get(), {})[0].Get(), test::SplitBlocks(dataLine.Get(), {})[0].Get());
        TTwoLineChain separate(high, low, edge);
        for (const auto &block : clockBlocks) {
            separate.Call(block.Get(), nullptr);
        }
        for (const auto &block : dataBlocks) {
            separate.Call(nullptr, block.Get());
        }
        TTwoLineChain together(high, low, edge);
        for (std::size_t i = 0; i < std::max(clockBlocks.size(), dataBlocks.size()); ++i) {
            together.Call(i < clockBlocks.size() ? clockBlocks[i].Get() : nullptr,
                          i < dataBlocks.size() ? dataBlocks[i].Get() : nullptr);
        }
        if ((separate.positions != whole.positions || separate.bits != whole.bits
                         || together.positions != whole.positions || together.bits != whole.bits)) {
            Fail("a stream cut per line samples other bits than one block");
        }
        TPulseChain wholePulse(high, low);
        wholePulse.Call(test::SplitBlocks(clockLine.Get(), {})[0].Get(), test::SplitBlocks(dataLine.Get(), {})[0].Get());
        TPulseChain separatePulse(high, low);
        for (std::size_t i = 0; i < std::max(clockBlocks.size(), dataBlocks.size()); ++i) {
            if (i < dataBlocks.size()) {
                separatePulse.Call(nullptr, dataBlocks[i].Get());
            }
            if (i < clockBlocks.size()) {
                separatePulse.Call(clockBlocks[i].Get(), nullptr);
            }
        }
        if (separatePulse.positions != wholePulse.positions || separatePulse.counts != wholePulse.counts) {
            Fail("a stream cut per track counts otherwise than one block");
        }

        const auto mode = static_cast<std::uint8_t>(edge % 4);
        const auto wordSize = static_cast<std::int32_t>(2 + seed % 31);
        const bool lsbFirst = (edge & 4) != 0;
        TSpiChain spiWhole(high, low, mode, wordSize, lsbFirst);
        spiWhole.Call(test::SplitBlocks(clockLine.Get(), {})[0].Get(), test::SplitBlocks(dataLine.Get(), {})[0].Get());
        TSpiChain spiSeparate(high, low, mode, wordSize, lsbFirst);
        for (const auto &block : dataBlocks) {
            spiSeparate.Call(nullptr, block.Get());
        }
        for (const auto &block : clockBlocks) {
            spiSeparate.Call(block.Get(), nullptr);
        }
        TSpiChain spiTogether(high, low, mode, wordSize, lsbFirst);
        for (std::size_t i = 0; i < std::max(clockBlocks.size(), dataBlocks.size()); ++i) {
            spiTogether.Call(i < clockBlocks.size() ? clockBlocks[i].Get() : nullptr,
                             i < dataBlocks.size() ? dataBlocks[i].Get() : nullptr);
        }
        if (!(spiSeparate == spiWhole) || !(spiTogether == spiWhole)) {
            Fail("a stream cut per line gives other SPI words than one block");
        }
    } catch (const EJXDUnsupportedInputDataType &) {
        Fail("edge detection refused a sample type");
    }
}

} // namespace
} // namespace kelvara

namespace kelvara {
namespace {

void CheckEdgesToAngle(const std::uint8_t *data, std::size_t size)
{
    TReader in(data, size);
    TEdgesToAngleSettings settings;
    settings.dPulsesPerRevolution = in.Number();
    settings.nPulsesPerGap = in.Take<std::int8_t>();
    settings.dAngleOffset = in.Number();
    settings.dAngleModulo = in.Number();
    settings.Direction = (in.Take<std::uint8_t>() & 1) != 0 ? TAngleDirection::adReverse : TAngleDirection::adNormal;
    const std::int64_t low = in.Take<std::int16_t>();
    const std::size_t count = in.Take<std::uint16_t>() % 4096;
    const bool wide = (in.Take<std::uint8_t>() & 1) != 0;
    std::vector<std::int64_t> edges;
    while (in.Left() > 0 && edges.size() < 4096) {
        const auto kind = in.Take<std::uint8_t>();
        const std::int64_t last = edges.empty() ? low : edges.back();
        // Mostly a step forward, sometimes any position.
        edges.push_back(kind < 200 ? last + kind % 64 : std::int64_t{in.Take<std::int16_t>()} * (kind % 8 + 1));
    }
    std::vector<double> out(count);
    if (wide) {
        EdgesToAngle(std::span<const std::int64_t>(edges), low, out, settings);
    } else {
        std::vector<std::int32_t> narrow(edges.begin(), edges.end());
        EdgesToAngle(std::span<const std::int32_t>(narrow), low, out, settings);
    }
    const double m = settings.dAngleModulo;
    if (m > 0 && std::isfinite(m) && !edges.empty()) {
        for (const double v : out) {
            if (!std::isnan(v) && !(v >= 0 && v < m)) {
                Fail("an angle outside its cycle");
            }
        }
    }
}

} // namespace
} // namespace kelvara

namespace kelvara {
namespace {

// A serial line of float64 samples, block by block.
class TSerialLineSource : public TCustomSource
{
public:
    explicit TSerialLineSource(IInterface *controller = nullptr)
        : TCustomSource(controller)
    {
        SetDataTypeSI(dtFloat64);
        SetResolution(64);
    }
    void Send(std::vector<double> samples, std::uint32_t changes)
    {
        FSamples = std::move(samples);
        SetDataSize(static_cast<std::int64_t>(FSamples.size()));
        Changed(changes);
    }
    void *GetDataPointer() override { return FSamples.empty() ? nullptr : FSamples.data(); }

protected:
    TCustomSignal *NewInstance() const override { return CreateObject<TSerialLineSource>(); }

private:
    std::vector<double> FSamples;
};

// The log of one analyser fed the samples in `blocks` blocks of one stream.
std::vector<WideString> DecodeSerial(const TSerialAnalyzerSettings1 &config,
                                     double sampleRate,
                                     const std::vector<double> &samples,
                                     int blocks)
{
    const TComPtr<ISink> ref(static_cast<ISink *>(CreateObject<TSinkSerialAnalyzer>()));
    auto *sink = static_cast<TSinkSerialAnalyzer *>(ref.Get());
    *sink->EntryConfig(0) = config;
    const TComPtr<TSerialLineSource> source(CreateObject<TSerialLineSource>());
    source->SetSampleFrequency(sampleRate);
    if (sink->ConnectSource(source.Get()) < 0) {
        return {};
    }
    const std::size_t step = samples.size() / static_cast<std::size_t>(blocks) + 1;
    for (std::size_t at = 0; at < samples.size(); at += step) {
        const std::size_t end = std::min(samples.size(), at + step);
        source->Send(std::vector<double>(samples.begin() + static_cast<std::ptrdiff_t>(at),
                                         samples.begin() + static_cast<std::ptrdiff_t>(end)),
                     ChangeNewData | (at > 0 ? ChangeStreamContinues : 0));
        const TSerialAnalyzerLine *line = sink->Line(0);
        if (line->State > 2 || line->Capture.BitsDone > line->Config.Length + 1
            || (line->Capture.BitsDone >= 0 && !(line->Capture.Position >= 0))) {
            Fail("UART line state out of range");
        }
    }
    const auto &lines = sink->Log().Lines();
    for (const WideString &line : lines) {
        for (const char16_t c : line) {
            if (c < 0x20 || c == 0x7F) {
                Fail("a control character in the UART log");
            }
        }
    }
    (void)sink->DisconnectSources();
    return {lines.begin(), lines.end()};
}

// Whether the first start bit of the line begins a frame that passes its checks. Only then
// does a stream synchronise where its one block does: a frame that fails sends the decoder to
// the next idle sample after its start, and the samples of an earlier block that lie between
// are gone in a stream.
bool FirstFramePasses(const TSerialAnalyzerSettings1 &config,
                      double samplesPerBit,
                      const std::vector<double> &samples)
{
    const bool normal = config.SignalType == stNormal;
    std::size_t start = 0;
    while (start < samples.size()
           && !(normal ? samples[start] > config.MidLevel : samples[start] < config.MidLevel)) {
        ++start;
    }
    TSerialAnalyzerFrame frame;
    double position = static_cast<double>(start) + samplesPerBit / 2;
    for (int k = 0; k <= config.Length; ++k, position += samplesPerBit) {
        if (!(position < static_cast<double>(samples.size()))) {
            return false;
        }
        const double v = samples[static_cast<std::size_t>(position)];
        frame.AddBit(normal ? v < config.MidLevel : v > config.MidLevel);
    }
    return CheckFrame(config, frame) == sfcOK;
}

void CheckSerialAnalyzer(const std::uint8_t *data, std::size_t size)
{
    RegisterRangeVariantType();
    TReader in(data, size);
    TSerialAnalyzerSettings1 config;
    std::uint8_t bytes[18];
    for (std::uint8_t &b : bytes) {
        b = in.Take<std::uint8_t>();
    }
    SettingsFromBytes(config, bytes, sizeof bytes);
    const auto kind = in.Take<std::uint8_t>();
    // Mostly a plausible rate; sometimes any number.
    const double sampleRate = kind < 200 ? 1000.0 * (1 + kind) : in.Number();
    const int blocks = 1 + in.Take<std::uint8_t>() % 16;
    // Two-level lines from the bits of the input, or raw numbers.
    std::vector<double> samples;
    if ((kind & 1) == 0) {
        const auto run = 1 + in.Take<std::uint8_t>() % 32;
        while (in.Left() > 0 && samples.size() < 65536) {
            const auto b = in.Take<std::uint8_t>();
            for (int k = 0; k < 8; ++k) {
                samples.insert(samples.end(), static_cast<std::size_t>(run), ((b >> k) & 1) ? 5.0 : -5.0);
            }
        }
    } else {
        while (in.Left() > 0 && samples.size() < 4096) {
            samples.push_back(in.Number());
        }
    }
    const std::vector<WideString> stream = DecodeSerial(config, sampleRate, samples, blocks);
    if (blocks > 1 && config.BitRate != -1 && !config.AutoMidLevel && sampleRate > 0
        && sampleRate / config.BitRate > 1.9 && std::isfinite(sampleRate)
        && FirstFramePasses(config, sampleRate / config.BitRate, samples)) {
        if (DecodeSerial(config, sampleRate, samples, 1) != stream) {
            Fail("a UART stream logs other lines than its one block");
        }
    }
}

void CheckI2CState(TSinkI2CAnalyzer &sink)
{
    const std::uint32_t status = sink.Status();
    if ((status & ~15U) != 0 || (status != 0 && (status & TSinkI2CAnalyzer::StatusTransfer) == 0)) {
        Fail("I2C status out of range");
    }
    const std::size_t count = sink.Log().Count();
    if (count > 0 && sink.CurrentLine() >= count) {
        Fail("the I2C line being built is not in the log");
    }
    if (count > TSerialAnalyzerLog::MaxLines + 64) {
        Fail("the I2C log passes its limit");
    }
}

void CheckI2CAnalyzer(const std::uint8_t *data, std::size_t size)
{
    RegisterRangeVariantType();
    TReader in(data, size);
    const auto kind = in.Take<std::uint8_t>();
    const double voltage = kind < 100 ? 3.3 : kind < 200 ? 5.0 : in.Number();
    const int blocks = 1 + in.Take<std::uint8_t>() % 16;
    const auto actions = in.Take<std::uint16_t>();
    std::vector<double> scl;
    std::vector<double> sda;
    if ((kind & 1) == 0) {
        // Each byte: bits 0..3 SCL, bits 4..7 SDA, `run` samples a bit.
        const auto run = 1 + in.Take<std::uint8_t>() % 8;
        while (in.Left() > 0 && scl.size() < 65536) {
            const auto b = in.Take<std::uint8_t>();
            for (int k = 0; k < 4; ++k) {
                scl.insert(scl.end(), static_cast<std::size_t>(run), ((b >> k) & 1) ? voltage : 0.0);
                sda.insert(sda.end(), static_cast<std::size_t>(run), ((b >> (k + 4)) & 1) ? voltage : 0.0);
            }
        }
    } else {
        while (in.Left() > 0 && scl.size() < 4096) {
            scl.push_back(in.Number());
            sda.push_back(in.Number());
        }
    }
    const TComPtr<ISink> ref(static_cast<ISink *>(CreateObject<TSinkI2CAnalyzer>()));
    auto *sink = static_cast<TSinkI2CAnalyzer *>(ref.Get());
    sink->SetVoltage(voltage);
    const TComPtr<TSerialLineSource> clock(CreateObject<TSerialLineSource>());
    const TComPtr<TSerialLineSource> line(CreateObject<TSerialLineSource>());
    if (sink->ConnectSource(clock.Get()) < 0) {
        return;
    }
    // Sometimes only one line: nothing is decoded.
    const bool both = (actions & 1) != 0 && sink->ConnectSource(line.Get()) >= 0;
    const std::size_t step = scl.size() / static_cast<std::size_t>(blocks) + 1;
    int index = 0;
    for (std::size_t at = 0; at < scl.size(); at += step, ++index) {
        const std::size_t end = std::min(scl.size(), at + step);
        const std::uint32_t changes = ChangeNewData | (at > 0 ? ChangeStreamContinues : 0);
        auto part = [&](const std::vector<double> &v) {
            return std::vector<double>(v.begin() + static_cast<std::ptrdiff_t>(at),
                                       v.begin() + static_cast<std::ptrdiff_t>(end));
        };
        // Blocks of the two lines may differ in length.
        std::vector<double> second = part(sda);
        if ((actions >> 12) == static_cast<unsigned>(index)) {
            second.resize(second.size() / 2);
        }
        clock->HoldChanges(true);
        line->HoldChanges(true);
        clock->Send(part(scl), changes);
        line->Send(std::move(second), changes);
        clock->ReleaseChanges();
        line->ReleaseChanges();
        CheckI2CState(*sink);
        const unsigned act = (actions >> (1 + (index % 5) * 2)) & 3;
        if (act == 1) {
            sink->ClearLog();
        } else if (act == 2 && both) {
            sink->SwapInputs();
        } else if (act == 3) {
            sink->SetVoltage(sink->GetVoltage() == 5.0 ? 3.3 : 5.0);
        }
        CheckI2CState(*sink);
    }
    (void)sink->DisconnectSources();
}

} // namespace
} // namespace kelvara

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    using namespace kelvara;
    CheckEdgesToAngle(data, size);
    CheckSerialAnalyzer(data, size);
    CheckI2CAnalyzer(data, size);
    TReader in(data, size);
    const TJXVarType type = fuzz::PickType(in, fuzz::NumberTypes);
    const auto options = in.Take<std::uint8_t>();
    const bool withBase = (options & 1) != 0;
    const bool continuous = (options & 2) != 0;
    const bool scaled = (options & 4) != 0;
    const double active = in.Number();
    const double inactive = (options & 8) != 0 ? active : in.Number();
    const double minGap = in.Number();
    const double bitDuration = in.Number();
    const double samplePosition = in.Number();
    const int blocks = 1 + in.Take<std::uint8_t>() % 8;
    const auto stuffing = in.Take<std::uint8_t>();
    const std::int32_t maxRun = stuffing % 8;
    const bool strict = (stuffing & 8) != 0;

    const auto elementSize = static_cast<std::size_t>(JXVarTypeSize(type));
    const std::size_t count = std::min<std::size_t>(in.Left() / elementSize, 2048);
    std::vector<std::uint8_t> raw(count * elementSize);
    for (std::uint8_t &b : raw) {
        b = in.Take<std::uint8_t>();
    }
    TComPtr<TJXDataNumeric> record = NewData<TJXDataNumeric>();
    record->SetArray(TJXArray::CreateOfRaw(type, raw.data(), static_cast<std::int32_t>(count), 0));
    record->SetFlags(continuous ? 5 : 4);
    if (withBase) {
        TComPtr<TJXDataLinear> axis = NewData<TJXDataLinear>(true);
        axis->SetDelta(1);
        record->SetBase(axis);
    }
    TComPtr<IJXData> input = record;
    if (scaled) {
        input = NewData<TJXDataScaler>(input, 0.5, 1.0, WideString(u"V"));
    }
    const std::vector<TComPtr<IJXData>> parts =
        test::SplitBlocks(input.Get(), test::RandomCuts(size, static_cast<std::int64_t>(count), blocks));

    TComPtr<TWorkerDetectLevels> detect = NewWorker<TWorkerDetectLevels>();
    TComPtr<TWorkerSplitSections> split = NewWorker<TWorkerSplitSections>();
    TComPtr<TWorkerSectionToBitsReSync> bits = NewWorker<TWorkerSectionToBitsReSync>();
    TComPtr<TWorkerCANDecoder> chain = NewWorker<TWorkerCANDecoder>();
    chain->SetBitRate(bitDuration != 0 ? 1 / bitDuration : 0);
    try {
        chain->SetHighLevel(active);
        chain->SetLowLevel(inactive);
    } catch (const Exception &) {
    }
    try {
        detect->SetActiveLevel(active);
        detect->SetInactiveLevel(inactive);
    } catch (const Exception &) {
        // NaN and infinite levels are refused; the levels stay 0.
    }
    split->SetMinDistance(minGap);
    bits->SetBitDuration(bitDuration);
    bits->SetSamplePosition(samplePosition);
    bits->SetInvert((options & 16) != 0);

    std::int64_t nextSection = 0;
    std::int64_t lastEnd = std::numeric_limits<std::int64_t>::min() / 2;
    std::int64_t nextGroup = 0;
    {
        // The raw bytes' low bits as one frame.
        std::vector<std::uint16_t> raw16(std::min<std::size_t>(raw.size(), 160));
        for (std::size_t i = 0; i < raw16.size(); ++i) {
            raw16[i] = (raw[i] & 1) != 0 ? 0xFFFF : 0;
        }
        CheckFrame(TJXArray::CreateOfRaw(vtBool16, raw16.data(), static_cast<std::int32_t>(raw16.size()), 0).Get(),
                   maxRun, strict);
    }
    for (const TComPtr<IJXData> &block : parts) {
        TComPtr<IJXData> decoded;
        try {
            chain->Process(decoded, block.Get());
        } catch (const EJXDUnsupportedInputDataType &) {
            if (type != vtUInt64) {
                Fail("the CAN chain refused an element type");
            }
        } catch (const EJXData &) {
            // A base without a linear axis is refused by the splitter.
        }
        CheckChainResult(decoded.Get(), withBase);
        TComPtr<IJXData> sections;
        try {
            detect->Process(sections, block.Get());
        } catch (const EJXDUnsupportedInputDataType &) {
            if (type != vtUInt64) {
                Fail("element type refused");
            }
            break;
        } catch (const EJXData &) {
            // A level that scales to no integer (never with these views).
            Fail("level detection raised");
        }
        if (!sections) {
            continue;
        }
        CheckSections(sections.Get(), nextSection, lastEnd);
        TComPtr<IJXData> groups;
        split->Process(groups, sections.Get());
        if (!groups) {
            continue;
        }
        const TComPtr<IArrayNew> elements = groups->GetArray();
        if (elements->GetLow() != nextGroup) {
            Fail("group numbering has a gap");
        }
        for (std::int64_t i = 0; i < elements->GetLength(); ++i) {
            const TComPtr<IJXData> group = NestedElementAt(elements.Get(), i);
            TIndexRange range;
            if (withBase && !GetSectionOfData(group->GetBase().Get(), range)) {
                Fail("group without its frame range");
            }
            TComPtr<IJXData> frame;
            bits->Process(frame, group.Get());
            if (!frame) {
                continue;
            }
            const TComPtr<IArrayNewAccessor> access = frame->GetArray()->GetAccessor();
            const TComPtr<IArrayNew> bitArray = static_cast<const TComPtr<IArrayNew> *>(access->GetDataPointer())[0];
            CheckFrame(bitArray.Get(), maxRun, strict);
            const std::int64_t n = group->GetArray()->GetLength();
            if (withBase) {
                const double span = double(range.Last - range.First) / bitDuration;
                if (bitDuration > 0 && double(bitArray->GetLength()) > std::nearbyint(span) + double(n) + 1) {
                    Fail("bit array longer than its frame allows");
                }
            }
        }
        if ((block->GetFlags() & 4) == 0) {
            nextGroup = elements->GetHigh() + 1;
        }
    }
    CheckTwoLines(type, raw, count, withBase, scaled, active, inactive, options >> 5, size, blocks);
    detect->Free();
    split->Free();
    bits->Free();
    chain->Free();
    return 0;
}
