/*
 * Decides reload and save from the passed flags alone; with no file recorded, save ignores
 * canSaveBack.
 */
#include "generator/model/GeneratorFileRules.h"

namespace kelvara {

bool GeneratorReloadEnabled(bool canLoadGenerator, bool fileRecorded) noexcept
{
    return canLoadGenerator && fileRecorded;
}

bool GeneratorSaveEnabled(bool fileRecorded, bool canSaveBack) noexcept
{
    return !fileRecorded || canSaveBack;
}

} // namespace kelvara
