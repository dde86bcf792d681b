/*
 * Builds sizing, whole-count transfers and block copying from the virtual Read, Write and Seek, so
 * a derived stream gets them by supplying those three.
 */
#include "platform/rtl/TStream.h"

#include "platform/rtl/Exception.h"

#include <algorithm>
#include <vector>

namespace kelvara {

TStream::~TStream() = default;

std::int64_t TStream::Size()
{
    // Measuring moves the position to the end, so it is saved first and put back afterwards.
    const std::int64_t position = Seek(0, soCurrent);
    const std::int64_t size = Seek(0, soEnd);
    Seek(position, soBeginning);
    return size;
}

void TStream::ReadBuffer(void *buffer, std::int64_t count)
{
    if (count > 0 && Read(buffer, count) != count) {
        throw EReadError();
    }
}

void TStream::WriteBuffer(const void *buffer, std::int64_t count)
{
    if (count > 0 && Write(buffer, count) != count) {
        RaiseWriteError();
    }
}

void TStream::RaiseWriteError()
{
    throw EWriteError();
}

std::int64_t TStream::CopyFrom(TStream &source, std::int64_t count)
{
    if (count <= 0) {
        source.SetPosition(0);
        count = source.Size();
    }
    constexpr std::int64_t kBlock = 65536;
    // A small copy allocates just `count` bytes; 70000 bytes pass through a 65536-byte block in
    // two rounds, the second of 4464.
    std::vector<unsigned char> block(static_cast<std::size_t>(std::min(count, kBlock)));
    for (std::int64_t left = count; left > 0;) {
        const std::int64_t n = std::min(left, kBlock);
        source.ReadBuffer(block.data(), n);
        WriteBuffer(block.data(), n);
        left -= n;
    }
    return count;
}

} // namespace kelvara
