#pragma once

#include "chunkfiles/ui/IJXFileInfo.h"
#include "platform/com/TComPtr.h"
#include "platform/rtl/WideString.h"

#include <vector>

namespace kelvara {

// What setting files and folders of setting files say about themselves, for the file index
// and the measurement-template window. A folder's information lies in its file
// "JXDirInfo.jxi", a chunk file whose first top-level chunk (of any form type) holds the
// information fields, the display order of the folder's entries (the "WTXT" texts of a
// ("RIFF", "ITOR") container: entry names with extension, no path) and "NIHL" (16-bit
// boolean: numbers in entry names sort from high to low). None of them asks for a password:
// an encrypted file is read under the key texts known so far. Main thread.

// The name of the folder's information file.
WideString DirectoryInfoFileName(const WideString &wsPath);
// The folder's information; nil when it has no information file or reading it fails. Never
// raises.
TComPtr<IJXDirectoryInfo> GetDirectoryInfo(const WideString &wsPath);
// The setting file's information; nil when reading it fails (also for a file of 0 bytes or
// a text chunk the reader refuses). Never raises.
TComPtr<IJXSetFileInfo> GetSetFileInfo(const WideString &wsFilename);
// The display order of the folder's entries; empty without an information file, a first
// top-level chunk or an order container. Errors of reading the texts propagate.
std::vector<WideString> GetDirectoryOrder(const WideString &wsPath);
// Whether numbers in the folder's entry names sort from high to low; false without an
// information file or a first top-level chunk.
bool GetDirectoryNumbersHighToLow(const WideString &wsPath);

} // namespace kelvara
