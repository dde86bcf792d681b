#pragma once

#include "platform/rtl/WideString.h"

#include <string_view>

namespace kelvara {

// The user's documents folder as the desktop names it: XDG_DOCUMENTS_DIR of the user-dirs
// file (<configHome, else home/.config>/user-dirs.dirs), a value "$HOME/..." taken below
// `home` and an absolute one as it stands; without such a line (or file) home +
// "/Documents". Empty without a home folder. Lines of the file other than that key are
// ignored; a value that is neither absolute nor below $HOME counts as missing.
WideString XdgDocumentsFolder(const WideString &configHome, const WideString &home);
// The same from the user-dirs text itself (the file's content).
WideString XdgDocumentsFolderFromText(std::string_view userDirs, const WideString &home);
// From $XDG_CONFIG_HOME and the home folder of UserHomeFolderOfSystem.
WideString XdgDocumentsFolderOfSystem();

// The user's home folder: $HOME when it is absolute, else the home folder that the system's
// user database gives for the user running the program; empty when neither is known.
WideString UserHomeFolderOfSystem();

// The folder in which a new document of the user is proposed: `documents` when it is an
// existing folder, else `home` when that is one, else `current` (an absolute folder).
WideString DocumentsFolderForNewFiles(const WideString &documents,
                                      const WideString &home,
                                      const WideString &current);
// The same from the system's documents and home folders and the current folder.
WideString DocumentsFolderForNewFilesOfSystem();

} // namespace kelvara
