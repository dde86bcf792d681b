/*
 * Bridges the prompt signature the workers call to the program's value dialog, passing -1 digits,
 * and registers or clears that bridge.
 */
#include "app/registrations/ui/FloatValuePromptAdapter.h"

#include "processing/workers/FloatValuePrompt.h"
#include "ui/base/TEditForm.h"

namespace kelvara {

bool EditFloatValuePrompt(const WideString &caption, double min, double max, double &value)
{
    return EditFloatValue(caption, min, max, value, /*digits=*/-1);
}

void InstallFloatValuePrompt(bool bInstall)
{
    SetFloatValuePrompt(bInstall ? &EditFloatValuePrompt : nullptr);
}

} // namespace kelvara
