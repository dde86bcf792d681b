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
// From $XDG_CONFIG_HOME and $HOME.
WideString XdgDocumentsFolderOfSystem();

} // namespace kelvara
