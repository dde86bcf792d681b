#pragma once

#include "foundation/TObjectRef.h"
#include "instruments/hw/HWObjectInterfaces.h"

namespace kelvara {

// A weak reference to an instrument, read and written as IInstrument: it drops the
// instrument by itself when the instrument announces its end. Events and keep-alive are
// those of TObjectRef. Owned by its creator, who ends it with Free. Main thread only.
class TInstrumentRef : public TObjectRef
{
public:
    using TObjectRef::TObjectRef;

    // Nil when there is no target or the target is no instrument.
    TComPtr<IInstrument> GetInstrument() const;
    // Drops the previous target first; nil leaves the reference empty.
    void SetInstrument(IInstrument *value);
};

} // namespace kelvara
