#include "platform/gui/WindowManagerStateRules.h"

#include <algorithm>
#include <cstring>

namespace kelvara {

namespace {

constexpr std::size_t HeaderSize = 32;

template <class T>
T At(std::span<const std::uint8_t> bytes, std::size_t offset) noexcept
{
    T value{};
    std::memcpy(&value, bytes.data() + offset, sizeof value);
    return value;
}

} // namespace

std::int64_t WindowManagerStateOfReply(std::span<const std::uint8_t> aReply,
                                       std::uint32_t aStateAtom) noexcept
{
    if (aReply.size() < HeaderSize) {
        return -1;
    }
    const auto format = At<std::uint8_t>(aReply, 1);
    const auto words = At<std::uint32_t>(aReply, 4);
    const auto type = At<std::uint32_t>(aReply, 8);
    const auto items = At<std::uint32_t>(aReply, 16);
    if (type != aStateAtom || format != 32) {
        return -1;
    }
    const std::uint64_t held = std::min<std::uint64_t>(
        {aReply.size() - HeaderSize, std::uint64_t{words} * 4, std::uint64_t{items} * 4});
    if (held < 4) {
        return -1;
    }
    return At<std::uint32_t>(aReply, HeaderSize);
}

} // namespace kelvara
