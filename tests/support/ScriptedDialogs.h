#pragma once

#include "ui/base/TDialogProvider.h"

#include <deque>
#include <functional>
#include <gtest/gtest.h>
#include <vector>

namespace kelvara::testing {

// A dialog provider for tests, installed for its lifetime. Message boxes are recorded and
// answered from a queue (`Unanswered`, mrOk unless set, with the check box left as it is,
// once the queue is empty);
// the value and selection dialogs run the test's script on their model, which acts as the
// user would (types a text, picks a kind, presses OK) and answers how the dialog ended. A
// dialog without a script fails the test and is cancelled.
class TScriptedDialogs : public TDialogProvider
{
public:
    struct TAnswer
    {
        TModalResult Result;
        bool Checked = false;
    };

    TScriptedDialogs()
        : FPrevious(SetDialogProvider(this))
    {}
    ~TScriptedDialogs() override { SetDialogProvider(FPrevious); }
    TScriptedDialogs(const TScriptedDialogs &) = delete;
    TScriptedDialogs &operator=(const TScriptedDialogs &) = delete;

    std::vector<TMessageBoxRequest> Messages;
    std::deque<TAnswer> Answers;
    TModalResult Unanswered = mrOk;
    std::vector<TFileNameRequest> FilePrompts;
    // The name the file prompt chooses; empty cancels it.
    WideString ChosenFileName;
    // The filter entry the file prompt chooses (from 1); 0 keeps the one offered.
    std::int32_t ChosenFilterIndex = 0;
    std::function<TModalResult(TEditForm &)> OnEditForm;
    std::function<TModalResult(TWideStringSelect &)> OnStringSelect;
    std::function<TModalResult(TObjectSelectFrm &)> OnObjectSelect;
    std::function<TModalResult(TCheckListRequest &)> OnCheckList;
    std::function<TModalResult(QDialog &)> OnSpecialHEXForm;
    std::function<TModalResult(TInfoForm &)> OnInfoForm;
    std::function<TModalResult(TObjectSelectTreeFrm &)> OnObjectSelectTree;
    // Acts as the user of the text editor: may change request.Text and answers mrOk or
    // mrCancel.
    std::function<TModalResult(TTextEditRequest &)> OnTextEdit;
    // Act as the user of the chunk-file dialogs and answer whether the dialog closed with
    // a file; without a script the dialog is cancelled and the test fails.
    std::function<bool(TIFFOpenDialogRequest &)> OnIFFOpenDialog;
    std::function<bool(TCheckSaveDialogRequest &)> OnCheckSaveDialog;
    // Chooses a colour (true) or cancels; without it the colour dialog is cancelled.
    std::function<bool(TColor &)> OnSelectColor;
    // Act as the user of the print and page-setup dialogs: may change the request and answer
    // OK (true) or cancel.
    std::function<bool(TPrintRequest &)> OnPrintDialog;
    std::function<bool(TPageSetupRequest &)> OnPageSetupDialog;

    TModalResult MessageBox(TMessageBoxRequest &request) override
    {
        Messages.push_back(request);
        if (Answers.empty()) {
            return Unanswered;
        }
        const TAnswer answer = Answers.front();
        Answers.pop_front();
        if (request.HasCheckBox) {
            request.Checked = answer.Checked;
        }
        return answer.Result;
    }
    bool PromptForFileName(TFileNameRequest &request) override
    {
        FilePrompts.push_back(request);
        if (ChosenFileName.empty()) {
            return false;
        }
        request.FileName = ChosenFileName;
        if (ChosenFilterIndex > 0) {
            request.FilterIndex = ChosenFilterIndex;
        }
        return true;
    }
    bool SelectColor(TColor &color) override { return OnSelectColor && OnSelectColor(color); }
    TModalResult ShowEditForm(TEditForm &form) override { return Run(OnEditForm, form); }
    TModalResult ShowStringSelect(TWideStringSelect &select) override
    {
        return Run(OnStringSelect, select);
    }
    TModalResult ShowObjectSelect(TObjectSelectFrm &form) override
    {
        return Run(OnObjectSelect, form);
    }
    TModalResult ShowCheckList(TCheckListRequest &request) override
    {
        return Run(OnCheckList, request);
    }
    TModalResult ShowSpecialHEXForm(QDialog &form) override { return Run(OnSpecialHEXForm, form); }
    TModalResult ShowInfoForm(TInfoForm &form) override { return Run(OnInfoForm, form); }
    TModalResult ShowObjectSelectTree(TObjectSelectTreeFrm &form) override
    {
        return Run(OnObjectSelectTree, form);
    }
    // The script edits a copy, which reaches the request only on OK, as the editor does.
    TModalResult ShowTextEdit(TTextEditRequest &request) override
    {
        TTextEditRequest edited = request;
        const TModalResult result = Run(OnTextEdit, edited);
        if (result == mrOk) {
            request.Text = edited.Text;
        }
        return result;
    }

    bool ShowIFFOpenDialog(TIFFOpenDialogRequest &request) override
    {
        return RunFileDialog(OnIFFOpenDialog, request);
    }
    bool ShowCheckSaveDialog(TCheckSaveDialogRequest &request) override
    {
        return RunFileDialog(OnCheckSaveDialog, request);
    }
    bool ShowPrintDialog(TPrintRequest &request) override
    {
        return Confirm(OnPrintDialog, request);
    }
    bool ShowPageSetupDialog(TPageSetupRequest &request) override
    {
        return Confirm(OnPageSetupDialog, request);
    }

private:
    template <class Request>
    static bool RunFileDialog(const std::function<bool(Request &)> &script, Request &request)
    {
        if (!script) {
            ADD_FAILURE() << "a file dialog without a script";
            return false;
        }
        return script(request);
    }

    template <class Model>
    static TModalResult Run(const std::function<TModalResult(Model &)> &script, Model &model)
    {
        if (!script) {
            ADD_FAILURE() << "a dialog without a script";
            return mrCancel;
        }
        return script(model);
    }
    template <class Model>
    static bool Confirm(const std::function<bool(Model &)> &script, Model &model)
    {
        if (!script) {
            ADD_FAILURE() << "a dialog without a script";
            return false;
        }
        return script(model);
    }

    TDialogProvider *FPrevious;
};

} // namespace kelvara::testing
