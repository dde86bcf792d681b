#pragma once

#include "platform/rtl/TEnumSet.h"
#include "platform/rtl/TypeInfo.h"

#include <array>
#include <cstdint>
#include <string_view>

namespace kelvara {

// What the names of automatically saved files carry: a running number, the date and time.
enum class TFileNameOption : std::uint8_t { fnoNumber, fnoDateTime };
using TFileNameOptions = TEnumSet<TFileNameOption, 2>;

inline constexpr std::array<std::string_view, 2> FileNameOptionNames{"fnoNumber", "fnoDateTime"};
// Their display texts are registered by RegisterFilesLibrary.
inline constexpr TTypeInfo TypeInfoFileNameOption =
    EnumerationTypeInfo("TFileNameOption", FileNameOptionNames);
inline constexpr TTypeInfo TypeInfoFileNameOptions =
    SetTypeInfo("TFileNameOptions", TypeInfoFileNameOption);

} // namespace kelvara
