#pragma once

// What several parts of the desktop and object files share: chunk codes and the text
// identifiers of the file extensions.

#include "foundation/ChunkIdentifiers.h"

#include <cstdint>

namespace kelvara::desktop_files {

inline constexpr TFourChars ChunkTree = TFourChars::FromText("TREE");
inline constexpr TFourChars ChunkDescription = TFourChars::FromText("DESC");
inline constexpr TFourChars ChunkSaveOptions = TFourChars::FromText("SAVO");
inline constexpr TFourChars FormInstrument = TFourChars::FromText("INST");

inline constexpr std::uint32_t SettingsFileExtensionTextID = 0x100009;
inline constexpr std::uint32_t ObjectFileExtensionTextID = 0x100251;

} // namespace kelvara::desktop_files
