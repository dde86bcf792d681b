#include "signals/THoldSignal.h"

#include "signals/TCustomSignal.h"

namespace kelvara {

THoldSignal::THoldSignal(TCustomSignal *aSignal, bool bFireChanging)
    : FSignal(aSignal)
{
    FSignal->HoldChanges(bFireChanging);
}

THoldSignal::~THoldSignal()
{
    FSignal->ReleaseChanges();
}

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
    FSignal->ReleaseChanges();
}

} // namespace kelvara
