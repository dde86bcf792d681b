/*
 * Links the data grid mode enumeration's type information to the table of its display text IDs.
 */
#include "protocols/elements/ProtocolElementsRegistration.h"

#include "foundation/EnumItemInfo.h"
#include "protocols/elements/TDataGridFrame.h"

namespace kelvara {

void RegisterProtocolElements()
{
    RegisterEnumItemTextIDs(&TypeInfoDataGridMode, DataGridModeTextIDs);
}

} // namespace kelvara
