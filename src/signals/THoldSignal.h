#pragma once

#include "foundation/ISignal.h"
#include "foundation/TOwnInterfacedObject.h"

namespace kelvara {

class TCustomSignal;

// Holds a signal's changes for one scope; the signal's listeners then hear one OnChanged for
// the whole batch. Counts the signal, so the release never reaches an ended object, unless
// the caller holds its changes itself (bHeldByCaller): the release then notifies nobody.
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

// The same as a counted object, held while the last reference to the guard lives:
//   TComPtr<IInterface> hold(CreateObject<THoldSignal>(signal, false)->Self());
class THoldSignal : public TOwnInterfacedObject
{
public:
    THoldSignal(TCustomSignal *aSignal, bool bFireChanging);

private:
    THoldSignalScope FScope;
};

} // namespace kelvara
