#pragma once

#include "instruments/trigger/TTrigger.h"

namespace kelvara {

// A trigger of a device with plain put and get functions (no part index); a subclass makes
// the settings objects over them.
class TCustomGetSetTrigger : public TTrigger
{
public:
    KELVARA_CLASS_GUID("{7F2B4D90-E6C3-4A15-B8D7-3E9A0C51F624}")

    using TTrigger::TTrigger;
};

// The trigger of a generator: plain cached settings over the given functions.
class TStdGetSetTrigger : public TFunctionTrigger<TCustomGetSetTrigger, TCachedSettings>
{
public:
    KELVARA_CLASS_GUID("{A3E85C16-2F7D-4B09-91C4-D6B0E7A3F852}")

    using TFunctionTrigger::TFunctionTrigger;
};

} // namespace kelvara
