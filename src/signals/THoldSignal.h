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

// The same for one scope, without an object of its own, for paths that run for every block.
// Counts the signal unless the caller holds its changes itself (bHeldByCaller): the release
// then notifies nobody, so nothing can end the signal.
class THoldSignalScope
{
public:
    THoldSignalScope(TCustomSignal *aSignal, bool bFireChanging, bool bHeldByCaller = false);
    ~THoldSignalScope();
    THoldSignalScope(const THoldSignalScope &) = delete;
    THoldSignalScope &operator=(const THoldSignalScope &) = delete;

private:
    TCustomSignal *FSignal;
    TComPtr<ISignal> FKeep;
};

} // namespace kelvara
