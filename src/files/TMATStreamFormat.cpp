/*
 * Writes blocks of samples as elements of a struct array in MAT files, one open file per entry of
 * FFiles. CreateFile sets up the stream and its TMATStream. OpenChunk then writes an element's
 * name, timing, unit and data fields, and AppendToChunk extends the data matrix of that element,
 * so the calls have to come in this order. Both end by writing the grown counts and committing,
 * which moves CommittedSize forward. A failed block is cut off at that size and its file closed.
 */
#include "files/TMATStreamFormat.h"

#include "common/UnitRoutines.h"
#include "files/MATFields.h"
#include "files/StreamData.h"
#include "files/TSinkDiskWriter.h"
#include "files/TWriteBehindStream.h"
#include "platform/rtl/CategoryLog.h"
#include "platform/rtl/Exception.h"
#include "signals/ISource.h"

#include <algorithm>
#include <array>
#include <string>
#include <utility>

namespace kelvara {

namespace {

// Header, "jxd" and the fields of one element, with room to spare.
constexpr std::int64_t FileOverhead = 2128;
// A flat allowance beside the samples for the names, timing fields, units and tags of one element.
constexpr std::int64_t ChunkOverhead = 2000;

std::int64_t LimitedSize(ISource *source)
{
    // A longer source counts as INT32_MAX samples, because matrix dimensions and the sample count
    // passed to WriteStreamData are 32-bit. The narrowing casts further down rely on this cap.
    return std::min<std::int64_t>(source->GetDataSize(), INT32_MAX);
}

// What a chunk of `count` sources of `samples` samples each adds to a file at a resolution.
std::int64_t MATChunkBytes(std::int64_t samples, std::int64_t count, TMatResolution resolution)
{
    // 1000 samples of 2 sources in single precision give 1000 * 2 * 4 + 2000 = 10000 bytes.
    return samples * count * MatResolutionSampleSize[MatIndex(resolution)] + ChunkOverhead;
}

bool EqualSizes(const std::vector<ISource *> &sources, std::int64_t n)
{
    // The samples are interleaved into one matrix with a row per source, so a shorter source would
    // leave holes. An empty list passes, which is why the callers test for it first.
    return std::all_of(
        sources.begin(), sources.end(), [&](ISource *s) { return LimitedSize(s) == n; });
}

// The block's samples at the stream's position in the file's resolution, then the pad to
// the element's end.
bool WriteSamples(TWriteBehindStream &stream,
                  const std::vector<ISource *> &sources,
                  std::int64_t n,
                  TSrcMatrices &m)
{
    if (!WriteStreamData(stream,
                         sources,
                         0,
                         static_cast<std::int32_t>(n),
                         MatResolutionSampleType[MatIndex(m.Resolution)],
                         /*clamp=*/true)) {
        return false;
    }
    // The next element has to start at a multiple of 8: three single samples are 12 bytes and get
    // 4 zero bytes.
    m.MAT->PadEnd();
    return true;
}

// The grown counts written, then the file committed.
void CommitCounts(TWriteBehindStream &stream, TSrcMatrices &m)
{
    // The counts go out before the commit, so that the size remembered below belongs to a file
    // whose counts cover its samples. RollBack cuts the file to that size.
    m.MAT->WriteCounts();
    stream.Commit();
    m.CommittedSize = stream.Size();
}

} // namespace

TMATStreamFormat::TMATStreamFormat(TSinkDiskWriter &diskWriter)
    : TMATStreamFormatBase(diskWriter)
{
    FExtension = u"mat";
    // The tag of the root matrix holds its byte count in 32 bits.
    FMaxFileSize = 4294967295LL;
    // The disk writer greys out the matching setting at a limit of 1; 0 leaves both settings open
    // to the user.
    FMaxSourcesPerFile = 0;
    FMaxChunksPerFile = 0;
}

bool TMATStreamFormat::CanCreateFile(std::int32_t nIndex)
{
    const std::vector<TComPtr<ISource>> sources = SourcesOf(nIndex);
    if (sources.empty()) {
        return false;
    }
    // A negative index asks for all entries at once. The resolution is not chosen before the first
    // chunk, so 8 bytes a sample are assumed: 1000 samples for 4 entries need 1000 * 4 * 8 + 2128
    // = 34128 bytes.
    const std::int64_t c = nIndex < 0 ? static_cast<std::int64_t>(FFiles.size()) : 1;
    return DiskHasRoom(sources[0]->GetDataSize() * c * 8 + FileOverhead);
}

bool TMATStreamFormat::CreateFile(std::int32_t nIndex, const WideString &wsFileName)
{
    const std::size_t entry = Entry(nIndex);
    if (entry >= FFiles.size()) {
        return false;
    }
    try {
        // The old writer must be gone before its stream is replaced, because its destructor still
        // writes to that stream.
        CloseEntry(nIndex, entry);
        TWriteBehindStream &stream = OpenStream(nIndex, wsFileName);
        FFiles[entry].MAT = std::make_unique<TMATStream>(stream);
        FFiles[entry].MAT->WriteHeader();
        FFiles[entry].Open = true;
        stream.Commit();
        FFiles[entry].CommittedSize = stream.Size();
        return true;
    } catch (const Exception &e) {
        LogLine("diskwriter", "MAT file not made: " + WideToUtf8(e.Message()));
        // The entry goes back to its empty state, so that later calls find no half-made file in
        // it.
        FFiles[entry] = {};
        return false;
    }
}

void TMATStreamFormat::CloseEntry(std::int32_t nIndex, std::size_t entry)
{
    if (entry >= FFiles.size()) {
        return;
    }
    // Read now, since the next statement resets the flag along with the entry.
    const bool open = FFiles[entry].Open;
    // Destroying the writer puts its remaining counts and padding into the stream, so this comes
    // before the commit and the closing of the stream.
    FFiles[entry] = {};
    if (open) {
        if (TWriteBehindStream *stream = Stream(nIndex)) {
            stream->Commit();
        }
        CloseStream(nIndex);
    }
}

void TMATStreamFormat::CloseFile(std::int32_t nIndex)
{
    CloseEntry(nIndex, Entry(nIndex));
}

std::int64_t TMATStreamFormat::BlockByteCount(std::int32_t nIndex)
{
    const std::vector<TComPtr<ISource>> sources = SourcesOf(nIndex);
    if (sources.empty()) {
        return 0;
    }
    const std::vector<ISource *> raw = MATRawSources(sources);
    // The resolution comes from the sources rather than the file, as the block may be the first of
    // a file that does not exist yet.
    return MATChunkBytes(sources[0]->GetDataSize(), std::ssize(raw), MATResolutionOf(raw));
}

bool TMATStreamFormat::CanAddChunk(std::int32_t nIndex)
{
    const TSrcMatrices *matrices = FileOf(nIndex);
    const std::vector<TComPtr<ISource>> sources = SourcesOf(nIndex);
    // Another domain needs other field names: a new file.
    if (matrices != nullptr && !sources.empty() && matrices->nBlockCount > 0
        && sources[0]->GetDomain() != matrices->Domain) {
        // The disk writer answers this by closing the file and creating the next one.
        return false;
    }
    return CanAppendToChunk(nIndex);
}

bool TMATStreamFormat::CanAppendToChunk(std::int32_t nIndex)
{
    const TSrcMatrices *matrices = FileOf(nIndex);
    const std::vector<TComPtr<ISource>> sources = SourcesOf(nIndex);
    if (matrices == nullptr || sources.empty()) {
        return false;
    }
    // CanAddChunk ends here too, so an append is measured with the allowance of a whole chunk.
    return FileHasRoom(
        nIndex,
        MATChunkBytes(sources[0]->GetDataSize(), std::ssize(sources), matrices->Resolution));
}

bool TMATStreamFormat::OpenChunk(std::int32_t nIndex)
{
    return WrittenOrRolledBack(
        nIndex, [&] { return WriteChunk(nIndex); }, "MAT chunk not written");
}

void TMATStreamFormat::RollBack(std::int32_t nIndex)
{
    const std::size_t entry = Entry(nIndex);
    if (entry >= FFiles.size() || !FFiles[entry].MAT) {
        return;
    }
    // Dropped before CloseEntry destroys the writer, whose destructor would otherwise write counts
    // that cover the samples cut off below.
    FFiles[entry].MAT->DropChangedCounts();
    if (TWriteBehindStream *stream = Stream(nIndex)) {
        stream->SetSize(FFiles[entry].CommittedSize);
    }
    CloseEntry(nIndex, entry);
}

bool TMATStreamFormat::WriteChunk(std::int32_t nIndex)
{
    const std::size_t entry = Entry(nIndex);
    TWriteBehindStream *stream = Stream(nIndex);
    if (entry >= FFiles.size() || !FFiles[entry].MAT || stream == nullptr) {
        return false;
    }
    const std::vector<TComPtr<ISource>> held = SourcesOf(nIndex);
    const std::vector<ISource *> sources = MATRawSources(held);
    if (sources.empty()) {
        return false;
    }
    ISource *first = sources[0];
    const std::int64_t n = LimitedSize(first);
    if (!EqualSizes(sources, n)) {
        return false;
    }
    TSrcMatrices &m = FFiles[entry];
    // Chosen once per chunk; appended blocks keep it, since a matrix has one element type.
    m.Resolution = MATResolutionOf(sources);
    if (n <= 0) {
        return false;
    }
    const auto c = static_cast<std::int64_t>(sources.size());
    const std::uint32_t bytes = MATDataBytes(n * c, m.Resolution);
    TMATStream &writer = *m.MAT;
    const std::vector<std::string> fields = MATSourceFieldNames(first->GetDomain());
    PMATItem item = nullptr;
    if (m.nBlockCount == 0) {
        m.Domain = first->GetDomain();
        // Starts as a 1 x 1 struct array at the top level. From the second chunk on, its first
        // dimension is rewritten below.
        m.pRoot = writer.AddNewMatrix(0, mxSTRUCT_CLASS, {1, 1}, "jxd", nullptr, /*bBelow=*/false);
        m.pDimensions = m.pRoot->pDeeper->pLower;
        writer.AddFieldNames(m.pRoot, fields);
        item = MATLastChild(m.pRoot);
    } else {
        // The previous element is complete once the next one begins: the writer frees it.
        item = std::exchange(m.pData, nullptr);
    }

    // The fields follow each other in the order of the field names, each placed after the item
    // returned by the one before. One source gives plain text for name and unit, several give a
    // cell array.
    if (c == 1) {
        item = AddMATChars(writer, MATObjectName(first, MATSourceNameOptions), item);
        item = AddMATTimingFields(writer, sources, item);
        item = AddMATChars(writer, UnitToStoredText(first->GetUnit()), item);
    } else {
        item = AddMATCharCell(writer, MATSourceNames(sources), item);
        item = AddMATTimingFields(writer, sources, item);
        item = AddMATCharCell(writer, MATSourceUnits(sources), item);
    }
    // MAT matrices are stored column by column, so interleaved samples a0 b0 a1 b1 a2 b2 are a 2 x
    // 3 matrix. Later blocks only add columns at the end, and nothing already written has to move.
    m.pData = writer.AddNewMatrix(0,
                                  MatResolutionClass[MatIndex(m.Resolution)],
                                  {static_cast<std::int32_t>(c), static_cast<std::int32_t>(n)},
                                  "",
                                  item,
                                  /*bBelow=*/true);
    // Only the tag is written here and the samples follow directly. The small format is ruled out
    // because AppendChunk counts on an 8-byte tag.
    writer.AddDataBlock(m.pData,
                        MatResolutionDataType[MatIndex(m.Resolution)],
                        bytes,
                        nullptr,
                        /*bSmallFormatIfPossible=*/false);
    if (!WriteSamples(*stream, sources, n, m)) {
        return false;
    }
    ++m.nBlockCount;
    m.Columns = static_cast<std::int32_t>(n);
    if (m.nBlockCount > 1) {
        writer.SetDimension(m.pRoot, 0, m.nBlockCount);
    }
    CommitCounts(*stream, m);
    m.ChunkOpen = true;
    return true;
}

bool TMATStreamFormat::AppendToChunk(std::int32_t nIndex)
{
    return WrittenOrRolledBack(
        nIndex, [&] { return AppendChunk(nIndex); }, "MAT block not appended");
}

bool TMATStreamFormat::AppendChunk(std::int32_t nIndex)
{
    const std::size_t entry = Entry(nIndex);
    TWriteBehindStream *stream = Stream(nIndex);
    if (entry >= FFiles.size() || !FFiles[entry].MAT || FFiles[entry].pData == nullptr
        || stream == nullptr) {
        return false;
    }
    const std::vector<TComPtr<ISource>> held = SourcesOf(nIndex);
    const std::vector<ISource *> sources = MATRawSources(held);
    if (sources.empty()) {
        return false;
    }
    const std::int64_t n = LimitedSize(sources[0]);
    if (n <= 0) {
        // An empty block counts as written and leaves the chunk open.
        return true;
    }
    if (!EqualSizes(sources, n)) {
        return false;
    }
    TSrcMatrices &m = FFiles[entry];
    const auto c = static_cast<std::int64_t>(sources.size());
    const std::int64_t added = c * n * MatResolutionSampleSize[MatIndex(m.Resolution)];
    const PMATItem data = MATLastChild(m.pData);
    // Tested before the counts grow, while there is nothing to undo.
    if (static_cast<std::int64_t>(m.Columns) + n > INT32_MAX) {
        throw EMATException("Unable to add data. Too many samples for a MAT file.");
    }
    TMATStream &writer = *m.MAT;
    // Checks the counts before a byte is written.
    writer.GrowDataElement(data, added);
    // Count already includes the new bytes, so this is the old end of the data, where its padding
    // gets overwritten. With the tag at 1000, 12 old and 12 new bytes, it is 1000 + 8 + 24 - 12 =
    // 1020.
    stream->SetPosition(data->nPosition + 8 + data->Count - added);
    if (!WriteSamples(*stream, sources, n, m)) {
        return false;
    }
    m.Columns += static_cast<std::int32_t>(n);
    writer.SetDimension(m.pData, 1, m.Columns);
    CommitCounts(*stream, m);
    return true;
}

void TMATStreamFormat::CloseChunk(std::int32_t nIndex)
{
    if (TSrcMatrices *file = FileOf(nIndex)) {
        // pData stays set, because the next chunk is placed after that matrix.
        file->ChunkOpen = false;
    }
}

} // namespace kelvara
