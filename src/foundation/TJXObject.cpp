/*
 * Gives objects a number, names and descriptive texts, and composes the display name from them.
 * After construction the object takes a number from the shared registry unless one was set, then
 * runs its set-up steps; before destruction it gives a registry number back. FNumberMustBeReturned
 * records whether the current number came from the registry.
 */
#include "foundation/TJXObject.h"

#include "common/TextTable.h"
#include "foundation/TObjectNumbers.h"
#include "platform/rtl/NumberFormat.h"

namespace kelvara {

TJXObject::TJXObject(IInterface *controller)
    : TInterfaced(controller)
{}

void TJXObject::AfterConstruction()
{
    TInterfaced::AfterConstruction();
    // The class identifier of the finished object is known only now.
    if (!FNumberSet) {
        FNumber = GetObjectNumbers().Get(GetClassGUID());
        FNumberMustBeReturned = true;
    }
    // Runs after numbering, so the set-up steps can already use GetNumber and GetName.
    Initialize();
}

void TJXObject::BeforeDestruction() noexcept
{
    // The inherited step sends the hide notification, so sinks still see an object whose number is
    // taken by nobody else.
    TInterfaced::BeforeDestruction();
    if (FNumberMustBeReturned) {
        FNumberMustBeReturned = false;
        GetObjectNumbers().Return(GetClassGUID(), FNumber);
    }
}

void TJXObject::Initialize()
{
    CreateSubObjects();
    InitSubObjects();
    AfterInitialize();
}

std::uint32_t TJXObject::GetNumber() const
{
    return FNumber;
}

void TJXObject::SetNumber(std::uint32_t value)
{
    // A number from the registry goes back before it is overwritten; afterwards its value would be
    // lost. The cleared flag keeps BeforeDestruction from returning the new one.
    if (FNumberMustBeReturned) {
        FNumberMustBeReturned = false;
        GetObjectNumbers().Return(GetClassGUID(), FNumber);
    }
    FNumberSet = true;
    FNumber = value;
}

WideString TJXObject::GetName(std::int32_t /*nDepth*/, TNameFlags options) const
{
    // An alias is returned as it stands, without a number.
    if (options.Contains(TNameFlag::nfAliasIfAvailable) && !FAlias.empty()) {
        return FAlias;
    }
    WideString name = options.Contains(TNameFlag::nfShort) ? GetNameShort() : GetPlainName();
    const std::uint32_t number = GetNumber();
    if (number != 0 && !options.Contains(TNameFlag::nfNoNumber)) {
        // The underscore keeps a name's own digits apart from the number: "Ch2" with number 3
        // gives "Ch2_3", while "Signal" gives "Signal3". Number 0 adds nothing.
        if (!name.empty() && name.back() >= u'0' && name.back() <= u'9') {
            name += u'_';
        }
        name += IntToStr(number);
    }
    return name;
}

WideString TJXObject::GetPlainName() const
{
    return FName;
}

void TJXObject::SetName(const WideString &value)
{
    FName = value;
}

WideString TJXObject::GetNameShort() const
{
    return FNameShort.empty() ? GetPlainName() : FNameShort;
}

void TJXObject::SetNameShort(const WideString &value)
{
    FNameShort = value;
}

void TJXObject::SetAlias(const WideString &value)
{
    FAlias = value;
}

WideString TJXObject::GetDescription() const
{
    return FDescription;
}

std::int32_t TJXObject::GetImageIndex() const
{
    return FImageIndex;
}

void TJXObject::SetHelpContext(std::int32_t value)
{
    FHelpContext = value;
}

void TJXObject::SetNameID(std::uint32_t textID)
{
    SetName(UITexts.GetItem(textID));
}

void TJXObject::SetNameShortID(std::uint32_t textID)
{
    SetNameShort(UITexts.GetItem(textID));
}

void TJXObject::SetDescriptionID(std::uint32_t textID)
{
    SetDescription(UITexts.GetItem(textID));
}

// Climbs the controller chain to the nearest controller that is an IJXObject and returns its alias
// or short name. The object's own name is never used, and a chain that ends without such a
// controller gives an empty text.
WideString GetControllerObjectName(IInterface *aObject)
{
    TComPtr<IControlledObject> controlled;
    if (aObject == nullptr || !Supports(aObject, controlled)) {
        return {};
    }
    const TComPtr<IInterface> controller = controlled->GetController();
    if (!controller) {
        return {};
    }
    TComPtr<IJXObject> named;
    if (Supports(controller.Get(), named)) {
        return named->GetName(0, {TNameFlag::nfAliasIfAvailable, TNameFlag::nfShort});
    }
    return GetControllerObjectName(controller.Get());
}

} // namespace kelvara
