#pragma once

#include "platform/rtl/WideString.h"

namespace kelvara {

// Folder + "/" + name, without a doubled delimiter.
WideString JoinedPath(std::u16string_view folder, std::u16string_view name);
// The folder of the running program file; empty when it cannot be had.
WideString ProgramFolderOfSystem();
// The environment variable `name` when it names an absolute folder (as the desktop
// base-directory rules require), else empty.
WideString AbsoluteFolderFromEnvironment(const char *name);

} // namespace kelvara
