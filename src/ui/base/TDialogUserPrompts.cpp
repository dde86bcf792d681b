/*
 * Turns prompt requests from core code into calls of the dialog functions. Two local functions
 * translate the kind and the button set; texts, ids, arguments and flags pass through unchanged.
 * The class holds no data of its own, so the shared instance carries nothing from one prompt to
 * the next.
 */
#include "ui/base/TDialogUserPrompts.h"

#include "ui/base/MessageDialogs.h"

namespace kelvara {

namespace {

// Maps by name, so the two enums need not share numeric values. A value outside the enumerators
// falls through the switch and is shown as information.
TMsgDlgType DialogType(TPromptType type) noexcept
{
    switch (type) {
    case TPromptType::ptWarning: return TMsgDlgType::mtWarning;
    case TPromptType::ptError: return TMsgDlgType::mtError;
    case TPromptType::ptInformation: return TMsgDlgType::mtInformation;
    case TPromptType::ptConfirmation: return TMsgDlgType::mtConfirmation;
    }
    return TMsgDlgType::mtInformation;
}

// Each case builds the set of buttons the box offers. A value outside the enumerators gives OK
// alone, so that the box still has a button to close it.
TMsgDlgButtons DialogButtons(TPromptButtons buttons) noexcept
{
    switch (buttons) {
    case TPromptButtons::pbOK: return {TMsgDlgBtn::mbOK};
    case TPromptButtons::pbOKCancel: return {TMsgDlgBtn::mbOK, TMsgDlgBtn::mbCancel};
    case TPromptButtons::pbYesNo: return {TMsgDlgBtn::mbYes, TMsgDlgBtn::mbNo};
    case TPromptButtons::pbYesNoCancel: return {TMsgDlgBtn::mbYes, TMsgDlgBtn::mbNo, TMsgDlgBtn::mbCancel};
    }
    return {TMsgDlgBtn::mbOK};
}

} // namespace

TPromptResult TDialogUserPrompts::Message(const WideString &text,
                                          TPromptType type,
                                          TPromptButtons buttons,
                                          std::int32_t helpContext)
{
    // The answer is returned without a mapping step here, unlike the kind and the buttons.
    return MessageDlgW(text, DialogType(type), DialogButtons(buttons), helpContext);
}

TPromptResult TDialogUserPrompts::RememberedMessage(std::span<const std::uint32_t> ids,
                                                    TPromptType type,
                                                    TPromptButtons buttons,
                                                    std::int32_t helpContext,
                                                    std::span<const Variant> args,
                                                    bool permanent,
                                                    bool temporary,
                                                    const WideString &separator)
{
    return MessageDlgRemembered(ids, DialogType(type), DialogButtons(buttons), helpContext, args, permanent,
                                temporary, separator);
}

bool TDialogUserPrompts::PromptForFileName(WideString &fileName,
                                           const WideString &filter,
                                           const WideString &defaultExt,
                                           const WideString &title,
                                           const WideString &initialDir,
                                           bool saveDialog)
{
    return PromptForFileNameW(fileName, filter, defaultExt, title, initialDir, saveDialog);
}

// Built on the first call and kept until the program ends; callers get a reference and must not
// delete it.
TDialogUserPrompts &DialogUserPrompts()
{
    static TDialogUserPrompts prompts;
    return prompts;
}

} // namespace kelvara
