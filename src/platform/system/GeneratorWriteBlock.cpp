/*
 * Translates settings writes between the bytes of a hand-over block and a structure. Parsing
 * checks that the declared number of writes fits before it touches the output, and reduces each
 * selector to a bit index, while building stores selectors as given. The byte helpers work by
 * shifting, so the layout does not depend on the machine's byte order.
 */
#include "platform/system/GeneratorWriteBlock.h"

#include <bit>

namespace kelvara {
namespace {

constexpr std::size_t HeadBytes = 8;
constexpr std::size_t WriteBytes = 16;

// The caller ensures that `at + width` lies within `bytes` and that `width` is at most 8.
std::uint64_t GetLittleEndian(std::string_view bytes, std::size_t at, std::size_t width)
{
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < width; ++i) {
        value |= static_cast<std::uint64_t>(static_cast<unsigned char>(bytes[at + i])) << (8 * i);
    }
    return value;
}

void PutLittleEndian(std::string &bytes, std::uint64_t value, std::size_t width)
{
    for (std::size_t i = 0; i < width; ++i) {
        bytes += static_cast<char>((value >> (8 * i)) & 0xFF);
    }
}

} // namespace

bool ParseGeneratorWriteBlock(std::string_view bytes, TGeneratorWriteBlock &block)
{
    if (bytes.size() < HeadBytes) {
        return false;
    }
    const auto count = static_cast<std::size_t>(GetLittleEndian(bytes, 6, 2));
    // Counts the whole writes behind the head: 40 bytes leave 32, room for 2, so a count of 3
    // fails.
    if ((bytes.size() - HeadBytes) / WriteBytes < count) {
        return false;
    }
    block.Generator = static_cast<std::uint16_t>(GetLittleEndian(bytes, 4, 2));
    block.Writes.clear();
    block.Writes.reserve(count);
    for (std::size_t k = 0; k < count; ++k) {
        const std::size_t at = HeadBytes + WriteBytes * k;
        const std::uint64_t selector = GetLittleEndian(bytes, at, 8);
        TGeneratorWrite write;
        // Selector 12 (binary 1100) gives 2. The zero case stands apart because countr_zero would
        // answer 64 for it.
        write.Setting = selector == 0 ? -1 : std::countr_zero(selector);
        write.Value = static_cast<std::int64_t>(GetLittleEndian(bytes, at + 8, 8));
        block.Writes.push_back(write);
    }
    return true;
}

std::string MakeGeneratorWriteBlock(std::uint16_t generator,
                                    std::span<const std::pair<std::int64_t, std::int64_t>> writes)
{
    std::string bytes;
    PutLittleEndian(bytes, 0, 4);
    PutLittleEndian(bytes, generator, 2);
    PutLittleEndian(bytes, writes.size(), 2);
    for (const auto &[selector, value] : writes) {
        PutLittleEndian(bytes, static_cast<std::uint64_t>(selector), 8);
        PutLittleEndian(bytes, static_cast<std::uint64_t>(value), 8);
    }
    return bytes;
}

} // namespace kelvara
