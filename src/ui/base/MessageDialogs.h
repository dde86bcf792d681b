#pragma once

#include "platform/rtl/Variant.h"
#include "ui/base/DialogTypes.h"

#include <cstdint>
#include <span>

namespace kelvara {

// The program's message boxes and file prompt, all shown through Dialogs(). Main thread.

// The description of a message box for the text, not shown; the caller adjusts it and
// shows it with Dialogs().MessageBox.
TMessageBoxRequest
CreateMessageDialogW(const WideString &msg, TMsgDlgType dlgType, TMsgDlgButtons buttons);
// A message box centred on the screen with the window system's captions.
TModalResult MessageDlgW(const WideString &msg,
                         TMsgDlgType dlgType,
                         TMsgDlgButtons buttons,
                         std::int32_t helpCtx);
// A box with the text and an OK button.
void ShowMessageW(const WideString &msg);
// An open or, with saveDialog, a save prompt (which asks before overwriting a file); true
// when the user chose a name, which is then in fileName.
bool PromptForFileNameW(WideString &fileName,
                        const WideString &filter,
                        const WideString &defaultExt,
                        const WideString &title,
                        const WideString &initialDir,
                        bool saveDialog);

// A message box with the captions of the text table and a check box "Do not ask again"
// (text 0x1001B9) whose state comes back in `checked`. A box without buttons gets no check
// box, and `checked` comes back false. X or Y of 0 or more places the box there.
TModalResult MessageDlgPosHelpWithCheckBox(const WideString &msg,
                                           TMsgDlgType dlgType,
                                           TMsgDlgButtons buttons,
                                           std::int32_t helpCtx,
                                           std::int32_t x,
                                           std::int32_t y,
                                           const WideString &helpFileName,
                                           bool &checked);
TModalResult MessageDlgWithCheckBox(const WideString &msg,
                                    TMsgDlgType dlgType,
                                    TMsgDlgButtons buttons,
                                    std::int32_t helpCtx,
                                    bool &checked);
// The check-box box's description: the caption of its type (the custom type keeps the
// program's title) and every button's caption from the text table.
TMessageBoxRequest CheckBoxMessageRequest(const WideString &msg,
                                          TMsgDlgType dlgType,
                                          TMsgDlgButtons buttons,
                                          std::int32_t helpCtx,
                                          bool checked);

// The key of a question: the decimal identifiers joined by ",".
WideString RememberedAnswerKey(std::span<const std::uint32_t> ids);
// A question that may be answered once for the run (temporary) or for good (permanent,
// section "Answers" of the settings file, where the user's tick in the box stores the
// answer). The text is the identifiers' texts joined by `separator`, formatted with `args`
// (WideFormat: "%s", "%d", "%f" and the others, in the program's number format). Raises
// EArgumentException without identifiers, EConvertError when the text and the arguments do
// not match.
TModalResult MessageDlgRemembered(std::span<const std::uint32_t> ids,
                                  TMsgDlgType dlgType,
                                  TMsgDlgButtons buttons,
                                  std::int32_t helpCtx,
                                  std::span<const Variant> args,
                                  bool permanent,
                                  bool temporary,
                                  const WideString &separator);
// Forgets the answers kept for the run (program end, tests).
void ClearRememberedAnswers() noexcept;

} // namespace kelvara
