#pragma once

#include "foundation/EventMethodTypes.h"

namespace kelvara {

// Settings of class `Base` (a TCachedSettings) that tell their owner of every change at once,
// also while changes are held (OnChangedCalled), before the held or immediate notification.
// The owner sets the handler; nil tells nobody. Main thread only.
template <class Base>
class TChangedCalledSettings : public Base
{
public:
    using Base::Base;

    void Changed(TSettingMask settings) override
    {
        this->ChangedCalling(FOnChangedCalled, settings);
    }

    const TNotifySettingMask &OnChangedCalled() const noexcept { return FOnChangedCalled; }
    void SetOnChangedCalled(TNotifySettingMask handler) noexcept { FOnChangedCalled = handler; }

private:
    TNotifySettingMask FOnChangedCalled;
};

} // namespace kelvara
