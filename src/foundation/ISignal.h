#pragma once

#include "platform/com/TComPtr.h"

namespace kelvara {

// The interface of every object of the signal graph. The object foundation asks only
// whether the signal is in the middle of a change; the signal graph declares its further
// methods here, after this one.
class ISignal : public IInterface
{
public:
    static constexpr TGUID IID = TGUID::FromText("{ED4A6710-484F-4C9B-AEDD-58D8C82DAE6B}");

    // True from the signal's OnChanging up to the OnChanged that closes it.
    virtual bool GetIsChanging() = 0;

protected:
    ~ISignal() = default;
};

} // namespace kelvara
