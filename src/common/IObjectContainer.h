#pragma once

#include "platform/com/IInterface.h"

namespace kelvara {

// The container of collections it handed out without owning them: each contained
// collection holds a reference to its container and reports here, while it is being
// destroyed, that it goes away.
class IObjectContainer : public IInterface
{
public:
    static constexpr TGUID IID = TGUID::FromText("{DA428B32-8E80-4DC8-9F1F-FC38799DA676}");

    // `obj` is the identity (IInterface) of the collection that goes away; it must not be
    // kept or asked for references.
    virtual HRESULT ReleaseContainedObject(IInterface *obj) = 0;

protected:
    ~IObjectContainer() = default;
};

} // namespace kelvara
