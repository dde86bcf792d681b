#pragma once

#include "platform/rtl/WideString.h"

#include <string>
#include <string_view>

namespace kelvara {

// Writes `bytes` as the whole content of `fileName`: first to a new file beside it, then
// renamed over it, so the file is always either the old or the new content; the old file's
// permissions are kept. On failure the old file stays as it was, no new file is left behind,
// and the error names `fileName` and the system's reason: EWriteError when the bytes did not
// reach the disk, else EFCreateError (also for an empty name).
void ReplaceFileContents(const WideString &fileName, std::string_view bytes);

// Creates the new file that is to replace the file `path` (UTF-8) once written: exclusively,
// under a free name of the form `path` + "." + six characters, which goes into `temporary`.
// It gets the permissions of the file at `path` and, where the user may give it, its group;
// without such a file those a new file gets under the user's umask. Answers the open
// handle (write-only, close-on-exec), or -1 with errno set.
int CreateReplacementFile(const std::string &path, std::string &temporary);

} // namespace kelvara
