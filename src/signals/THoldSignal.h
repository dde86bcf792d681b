#pragma once

#include "foundation/ISignal.h"
#include "foundation/TOwnInterfacedObject.h"

namespace kelvara {

class TCustomSignal;

// Holds a signal's changes while the last reference to the guard lives; the signal's
// listeners then hear one OnChanged for the whole batch:
//   TComPtr<IInterface> hold(CreateObject<THoldSignal>(signal, false)->Self());
// The guard counts the signal, so the release never reaches an ended object.
class THoldSignal : public TOwnInterfacedObject
{
public:
    THoldSignal(TCustomSignal *aSignal, bool bFireChanging);
    ~THoldSignal() override;

private:
    TComPtr<ISignal> FSignal;
};

} // namespace kelvara
