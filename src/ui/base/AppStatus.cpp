/*
 * Hands out the single status stack that TLoadingStatusScope pushes and pops.
 */
#include "ui/base/AppStatus.h"

namespace kelvara {

TAppStatusStack &AppStatusStack()
{
    static TAppStatusStack stack;
    return stack;
}

} // namespace kelvara
