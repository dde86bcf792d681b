#pragma once

#include "platform/rtl/Variant.h"
#include "platform/rtl/WideString.h"

#include <cstdint>
#include <span>

namespace kelvara {

// What core code asks the user: messages and questions, remembered-answer messages, file
// names. The program installs an adapter over its dialogs at start-up, tests a scripted
// one. Without one every prompt answers as cancelled (PromptCancel) and leaves one line of
// log category "prompts", so a command-line run never blocks. Main thread.

enum class TPromptType : std::uint8_t { ptWarning, ptError, ptInformation, ptConfirmation };
enum class TPromptButtons : std::uint8_t { pbOK, pbOKCancel, pbYesNo, pbYesNoCancel };

// The answers, with the values of the dialogs' modal results.
using TPromptResult = std::int32_t;
inline constexpr TPromptResult PromptOK = 1;
inline constexpr TPromptResult PromptCancel = 2;
inline constexpr TPromptResult PromptYes = 6;
inline constexpr TPromptResult PromptNo = 7;

class IUserPrompts
{
public:
    virtual ~IUserPrompts() = default;

    virtual TPromptResult
    Message(const WideString &text, TPromptType type, TPromptButtons buttons, std::int32_t helpContext) = 0;
    // The texts of `ids` joined by `separator` and formatted with `args`; a permanent
    // answer is kept in the settings file (section "Answers", key: the identifiers).
    virtual TPromptResult RememberedMessage(std::span<const std::uint32_t> ids,
                                            TPromptType type,
                                            TPromptButtons buttons,
                                            std::int32_t helpContext,
                                            std::span<const Variant> args,
                                            bool permanent,
                                            bool temporary,
                                            const WideString &separator) = 0;
    // True when the user chose a name, which is then in fileName.
    virtual bool PromptForFileName(WideString &fileName,
                                   const WideString &filter,
                                   const WideString &defaultExt,
                                   const WideString &title,
                                   const WideString &initialDir,
                                   bool saveDialog) = 0;
};

// Installs the prompts (not owned; nullptr removes them) and answers the ones before.
IUserPrompts *SetUserPrompts(IUserPrompts *prompts) noexcept;
IUserPrompts *UserPrompts() noexcept;

// The calls through the installed prompts, cancelled and logged without them.
TPromptResult
PromptMessage(const WideString &text, TPromptType type, TPromptButtons buttons, std::int32_t helpContext);
TPromptResult PromptRememberedMessage(std::span<const std::uint32_t> ids,
                                      TPromptType type,
                                      TPromptButtons buttons,
                                      std::int32_t helpContext,
                                      std::span<const Variant> args,
                                      bool permanent);
bool PromptForFileName(WideString &fileName,
                       const WideString &filter,
                       const WideString &defaultExt,
                       const WideString &title,
                       const WideString &initialDir,
                       bool saveDialog);

} // namespace kelvara
