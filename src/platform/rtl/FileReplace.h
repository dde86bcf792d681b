#pragma once

#include "platform/rtl/WideString.h"

#include <string_view>

namespace kelvara {

// Writes `bytes` as the whole content of `fileName`: first to a new file beside it, then
// renamed over it, so the file is always either the old or the new content; the old file's
// permissions are kept. On failure the old file stays as it was, no new file is left behind,
// and EFCreateError names the file and the system's reason (also for an empty name).
void ReplaceFileContents(const WideString &fileName, std::string_view bytes);

} // namespace kelvara
