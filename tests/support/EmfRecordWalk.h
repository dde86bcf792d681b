#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace kelvara::testing {

// Little-endian fields of a metafile's bytes.
inline std::uint32_t EmfU32(const std::vector<std::uint8_t> &bytes, std::size_t at)
{
    std::uint32_t v = 0;
    std::memcpy(&v, bytes.data() + at, 4);
    return v;
}

inline std::int32_t EmfI32(const std::vector<std::uint8_t> &bytes, std::size_t at)
{
    return static_cast<std::int32_t>(EmfU32(bytes, at));
}

struct TEmfRecord
{
    std::uint32_t Type;
    std::size_t Offset;
    std::uint32_t Size;
};

// The records of an enhanced metafile, walked by their sizes; a size that is not a multiple
// of 4, is below 8 or overruns the file fails the test, and so do bytes left after the last.
inline std::vector<TEmfRecord> EmfRecordsOf(const std::vector<std::uint8_t> &bytes)
{
    std::vector<TEmfRecord> records;
    std::size_t at = 0;
    while (at + 8 <= bytes.size()) {
        const std::uint32_t size = EmfU32(bytes, at + 4);
        EXPECT_TRUE(size >= 8 && size % 4 == 0 && at + size <= bytes.size()) << "at " << at;
        if (size < 8 || at + size > bytes.size()) {
            break;
        }
        records.push_back({EmfU32(bytes, at), at, size});
        at += size;
    }
    EXPECT_EQ(at, bytes.size());
    return records;
}

// The text of an EXTTEXTOUTW record.
inline std::u16string EmfText(const std::vector<std::uint8_t> &bytes, const TEmfRecord &record)
{
    const std::uint32_t count = EmfU32(bytes, record.Offset + 44);
    const std::size_t at = record.Offset + EmfU32(bytes, record.Offset + 48);
    std::u16string text;
    for (std::uint32_t i = 0; i < count; ++i) {
        text += static_cast<char16_t>(bytes[at + 2 * i] | (bytes[at + 2 * i + 1] << 8));
    }
    return text;
}

} // namespace kelvara::testing
