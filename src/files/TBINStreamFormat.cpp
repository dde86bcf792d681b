/*
 * Appends blocks of interleaved samples to files that stay open between blocks. CreateFile opens
 * and commits a stream, and each WriteBlock then goes to its end and commits once the whole block
 * is written. The room checks and the writing depend on the one output type, so changing it closes
 * the files first. Settings store that type's code and load it through the same setter.
 */
#include "files/TBINStreamFormat.h"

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

const TFourChars BINSettingsID = TFourChars::FromText("WRBS");

} // namespace

TBINStreamFormat::TBINStreamFormat(TSinkDiskWriter &diskWriter)
    : TBINStreamFormatBase(diskWriter, "TBINSaveOptionsFrame", "binary block not written")
{
    FExtension = u"bin";
    FMaxSourcesPerFile = 0;
}

WideString TBINStreamFormat::FormatName()
{
    return UITexts.GetItem(0x10022B);
}

std::int64_t TBINStreamFormat::BlockByteCount(std::int32_t nIndex)
{
    const std::vector<TComPtr<ISource>> sources = SourcesOf(nIndex);
    if (sources.empty()) {
        return 0;
    }
    // The first source's length stands for all of them: 3 sources of 1000 samples in a 2-byte type
    // need 6000 bytes. A negative length counts as 0, and the product is formed in 64 bits.
    return std::max<std::int64_t>(sources[0]->GetDataSize(), 0) * std::ssize(sources)
           * DataTypeSize(FOutputDataType);
}

bool TBINStreamFormat::CanCreateFile(std::int32_t nIndex)
{
    return DiskHasRoom(BlockByteCount(nIndex));
}

bool TBINStreamFormat::CreateFile(std::int32_t nIndex, const WideString &wsFileName)
{
    if (FileOf(nIndex) == nullptr) {
        return false;
    }
    try {
        // The entry's former file is closed before another is opened in its place. Open is set
        // last, so an exception on the way does not mark the new file as open.
        CloseFile(nIndex);
        OpenStream(nIndex, wsFileName).Commit();
        FileOf(nIndex)->Open = true;
        return true;
    } catch (const Exception &) {
        return false;
    }
}

bool TBINStreamFormat::CanAddChunk(std::int32_t nIndex)
{
    return FileHasRoom(nIndex, BlockByteCount(nIndex));
}

bool TBINStreamFormat::WriteBlock(std::int32_t nIndex)
{
    TWriteBehindStream *stream = Stream(nIndex);
    std::vector<TComPtr<ISource>> held;
    // BlockSources returns plain pointers; held keeps the references behind them until the block
    // is written.
    const std::vector<ISource *> sources = BlockSources(nIndex, held);
    if (!IsFileOpen(nIndex) || stream == nullptr || sources.empty()) {
        return false;
    }
    const std::int64_t n = sources[0]->GetDataSize();
    // WriteStreamData writes at the stream's position, so it is moved to the end to append after
    // the earlier blocks.
    stream->SetPosition(stream->Size());
    if (!WriteStreamData(*stream, sources, 0, static_cast<std::int32_t>(n), FOutputDataType, /*clamp=*/true)) {
        return false;
    }
    // Reached just when the whole block went out; a refused block returns above without a commit.
    stream->Commit();
    return true;
}

void TBINStreamFormat::SetOutputDataType(std::uint32_t value)
{
    // Replaced before the comparison, so an unlisted value closes nothing when the default is
    // already in use.
    if (BINDataTypeIndex(value) < 0) {
        value = BINDefaultDataType;
    }
    if (value != FOutputDataType) {
        // Closing comes before the new type is set, so one file never mixes samples of two types.
        CloseAll();
        FOutputDataType = value;
    }
}

std::uint32_t TBINStreamFormat::LoadSettings(TIFFStream *aIFF, PChunkItem aChunk, std::uint32_t)
{
    const auto type = static_cast<std::uint32_t>(
        TIFFHelper(aIFF, aChunk)
            .ReadLongInt(BINSettingsID, static_cast<std::int32_t>(BINDefaultDataType)));
    // A data type this format does not write loads as the default, and the load names it.
    (void)NoteUnlessTaken(aIFF, BINDataTypeIndex(type) >= 0);
    // Loading goes through the setter, so a type other than the current one closes the open files.
    SetOutputDataType(type);
    return 0;
}

std::uint32_t TBINStreamFormat::SaveSettings(TIFFStream *aIFF, PChunkItem aChunk, std::uint32_t)
{
    // Stored as a signed 32-bit number; the casts here and in LoadSettings bring back the same
    // code.
    TIFFHelper(aIFF, aChunk)
        .WriteLongInt(BINSettingsID, static_cast<std::int32_t>(FOutputDataType), true);
    return 0;
}

} // namespace kelvara
