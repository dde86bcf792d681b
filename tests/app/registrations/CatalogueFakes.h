#pragma once

#include "signals/TCustomMIMO.h"
#include "signals/TCustomSink.h"
#include "signals/TCustomSource.h"

namespace kelvara::catalogue_test {

// Classes named like the catalogue rows that tests bind them to: a source, processing
// objects and sinks that do nothing of their own.
template <class Base, class Self>
class TFake : public Base
{
protected:
    // Self is the concrete class deriving from this template, so a new instance has the same type
    // as the object asked, not that of the base.
    TCustomSignal *NewInstance() const override { return CreateObject<Self>(); }
};

// The identifiers passed in must differ from each other, since tests tell the registered rows
// apart by them alone. The macro is undefined again below and does not reach the including file.
#define KELVARA_CATALOGUE_FAKE(Name, Base, Guid)                                                   \
    class Name : public TFake<Base, Name>                                                          \
    {                                                                                              \
    public:                                                                                        \
        KELVARA_CLASS_GUID(Guid)                                                                   \
    };

KELVARA_CATALOGUE_FAKE(TSourceSignalGenerator,
                       TCustomSource,
                       "{6C1E5A20-0B7D-4C61-9E51-2F7A7B3D0A01}")
KELVARA_CATALOGUE_FAKE(TIOGainOffset, TCustomMIMO, "{6C1E5A20-0B7D-4C61-9E51-2F7A7B3D0A02}")
KELVARA_CATALOGUE_FAKE(TIOFFT, TCustomMIMO, "{6C1E5A20-0B7D-4C61-9E51-2F7A7B3D0A03}")
KELVARA_CATALOGUE_FAKE(TSinkMeter, TCustomSink, "{6C1E5A20-0B7D-4C61-9E51-2F7A7B3D0A04}")
KELVARA_CATALOGUE_FAKE(TSinkDiskWriter, TCustomSink, "{6C1E5A20-0B7D-4C61-9E51-2F7A7B3D0A05}")
KELVARA_CATALOGUE_FAKE(TSinkDLLWriter, TCustomSink, "{6C1E5A20-0B7D-4C61-9E51-2F7A7B3D0A06}")

#undef KELVARA_CATALOGUE_FAKE

} // namespace kelvara::catalogue_test
