/*
 * Implements the stream calls over one byte vector and a position that may stand beyond its end.
 * Write and SetSize change the vector's size through Resize, which turns allocation failures into
 * EOutOfMemory; the load and save calls join this stream to another one or to a file by way of
 * ReadBuffer and WriteBuffer.
 */
#include "platform/rtl/TMemoryStream.h"

#include "platform/rtl/Exception.h"
#include "platform/rtl/TFileStream.h"

#include <cstring>
#include <functional>
#include <limits>
#include <new>
#include <stdexcept>

namespace kelvara {

TMemoryStream::~TMemoryStream() = default;

std::int64_t TMemoryStream::Read(void *buffer, std::int64_t count)
{
    // Negative after a seek beyond the end, which then reads as the end of the stream.
    const std::int64_t available = Size() - FPosition;
    if (count <= 0 || available <= 0) {
        return 0;
    }
    const std::int64_t n = count < available ? count : available;
    std::memcpy(buffer, FData.data() + FPosition, static_cast<std::size_t>(n));
    FPosition += n;
    return n;
}

std::int64_t TMemoryStream::Write(const void *buffer, std::int64_t count)
{
    // The limit is compared by subtraction because FPosition + count itself could overflow.
    if (count <= 0 || FPosition > std::numeric_limits<std::int64_t>::max() - count) {
        return 0;
    }
    const std::int64_t end = FPosition + count;
    const auto *source = static_cast<const std::uint8_t *>(buffer);
    if (end > Size()) {
        // The bytes may come from this stream's own memory (Memory(), SaveToStream to
        // itself), which growing moves.
        const std::uint8_t *begin = FData.data();
        const bool own = !FData.empty() && std::less_equal<>()(begin, source)
                         && std::less<>()(source, begin + FData.size());
        // An offset survives the move of the memory where a pointer would not.
        const std::ptrdiff_t offset = own ? source - begin : 0;
        Resize(end);
        if (own) {
            source = FData.data() + offset;
        }
    }
    // memmove, since source and target may overlap when the bytes are this stream's own.
    std::memmove(FData.data() + FPosition, source, static_cast<std::size_t>(count));
    FPosition = end;
    return count;
}

std::int64_t TMemoryStream::Seek(std::int64_t offset, TSeekOrigin origin)
{
    std::int64_t base = 0;
    if (origin == soCurrent) {
        base = FPosition;
    } else if (origin == soEnd) {
        base = Size();
    }
    std::int64_t target = 0;
    // A refused seek leaves the position as it was.
    if (__builtin_add_overflow(base, offset, &target) || target < 0) {
        return -1;
    }
    FPosition = target;
    return target;
}

void TMemoryStream::SetSize(std::int64_t newSize)
{
    if (newSize < 0) {
        throw EWriteError();
    }
    Resize(newSize);
    if (FPosition > newSize) {
        FPosition = newSize;
    }
}

void TMemoryStream::Clear() noexcept
{
    FData = {};
    FPosition = 0;
}

void TMemoryStream::LoadFromStream(TStream &source)
{
    // The content is already the whole of the source, so only the position has to move.
    if (&source == this) {
        FPosition = 0;
        return;
    }
    // The rewind comes first so that ReadBuffer starts at byte 0 and can deliver all Size() bytes.
    source.SetPosition(0);
    const std::int64_t size = source.Size();
    if (size < 0) {
        throw EReadError();
    }
    Resize(size);
    FPosition = 0;
    source.ReadBuffer(FData.data(), size);
}

void TMemoryStream::SaveToStream(TStream &target)
{
    target.WriteBuffer(FData.data(), Size());
}

void TMemoryStream::LoadFromFile(const WideString &fileName)
{
    TFileStream file(fileName, fmOpenRead | fmShareDenyWrite);
    LoadFromStream(file);
}

void TMemoryStream::SaveToFile(const WideString &fileName)
{
    TFileStream file(fileName, fmCreate);
    SaveToStream(file);
    // Closing here lets a late write failure raise; the destructor would drop it.
    file.Close();
}

// New bytes are zero, so a gap left by writing beyond the end reads as zeros.
void TMemoryStream::Resize(std::int64_t newSize)
{
    try {
        FData.resize(static_cast<std::size_t>(newSize));
    } catch (const std::bad_alloc &) {
        throw EOutOfMemory();
    } catch (const std::length_error &) {
        throw EOutOfMemory();
    }
}

} // namespace kelvara
