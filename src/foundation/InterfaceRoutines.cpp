/*
 * Finds the object behind an interface reference and tells whether two references share one.
 */
#include "foundation/InterfaceRoutines.h"

#include "foundation/TObject.h"

namespace kelvara {

TObject *InterfaceToObject(IInterface *intf) noexcept
{
    return dynamic_cast<TObject *>(intf);
}

bool SameInterfaceObject(IInterface *a, IInterface *b) noexcept
{
    if (a == b) {
        return true;
    }
    // Two nils were equal above, so a single nil here means different objects.
    if (a == nullptr || b == nullptr) {
        return false;
    }
    return Identity(a).Get() == Identity(b).Get();
}

std::vector<TComPtr<IInterface>> InterfaceListOf(IInterface *item)
{
    return {TComPtr<IInterface>(item)};
}

} // namespace kelvara
