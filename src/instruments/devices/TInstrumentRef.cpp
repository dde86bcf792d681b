/*
 * Narrows the general object reference to instruments by querying the target on each read.
 */
#include "instruments/devices/TInstrumentRef.h"

namespace kelvara {

TComPtr<IInstrument> TInstrumentRef::GetInstrument() const
{
    return Query<IInstrument>(IFace());
}

void TInstrumentRef::SetInstrument(IInstrument *value)
{
    SetIFace(value);
}

} // namespace kelvara
