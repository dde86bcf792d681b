#pragma once

#include "platform/com/TComPtr.h"
#include "platform/rtl/TShortCut.h"
#include "ui/base/TJxMenuItemEx.h"

#include <cstdint>
#include <memory>
#include <string>

namespace kelvara {

class TObject;
class TObjectRef;

// What a bound entry does when its object goes away.
enum class THideAction : std::uint8_t {
    hiNone,
    // The entry leaves its menu.
    hiFree,
    // Every entry of the entry's parent leaves it.
    hiClearParent,
};

// A menu entry bound to the object whose setting it changes: the value it stands for in Tag,
// its setting family in the model's GroupIndex, and the object as a counted reference.
// With a hide action other than hiNone a weak reference follows the object's end; the
// entries then leave the menu at once (EndLater) and are freed by the menu later, never
// inside the hide notification or their own click. Main thread.
class TIMenuItem : public TJxMenuItemEx
{
public:
    TIMenuItem();
    ~TIMenuItem() override;

    std::int64_t Tag = 0;
    std::uint16_t HelpContext = 0;
    TShortCut ShortCut = 0;

    const std::string &Name() const noexcept { return FName; }
    // False, the name left as it was, for a name that is not an identifier or that an
    // entry of `owner` already has (compared without letter case). An empty name is
    // always taken.
    bool SetName(const std::string &value, const TJxMenuItemEx *owner);

    IInterface *IFace() const noexcept { return FIFace.Get(); }
    // Keeps the new object and points the weak reference, when there is one, at it.
    void SetIFace(IInterface *value);
    THideAction HideAction() const noexcept { return FHideAction; }
    void SetHideAction(THideAction value);

private:
    void InterfaceObjectHiding(TObject *sender);
    void FreeObjectRef() noexcept;

    std::string FName;
    TComPtr<IInterface> FIFace;
    TObjectRef *FObjectRef = nullptr;
    THideAction FHideAction = THideAction::hiNone;
};

// Makes a bound entry for `owner` (its parent to be, which also judges the name) and sets
// caption, short cut, checked and enabled state, click handler, help context and name in
// that order, then the bound object. A name that is not a valid identifier or that an
// entry of the owner already has becomes empty. The entry is not added to any parent.
std::unique_ptr<TIMenuItem> NewInterfaceMenuItem(const TJxMenuItemEx &owner,
                                                 const WideString &caption,
                                                 TShortCut shortCut,
                                                 bool checked,
                                                 bool enabled,
                                                 std::function<void(TJxMenuItemEx &)> onClick,
                                                 std::uint16_t helpContext,
                                                 const std::string &name,
                                                 IInterface *bound);

} // namespace kelvara
