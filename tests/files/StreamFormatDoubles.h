/*
 * Gives the disk writer tests three small stream formats that write raw samples and log calls they
 * get. One template holds the behaviour, and a constant record of limits sets each variant apart.
 * For a block, the writer's sources are gathered, written through WriteStreamData to the stream of
 * that index and committed, while FState tracks per index whether a file and a chunk are open. The
 * registering object puts the three in the global class list and empties the call log.
 */
#pragma once

#include "common/SampleRoutines.h"
#include "files/StreamData.h"
#include "files/TCustomStreamFormat.h"
#include "files/TSinkDiskWriter.h"
#include "files/TWriteBehindStream.h"
#include "signals/ISource.h"

#include <map>
#include <string>
#include <vector>

namespace kelvara::disk_test {

// The calls the format doubles saw, as "create <file name>", "open <i>", "append <i>",
// "end chunk <i>", "close <i>".
inline std::vector<std::string> gFormatCalls;

// Passed to the template by reference, so each record needs static storage, which the inline
// constants below have.
struct TFormatTraits
{
    const char16_t *Name;
    std::int32_t TypeID;
    const char16_t *Extension;
    std::int64_t MaxFileSize;
    std::int32_t MaxSources;
    std::int32_t MaxChunks;
};

// A stream format writing the raw samples of a block (all sources interleaved for -1),
// with the limits of the traits. A file takes another chunk while the block fits into the
// disk writer's size limit.
template <const TFormatTraits &Traits>
class TRawFormat : public TCustomStreamFormat
{
public:
    explicit TRawFormat(TSinkDiskWriter &writer)
        : TCustomStreamFormat(writer)
    {
        FExtension = Traits.Extension;
        FMaxFileSize = Traits.MaxFileSize;
        FMaxSourcesPerFile = Traits.MaxSources;
        FMaxChunksPerFile = Traits.MaxChunks;
    }
    static WideString FormatName() { return Traits.Name; }
    static std::int32_t FileTypeID() { return Traits.TypeID; }
    WideString Format() const override { return Traits.Name; }
    std::int32_t GetFileTypeID() const override { return Traits.TypeID; }

    bool CreateFile(std::int32_t nIndex, const WideString &wsFileName) override
    {
        // Without a slash find_last_of gives npos, and npos + 1 wraps to 0, so the whole name is
        // logged.
        const std::size_t slash = wsFileName.find_last_of(u'/');
        gFormatCalls.push_back("create " + WideToUtf8(wsFileName.substr(slash + 1)));
        OpenStream(nIndex, wsFileName);
        FState[nIndex].File = true;
        return true;
    }
    void CloseFile(std::int32_t nIndex) override
    {
        // A repeated close returns here, so the log holds one close per opened file.
        if (!FState[nIndex].File) {
            return;
        }
        gFormatCalls.push_back("close " + std::to_string(nIndex));
        // Also clears the chunk flag without logging the end of a chunk; that entry needs
        // CloseChunk to come first.
        FState[nIndex] = {};
        CloseStream(nIndex);
    }
    bool IsFileOpen(std::int32_t nIndex) override { return FState[nIndex].File; }
    bool CanAddChunk(std::int32_t nIndex) override
    {
        const TWriteBehindStream *stream = Stream(nIndex);
        const std::int64_t size = stream != nullptr ? const_cast<TWriteBehindStream *>(stream)->Size() : 0;
        // An empty file takes a block of whatever size, or an oversized block could never be
        // placed. Otherwise the sum may reach the limit exactly: with a limit of 1000 and 600
        // bytes written, 400 more fit and 401 do not.
        return size == 0 || size + BlockByteCount(nIndex) <= FDiskWriter.FileSizeLimit();
    }
    bool OpenChunk(std::int32_t nIndex) override
    {
        gFormatCalls.push_back("open " + std::to_string(nIndex));
        // Set before the write, so the chunk counts as open even when writing the block fails.
        FState[nIndex].Chunk = true;
        return WriteBlock(nIndex);
    }
    bool AppendToChunk(std::int32_t nIndex) override
    {
        gFormatCalls.push_back("append " + std::to_string(nIndex));
        return WriteBlock(nIndex);
    }
    void CloseChunk(std::int32_t nIndex) override
    {
        if (FState[nIndex].Chunk) {
            gFormatCalls.push_back("end chunk " + std::to_string(nIndex));
            FState[nIndex].Chunk = false;
        }
    }
    bool IsChunkOpen(std::int32_t nIndex) override { return FState[nIndex].Chunk; }
    std::int64_t BlockByteCount(std::int32_t nIndex) override
    {
        std::int64_t bytes = 0;
        for (ISource *source : SourcesOf(nIndex)) {
            bytes += source->GetDataSize() * DataTypeSize(source->GetDataTypeSI());
        }
        return bytes;
    }

private:
    struct TState
    {
        bool File = false;
        bool Chunk = false;
    };
    // The bare pointers returned are kept alive by FHeld, which the next call refills, so use them
    // before calling this or BlockByteCount again. A negative index gathers all sources, any other
    // just that one.
    std::vector<ISource *> SourcesOf(std::int32_t nIndex)
    {
        FHeld.clear();
        if (nIndex >= 0) {
            FHeld.push_back(FDiskWriter.GetSource(nIndex));
        } else {
            for (std::int32_t i = 0; i < FDiskWriter.GetSourceCount(); ++i) {
                FHeld.push_back(FDiskWriter.GetSource(i));
            }
        }
        std::vector<ISource *> sources;
        for (const auto &source : FHeld) {
            sources.push_back(source.Get());
        }
        return sources;
    }
    bool WriteBlock(std::int32_t nIndex)
    {
        TWriteBehindStream *stream = Stream(nIndex);
        const std::vector<ISource *> sources = SourcesOf(nIndex);
        if (stream == nullptr || sources.empty()) {
            return false;
        }
        // The first source sets the frame count and the output type for the whole block, so joined
        // sources are expected to match it.
        const bool written = WriteStreamData(*stream, sources, 0, static_cast<std::int32_t>(sources[0]->GetDataSize()),
                                             sources[0]->GetDataTypeSI(), false);
        stream->Commit();
        return written;
    }

    std::map<std::int32_t, TState> FState;
    std::vector<TComPtr<ISource>> FHeld;
};

inline constexpr TFormatTraits MatTraits{u"Matlab .MAT", 1, u"mat", 4294967295LL, 0, 0};
inline constexpr TFormatTraits BinTraits{u"Binary", 3, u"bin", INT64_MAX, 0, 1};
inline constexpr TFormatTraits CsvTraits{u"CSV", 4, u"csv", INT64_MAX, 0, 1};
using TMatDouble = TRawFormat<MatTraits>;
using TBinDouble = TRawFormat<BinTraits>;
using TCsvDouble = TRawFormat<CsvTraits>;

// Registers the doubles in the order MAT, binary, CSV for the object's life.
class TRegisteredFormatDoubles
{
public:
    TRegisteredFormatDoubles()
    {
        // Replaces the whole class list, so the doubles sit at indices 0, 1 and 2 whatever was
        // registered before.
        StreamFormatClasses() = {StreamFormatClassOf<TMatDouble>(), StreamFormatClassOf<TBinDouble>(),
                                 StreamFormatClassOf<TCsvDouble>()};
        gFormatCalls.clear();
    }
    ~TRegisteredFormatDoubles() { FreeStreamFormatClasses(); }
    TRegisteredFormatDoubles(const TRegisteredFormatDoubles &) = delete;
    TRegisteredFormatDoubles &operator=(const TRegisteredFormatDoubles &) = delete;
};

} // namespace kelvara::disk_test
