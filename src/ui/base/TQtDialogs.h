#pragma once

#include "ui/base/TDialogProvider.h"

namespace kelvara {

// The program's dialogs on Qt: message boxes, file and colour dialogs, and the windows of
// the dialog models, each run modally on the active window.
class TQtDialogs : public TDialogProvider
{
public:
    TModalResult MessageBox(TMessageBoxRequest &request) override;
    bool PromptForFileName(TFileNameRequest &request) override;
    bool SelectColor(TColor &color) override;
    TModalResult ShowEditForm(TEditForm &form) override;
    TModalResult ShowStringSelect(TWideStringSelect &select) override;
    TModalResult ShowObjectSelect(TObjectSelectFrm &form) override;
    TModalResult ShowCheckList(TCheckListRequest &request) override;
    TModalResult ShowSpecialHEXForm(QDialog &form) override;
    TModalResult ShowInfoForm(TInfoForm &form) override;
    TModalResult ShowObjectSelectTree(TObjectSelectTreeFrm &form) override;
    TModalResult ShowTextEdit(TTextEditRequest &request) override;
    bool ShowIFFOpenDialog(TIFFOpenDialogRequest &request) override;
    bool ShowCheckSaveDialog(TCheckSaveDialogRequest &request) override;
    bool ShowPrintDialog(TPrintRequest &request) override;
    bool ShowPageSetupDialog(TPageSetupRequest &request) override;
};

} // namespace kelvara
