#pragma once

#include "platform/rtl/WideString.h"

#include <cstdint>
#include <string_view>

namespace kelvara {

// The full path of the running program file, as the system links it; empty when it
// cannot be had.
WideString GetModuleFileNameText();

// The program's version text, the four-part version the build gives the program, trimmed;
// "Unknown" when the build gave none.
WideString GetFileVersionText();

// StrToVersion of GetFileVersionText: four 16-bit parts, the major one highest. Computed on
// the first call and kept once it is not 0.
std::uint64_t GetFileVersion64();

// Size in bytes of the file `fileName`, following links; 0 when there is no such file or
// it is a directory. ERangeError for an empty name.
std::int64_t GetFileSize64(std::u16string_view fileName);

// The number of logical processors the system has online; at least 1.
std::int32_t GetProcessorCount();

} // namespace kelvara
