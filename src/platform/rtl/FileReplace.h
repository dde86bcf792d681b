#pragma once

#include "platform/rtl/WideString.h"

#include <functional>
#include <string>
#include <string_view>

namespace kelvara {

// Writes a file so that it is always either its old or its new content: `write` fills a new
// file beside the file, which is then put on the disk and renamed over it, and the folder
// is synced so that the rename lasts too. Where `fileName` is a symbolic link (or a chain of
// them), the file the links lead to is replaced in its own folder and the links stay; a
// link that leads nowhere gets its file. The new file keeps the mode, the group and, where
// the process may set it, the owner of the file it replaces; a file new to its folder gets
// what the user's umask gives.
//
// `write` gets the new file's name (UTF-8) and its open handle (write-only, closed
// afterwards); it may write through either. Every failure removes the new file and leaves
// the old one as it was: an exception of `write` passes on; data that does not reach the
// disk raises EWriteError naming `fileName` and the system's reason; when the new file
// cannot be made or renamed, `cannotCreate` raises the caller's error, given the system's
// reason (errno).
void ReplaceFile(const WideString &fileName,
                 const std::function<void(const std::string &temporary, int handle)> &write,
                 const std::function<void(int error)> &cannotCreate);

// Writes `bytes` as the whole content of `fileName` through ReplaceFile. The error names
// `fileName` and the system's reason: EWriteError when the bytes did not reach the disk,
// else EFCreateError (also for an empty name).
void ReplaceFileContents(const WideString &fileName, std::string_view bytes);

// The file that the symbolic link `path` (UTF-8) finally names, following links to links;
// a relative target counts from its link's folder. `path` itself when it is no link; the
// name the last link holds when that file does not exist. False, with errno set, when the
// links do not end (ELOOP) or cannot be read.
bool FollowFileLinks(const std::string &path, std::string &target);

} // namespace kelvara
