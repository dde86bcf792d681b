/*
 * Forwards the command to whatever handler is assigned to OnExecute.
 */
#include "foundation/TJxActionExternal.h"

namespace kelvara {

void TJxActionExternal::DoExecute()
{
    if (OnExecute) {
        OnExecute(this);
    }
}

} // namespace kelvara
