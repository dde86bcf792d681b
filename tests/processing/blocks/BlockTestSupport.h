#pragma once

#include "chunkfiles/TIFFHelper.h"
#include "chunkfiles/TIFFStream.h"
#include "common/RangeVariant.h"
#include "platform/rtl/TMemoryStream.h"
#include "signals/TCustomSink.h"
#include "support/SignalGraphTestSupport.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

namespace kelvara::block_test {

using graph_test::TSampleSource;

// A block of class T, with the range variant that outputs show registered.
template <class T>
TComPtr<T> NewBlock()
{
    RegisterRangeVariantType();
    return TComPtr<T>(CreateObject<T>());
}

// A Float64 input at `rate` Hz with the range low .. high (a source publishes its range as
// the range variant, registered here as for blocks).
inline TComPtr<TSampleSource> Input(std::vector<double> samples,
                                    double startVal = 0,
                                    double low = -1,
                                    double high = 1,
                                    double rate = 1000)
{
    RegisterRangeVariantType();
    TComPtr<TSampleSource> source = CreateObject<TSampleSource>();
    source->SetSampleFrequency(rate);
    source->SetStartVal(startVal);
    source->SetMinMaxVal(low, high, true);
    source->SetBlock(std::move(samples));
    return source;
}

// Announces `samples` as the input's next block, continuing the stream or not.
inline void SendBlock(TSampleSource &input, std::vector<double> samples, bool continues)
{
    input.HoldChanges(false);
    input.SetBlock(std::move(samples));
    input.Announce(0x80000000U | (continues ? 0x40000000U : 0U));
    input.ReleaseChanges();
}

// A sink that records each notification of its source with the samples in place then.
class TRecordingSink : public TCustomSink
{
public:
    TRecordingSink() { FSupportedDataTypesSI = 0x801FFFFF; }

    std::vector<std::uint32_t> Flags;
    std::vector<std::vector<double>> Seen;

protected:
    TCustomSignal *NewInstance() const override { return CreateObject<TRecordingSink>(); }
    void SourceChanged(ISource *aSource, std::uint32_t dwChanges) override
    {
        Flags.push_back(dwChanges);
        const auto *samples = static_cast<const double *>(aSource->GetDataPointer());
        Seen.emplace_back(samples, samples + (samples != nullptr ? aSource->GetDataSize() : 0));
        TCustomSink::SourceChanged(aSource, dwChanges);
    }
};

// Disconnects the blocks' inputs at the end of a test, which ends the references that
// connections hold both ways.
class TUnlink
{
public:
    TUnlink(std::initializer_list<TCustomSink *> blocks)
        : FBlocks(blocks)
    {}
    ~TUnlink()
    {
        for (TCustomSink *block : FBlocks) {
            (void)block->DisconnectSources();
        }
    }
    TUnlink(const TUnlink &) = delete;
    TUnlink &operator=(const TUnlink &) = delete;

private:
    std::vector<TCustomSink *> FBlocks;
};

// A chunk file in memory to save blocks into and load them from.
class TMemoryChunks
{
public:
    TMemoryChunks()
        : IFF(CreateObject<TIFFStream>(&Stream, false, false))
    {}
    ~TMemoryChunks() { IFF->Free(); }
    TMemoryChunks(const TMemoryChunks &) = delete;
    TMemoryChunks &operator=(const TMemoryChunks &) = delete;

    PChunkItem Save(TCustomSignal *signal, std::uint32_t options = 0)
    {
        PChunkItem chunk = IFF->Root();
        bool parent = true;
        (void)signal->SaveToIFFStream(IFF, chunk, parent, options);
        return chunk;
    }
    std::vector<std::uint8_t> Field(PChunkItem chunk, const char *id)
    {
        TIFFHelper fields(IFF, chunk);
        std::vector<std::uint8_t> bytes(fields.GetSize(TFourChars::FromText(id)));
        (void)fields.Read(
            TFourChars::FromText(id), bytes.data(), static_cast<std::uint32_t>(bytes.size()));
        return bytes;
    }
    bool Has(PChunkItem chunk, const char *id)
    {
        return TIFFHelper(IFF, chunk).Contains(TFourChars::FromText(id));
    }
    // Whether any chunk below `chunk` is a sample-data chunk "DATA".
    static bool HasSamples(PChunkItem chunk)
    {
        for (PChunkItem child = chunk->pDeeper; child != nullptr; child = child->pLower) {
            if (child->sID == TFourChars::FromText("DATA") || HasSamples(child)) {
                return true;
            }
        }
        return false;
    }

    TMemoryStream Stream;
    TIFFStream *IFF;
};

} // namespace kelvara::block_test
