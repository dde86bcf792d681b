#pragma once

#include <cstdint>

namespace kelvara {

// A keyboard short cut: the key code in the low byte, the modifier bits above it. 0 is no
// short cut. Key codes: "0".."9" and "A".."Z" are their characters; the other keys use
// the vk constants below.
using TShortCut = std::uint16_t;

constexpr TShortCut scShift = 0x2000;
constexpr TShortCut scCtrl = 0x4000;
constexpr TShortCut scAlt = 0x8000;
constexpr TShortCut scModifiers = scShift | scCtrl | scAlt;

constexpr std::uint8_t vkBack = 0x08;
constexpr std::uint8_t vkTab = 0x09;
constexpr std::uint8_t vkReturn = 0x0D;
constexpr std::uint8_t vkEscape = 0x1B;
constexpr std::uint8_t vkSpace = 0x20;
constexpr std::uint8_t vkPrior = 0x21;
constexpr std::uint8_t vkNext = 0x22;
constexpr std::uint8_t vkEnd = 0x23;
constexpr std::uint8_t vkHome = 0x24;
constexpr std::uint8_t vkLeft = 0x25;
constexpr std::uint8_t vkUp = 0x26;
constexpr std::uint8_t vkRight = 0x27;
constexpr std::uint8_t vkDown = 0x28;
constexpr std::uint8_t vkInsert = 0x2D;
constexpr std::uint8_t vkDelete = 0x2E;
constexpr std::uint8_t vkF1 = 0x70; // F1 to F12 follow in order
// The bracket keys of the US layout.
constexpr std::uint8_t vkBracketLeft = 0xDB;
constexpr std::uint8_t vkBracketRight = 0xDD;

constexpr TShortCut ShortCutOf(std::uint8_t key, TShortCut modifiers) noexcept
{
    return static_cast<TShortCut>(key | (modifiers & scModifiers));
}

} // namespace kelvara
