#pragma once

#include "platform/rtl/WideString.h"

namespace kelvara {

class TJ1939SPNSelectModel;

// The dialogs of the J1939 decoder: the file prompt for a definition file and the parameter
// picker. The window library installs the program's dialogs at start-up, tests a scripted
// one; without any the decoder offers neither command. Main thread.
class IJ1939Dialogs
{
public:
    virtual ~IJ1939Dialogs() = default;

    // Asks for an existing file; true when the user chose one, which is then in fileName.
    virtual bool ChooseFileToOpen(WideString &fileName,
                                  const WideString &filter,
                                  const WideString &defaultExt) = 0;
    // Shows the picker over `model` modally, as the dialog opens (only the preferred groups
    // listed); true when the user pressed OK, the chosen pairs then in the model's
    // FSelectedPairs.
    virtual bool ShowParameterPicker(TJ1939SPNSelectModel &model) = 0;
};

// Installs the dialogs (not owned; nullptr removes them) and answers the ones before.
IJ1939Dialogs *SetJ1939Dialogs(IJ1939Dialogs *dialogs) noexcept;
IJ1939Dialogs *J1939Dialogs() noexcept;

} // namespace kelvara
