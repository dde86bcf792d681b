/*
 * Passes each prompt on to the one adapter held in a file-wide pointer, and while that pointer is
 * null logs the request and answers it as cancelled.
 */
#include "common/IUserPrompts.h"

#include "platform/rtl/CategoryLog.h"

#include <string>

namespace kelvara {

namespace {

// Neither locked nor owned, so an adapter must outlive its installation here.
IUserPrompts *gPrompts = nullptr;

void LogUnanswered(std::string_view what, const WideString &text)
{
    // Tested first so that the text is converted and joined only when the category is logged.
    if (LogEnabled("prompts")) {
        LogLine("prompts", std::string(what) + " without prompts, cancelled: " + WideToUtf8(text));
    }
}

} // namespace

IUserPrompts *SetUserPrompts(IUserPrompts *prompts) noexcept
{
    // Handing back the former pointer lets a caller install another adapter for a while and then
    // restore this one.
    IUserPrompts *before = gPrompts;
    gPrompts = prompts;
    return before;
}

IUserPrompts *UserPrompts() noexcept
{
    return gPrompts;
}

TPromptResult
PromptMessage(const WideString &text, TPromptType type, TPromptButtons buttons, std::int32_t helpContext)
{
    if (gPrompts == nullptr) {
        LogUnanswered("message", text);
        return PromptCancel;
    }
    return gPrompts->Message(text, type, buttons, helpContext);
}

TPromptResult PromptRememberedMessage(std::span<const std::uint32_t> ids,
                                      TPromptType type,
                                      TPromptButtons buttons,
                                      std::int32_t helpContext,
                                      std::span<const Variant> args,
                                      bool permanent)
{
    if (gPrompts == nullptr) {
        // The log identifies the message by its numbers: identifiers 12 and 7 give "12 7 ".
        WideString key;
        for (const std::uint32_t id : ids) {
            key += Utf8ToWide(std::to_string(id) + " ");
        }
        LogUnanswered("remembered message", key);
        return PromptCancel;
    }
    // `temporary` and the separator are fixed here; a caller needing others must go through
    // UserPrompts().
    return gPrompts->RememberedMessage(ids, type, buttons, helpContext, args, permanent, false, u"");
}

bool PromptForFileName(WideString &fileName,
                       const WideString &filter,
                       const WideString &defaultExt,
                       const WideString &title,
                       const WideString &initialDir,
                       bool saveDialog)
{
    if (gPrompts == nullptr) {
        LogUnanswered("file prompt", title);
        // `fileName` keeps the caller's value on this path.
        return false;
    }
    return gPrompts->PromptForFileName(fileName, filter, defaultExt, title, initialDir, saveDialog);
}

} // namespace kelvara
