#pragma once

#include "ui/base/TDialogProvider.h"

namespace kelvara {

// The program's dialogs on Qt: message boxes, file and colour dialogs, and the windows of
// the dialog models, each run modally on the active window.
class TQtDialogs : public TDialogProvider
{
public:
    KELVARA_DIALOG_PROVIDER_OVERRIDES;
};

} // namespace kelvara
