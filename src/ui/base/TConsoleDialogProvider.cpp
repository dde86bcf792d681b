/*
 * Answers every modal dialog request at once, without a window, and reports it as one line through
 * FWriter. A message box gets its answer from SafeAnswer and its line head from TypeHeads. The
 * other dialogs go through Cancelled, which writes the line and hands back mrCancel; the bool
 * methods drop that result and return false. The requests and models of cancelled dialogs are left
 * untouched, so a caller finds in them what it passed in.
 */
#include "ui/base/TConsoleDialogProvider.h"

#include "common/RunStatus.h"

#include <array>
#include <cstdio>

namespace kelvara {
namespace {

// Indexed by the numeric value of TMsgDlgType, so the order here must follow that enum. The fifth
// kind shares its head with information.
constexpr std::array<std::string_view, 5> TypeHeads{
    "warning: ", "error: ", "information: ", "confirmation: ", "information: "};

// Button names as the answer line shows them, in the order of TMsgDlgBtn.
constexpr std::array<std::u16string_view, 12> ButtonNames{u"Yes",
                                                          u"No",
                                                          u"OK",
                                                          u"Cancel",
                                                          u"Abort",
                                                          u"Retry",
                                                          u"Ignore",
                                                          u"All",
                                                          u"No to all",
                                                          u"Yes to all",
                                                          u"Help",
                                                          u"Close"};

// Writes by length and adds no line end, so the line must bring its own. The flush makes it appear
// at once even where the stream is buffered.
void WriteToStandardError(const std::string &line)
{
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
}

} // namespace

// Calling an empty std::function throws, so an empty writer is replaced here and the methods can
// call FWriter without a test.
TConsoleDialogProvider::TConsoleDialogProvider(TLineWriter writer)
    : FWriter(writer ? std::move(writer) : TLineWriter(&WriteToStandardError))
{}

// Looks for the least committing button first: Yes and No answer No, and Yes, No and Cancel answer
// Cancel.
TMsgDlgBtn TConsoleDialogProvider::SafeAnswer(TMsgDlgButtons buttons) noexcept
{
    for (const TMsgDlgBtn button :
         {TMsgDlgBtn::mbCancel, TMsgDlgBtn::mbNo, TMsgDlgBtn::mbAbort, TMsgDlgBtn::mbOK}) {
        if (buttons.Contains(button)) {
            return button;
        }
    }
    // Reached only when none of the four preferred buttons is offered; the lowest enum value then
    // wins, so Retry and Ignore answer Retry.
    for (std::size_t i = 0; i < ButtonNames.size(); ++i) {
        if (buttons.Contains(static_cast<TMsgDlgBtn>(i))) {
            return static_cast<TMsgDlgBtn>(i);
        }
    }
    // An empty set still needs an answer, and OK is it.
    return TMsgDlgBtn::mbOK;
}

TModalResult TConsoleDialogProvider::MessageBox(TMessageBoxRequest &request)
{
    const TMsgDlgBtn answer = SafeAnswer(request.Buttons);
    WideString text = request.Text;
    std::size_t offered = 0;
    for (std::size_t i = 0; i < ButtonNames.size(); ++i) {
        offered += request.Buttons.Contains(static_cast<TMsgDlgBtn>(i)) ? 1 : 0;
    }
    // A single button leaves no choice to report. With Yes and No offered, the text "Delete?"
    // becomes "Delete? [No]".
    if (offered > 1) {
        text += u" [";
        text += ButtonNames[static_cast<std::size_t>(answer)];
        text += u"]";
    }
    request.Checked = false;
    // A kind beyond the table makes at() throw before anything is written, instead of reading past
    // the array.
    FWriter(ConsoleLine(TypeHeads.at(static_cast<std::size_t>(request.DlgType)), text));
    return ModalResultOfButton(answer);
}

TModalResult TConsoleDialogProvider::Cancelled(std::u16string_view what)
{
    FWriter(ConsoleLine("cancelled: ", what));
    return mrCancel;
}

// A request titled "Open" is reported as "file prompt Open", one without a title as "file prompt".
bool TConsoleDialogProvider::PromptForFileName(TFileNameRequest &request)
{
    (void)Cancelled(request.Title.empty() ? WideString(u"file prompt")
                                          : u"file prompt " + request.Title);
    return false;
}

bool TConsoleDialogProvider::SelectColor(TColor &)
{
    (void)Cancelled(u"colour dialog");
    return false;
}

TModalResult TConsoleDialogProvider::ShowEditForm(TEditForm &)
{
    return Cancelled(u"value dialog");
}

TModalResult TConsoleDialogProvider::ShowStringSelect(TWideStringSelect &)
{
    return Cancelled(u"selection window");
}

TModalResult TConsoleDialogProvider::ShowObjectSelect(TObjectSelectFrm &)
{
    return Cancelled(u"selection window");
}

TModalResult TConsoleDialogProvider::ShowCheckList(TCheckListRequest &request)
{
    // The joined text is a temporary that lives until Cancelled returns, long enough for the view
    // it takes.
    return Cancelled(u"check list " + request.Caption);
}

TModalResult TConsoleDialogProvider::ShowSpecialHEXForm(QDialog &)
{
    return Cancelled(u"special-function dialog");
}

TModalResult TConsoleDialogProvider::ShowInfoForm(TInfoForm &)
{
    return Cancelled(u"information window");
}

TModalResult TConsoleDialogProvider::ShowObjectSelectTree(TObjectSelectTreeFrm &)
{
    return Cancelled(u"selection tree window");
}

TModalResult TConsoleDialogProvider::ShowTextEdit(TTextEditRequest &request)
{
    return Cancelled(u"text editor " + request.Caption);
}

bool TConsoleDialogProvider::ShowIFFOpenDialog(TIFFOpenDialogRequest &)
{
    (void)Cancelled(u"file prompt");
    return false;
}

bool TConsoleDialogProvider::ShowCheckSaveDialog(TCheckSaveDialogRequest &)
{
    (void)Cancelled(u"file prompt");
    return false;
}

bool TConsoleDialogProvider::ShowPrintDialog(TPrintRequest &)
{
    (void)Cancelled(u"print dialog");
    return false;
}

bool TConsoleDialogProvider::ShowPageSetupDialog(TPageSetupRequest &)
{
    (void)Cancelled(u"page-setup dialog");
    return false;
}

} // namespace kelvara
