#pragma once

#include <cstdint>

namespace kelvara {

class IInterface;

// The dialogs of single-object files (the function generator's setting files). Main thread.

// With bReloadAllowed and a recorded file, loads the object again from the recorded file
// and chunk position. Otherwise asks with the chunk-file open dialog (the object kind's
// filters, its chunk tree with the object forms it can take) and loads the one chunk picked,
// or the chosen file as a whole when it is no chunk file (an older Dorvik data file). A file
// of the forms it takes (or a desktop or object group holding them), plain or encrypted, that
// is cut short is named as damaged and loads nothing. 0 when the dialog was cancelled;
// ObjectNotLoaded for an object that cannot be loaded.
std::uint32_t ExecuteLoadObjectDialog(IInterface *aObject, bool bReloadAllowed);

// Saves the object to its recorded file and chunk when the record allows it and not
// bSaveAs; otherwise asks with the save dialog (description memo, check box "no measured
// data" for save option 0x1000) and saves to the chosen file. With bMail the saved file is
// then handed to the mail program with a short note. 0 with nothing saved when cancelled.
std::uint32_t ExecuteSaveObjectDialog(IInterface *aObject, bool bSaveAs, bool bMail);

} // namespace kelvara
