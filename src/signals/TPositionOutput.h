#pragma once

#include "signals/ICurrentPosition.h"
#include "signals/TCustomOutput.h"

namespace kelvara {

// A TCustomOutput that also publishes a current position along its axis (ICurrentPosition),
// which its processing object writes into FPosition (a collecting block: the axis value up
// to which its buffer is filled). Main thread only.
class TPositionOutput : public TInterfaced<TCustomOutput, ICurrentPosition>
{
public:
    using TInterfaced::TInterfaced;

    double GetPosition() override { return FPosition; }

    // Written by the processing object.
    double FPosition = 0;
};

} // namespace kelvara
