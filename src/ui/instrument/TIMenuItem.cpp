/*
 * Lets a menu entry follow the lifetime of the object it is bound to. SetIFace holds the object;
 * SetHideAction creates a weak reference to it for as long as an action is set, and the two may be
 * called in either order. When the object goes, InterfaceObjectHiding takes out the entry or all
 * of its parent's entries. NewInterfaceMenuItem builds a bound entry with no hide action yet.
 */
#include "ui/instrument/TIMenuItem.h"

#include "common/FieldReplace.h"
#include "foundation/TObjectRef.h"

#include <algorithm>
#include <cctype>

namespace kelvara {

namespace {

// Accepts ASCII-style names such as "Item_1" and rejects "1Item", "a-b" and the empty string. The
// casts matter because the character functions are undefined for negative char values.
bool IsIdentifier(const std::string &name)
{
    if (name.empty() || std::isdigit(static_cast<unsigned char>(name.front())) != 0) {
        return false;
    }
    return std::all_of(name.begin(), name.end(), [](char c) {
        return c == '_' || std::isalnum(static_cast<unsigned char>(c)) != 0;
    });
}

// Names of different length never match, as both ends are given to std::equal.
bool SameName(const std::string &a, const std::string &b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x))
               == std::tolower(static_cast<unsigned char>(y));
    });
}

} // namespace

TIMenuItem::TIMenuItem() = default;

TIMenuItem::~TIMenuItem()
{
    FreeObjectRef();
}

bool TIMenuItem::SetName(const std::string &value, const TJxMenuItemEx *owner)
{
    if (value.empty()) {
        FName.clear();
        return true;
    }
    if (!IsIdentifier(value)) {
        return false;
    }
    // Without an owner the name is not compared with others.
    if (owner) {
        for (std::int32_t i = 0; i < owner->Count(); ++i) {
            const auto *item = dynamic_cast<const TIMenuItem *>(&owner->Items(i));
            // Skipping the entry itself lets it take its own name again, for instance with other
            // capitals. Entries of other classes are ignored.
            if (item && item != this && SameName(item->FName, value)) {
                return false;
            }
        }
    }
    FName = value;
    return true;
}

void TIMenuItem::SetIFace(IInterface *value)
{
    if (FIFace.Get() == value) {
        return;
    }
    FIFace = TComPtr<IInterface>(value);
    if (FObjectRef) {
        FObjectRef->SetIFace(value);
    }
}

void TIMenuItem::SetHideAction(THideAction value)
{
    if (!Replace(FHideAction, value)) {
        return;
    }
    // A change between the other two actions keeps the existing reference, since the action is
    // read only when the object hides.
    if (value == THideAction::hiNone) {
        FreeObjectRef();
        return;
    }
    if (!FObjectRef) {
        FObjectRef = new TObjectRef();
        FObjectRef->OnObjectHiding = TNotifyEvent(this, &TIMenuItem::InterfaceObjectHiding);
        // Picks up an object bound before the action was set.
        FObjectRef->SetIFace(FIFace.Get());
    }
}

void TIMenuItem::InterfaceObjectHiding(TObject *)
{
    switch (FHideAction) {
    case THideAction::hiFree:
        EndLater();
        break;
    case THideAction::hiClearParent:
        if (TJxMenuItemEx *parent = Parent()) {
            // The loop ends only because EndLater lowers the parent's count at once. This entry is
            // among those removed, and stays valid here because the menu frees it later.
            while (parent->Count() > 0) {
                parent->Items(parent->Count() - 1).EndLater();
            }
        } else {
            EndLater();
        }
        break;
    case THideAction::hiNone:
        break;
    }
}

void TIMenuItem::FreeObjectRef() noexcept
{
    if (FObjectRef) {
        // Detached first, because the reference may outlive this entry until a running
        // notification ends.
        FObjectRef->OnObjectHiding = TNotifyEvent();
        FObjectRef->Free();
        FObjectRef = nullptr;
    }
}

std::unique_ptr<TIMenuItem> NewInterfaceMenuItem(const TJxMenuItemEx &owner,
                                                 const WideString &caption,
                                                 TShortCut shortCut,
                                                 bool checked,
                                                 bool enabled,
                                                 std::function<void(TJxMenuItemEx &)> onClick,
                                                 std::uint16_t helpContext,
                                                 const std::string &name,
                                                 IInterface *bound)
{
    auto item = std::make_unique<TIMenuItem>();
    item->SetCaption(caption);
    item->ShortCut = shortCut;
    item->SetChecked(checked);
    item->SetEnabled(enabled);
    item->OnClick = std::move(onClick);
    item->HelpContext = helpContext;
    // A clash, such as "copy" beside an existing "Copy", costs the entry its name but does not
    // stop it from being made.
    if (!item->SetName(name, &owner)) {
        item->SetName(std::string(), &owner);
    }
    item->SetIFace(bound);
    return item;
}

} // namespace kelvara
