/*
 * Keeps the prompt in one global pointer, without a lock, and forwards each question to it.
 */
#include "processing/workers/FloatValuePrompt.h"

namespace kelvara {
namespace {

TFloatValuePrompt InstalledPrompt = nullptr;

} // namespace

void SetFloatValuePrompt(TFloatValuePrompt prompt) noexcept
{
    InstalledPrompt = prompt;
}

TFloatValuePrompt GetFloatValuePrompt() noexcept
{
    return InstalledPrompt;
}

bool PromptFloatValue(const WideString &caption, double min, double max, double &value)
{
    // The null test short-circuits, so an absent prompt is never called.
    return InstalledPrompt != nullptr && InstalledPrompt(caption, min, max, value);
}

} // namespace kelvara
