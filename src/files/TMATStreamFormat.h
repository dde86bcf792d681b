#pragma once

#include "files/TMATStream.h"
#include "files/TStreamFormatOf.h"
#include "foundation/UIEnumerations.h"
#include "platform/com/TComPtr.h"

#include <memory>
#include <vector>

namespace kelvara {

// The open MAT file of one source (or of all sources together, entry 0): its writer, the
// struct array "jxd" and the Data matrix of the element written last.
struct TSrcMatrices
{
    // The file is open (MAT holds its writer).
    bool Open = false;
    std::unique_ptr<TMATStream> MAT;
    std::int32_t nBlockCount = 0;
    PMATItem pRoot = nullptr;
    PMATItem pDimensions = nullptr;
    PMATItem pData = nullptr;
    TMatResolution Resolution = TMatResolution::mrSingle;
    // The domain the file's field names were chosen by.
    TDomain Domain = TDomain::dmTime;
    // Columns of the open element's Data matrix.
    std::int32_t Columns = 0;
    // The file size at the last commit.
    std::int64_t CommittedSize = 0;
    bool ChunkOpen = false;
};

class TMATStreamFormat;
using TMATStreamFormatBase = TStreamFormatOf<TMATStreamFormat, TSrcMatrices>;

// The "Matlab .MAT" stream format of the disk writer: a MAT level 5 file whose struct array
// "jxd" (E x 1) gets one element per chunk; the blocks of a continuing stream grow the open
// element's Data matrix (C x N, the sources interleaved sample by sample). Single precision
// up to 32 bits of resolution, else double. An append writes the samples, then the grown
// counts and dimension, then commits, so a failed write leaves the file as it was after the
// previous block. A chunk of another domain than the open file's ends that file. Files up to
// 4294967295 bytes; all sources and chunks may share one file. Main thread.
class TMATStreamFormat : public TMATStreamFormatBase
{
public:
    explicit TMATStreamFormat(TSinkDiskWriter &diskWriter);

    static WideString FormatName() { return u"Matlab .MAT"; }
    static std::int32_t FileTypeID() { return 1; }

    bool CanCreateFile(std::int32_t nIndex) override;
    bool CreateFile(std::int32_t nIndex, const WideString &wsFileName) override;
    void CloseFile(std::int32_t nIndex) override;
    bool CanAddChunk(std::int32_t nIndex) override;
    bool OpenChunk(std::int32_t nIndex) override;
    bool AppendToChunk(std::int32_t nIndex) override;
    void CloseChunk(std::int32_t nIndex) override;
    bool CanAppendToChunk(std::int32_t nIndex) override;
    std::int64_t BlockByteCount(std::int32_t nIndex) override;

private:
    void CloseEntry(std::int32_t nIndex, std::size_t entry);
    bool WriteChunk(std::int32_t nIndex);
    bool AppendChunk(std::int32_t nIndex);
    // After a failed block: the file back at its last commit, and closed.
    void RollBack(std::int32_t nIndex) override;
};

} // namespace kelvara
