// libFuzzer target for the groups of the value windows ("RIFF" "CUWI") read from outside. The
// input is the group's content; it is loaded as the Yt window loads it (bounds, the
// base-information switch, the value collection from the first sink group that names its
// class) and as the XY window loads it (bounds and the chosen measurements, applied to its
// readings). Any crash or sanitizer report is a finding, and so is
//  - bounds answered that are upside down or larger than a window can be;
//  - a collection group that is no direct "SINK" group of the window's group;
//  - readings whose rows are not the chosen cursor measurements;
//  - measurements written back into a new group that read differently.
// Built by scripts/fuzz-chunks with KELVARA_FUZZER=CursorWindowChunksFuzzer, not part of the
// test run.
#include "FuzzChunks.h"
#include "chunkfiles/IFFRoutines.h"
#include "display/graph/core/CursorWindowChunks.h"
#include "display/graph/core/TValueCollection.h"
#include "display/graph/core/XYCursorReadings.h"

namespace kelvara {
namespace {

using fuzz::Finding;

void CheckBounds(const std::optional<TRect> &bounds)
{
    if (bounds
        && (bounds->Width() < 0 || bounds->Height() < 0 || bounds->Width() > 16384
            || bounds->Height() > 16384)) {
        Finding("bounds no window can take");
    }
}

void LoadYt(TIFFStream *iff, PChunkItem group)
{
    const TCursorWindowChunks read = ReadCursorWindowChunks(iff, group);
    CheckBounds(read.Bounds);
    if (!read.Collection) {
        return;
    }
    if (read.Collection->pParent != group || read.Collection->sID != kIFFRiffID
        || read.Collection->sTypeID != TFourChars::FromText("SINK")) {
        Finding("a collection group that is no direct sink group");
    }
    TComPtr<ISink> collection(static_cast<ISink *>(CreateObject<TValueCollection>()));
    (void)collection->LoadFromIFFStream(iff, read.Collection, 0);
}

void LoadXY(TIFFStream *iff, PChunkItem group)
{
    const TCursorWindowXYChunks read = ReadCursorWindowXYChunks(iff, group);
    CheckBounds(read.Bounds);
    if (!read.Measurements) {
        return;
    }
    TXYCursorReadings readings;
    readings.SetStdMeasurements(*read.Measurements);
    for (const TStdMeasurement m : readings.Measurements()) {
        if (static_cast<unsigned>(m) > static_cast<unsigned>(TStdMeasurement::smTopMinBottom)
            || !read.Measurements->Contains(m)) {
            Finding("a row of a measurement that was not chosen");
        }
    }
    TMemoryStream copyStream;
    TIFFStream *copy = CreateObject<TIFFStream>(&copyStream, false, false);
    PChunkItem chunk = copy->Root();
    bool parent = true;
    WriteCursorWindowXYChunks(
        copy, chunk, parent, read.Bounds.value_or(TRect{}), *read.Measurements);
    const TCursorWindowXYChunks reread = ReadCursorWindowXYChunks(copy, chunk);
    if (read.Measurements->Empty() ? reread.Measurements.has_value()
                                   : reread.Measurements != read.Measurements) {
        Finding("measurements that read differently after a save");
    }
    copy->Free();
}

void Check(const std::uint8_t *data, std::size_t size)
{
    const std::string body(reinterpret_cast<const char *>(data), size);
    const std::string file = fuzz::Chunk("RIFF", "CUWI" + body);
    fuzz::LoadChunkStream(file.data(), file.size(), [](TIFFStream *iff, PChunkItem root) {
        if (PChunkItem group = root->pDeeper) {
            LoadXY(iff, group);
            LoadYt(iff, group);
        }
    });
}

} // namespace
} // namespace kelvara

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    kelvara::Check(data, size);
    return 0;
}
