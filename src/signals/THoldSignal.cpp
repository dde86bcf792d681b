/*
 * Pairs HoldChanges in the constructor with ReleaseChanges in the destructor.
 */
#include "signals/THoldSignal.h"

#include "signals/TCustomSignal.h"

namespace kelvara {

THoldSignal::THoldSignal(TCustomSignal *aSignal, bool bFireChanging)
    : FScope(aSignal, bFireChanging)
{}

THoldSignalScope::THoldSignalScope(TCustomSignal *aSignal, bool bFireChanging, bool bHeldByCaller)
    : FSignal(aSignal)
{
    if (!bHeldByCaller) {
        FKeep = TComPtr<ISignal>(FSignal);
    }
    FSignal->HoldChanges(bFireChanging);
}

THoldSignalScope::~THoldSignalScope()
{
    // When FKeep is set, it lets go of the signal only after this body has run.
    FSignal->ReleaseChanges();
}

} // namespace kelvara
