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
    if (type == 0 && format == 0) {
        return 0;
    }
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

void TLateWithdrawalRule::Hidden(std::uint64_t aWindow) noexcept
{
    if (aWindow != FWindow) {
        *this = {};
        FWindow = aWindow;
    }
    // A withdrawn window's hide leaves the manager nothing to do.
    if (!FWithdrawn) {
        ++FUnansweredHides;
    }
    FMayMapAgain = false;
}

void TLateWithdrawalRule::Shown(std::uint64_t aWindow, std::uint32_t aSerial) noexcept
{
    if (aWindow != FWindow) {
        // A window made anew: the hides of the one before were of another window.
        *this = {};
        FWindow = aWindow;
    }
    FShownSerial = aSerial;
    FMayMapAgain = FUnansweredHides > 0;
    FWithdrawn = false;
}

TWindowStateAnswer TLateWithdrawalRule::Notice(const TWindowStateNotice &aNotice,
                                               bool aHeldShown) noexcept
{
    const bool withdrawnNow = aNotice.State == 0;
    if (!aNotice.Deleted && !withdrawnNow) {
        if (aNotice.State <= 0) {
            return TWindowStateAnswer::Nothing;
        }
        FWithdrawn = false;
        return TWindowStateAnswer::Managed;
    }
    // A withdrawal answers a hide, the oldest one not answered yet.
    if (FUnansweredHides > 0) {
        --FUnansweredHides;
    }
    // Made once the window system had handled the show (the serials wrap).
    const bool afterShow = static_cast<std::int32_t>(aNotice.Serial - FShownSerial) >= 0;
    if (!afterShow) {
        // The manager answered a hide before it heard of the show, which it will answer.
        FMayMapAgain = FMayMapAgain && FUnansweredHides > 0;
        return TWindowStateAnswer::Nothing;
    }
    if (withdrawnNow && aHeldShown && FMayMapAgain) {
        FMayMapAgain = false;
        FUnansweredHides = 0;
        return TWindowStateAnswer::MapAgain;
    }
    if (withdrawnNow) {
        // Another client withdrew the window, or the one mapping of this show is spent: the
        // window stays withdrawn.
        FMayMapAgain = false;
        FWithdrawn = true;
    } else {
        // The manager holds the window again, after the show.
        FMayMapAgain = FMayMapAgain && FUnansweredHides > 0;
    }
    return TWindowStateAnswer::Nothing;
}

} // namespace kelvara
