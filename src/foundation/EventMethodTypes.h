#pragma once

#include "foundation/CommonInterfaces.h"
#include "foundation/TDelegate.h"
#include "platform/rtl/WideString.h"

#include <cstdint>
#include <string_view>

namespace kelvara {

class IInterface;
class TObject;

// Method types of the small notification events; Sender is the firing object.
using TNotifyEvent = TDelegate<void(TObject *sender)>;
using TNotifyDouble = TDelegate<void(TObject *sender, double d)>;
using TNotifyBool = TDelegate<void(TObject *sender, bool b)>;
// `name` names what changed, e.g. a published property.
using TNotifyString = TDelegate<void(TObject *sender, std::string_view name)>;
using TNotifyDoubleModifyBoolean = TDelegate<void(TObject *sender, double d, bool &b)>;
using TNotifyIndex = TDelegate<void(TObject *sender, std::int32_t index)>;
using TNotifyIndexChanges =
    TDelegate<void(TObject *sender, std::int32_t index, std::uint32_t changes)>;
using TNotify2Index = TDelegate<void(TObject *sender, std::int32_t index1, std::int32_t index2)>;
using TNotifyIUnknown = TDelegate<void(TObject *sender, IInterface *object)>;
using TNotifyIUnknownIndex =
    TDelegate<void(TObject *sender, IInterface *object, std::int32_t index)>;
using TNotifyIUnknownBool = TDelegate<void(TObject *sender, IInterface *object, bool b)>;
using TNotifySettingMask = TDelegate<void(TObject *sender, TSettingMask settings)>;
using TINotifyEvent = TDelegate<void(IInterface *sender)>;
// Answers an error text, empty when the value is valid.
using TValidateEvent = TDelegate<WideString(const WideString &ws)>;
using TValidateAllEvent = TDelegate<WideString(TObject *sender)>;

} // namespace kelvara
