#pragma once

#include "platform/rtl/TColor.h"
#include "ui/base/DialogTypes.h"

class QDialog;

namespace kelvara {

class TEditForm;
class TInfoForm;
class TObjectSelectTreeFrm;
class TObjectSelectFrm;
class TWideStringSelect;
class TIFFOpenDialog;
class TCheckSaveDialog;

// The chunk-file dialogs (chunkfiles/ui) as a provider runs them. Window is the dialog
// itself, which the Qt provider shows modally. The dialog holds the file choice and the
// state of its panel; a scripted provider acts on it as the user would (moves to a file,
// picks nodes of the preview, types a description, presses the confirming button).
struct TIFFOpenDialogRequest
{
    QDialog &Window;
    TIFFOpenDialog &Dialog;
};

struct TCheckSaveDialogRequest
{
    QDialog &Window;
    TCheckSaveDialog &Dialog;
};

// The one way by which the program's modal dialogs reach the screen: message boxes, file
// prompts, the colour dialog, the value dialogs and the two selection windows. The program
// uses the Qt dialogs (the default); tests install a scripted provider that drives the same
// models the Qt dialogs drive, so that no test runs a modal loop. Main thread.
class TDialogProvider
{
public:
    virtual ~TDialogProvider() = default;

    // Shows the box and answers the modal result of the pressed button; writes Checked back.
    virtual TModalResult MessageBox(TMessageBoxRequest &request) = 0;
    // True when the user chose a name, which is then in request.FileName.
    virtual bool PromptForFileName(TFileNameRequest &request) = 0;
    // True when the user chose a colour, which is then in `color`.
    virtual bool SelectColor(TColor &color) = 0;
    // Runs the value dialog of `form` until the form accepts OK or the user cancels.
    virtual TModalResult ShowEditForm(TEditForm &form) = 0;
    virtual TModalResult ShowStringSelect(TWideStringSelect &select) = 0;
    virtual TModalResult ShowObjectSelect(TObjectSelectFrm &form) = 0;
    // Writes the boxes' states back on OK.
    virtual TModalResult ShowCheckList(TCheckListRequest &request) = 0;
    // Runs the special-function dialog of an instrument (TSpecialHEXForm) until OK or
    // cancel.
    virtual TModalResult ShowSpecialHEXForm(QDialog &form) = 0;
    // Runs the information window until the user closes it.
    virtual TModalResult ShowInfoForm(TInfoForm &form) = 0;
    // Runs the selection tree window until OK or cancel; the boxes keep their states.
    virtual TModalResult ShowObjectSelectTree(TObjectSelectTreeFrm &form) = 0;
    // Runs the text editor until OK or cancel; on OK the request holds the edited text.
    virtual TModalResult ShowTextEdit(TTextEditRequest &request) = 0;
    // The chunk-file dialogs; true when the user confirmed a file and the dialog accepted
    // it.
    virtual bool ShowIFFOpenDialog(TIFFOpenDialogRequest &request) = 0;
    virtual bool ShowCheckSaveDialog(TCheckSaveDialogRequest &request) = 0;
    // The print dialog; true on OK, the chosen pages then in the request.
    virtual bool ShowPrintDialog(TPrintRequest &request) = 0;
    // The page-setup dialog; true on OK, the chosen margins and orientation then in the
    // request.
    virtual bool ShowPageSetupDialog(TPageSetupRequest &request) = 0;
};

// The installed provider, else the Qt dialogs.
TDialogProvider &Dialogs();
// Installs `provider` (not owned; nullptr restores the Qt dialogs) and answers the one
// installed before.
TDialogProvider *SetDialogProvider(TDialogProvider *provider) noexcept;

} // namespace kelvara
