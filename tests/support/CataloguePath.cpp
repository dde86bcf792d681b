// The catalogue's place in the source tree, given by the build to this source alone.
#include "support/CatalogueTexts.h"

namespace kelvara::test {

const char *CatalogueFilePath()
{
    return KELVARA_TEXT_CATALOGUE;
}

} // namespace kelvara::test
