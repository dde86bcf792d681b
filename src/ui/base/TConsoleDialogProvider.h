#pragma once

#include "ui/base/TDialogProvider.h"

#include <functional>
#include <string>

namespace kelvara {

// The dialogs of a run with nobody at the screen. A message box becomes one line on the
// standard error stream - its kind ("error: ", "warning: ", "information: ",
// "confirmation: ") and its text on one line, and for a box with a choice the answer in
// brackets - and answers the safe choice: Cancel when offered, else No, else Abort, else OK,
// else the first button. A do-not-ask-again box stays unticked, so nothing is remembered.
// Every other dialog (file prompts, the colour dialog, value dialogs, selection windows)
// answers Cancel and writes one line saying so. Main thread.
class TConsoleDialogProvider final : public TDialogProvider
{
public:
    using TLineWriter = std::function<void(const std::string &line)>;

    // Lines go to `writer` (with their line end); by default to the standard error stream.
    explicit TConsoleDialogProvider(TLineWriter writer = {});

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

    // The button a box with these buttons answers with.
    static TMsgDlgBtn SafeAnswer(TMsgDlgButtons buttons) noexcept;

private:
    // Writes "cancelled: " and what was not shown; answers Cancel.
    TModalResult Cancelled(std::u16string_view what);

    TLineWriter FWriter;
};

} // namespace kelvara
