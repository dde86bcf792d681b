#pragma once

#include "common/IUserPrompts.h"

namespace kelvara {

// The user prompts of core code shown through the program's dialogs (Dialogs()): message
// boxes, remembered-answer messages and the file prompt. The program installs one at
// start-up. Main thread.
class TDialogUserPrompts final : public IUserPrompts
{
public:
    TPromptResult
    Message(const WideString &text, TPromptType type, TPromptButtons buttons, std::int32_t helpContext) override;
    TPromptResult RememberedMessage(std::span<const std::uint32_t> ids,
                                    TPromptType type,
                                    TPromptButtons buttons,
                                    std::int32_t helpContext,
                                    std::span<const Variant> args,
                                    bool permanent,
                                    bool temporary,
                                    const WideString &separator) override;
    bool PromptForFileName(WideString &fileName,
                           const WideString &filter,
                           const WideString &defaultExt,
                           const WideString &title,
                           const WideString &initialDir,
                           bool saveDialog) override;
};

// The program's instance.
TDialogUserPrompts &DialogUserPrompts();

} // namespace kelvara
