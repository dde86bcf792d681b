#pragma once

#include "platform/com/TComPtr.h"

namespace kelvara {

class IInterface;
class TObject;
class TObjectRef;

// A value that the commands of one object (an instrument, a channel, a trigger) share and
// that must outlive each of them. It holds its object counted and watches it through a weak
// reference: when the object hides, the memory frees itself. Main thread.
class TObjectValueMemory
{
public:
    virtual ~TObjectValueMemory();
    TObjectValueMemory(const TObjectValueMemory &) = delete;
    TObjectValueMemory &operator=(const TObjectValueMemory &) = delete;

protected:
    // `object` may be nil; an object without hide notification keeps the memory to the end.
    explicit TObjectValueMemory(IInterface *object);

private:
    void ObjectHiding(TObject *sender);

    TComPtr<IInterface> FObject;
    // Nil when the object offers no hide notification.
    TObjectRef *FObjectRef = nullptr;
};

} // namespace kelvara
