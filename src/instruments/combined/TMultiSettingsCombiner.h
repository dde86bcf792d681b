#pragma once

#include "foundation/CommonInterfaces.h"
#include "foundation/TInterfacedHideObject.h"
#include "foundation/TOwned.h"

#include <cstdint>
#include <vector>

namespace kelvara {

class TObject;
class TObjectReferences;

// Lets one settings object stand for several others: its Put, Get and GetNativeSupports are
// the put, get and native-supports functions of a settings object made without controller
// and without verify function, so that a write through that object reaches every listed
// settings object and a read comes from the first. Used to write one imported value into
// the current and the next group of an instrument's (or its trigger's) settings at once.
//
// The listed objects are weak references in the order they were added; an object leaves
// the list when it or the device that holds it announces its end. Made with CreateObject
// and ended with Free by its user. Main thread only.
class TMultiSettingsCombiner : public TInterfacedHideObject
{
public:
    KELVARA_CLASS_GUID("{8E4B6D21-3F57-4A0C-9B18-C2D7E5A40F93}")

    explicit TMultiSettingsCombiner(IInterface *controller = nullptr);
    ~TMultiSettingsCombiner() override;

    // The combined settings objects, in the order they were added.
    TObjectReferences &OrginalReferences() noexcept { return *FOrginalReferences; }

    // Writes the value into every listed object in list order and answers the result of
    // the last one; E_ACCESSDENIED when the list is empty.
    [[nodiscard]] HRESULT Put(TSettingIndex setting, std::int64_t value);
    // Reads from the first listed object; E_ACCESSDENIED with `value` untouched when the
    // list is empty.
    [[nodiscard]] HRESULT Get(TSettingIndex setting, std::int64_t &value);
    // The OR over all listed objects of their native write mask (bit 0 of `options` set) or
    // native read mask; empty for an empty list.
    TSettingMask GetNativeSupports(std::uint32_t options);

private:
    std::vector<TComPtr<ISettings>> ListedSettings() const;
    // A listed object's device ends: its settings objects leave the list with it.
    void DeviceHiding(TObject *sender, IInterface *object);

    TOwned<TObjectReferences> FOrginalReferences;
};

} // namespace kelvara
