// libFuzzer target for the layout chunks of graph windows: the input is a chunk stream, and
// every ("RIFF", "VWLO") group in it is read as a window reads its layout (the window's
// fields, nested "CNTR" groups with "CLID", "CID ", "ALGN", "RECT" and "PCID"), then placed
// as the window builds its panels. Any crash or sanitizer report is a finding, and so is
//  - a control placed in a later control, in a control that holds none, or in its own
//    contents (a cycle);
//  - bounds of a size no window could have;
//  - a tree written back into a new group that reads back differently.
// Built by scripts/fuzz-chunks with KELVARA_FUZZER=GraphLayoutFuzzer, not part of the test
// run.
#include "FuzzChunks.h"
#include "chunkfiles/IFFRoutines.h"
#include "display/graph/core/LayoutChunks.h"

#include <cstdint>
#include <vector>

namespace kelvara {
namespace {

using fuzz::Finding;

void CheckBounds(const TLayoutRecord &record)
{
    if (record.Bounds
        && (record.Bounds->Width() < 0 || record.Bounds->Width() > 16384
            || record.Bounds->Height() < 0 || record.Bounds->Height() > 16384)) {
        Finding("bounds of an impossible size");
    }
    for (const TLayoutRecord &child : record.Children) {
        CheckBounds(child);
    }
}

void CheckPlacement(const TLayoutRecord &root)
{
    const std::vector<TLayoutPlacement> placed = PlaceLayout(root);
    if (placed.empty() || placed[0].Record != &root) {
        Finding("the window is not the first control");
    }
    for (std::size_t i = 1; i < placed.size(); ++i) {
        const std::size_t parent = placed[i].Parent;
        if (parent >= i) {
            Finding("control placed in itself or in a later control");
        }
        const TLayoutRecord &holder = *placed[parent].Record;
        if (parent != 0
            && !(holder.ClassID && IsWindowedLayoutClass(LayoutClassOf(*holder.ClassID)))) {
            Finding("control placed in a control that holds none");
        }
        if (!placed[i].Record->ClassID
            || LayoutClassOf(*placed[i].Record->ClassID) == TLayoutClass::lcUnknown) {
            Finding("control of an unknown class placed");
        }
    }
}

void CheckRoundTrip(const TLayoutRecord &root)
{
    TMemoryStream stream;
    TIFFStream *iff = CreateObject<TIFFStream>(&stream, false, false);
    PChunkItem chunk = iff->Root();
    bool parentChunk = true;
    WriteLayoutTree(iff, chunk, parentChunk, root);
    const bool same = ReadLayoutTree(iff, chunk) == root;
    iff->Free();
    if (!same) {
        Finding("layout written back reads differently");
    }
}

void LoadAll(TIFFStream *iff, PChunkItem chunk)
{
    for (PChunkItem item = chunk->pDeeper; item != nullptr; item = item->pLower) {
        if (item->sID == kIFFRiffID && item->sTypeID == TFourChars::FromText("VWLO")) {
            const TLayoutRecord root = ReadLayoutTree(iff, item);
            CheckBounds(root);
            CheckPlacement(root);
            CheckRoundTrip(root);
        }
        LoadAll(iff, item);
    }
}

} // namespace
} // namespace kelvara

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    kelvara::fuzz::LoadChunkStream(data, size, kelvara::LoadAll);
    return 0;
}
