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

} // namespace kelvara
