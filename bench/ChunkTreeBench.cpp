// The chunk tree's model initialising every child node of one container in order, with a
// selection filter that matches every tenth chunk, against a plain walk over the same chunk
// items by their next-sibling link with the same filter test. Each node reaches its chunk
// from its previous sibling, so the ratio stays flat as the count grows. The machine is
// shared, so run interleaved repetitions, e.g.
//   --benchmark_repetitions=15 --benchmark_enable_random_interleaving=true
// and compare the medians.
#include "chunkfiles/TIFFStream.h"
#include "chunkfiles/ui/TIFFTreeModel.h"
#include "platform/rtl/TMemoryStream.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace kelvara {
namespace {

std::string LE(std::uint32_t value)
{
    std::string bytes(4, '\0');
    for (int i = 0; i < 4; ++i) {
        bytes[static_cast<std::size_t>(i)] = static_cast<char>(value >> (8 * i));
    }
    return bytes;
}

// One "RIFF" container holding `count` data chunks of two bytes; every tenth is a "hit ".
struct TChunkFile
{
    explicit TChunkFile(std::int64_t count)
    {
        std::string content = "TEST";
        for (std::int64_t i = 0; i < count; ++i) {
            content += (i % 10 == 0 ? "hit " : "miss") + LE(2) + "ab";
        }
        const std::string bytes = "RIFF" + LE(static_cast<std::uint32_t>(content.size())) + content;
        Stream.WriteBuffer(bytes.data(), static_cast<std::int64_t>(bytes.size()));
        Stream.SetPosition(0);
        IFF = CreateObject<TIFFStream>(&Stream, false, false);
    }
    ~TChunkFile() { IFF->Free(); }

    TMemoryStream Stream;
    TIFFStream *IFF = nullptr;
};

const TFourChars kHit = TFourChars::FromText("hit ");

void BM_ModelInitialisesChildren(benchmark::State &state)
{
    TChunkFile file(state.range(0));
    for (auto _ : state) {
        TIFFTreeModel model;
        model.Rules().AddSelectionFilter(kHit, TFourChars());
        model.Add(file.IFF, WideString());
        TIFFTreeNode &top = *model.TopNode(0);
        model.InitChildren(top);
        benchmark::DoNotOptimize(top.Children.size());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_ReferenceSiblingWalk(benchmark::State &state)
{
    TChunkFile file(state.range(0));
    const TChunkIDArray filters{kHit, TFourChars()};
    for (auto _ : state) {
        std::size_t matches = 0;
        for (PChunkItem chunk = file.IFF->Root()->pDeeper->pDeeper; chunk; chunk = chunk->pLower) {
            for (std::size_t i = 0; i + 1 < filters.size(); i += 2) {
                matches += filters[i] == chunk->sID && filters[i + 1] == chunk->sTypeID;
            }
        }
        benchmark::DoNotOptimize(matches);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

BENCHMARK(BM_ModelInitialisesChildren)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ReferenceSiblingWalk)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace kelvara
