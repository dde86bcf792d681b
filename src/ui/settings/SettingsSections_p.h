#pragma once

#include <string_view>

namespace kelvara {

// Sections of the application ini that the settings readers share with the settings' own
// load and save routines.
inline constexpr std::u16string_view AppGeneralSection = u"ApplicationGeneral";
inline constexpr std::u16string_view AutoFilesSection = u"AutoFiles";
inline constexpr std::u16string_view ToolbarsSection = u"Toolbars";

} // namespace kelvara
