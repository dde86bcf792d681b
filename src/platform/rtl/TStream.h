#pragma once

#include <cstdint>

namespace kelvara {

enum TSeekOrigin : std::uint8_t { soBeginning, soCurrent, soEnd };

// A byte stream with a 64-bit position: the base of the memory and file streams. The
// position may lie beyond the end; reading there gives nothing and writing there extends
// the stream (the gap reads as zeros). Not thread-safe; one owner uses it at a time.
class TStream
{
public:
    TStream() = default;
    TStream(const TStream &) = delete;
    TStream &operator=(const TStream &) = delete;
    virtual ~TStream();

    // Reads up to `count` bytes at the position and advances it; answers the number read,
    // fewer than `count` at the end and 0 for a count <= 0.
    virtual std::int64_t Read(void *buffer, std::int64_t count) = 0;
    // Writes up to `count` bytes at the position and advances it; answers the number
    // written, fewer than `count` when the stream cannot take more.
    virtual std::int64_t Write(const void *buffer, std::int64_t count) = 0;
    // Moves the position and answers the new one. A target before the start fails: the
    // answer is -1 and the position stays.
    virtual std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) = 0;

    std::int64_t Position() { return Seek(0, soCurrent); }
    void SetPosition(std::int64_t position) { Seek(position, soBeginning); }
    virtual std::int64_t Size();
    // Cuts or extends the stream (extension reads as zeros). A position beyond the new end
    // moves to the end; otherwise it stays.
    virtual void SetSize(std::int64_t newSize) = 0;

    // Read and Write for exactly `count` bytes: EReadError when fewer are read, the
    // stream's write error (RaiseWriteError) when fewer are written.
    void ReadBuffer(void *buffer, std::int64_t count);
    void WriteBuffer(const void *buffer, std::int64_t count);
    // Copies `count` bytes from the source's position to this one's; a count <= 0 copies
    // the whole source from its start. Answers the count copied; EReadError when the source
    // ends early, the write error when this stream takes less.
    std::int64_t CopyFrom(TStream &source, std::int64_t count);

protected:
    // Raises the error of a write that took fewer bytes than asked, right after that
    // Write: here a plain EWriteError; a stream that knows why says so.
    [[noreturn]] virtual void RaiseWriteError();
};

} // namespace kelvara
