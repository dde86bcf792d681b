// libFuzzer target for connection lists read from outside: the input is the data of a CLST
// chunk inside a container, loaded into a connection list. Any crash or sanitizer report is a
// finding, and so is
//  - a load that keeps more entries or sources than the bytes hold, or a negative sink position;
//  - a load that answers whole for bytes its entries do not account for exactly;
//  - a list that does not save and load back to the same entries.
// Built by scripts/fuzz-chunks with KELVARA_FUZZER=ConnectionListFuzzer, not part of the test
// run.
#include "chunkfiles/TIFFStream.h"
#include "platform/rtl/TMemoryStream.h"
#include "signals/TCustomConnectionList.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace kelvara {
namespace {

[[noreturn]] void Finding(const char *what)
{
    std::fprintf(stderr, "finding: %s\n", what);
    std::abort();
}

constexpr TFourChars ChunkConnections = TFourChars::FromText("CLST");

struct TEntries
{
    std::vector<TObjectIndices> Sinks;
    std::vector<std::vector<TObjectIndices>> Sources;
    bool operator==(const TEntries &) const = default;
};

TEntries Entries(IConnectionList *list)
{
    TEntries entries;
    for (std::int32_t e = 0; e < list->GetSinkCount(); ++e) {
        entries.Sinks.push_back(list->GetSinkIndices(e));
        entries.Sources.emplace_back();
        for (std::int32_t s = 0; s < list->GetConnectionCount(e); ++s) {
            entries.Sources.back().push_back(list->GetSourceIndices(e, s));
        }
    }
    return entries;
}

void Run(const std::uint8_t *data, std::size_t size)
{
    TMemoryStream stream;
    TIFFStream *iff = CreateObject<TIFFStream>(&stream, false, false);
    PChunkItem group =
        iff->AddStdChunkIn(iff->Root(), TFourChars::FromText("RIFF"), TFourChars::FromText("MSMO"));
    PChunkItem chunk = iff->WriteChunkIn(
        group, ChunkConnections, data, static_cast<std::uint32_t>(size), /*replace=*/true);
    const TComPtr<IConnectionList> list(CreateObject<TCustomConnectionList>());
    const std::uint32_t result = list->LoadFromIFFStream(iff, chunk, 0);
    const TEntries loaded = Entries(list.Get());
    std::size_t bytes = 4;
    for (std::size_t e = 0; e < loaded.Sinks.size(); ++e) {
        if (loaded.Sinks[e].nObjectIndex < 0) {
            Finding("negative sink position kept");
        }
        bytes += 12 + 8 * loaded.Sources[e].size();
    }
    if (!loaded.Sinks.empty() && bytes > size) {
        Finding("more entries kept than the bytes hold");
    }
    if (result == 0) {
        const std::size_t count = size < 4 ? 0
                                           : std::size_t{data[0]} | std::size_t{data[1]} << 8
                                                 | std::size_t{data[2]} << 16
                                                 | std::size_t{data[3]} << 24;
        if (bytes != size || loaded.Sinks.size() != count) {
            Finding("a list read whole that its bytes do not match");
        }
    }

    // Written back as a new chunk and read again.
    iff->RemoveChunkFrom(group, ChunkConnections);
    bool parent = true;
    (void)list->SaveToIFFStream(iff, group, parent, 0);
    TEntries again;
    if (PChunkItem saved = iff->FindChunkIn(group, ChunkConnections, 1)) {
        const TComPtr<IConnectionList> reloaded(CreateObject<TCustomConnectionList>());
        (void)reloaded->LoadFromIFFStream(iff, saved, 0);
        again = Entries(reloaded.Get());
    }
    if (!(again == loaded)) {
        Finding("the saved list loads back differently");
    }
    iff->Free();
}

} // namespace
} // namespace kelvara

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    kelvara::Run(data, size);
    return 0;
}
