/*
 * Writes an interface-item list as text by asking each entry for its name, category and states in
 * turn. Entries that also support IJxProperty get their value appended, and a standard exception
 * raised while reading it is written into the line, so the dump goes on with the next item.
 */
#include "foundation/InterfaceItemDump.h"

#include "foundation/IJxInterfaceItem.h"
#include "foundation/IJxProperty.h"
#include "platform/rtl/Variant.h"
#include "platform/rtl/WideString.h"

#include <exception>
#include <ostream>

namespace kelvara {

void DumpInterfaceItems(IJxInterfaceItemList *items, std::ostream &out)
{
    if (!items) {
        out << "(no items)\n";
        return;
    }
    const std::int32_t count = items->GetCount();
    for (std::int32_t i = 0; i < count; ++i) {
        const TComPtr<IJxInterfaceItem> item = items->GetInterfaceItem(i);
        if (!item) {
            // A nil entry still uses up its index, so the printed numbers match positions in the
            // list.
            out << i << ": (nil)\n";
            continue;
        }
        out << i << ": " << item->GetItemName() << " [" << item->GetCategory() << ']';
        if (!item->GetEnabled()) {
            out << " disabled";
        }
        if (!item->GetVisible()) {
            out << " hidden";
        }
        if (!item->GetGroupable()) {
            out << " not-groupable";
        }
        if (const TComPtr<IJxProperty> property = Query<IJxProperty>(item)) {
            try {
                out << " = " << WideToUtf8(VarToStr(property->GetValue()));
            } catch (const std::exception &e) {
                out << " = <" << e.what() << '>';
            }
        }
        out << '\n';
    }
}

} // namespace kelvara
