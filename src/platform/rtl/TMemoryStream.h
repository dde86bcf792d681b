#pragma once

#include "platform/rtl/TStream.h"
#include "platform/rtl/WideString.h"

#include <cstdint>
#include <vector>

namespace kelvara {

// A stream over a growable block of memory that it owns.
class TMemoryStream : public TStream
{
public:
    TMemoryStream() = default;
    ~TMemoryStream() override;

    std::int64_t Read(void *buffer, std::int64_t count) override;
    std::int64_t Write(const void *buffer, std::int64_t count) override;
    std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) override;
    std::int64_t Size() override { return static_cast<std::int64_t>(FData.size()); }
    // EWriteError for a negative size; EOutOfMemory when the memory cannot grow.
    void SetSize(std::int64_t newSize) override;

    // The bytes, Size() of them; valid until the size changes. May be null when empty.
    std::uint8_t *Memory() noexcept { return FData.data(); }
    const std::uint8_t *Memory() const noexcept { return FData.data(); }
    // Empties the stream, releases its memory and moves the position to 0.
    void Clear() noexcept;
    // Replaces the content with the whole of `source`, read from its start; the position
    // moves to 0.
    void LoadFromStream(TStream &source);
    // Writes the whole content at the target's position; this stream's position stays.
    void SaveToStream(TStream &target);
    // LoadFromStream from a file opened for reading; errors as TFileStream raises them.
    void LoadFromFile(const WideString &fileName);
    // Creates (or empties) the file and writes the whole content to it.
    void SaveToFile(const WideString &fileName);

private:
    void Resize(std::int64_t newSize);

    std::vector<std::uint8_t> FData;
    std::int64_t FPosition = 0;
};

} // namespace kelvara
