#pragma once

#include "platform/rtl/TColor.h"
#include "platform/rtl/WideString.h"

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace kelvara {

// The rules of a graph's references (frozen copies of lines made by memory holds), free of
// windows and signal objects: the make-reference menu, the bookkeeping of the reference
// buttons' pictures, and the colours those pictures are drawn in.

// Texts of the make-reference menu.
inline constexpr std::uint32_t TextMakeReference = 0x1002FD;
inline constexpr std::uint32_t TextDeleteReferences = 0x1002FE;
inline constexpr std::uint32_t TextReferenceOf = 0x1000D1;
inline constexpr std::uint32_t TextAllLines = 0x100286;

// The tag of the entry that makes a reference of every line.
inline constexpr std::int32_t ReferenceAllTag = -1;

// A line as the menu sees it.
struct TReferenceMenuLine
{
    // The line shows a reference; such lines get no entry.
    bool IsReference = false;
    WideString Caption;
    std::int32_t ImageIndex = -1;
};

struct TReferenceMenuEntry
{
    WideString Caption;
    // The line's index; ReferenceAllTag for the entry that takes every line.
    std::int32_t Tag = 0;
    std::int32_t ImageIndex = -1;
    // A separator stands before the entry.
    bool SeparatorBefore = false;
};

// The make-reference item: with at most one line to copy a plain command that copies that
// line (PlainTag, -1 when there is none, and then disabled); with two or more a submenu of
// one entry per line and, after a separator, one for all lines.
struct TReferenceMenu
{
    std::uint32_t CaptionText = TextMakeReference;
    bool Enabled = false;
    bool Submenu = false;
    std::int32_t PlainTag = -1;
    std::vector<TReferenceMenuEntry> Entries;
};

TReferenceMenu BuildReferenceMenu(std::span<const TReferenceMenuLine> lines);

// The graph's sub-objects as a list of flags, true where the object is a reference hold.
//
// The position of `objectIndex` among the holds: the holds before it when it is one, else
// -1 (also outside the list).
std::int32_t ReferenceIndexAt(const std::vector<bool> &isHold, std::int32_t objectIndex) noexcept;
// The object position of the n-th hold; -1 when there are fewer.
std::int32_t NthReferencePosition(const std::vector<bool> &isHold, std::int32_t n) noexcept;
// The holds at positions 0 .. objectIndex - 1.
std::int32_t HoldsBefore(const std::vector<bool> &isHold, std::int32_t objectIndex) noexcept;

// Picture `removed` of the buttons' list is gone and the pictures after it moved down one
// place: every image index above it is lowered by one; the index of the removed picture
// becomes -1.
void RemoveReferenceImage(std::vector<std::int32_t> &imageIndices, std::int32_t removed);

// What decides the colours of a reference button's picture.
struct TReferenceColorInput
{
    // The colour of the line the copy was made of; -1 when none.
    std::int32_t SourceLineColor = -1;
    // The hold has an output (output 0).
    bool HasOutput = false;
    // The colour of the line that shows output 0 directly (its first sink), when it is one.
    std::optional<TColor> ShowingLineColor;
    // The colour of the line fed by a logarithm block that shows output 0, when there is one.
    std::optional<TColor> ShowingLogLineColor;
    // Output 0's own colour; -1 when none.
    std::int32_t OutputColor = -1;
};

// The colours that replace the primary and the secondary key colour; none: the key stays.
struct TReferenceColors
{
    std::optional<TColor> Primary;
    std::optional<TColor> Secondary;
};

TReferenceColors ReferenceImageColors(const TReferenceColorInput &input) noexcept;

} // namespace kelvara
