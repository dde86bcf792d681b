#pragma once

#include "foundation/TOwnInterfacedObject.h"
#include "instruments/settings/HWInterfaces.h"

namespace kelvara {

// The base of an instrument's classic coupling (ICoupling), usually aggregated by the
// instrument: it has a data-OK input; whether it is used is the subclass's business. Main
// thread.
class TCustomClassicCoupling : public TInterfaced<TOwnInterfacedObject, ICoupling>
{
public:
    using TInterfaced::TInterfaced;

    bool GetHasDataOKIn() override { return true; }
};

// A classic coupling that only remembers whether its data-OK input is used; it drives no
// hardware (the demonstration oscilloscopes of coupled models).
class TDummyClassicCoupling : public TCustomClassicCoupling
{
public:
    using TCustomClassicCoupling::TCustomClassicCoupling;

    bool GetUseDataOKIn() override { return FUseDataOKIn; }
    void SetUseDataOKIn(bool value) override { FUseDataOKIn = value; }

private:
    bool FUseDataOKIn = false;
};

} // namespace kelvara
