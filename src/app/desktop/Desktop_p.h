#pragma once

// What several parts of the desktop and object files share: chunk codes and the text
// identifiers of the file extensions.

#include "foundation/ChunkIdentifiers.h"

#include <array>
#include <cstdint>

namespace kelvara::desktop_files {

inline constexpr TFourChars ChunkTree = TFourChars::FromText("TREE");
inline constexpr TFourChars ChunkDescription = TFourChars::FromText("DESC");
inline constexpr TFourChars ChunkSaveOptions = TFourChars::FromText("SAVO");
inline constexpr TFourChars FormInstrument = TFourChars::FromText("INST");
inline constexpr TFourChars FormGenerator = TFourChars::FromText("AWG ");
inline constexpr TFourChars FormObjectGroup = TFourChars::FromText("OBGP");
// The forms of single signal objects: sources, blocks, sinks and groups of signals.
inline constexpr std::array<TFourChars, 4> SignalForms{TFourChars::FromText("SRC "),
                                                       TFourChars::FromText("MIMO"),
                                                       TFourChars::FromText("SINK"),
                                                       TFourChars::FromText("MSMO")};

inline constexpr std::uint32_t SettingsFileExtensionTextID = 0x100009;
inline constexpr std::uint32_t ObjectFileExtensionTextID = 0x100251;

} // namespace kelvara::desktop_files
