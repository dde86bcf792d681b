#pragma once

#include "foundation/ChunkIdentifiers.h"
#include "platform/rtl/WideString.h"

#include <cstdint>
#include <span>
#include <string_view>

namespace kelvara {

inline constexpr TFourChars kIFFFormID = TFourChars::FromText("FORM");
inline constexpr TFourChars kIFFRiffID = TFourChars::FromText("RIFF");
inline constexpr TFourChars kIFFListID = TFourChars::FromText("LIST");
inline constexpr TFourChars kIFFCatID = TFourChars::FromText("CAT ");
inline constexpr TFourChars kIFFJunkID = TFourChars::FromText("JUNK");
// The type ID of the virtual root, and the type of a list with mixed contents.
inline constexpr TFourChars kIFFRootTypeID = TFourChars::FromText("ROOT");
inline constexpr TFourChars kIFFBlankTypeID = TFourChars::FromText("    ");
// The type of a group of value collections ("RIFF" chunks with a "GINF" child).
inline constexpr TFourChars kIFFGroupTypeID = TFourChars::FromText("GRP ");

// One of the four container IDs "FORM", "RIFF", "LIST" and "CAT ".
bool IsContainerID(TFourChars id) noexcept;
// `id` is one of `ids`.
bool ChunkIDInList(TFourChars id, std::span<const TFourChars> ids) noexcept;
// (id, typeID) equals one of the (group ID, type ID) pairs that `ids` holds one after the
// other; an odd last entry is ignored.
bool StdChunkIDInList(TFourChars id, TFourChars typeID, std::span<const TFourChars> ids) noexcept;

// The ID of a per-language chunk: the 16-bit language identifier, then two zero bytes.
TFourChars LanguageChunkID(std::uint16_t languageID) noexcept;

// A file location: the file name, "?" and the chunk path; the file name alone for an empty
// path.
AnsiString MakeIFFFileChunkPath(std::string_view fileName, std::string_view chunkPath);
// The part of a file location before its first "?" (all of it when there is none).
AnsiString ExtractIFFFileName(std::string_view location);
// The part of a file location after its first "?" (empty when there is none).
AnsiString ExtractIFFChunkPath(std::string_view location);

} // namespace kelvara
