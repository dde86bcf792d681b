/*
 * Wraps one published property of a target object, looking it up by name on each access instead of
 * caching it. AfterConstruction must run before a change can be announced: it checks that the
 * property exists and creates the event source. SetValue writes without notifying; Changed, the
 * hold count and the recorded-change flag decide together when the sinks hear of a change.
 */
#include "foundation/TJxPropertyObjectNoAttributes.h"

#include "foundation/EJxInterfaceItem.h"
#include "foundation/IJXObject.h"
#include "foundation/PublishedProperties.h"
#include "foundation/TJxChangedEventSrc.h"
#include "foundation/TObject.h"
#include "platform/rtl/SoftCheck.h"
#include "platform/rtl/Variant.h"

namespace kelvara {

TJxPropertyObjectNoAttributes::TJxPropertyObjectNoAttributes(TObject *targetObject,
                                                             std::string itemName,
                                                             WideString itemDisplayName,
                                                             IInterface *controller,
                                                             TUICategory category)
    : TJxPublishedItemAs(
        targetObject, std::move(itemName), std::move(itemDisplayName), controller, category)
{}

TJxPropertyObjectNoAttributes::~TJxPropertyObjectNoAttributes() = default;

void TJxPropertyObjectNoAttributes::AfterConstruction()
{
    TInterfaced::AfterConstruction();
    if (GetPropertyKind(*FTargetObject, MemberName()) == nullptr) {
        throw Exception(ClassName() + ": Property " + std::string(MemberName()) + " for "
                        + WideToUtf8(OwnerName()) + " not found in target object "
                        + FTargetObject->ClassName() + ".");
    }
    // Changed uses this pointer without a null check, so it has to be set before the first Changed
    // outside a hold.
    FChangedEventSrc = std::make_unique<TJxChangedEventSrc>(Self(), ConnectionPoints());
}

WideString TJxPropertyObjectNoAttributes::OwnerName()
{
    // The controller is the item list; the name is that of the object that owns the list.
    return GetControllerObjectName(GetController().Get());
}

Variant TJxPropertyObjectNoAttributes::GetValue()
{
    return GetPropertyVariant(*FTargetObject, MemberName(), false);
}

void TJxPropertyObjectNoAttributes::SetValue(const Variant &value)
{
    // Clamping alters its argument in place, hence the copy; the exception below therefore carries
    // the clamped value, not the caller's.
    Variant copy = value;
    ClampVariantToType(copy, GetKind());
    try {
        SetPropertyVariant(*FTargetObject, MemberName(), copy);
    } catch (const EConvertError &e) {
        throw EJXUIPropertyInvalidValue::CreateVal(copy, e.Message());
    }
}

const TTypeInfo *TJxPropertyObjectNoAttributes::GetKind()
{
    return GetPropertyKind(*FTargetObject, MemberName());
}

void TJxPropertyObjectNoAttributes::HoldChanges() noexcept
{
    // Only the outermost hold clears the flag, so a nested hold cannot lose a change already
    // recorded.
    if (++FHoldCount == 1) {
        FChangedCalled = false;
    }
}

void TJxPropertyObjectNoAttributes::ReleaseChanges() noexcept
{
    // A release without a hold would leave the item silent for good.
    if (!KELVARA_SOFT_CHECK(FHoldCount > 0, "ReleaseChanges without HoldChanges ignored")) {
        return;
    }
    // The count drops before Changed runs, so Changed sees zero and fires. Two holds, three
    // changes and two releases give one announcement.
    if (--FHoldCount == 0 && FChangedCalled) {
        Changed();
    }
}

void TJxPropertyObjectNoAttributes::Changed() noexcept
{
    FChangedCalled = true;
    if (FHoldCount == 0) {
        FChangedEventSrc->DoChanged();
    }
}

void TJxPropertyObjectNoAttributes::ChangedWithSender(TObject *) noexcept
{
    Changed();
}

} // namespace kelvara
