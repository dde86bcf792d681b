// libFuzzer target for the readers of sample data from outside: sample arrays in chunks,
// plain and enciphered (ReadDataArrayChunk, ReadEncryptedDataArrayChunk), interleaved
// samples in a stream (ReadSamplesFromStream) and typed value texts (TextToTypedBytes).
// The first byte picks the reader, the next ones its parameters; the rest is the chunk
// stream, the stream or the texts. Any crash or sanitizer report is a finding, and so is
//  - a read that writes beyond the capacity it was given (the buffer is exactly that
//    large, so AddressSanitizer reports it) or that answers a count other than the
//    chunk's size divided by the stored size;
//  - an enciphered chunk that does not read back as written with the same password;
//  - TextToTypedBytes raising anything but EConvertError, or giving a number of bytes
//    other than its type's width.
// Built by scripts/fuzz-chunks with KELVARA_FUZZER=SampleChunksFuzzer, not part of the
// test run.
#include "chunkfiles/DataArrayChunks.h"
#include "chunkfiles/TIFFStream.h"
#include "common/SampleRoutines.h"
#include "common/TextToTypedBytes.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/TMemoryStream.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace kelvara {
namespace {

constexpr std::uint32_t Types[] = {dtInt8,
                                   dtInt16,
                                   dtInt32,
                                   dtInt64,
                                   dtUInt8,
                                   dtUInt16,
                                   dtUInt32,
                                   dtUInt64,
                                   dtFloat32,
                                   dtFloat64,
                                   dtFloat80,
                                   dtOldInt16,
                                   3};

[[noreturn]] void Finding(const char *what)
{
    std::fprintf(stderr, "finding: %s\n", what);
    std::abort();
}

// Reads bytes from the front of the input.
struct TInput
{
    const std::uint8_t *Data;
    std::size_t Size;

    std::uint8_t Byte()
    {
        if (Size == 0) {
            return 0;
        }
        --Size;
        return *Data++;
    }
    std::uint32_t Type() { return Types[Byte() % std::size(Types)]; }
};

void ReadChunks(TInput &in)
{
    const std::uint32_t storedType = in.Type();
    const std::uint32_t bufferType = in.Type();
    const std::uint32_t capacity = std::uint32_t(in.Byte()) * 37;
    const std::uint8_t passwordLength = in.Byte() % 9;
    std::string password;
    for (std::uint8_t i = 0; i < passwordLength; ++i) {
        password += char('a' + in.Byte() % 26);
    }
    TMemoryStream stream;
    stream.WriteBuffer(in.Data, std::int64_t(in.Size));
    stream.SetPosition(0);
    TIFFStream *iff = nullptr;
    try {
        iff = CreateObject<TIFFStream>(&stream, false, false);
    } catch (const EStreamError &) {
        return;
    }
    std::vector<PChunkItem> chunks;
    for (PChunkItem top = iff->Root()->pDeeper; top; top = top->pLower) {
        chunks.push_back(top);
        for (PChunkItem child = top->pDeeper; child; child = child->pLower) {
            chunks.push_back(child);
        }
    }
    const std::size_t bufferSize = std::size_t(std::max(1, DataTypeSize(bufferType)));
    for (PChunkItem chunk : chunks) {
        // new[] of doubles keeps every sample type aligned.
        const std::size_t doubles = (capacity * bufferSize + 7) / 8;
        std::unique_ptr<double[]> buffer(new double[doubles]);
        std::uint32_t count = capacity;
        const bool read =
            password.empty() ? ReadDataArrayChunk(
                iff, chunk, TFourChars(), buffer.get(), count, bufferType, storedType, -1, 1)
                             : ReadEncryptedDataArrayChunk(iff,
                                                           chunk,
                                                           TFourChars(),
                                                           buffer.get(),
                                                           count,
                                                           bufferType,
                                                           storedType,
                                                           -1,
                                                           1,
                                                           password);
        if (read && DataTypeSize(storedType) != 0
            && count != iff->GetChunkSize(chunk) / std::uint32_t(DataTypeSize(storedType))) {
            Finding("count is not the chunk's sample count");
        }
        // Only data chunks that hold whole samples, so that writing does not resize.
        if (!read || password.empty() || bufferType != storedType || count > capacity
            || chunk->sTypeID != TFourChars() || iff->GetChunkSize(chunk) != count * bufferSize) {
            continue;
        }
        // Written back enciphered, the samples read back the same.
        if (!WriteEncryptedDataArrayChunk(iff,
                                          chunk,
                                          TFourChars(),
                                          buffer.get(),
                                          count,
                                          bufferType,
                                          storedType,
                                          -1,
                                          1,
                                          password)) {
            Finding("write of read samples failed");
        }
        std::unique_ptr<double[]> again(new double[doubles]);
        std::uint32_t againCount = capacity;
        if (!ReadEncryptedDataArrayChunk(iff,
                                         chunk,
                                         TFourChars(),
                                         again.get(),
                                         againCount,
                                         bufferType,
                                         storedType,
                                         -1,
                                         1,
                                         password)
            || againCount != count
            || std::memcmp(again.get(), buffer.get(), count * bufferSize) != 0) {
            Finding("enciphered samples do not read back");
        }
    }
    iff->Free();
}

void ReadStream(TInput &in)
{
    const std::uint32_t srcType = in.Type();
    const std::uint32_t dstType = in.Type();
    const std::int32_t srcCount = std::int32_t(in.Byte()) * 17 - 8;
    const std::int32_t dstCount = std::int32_t(in.Byte()) * 257;
    const std::int32_t gap = std::int32_t(in.Byte() % 24) - 2;
    TMemoryStream stream;
    stream.WriteBuffer(in.Data, std::int64_t(in.Size));
    stream.SetPosition(in.Byte() % 8);
    const std::size_t dstSize = std::size_t(std::max(1, DataTypeSize(dstType)));
    std::unique_ptr<double[]> dst(new double[(std::size_t(dstCount) * dstSize + 7) / 8 + 1]);
    ReadSamplesFromStream(stream, srcCount, srcType, dst.get(), dstCount, dstType, -1, 1, gap);
}

void ReadText(TInput &in)
{
    static const char *const names[] = {"raw",
                                        "bool16",
                                        "bool32",
                                        "int8",
                                        "int16",
                                        "int32",
                                        "INT64",
                                        "uint8",
                                        "uint16",
                                        "uint32",
                                        "uint64",
                                        "float32",
                                        "Float64",
                                        "other"};
    static const std::size_t widths[] = {0, 2, 4, 1, 2, 4, 8, 1, 2, 4, 8, 4, 8, 0};
    const std::size_t type = in.Byte() % std::size(names);
    const std::string text(reinterpret_cast<const char *>(in.Data), in.Size);
    try {
        const std::vector<std::uint8_t> bytes = TextToTypedBytes(names[type], text);
        if (type == 0 ? bytes.size() * 2 != text.size() : bytes.size() != widths[type]) {
            Finding("typed bytes of the wrong width");
        }
    } catch (const EConvertError &) {
    }
}

} // namespace
} // namespace kelvara

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    kelvara::TInput in{data, size};
    switch (in.Byte() % 3) {
    case 0:
        kelvara::ReadChunks(in);
        break;
    case 1:
        kelvara::ReadStream(in);
        break;
    default:
        kelvara::ReadText(in);
        break;
    }
    return 0;
}
