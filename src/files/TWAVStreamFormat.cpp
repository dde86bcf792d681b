/*
 * Streams blocks of samples into a WAVE file whose header is brought up to date with every block.
 * CreateFile opens the stream, WriteFirstBlock fixes the layout and writes a header for no
 * samples, and WriteSamples appends a block, rewrites the header and commits both together.
 * CloseChunk puts the pad byte and time chunk behind the samples, after which no block can follow.
 * Each file's record keeps the layout and DataBytes, which grows only after a commit and so
 * matches what the stream holds.
 */
#include "files/TWAVStreamFormat.h"

#include "chunkfiles/TIFFHelper.h"
#include "chunkfiles/TIFFStream.h"
#include "common/SampleRoutines.h"
#include "common/TextTable.h"
#include "files/StreamData.h"
#include "files/TSinkDiskWriter.h"
#include "files/TWriteBehindStream.h"
#include "platform/rtl/Exception.h"
#include "signals/ISource.h"

#include <algorithm>

namespace kelvara {

namespace {

const TFourChars WAVSettingsID = TFourChars::FromText("WRWS");

bool IsPCMType(std::uint32_t type)
{
    return type == dtUInt8 || type == dtInt16 || type == dtInt32 || type == dtInt64;
}

// The bytes after the samples once the chunk closes.
std::uint64_t TrailerBytes(const TWAVStreamFile &file)
{
    return (file.DataBytes & 1) + (file.DateTime != 0 ? WAVTimeChunkSize : 0);
}

} // namespace

TWAVStreamFormat::TWAVStreamFormat(TSinkDiskWriter &diskWriter)
    : TWAVStreamFormatBase(diskWriter, "TWAVSaveOptionsFrame")
{
    // The sizes in a WAVE header are 32-bit fields, and PlanWAV narrows the channel count to 16
    // bits; both limits follow from that. The trailer behind the samples leaves room for one chunk
    // only.
    FMaxFileSize = 4294967295LL;
    FExtension = u"wav";
    FMaxSourcesPerFile = 65535;
    FMaxChunksPerFile = 1;
    FNeedSyncSources = true;
}

WideString TWAVStreamFormat::FormatName()
{
    return UITexts.GetItem(0x10022C);
}

bool TWAVStreamFormat::CanAddSource(ISource *aSource)
{
    return aSource != nullptr && aSource->GetDomain() != TDomain::dmFrequency
           && TCustomStreamFormat::CanAddSource(aSource);
}

std::int64_t TWAVStreamFormat::BlockByteCount(std::int32_t nIndex)
{
    const std::vector<TComPtr<ISource>> sources = SourcesOf(nIndex);
    if (sources.empty()) {
        return 0;
    }
    // An upper estimate: the width comes from the resolution limit, so 8-bit sources under a limit
    // of 16 count two bytes a value. Two sources of 1000 values then give 4000 bytes, plus header
    // and time chunk even when the file already has its header.
    return std::max<std::int64_t>(sources[0]->GetDataSize(), 0) * std::ssize(sources)
               * (WAVWidthOfBits(FMaxResolution) / 8)
           + WAVHeaderSize + WAVTimeChunkSize;
}

bool TWAVStreamFormat::CanCreateFile(std::int32_t nIndex)
{
    return DiskHasRoom(BlockByteCount(nIndex) + 32);
}

bool TWAVStreamFormat::CreateFile(std::int32_t nIndex, const WideString &wsFileName)
{
    const std::size_t entry = Entry(nIndex);
    if (entry >= FFiles.size()) {
        return false;
    }
    try {
        // An open file is closed and its record blanked first, so if opening the new stream
        // throws, the index counts as having no file.
        CloseFile(nIndex);
        OpenStream(nIndex, wsFileName).Commit();
        FFiles[entry] = {};
        FFiles[entry].Open = true;
        return true;
    } catch (const Exception &) {
        return false;
    }
}

bool TWAVStreamFormat::CanAddChunk(std::int32_t nIndex)
{
    return FileHasRoom(nIndex, BlockByteCount(nIndex));
}

bool TWAVStreamFormat::OpenChunk(std::int32_t nIndex)
{
    return WrittenOrRolledBack(
        nIndex, [&] { return WriteFirstBlock(nIndex); }, "WAVE chunk not written");
}

bool TWAVStreamFormat::WriteFirstBlock(std::int32_t nIndex)
{
    TWAVStreamFile *file = FileOf(nIndex);
    TWriteBehindStream *stream = Stream(nIndex);
    std::vector<TComPtr<ISource>> held;
    const std::vector<ISource *> sources = BlockSources(nIndex, held);
    if (file == nullptr || !file->Open || stream == nullptr || sources.empty()) {
        return false;
    }
    // The channel limit is the number of sources, so none is left out. The layout then holds for
    // the whole file: a resolution changed later takes effect with the next first block.
    const TWAVPlan plan = PlanWAV(sources, static_cast<std::int32_t>(sources.size()), FMaxResolution,
                                  FFrequencySetting);
    // Assigned directly, since SetOutputDataType would close all files on a change, including the
    // one being started.
    FOutputDataType = plan.SampleType;
    file->Format = plan.Format;
    file->DateTime = plan.DateTime;
    file->DataBytes = 0;
    // An empty "data" chunk first: a failed first block leaves a file of no samples.
    const auto header = WAVHeader(file->Format, 0, 0);
    stream->SetPosition(0);
    stream->WriteBuffer(header.data(), std::ssize(header));
    stream->Commit();
    // Must come before WriteSamples, which refuses a file whose chunk is not open.
    file->ChunkOpen = true;
    return WriteSamples(nIndex, sources);
}

bool TWAVStreamFormat::AppendToChunk(std::int32_t nIndex)
{
    return WrittenOrRolledBack(
        nIndex, [&] { return WriteBlock(nIndex); }, "WAVE block not appended");
}

bool TWAVStreamFormat::WriteBlock(std::int32_t nIndex)
{
    std::vector<TComPtr<ISource>> held;
    const std::vector<ISource *> sources = BlockSources(nIndex, held);
    return !sources.empty() && WriteSamples(nIndex, sources);
}

bool TWAVStreamFormat::WriteSamples(std::int32_t nIndex, std::span<ISource *const> sources)
{
    TWAVStreamFile *file = FileOf(nIndex);
    TWriteBehindStream *stream = Stream(nIndex);
    // Samples are interleaved by the channel count of the first block; a block with another number
    // of sources would shift the channels of everything after it.
    if (file == nullptr || !file->ChunkOpen || stream == nullptr
        || std::ssize(sources) != file->Format.Channels) {
        return false;
    }
    const std::int64_t n = sources[0]->GetDataSize();
    const std::uint64_t data =
        file->DataBytes + static_cast<std::uint64_t>(n) * file->Format.BlockAlign();
    // The trailer depends on the new length, not the present one: 3 bytes in the file and 3 more
    // make 6, which needs no pad byte. A block that would not fit is refused before anything is
    // written, so the file can still be closed with its trailer.
    TWAVStreamFile grown = *file;
    grown.DataBytes = data;
    if (!WAVSizesFit(data, TrailerBytes(grown))) {
        return false;
    }
    // Counted from DataBytes rather than the stream's end, so a block starts right behind the last
    // committed samples.
    stream->SetPosition(WAVHeaderSize + static_cast<std::int64_t>(file->DataBytes));
    if (!WriteStreamData(*stream,
                         sources,
                         0,
                         static_cast<std::int32_t>(n),
                         WAVSampleType(file->Format.Width),
                         /*clamp=*/true)) {
        return false;
    }
    // No trailer exists yet, so the header counts none. It shares one commit with the samples, so
    // the committed size never disagrees with them.
    const auto header = WAVHeader(file->Format, data, 0);
    stream->SetPosition(0);
    stream->WriteBuffer(header.data(), std::ssize(header));
    stream->Commit();
    file->DataBytes = data;
    return true;
}

void TWAVStreamFormat::CloseChunk(std::int32_t nIndex)
{
    TWAVStreamFile *file = FileOf(nIndex);
    TWriteBehindStream *stream = Stream(nIndex);
    if (file == nullptr || !file->ChunkOpen) {
        return;
    }
    // Cleared before anything can fail, so a second call cannot write another trailer.
    file->ChunkOpen = false;
    if (stream == nullptr) {
        return;
    }
    try {
        stream->SetPosition(WAVHeaderSize + static_cast<std::int64_t>(file->DataBytes));
        if ((file->DataBytes & 1) != 0) {
            const std::uint8_t pad = 0;
            stream->WriteBuffer(&pad, 1);
        }
        if (file->DateTime != 0) {
            const auto time = WAVTimeChunk(file->DateTime);
            stream->WriteBuffer(time.data(), std::ssize(time));
        }
        const auto header = WAVHeader(file->Format, file->DataBytes, TrailerBytes(*file));
        stream->SetPosition(0);
        stream->WriteBuffer(header.data(), std::ssize(header));
        stream->Commit();
    } catch (const Exception &) {
        // A trailer that fails is cut off again. The last committed header already describes the
        // samples without one, so the recording keeps all its blocks.
        stream->SetSize(stream->CommittedSize());
    }
}

void TWAVStreamFormat::SetOutputDataType(std::uint32_t value)
{
    // A type that is not PCM counts as 0, and open files are closed only when the value really
    // changes.
    if (!IsPCMType(value)) {
        value = 0;
    }
    if (value != FOutputDataType) {
        CloseAll();
        FOutputDataType = value;
    }
}

void TWAVStreamFormat::SetMaxResolution(std::int32_t value) noexcept
{
    // Values out of range are replaced, not clamped: 0 and 65 both give 16, while 12 stays 12.
    FMaxResolution = value >= 1 && value <= 64 ? value : 16;
}

std::uint32_t TWAVStreamFormat::LoadSettings(TIFFStream *aIFF, PChunkItem aChunk, std::uint32_t)
{
    std::array<std::int32_t, 3> values{0, 16, -1};
    // Settings without the output data type are short; longer ones keep the defaults of what
    // they do not reach.
    std::array<std::uint8_t, 12> bytes{0, 0, 0, 0, 16, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF};
    if (TIFFHelper(aIFF, aChunk).ReadRecord(WAVSettingsID, bytes.data(), 12, 4) > 0) {
        for (std::size_t i = 0; i < values.size(); ++i) {
            // Lowest byte first: 16, 0, 0, 0 gives 16 and four times 0xFF gives -1. The top byte
            // is made unsigned because 0xFF << 24 does not fit an int.
            values[i] = static_cast<std::int32_t>(
                bytes[4 * i] | bytes[4 * i + 1] << 8 | bytes[4 * i + 2] << 16
                | static_cast<std::uint32_t>(bytes[4 * i + 3]) << 24);
        }
    }
    // A data type or resolution this format does not write loads as the default, and the
    // load names the record as damaged.
    (void)NoteUnlessTaken(aIFF, values[0] == 0 || IsPCMType(static_cast<std::uint32_t>(values[0])));
    (void)StoredInRange(aIFF, values[1], 1, 64);
    // The checks above only report; the setters replace the bad value, so a stored resolution of
    // 100 is noted and loads as 16.
    SetOutputDataType(static_cast<std::uint32_t>(values[0]));
    SetMaxResolution(values[1]);
    SetFrequencySetting(values[2]);
    return 0;
}

std::uint32_t TWAVStreamFormat::SaveSettings(TIFFStream *aIFF, PChunkItem aChunk, std::uint32_t)
{
    std::array<std::uint8_t, 12> bytes{};
    // Order and byte order must match LoadSettings: data type, resolution, frequency setting.
    const std::array<std::uint32_t, 3> values{
        FOutputDataType, static_cast<std::uint32_t>(FMaxResolution),
        static_cast<std::uint32_t>(FFrequencySetting)};
    for (std::size_t i = 0; i < values.size(); ++i) {
        for (std::size_t b = 0; b < 4; ++b) {
            bytes[4 * i + b] = static_cast<std::uint8_t>(values[i] >> (8 * b));
        }
    }
    aIFF->WriteChunkIn(aChunk, WAVSettingsID, bytes.data(), 12, true);
    return 0;
}

void TWAVStreamFormat::InitializeOptionsFrame()
{
    // The panel offers at most WAVMaxChannels, so a larger limit, such as the constructor's 65535,
    // is lowered before it is shown. Without a panel the limit stays.
    if (HasOptionsView() && (FMaxSourcesPerFile == -1 || FMaxSourcesPerFile > WAVMaxChannels)) {
        FMaxSourcesPerFile = WAVMaxChannels;
    }
    TWAVStreamFormatBase::InitializeOptionsFrame();
}

void TWAVStreamFormat::UseOptions(const TWAVOptions &chosen)
{
    FMaxSourcesPerFile = WAVChannelEntry(chosen.MaxChannelCount) + 1;
    FMaxResolution =
        WAVResolutions[static_cast<std::size_t>(WAVResolutionEntry(chosen.MaxResolution))];
    FFrequencySetting = WAVFrequencyOfEntry(WAVFrequencyEntry(chosen.SampleFrequency));
    // Called last, because the disk writer takes its number of sources from the limit set above.
    FDiskWriter.SourcesPerFileChanged();
}

} // namespace kelvara
