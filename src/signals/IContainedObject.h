#pragma once

#include "platform/com/TComPtr.h"

namespace kelvara {

// An object that lives inside another one (the output of a processing object, the channel
// of an instrument) and names it.
class IContainedObject : public IInterface
{
public:
    static constexpr TGUID IID = TGUID::FromText("{ECB6814E-2ACF-4D63-AB32-8470D8204781}");

    // Nil for a free-standing object and once the container has ended.
    virtual TComPtr<IInterface> GetContainer() = 0;

protected:
    ~IContainedObject() = default;
};

} // namespace kelvara
