#pragma once

#include "foundation/IJxProperty.h"
#include "foundation/TJxInterfaceItemObject.h"
#include "foundation/TJxPublishedItemAs.h"

#include <memory>

namespace kelvara {

class TJxChangedEventSrc;

// The interface item of a published property of the target (named by the item name's last
// part): reads and writes its value, clamped to the property's type, and announces changes
// to its sinks, held while HoldChanges is in effect. Made through CreateObject; the set-up
// refuses a target without the property.
class TJxPropertyObjectNoAttributes : public TJxPublishedItemAs<TJxInterfaceItemObject, IJxProperty>
{
public:
    TJxPropertyObjectNoAttributes(TObject *targetObject,
                                  std::string itemName,
                                  WideString itemDisplayName,
                                  IInterface *controller,
                                  TUICategory category);
    ~TJxPropertyObjectNoAttributes() override;

    TJxPropertyObjectNoAttributes *AsPropertyItem() noexcept override { return this; }

    Variant GetValue() override;
    // Clamps a copy of `value` to the type and writes it. A conversion error (EConvertError)
    // becomes EJXUIPropertyInvalidValue; other errors pass. Announces nothing: the owner's
    // setter does.
    void SetValue(const Variant &value) override;
    const TTypeInfo *GetKind() override;

    // Counted; while held, Changed only records that a change happened, and the last
    // ReleaseChanges announces it once.
    void HoldChanges() noexcept;
    void ReleaseChanges() noexcept;
    void Changed() noexcept;
    void ChangedWithSender(TObject *sender) noexcept;

protected:
    void AfterConstruction() override;
    // The name of the object that owns the item list the item was made by, for messages.
    WideString OwnerName();

private:
    std::unique_ptr<TJxChangedEventSrc> FChangedEventSrc;
    std::int32_t FHoldCount = 0;
    bool FChangedCalled = false;
};

} // namespace kelvara
