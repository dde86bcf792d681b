#include "ui/instrument/core/TObjectValueMemory.h"

#include "foundation/TObjectRef.h"
#include "platform/rtl/Exception.h"

namespace kelvara {

TObjectValueMemory::TObjectValueMemory(IInterface *object)
    : FObject(object)
{
    if (!object) {
        return;
    }
    try {
        FObjectRef = new TObjectRef(object, /*keepAlive=*/false);
    } catch (const Exception &) {
        // An object without hide notification never hides: the memory stays to the end.
        return;
    }
    FObjectRef->OnObjectHiding = TNotifyEvent(this, &TObjectValueMemory::ObjectHiding);
}

TObjectValueMemory::~TObjectValueMemory()
{
    if (FObjectRef) {
        FObjectRef->OnObjectHiding = {};
        FObjectRef->Free();
    }
}

void TObjectValueMemory::ObjectHiding(TObject *)
{
    delete this;
}

} // namespace kelvara
