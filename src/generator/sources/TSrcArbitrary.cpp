/*
 * Sets up a data source block that makes copies of its own class and carries fixed text IDs and
 * picture.
 */
#include "generator/sources/TSrcArbitrary.h"

namespace kelvara {

TCustomSignal *TSrcArbitrary::NewInstance() const
{
    return CreateObject<TSrcArbitrary>();
}

void TSrcArbitrary::CreateSubObjects()
{
    TJXDataSource::CreateSubObjects();
    SetNameID(0x10003D);
    SetDescriptionID(0x1003FE);
    SetHelpContext(0);
    FImageIndex = 10;
}

} // namespace kelvara
