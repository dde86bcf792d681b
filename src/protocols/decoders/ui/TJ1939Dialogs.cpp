/*
 * Answers two J1939 requests with modal dialogs, each telling by its result whether the user
 * confirmed.
 */
#include "protocols/decoders/ui/TJ1939Dialogs.h"

#include "protocols/decoders/TJ1939SPNSelectModel.h"
#include "protocols/decoders/ui/TJ1939SPNForm.h"
#include "ui/base/DialogTypes.h"
#include "ui/base/ModalWindows.h"
#include "ui/base/TDialogProvider.h"

#include <QApplication>

namespace kelvara {

bool TJ1939Dialogs::ChooseFileToOpen(WideString &fileName,
                                     const WideString &filter,
                                     const WideString &defaultExt)
{
    TFileNameRequest request;
    request.Filter = filter;
    request.DefaultExt = defaultExt;
    if (!Dialogs().PromptForFileName(request)) {
        return false;
    }
    // Written only after a confirmed prompt, so cancelling leaves the caller's name as it was.
    fileName = request.FileName;
    return true;
}

bool TJ1939Dialogs::ShowParameterPicker(TJ1939SPNSelectModel &model)
{
    TJ1939SPNForm form(model, QApplication::activeWindow());
    // Called by hand before the modal run, so the model prepares its rows first.
    form.FormShow();
    return ModalWindows().ShowModal(form) == mrOk;
}

} // namespace kelvara
