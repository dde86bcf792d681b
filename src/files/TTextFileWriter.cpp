/*
 * Gathers text in a buffer that Reserve empties to the stream whenever the next piece would not
 * fit; the destructor does not flush, so a caller ends with Flush.
 */
#include "files/TTextFileWriter.h"

#include "platform/rtl/TStream.h"

#include <cstring>

namespace kelvara {

namespace {

constexpr std::size_t BufferSize = 1 << 16;

} // namespace

TTextFileWriter::TTextFileWriter(TStream &stream)
    : FStream(stream)
    , FBuffer(BufferSize)
{}

char *TTextFileWriter::Reserve(std::size_t count)
{
    if (FUsed + count > FBuffer.size()) {
        Flush();
        // A piece larger than the whole buffer grows it for good instead of being split.
        if (count > FBuffer.size()) {
            FBuffer.resize(count);
        }
    }
    return FBuffer.data() + FUsed;
}

void TTextFileWriter::Write(std::string_view bytes)
{
    std::memcpy(Reserve(bytes.size()), bytes.data(), bytes.size());
    FUsed += bytes.size();
}

void TTextFileWriter::WriteText(std::u16string_view text)
{
    Write(WideToUtf8(text));
}

void TTextFileWriter::Flush()
{
    if (FUsed > 0) {
        FStream.WriteBuffer(FBuffer.data(), static_cast<std::int64_t>(FUsed));
        FUsed = 0;
    }
}

} // namespace kelvara
