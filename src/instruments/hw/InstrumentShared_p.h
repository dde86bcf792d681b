#pragma once

#include "foundation/ChunkIdentifiers.h"
#include "foundation/CommonInterfaces.h"
#include "foundation/PublishedTypes.h"
#include "foundation/TOwned.h"
#include "platform/rtl/TypeInfo.h"

#include <cstdint>
#include <vector>

namespace kelvara {

// Texts, item categories, chunk identifiers and type descriptions that several files of the
// instrument model share.
inline constexpr std::uint32_t ClearTextID = 0x1000D7;
inline constexpr TUICategory ClearCategory = 1400;
inline constexpr std::uint32_t FrequencyUnitID = 0x1000A3;
inline constexpr std::uint32_t SecondsUnitID = 0x1000A2;
inline constexpr std::uint32_t ChannelTextID = 0x100060;
inline constexpr std::uint32_t ExternalTextID = 0x10008D;

inline constexpr TFourChars CurrentSettingsID = TFourChars::FromText("SACU");
inline constexpr TFourChars NextSettingsID = TFourChars::FromText("SANE");
inline constexpr TFourChars ChannelIndexID = TFourChars::FromText("OUT#");
// A trigger input's form and the identifier chunk in it.
inline constexpr TFourChars InputFormID = TFourChars::FromText("TINP");
inline constexpr TFourChars InputIDChunkID = TFourChars::FromText("TIID");

inline constexpr TTypeInfo TypeInfoDoubleArray =
    DynArrayTypeInfo("TDoubleDynArray", TypeInfoDouble);

// The property item of one setting of the next settings: setting index, item name, display
// text.
struct TSettingItem
{
    TSettingIndex Index;
    const char *Name;
    std::uint32_t TextID;
};

} // namespace kelvara
