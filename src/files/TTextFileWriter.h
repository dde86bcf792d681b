#pragma once

#include "platform/rtl/WideString.h"

#include <cstdint>
#include <string_view>
#include <vector>

namespace kelvara {

class TStream;

// A buffered writer of text over its caller's stream (a file for a save, a write-behind
// stream while streaming): text goes out in UTF-8, the system's character set, without a
// byte order mark; every line ends with CR LF. Writes reach the stream when the buffer fills and on
// Flush; the stream's write errors pass as exceptions. Not thread-safe.
class TTextFileWriter
{
public:
    explicit TTextFileWriter(TStream &stream);
    TTextFileWriter(const TTextFileWriter &) = delete;
    TTextFileWriter &operator=(const TTextFileWriter &) = delete;

    void Write(std::string_view bytes);
    void WriteText(std::u16string_view text);
    void EndLine() { Write("\r\n"); }
    // Room for `count` bytes at the end of the buffer, written by the caller and kept with
    // Commit(count written).
    char *Reserve(std::size_t count);
    void Commit(std::size_t count) noexcept { FUsed += count; }
    void Flush();

private:
    TStream &FStream;
    std::vector<char> FBuffer;
    std::size_t FUsed = 0;
};

} // namespace kelvara
