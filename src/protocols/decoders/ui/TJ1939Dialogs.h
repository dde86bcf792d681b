#pragma once

#include "protocols/decoders/IJ1939Dialogs.h"

namespace kelvara {

// The program's J1939 dialogs: the file prompt of the program's dialogs and the picker
// window TJ1939SPNForm, shown through the program's modal windows. Installed by
// RegisterProtocolDecoderWindows. Main thread.
class TJ1939Dialogs final : public IJ1939Dialogs
{
public:
    bool ChooseFileToOpen(WideString &fileName,
                          const WideString &filter,
                          const WideString &defaultExt) override;
    bool ShowParameterPicker(TJ1939SPNSelectModel &model) override;
};

} // namespace kelvara
