/*
 * Turns Qt key numbers into virtual-key codes, by range for letters, digits and function keys and
 * by table for the rest, and sums small wheel deltas between calls until they are worth handing
 * on.
 */
#include "platform/gui/InputMapping.h"

#include "platform/rtl/TShortCut.h"

#include <QtCore/qnamespace.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>

namespace kelvara {

namespace {

struct TKeyPair
{
    int QtKey;
    std::uint8_t VirtualKey;
};

constexpr TKeyPair KeyTable[] = {
    {Qt::Key_Backspace, vkBack}, {Qt::Key_Tab, vkTab},       {Qt::Key_Backtab, vkTab},
    {Qt::Key_Return, vkReturn},  {Qt::Key_Enter, vkReturn},  {Qt::Key_Escape, vkEscape},
    {Qt::Key_Space, vkSpace},    {Qt::Key_PageUp, vkPrior},  {Qt::Key_PageDown, vkNext},
    {Qt::Key_End, vkEnd},        {Qt::Key_Home, vkHome},     {Qt::Key_Left, vkLeft},
    {Qt::Key_Up, vkUp},          {Qt::Key_Right, vkRight},   {Qt::Key_Down, vkDown},
    {Qt::Key_Insert, vkInsert},  {Qt::Key_Delete, vkDelete}, {Qt::Key_Shift, 0x10},
    {Qt::Key_Control, 0x11},     {Qt::Key_Alt, 0x12},
    {Qt::Key_BracketLeft, vkBracketLeft}, {Qt::Key_BracketRight, vkBracketRight},
};

constexpr int FunctionKeyCount = 24;

} // namespace

std::uint8_t VirtualKeyFromQtKey(int qtKey) noexcept
{
    // Qt numbers these keys by their upper-case ASCII codes, which are also their virtual-key
    // codes, so the value passes unchanged.
    if ((qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z) || (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9)) {
        return static_cast<std::uint8_t>(qtKey);
    }
    if (qtKey >= Qt::Key_F1 && qtKey < Qt::Key_F1 + FunctionKeyCount) {
        return static_cast<std::uint8_t>(vkF1 + (qtKey - Qt::Key_F1));
    }
    for (const TKeyPair &pair : KeyTable) {
        if (pair.QtKey == qtKey) {
            return pair.VirtualKey;
        }
    }
    return 0;
}

std::int32_t TWheelAccumulator::Add(std::int32_t delta) noexcept
{
    constexpr std::int32_t Step = 15;
    FSum += delta;
    // Three deltas of 6 give 0, 0 and then 18. A delta in the other direction shrinks the sum
    // first.
    if (std::llabs(FSum) < Step) {
        return 0;
    }
    const std::int64_t whole = FSum;
    FSum = 0;
    // Up to 14 may already be waiting when a delta near the 32-bit limit arrives, hence the wide
    // sum and the clamp.
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(whole, INT32_MIN, INT32_MAX));
}

} // namespace kelvara
