#pragma once

#include "platform/com/TComPtr.h"
#include "platform/rtl/Variant.h"
#include "ui/base/TInterfaceItemBinding.h"
#include "ui/base/TJXAction.h"

#include <cstdint>
#include <memory>

namespace kelvara {

class IJxAction;
class IJxInterfaceItem;
class IJxProperty;
class TJxChangedEventSinkSingle;
class TObject;

// An action bound to one interface item of an object: its caption comes from the item when
// it is bound, and it follows the item's enabled and visible state for as long as the item
// exists, holding a counted reference to it. When the item ends the action unbinds at once,
// hides and is deleted from the event loop (deleteLater), so an action whose own Execute
// ends its item stays valid until Execute has returned; menu entries and other holders of
// the action see it go then.
//
// Every class is made for its item through one path, CreateFor (CreateForValue for the
// value actions): construct, then the virtual SetJxInterfaceItem. A refused item raises
// "<class name> only supports ...!" from SetJxInterfaceItem before anything changed; from
// CreateFor the half-made action is deleted and the exception reaches the caller.
class TJxInterfaceItemAction : public TJXAction
{
public:
    explicit TJxInterfaceItemAction(QObject *owner = nullptr);
    ~TJxInterfaceItemAction() override;

    template <class T>
    static T *CreateFor(QObject *owner, IJxInterfaceItem *item)
    {
        auto action = std::make_unique<T>(owner);
        action->SetJxInterfaceItem(item);
        return action.release();
    }

    const char *ClassName() const noexcept override { return "TJxInterfaceItemAction"; }

    // Nil when none is bound.
    TComPtr<IJxInterfaceItem> GetJxInterfaceItem() const;
    // Binds the action to `value` (nil: caption emptied, enabled and visible kept).
    virtual void SetJxInterfaceItem(IJxInterfaceItem *value);

protected:
    // Raises when the action does not take `value`; each class checks after its parent.
    virtual void CheckInterfaceItem(IJxInterfaceItem *value);
    // The item ends: unbinds and drops the action (see the class comment).
    virtual void InterfaceItemHiding(TObject *sender);

private:
    void InterfaceItemEnabledChanged(TObject *sender, bool newState);
    void InterfaceItemVisibleChanged(TObject *sender, bool newState);

    TInterfaceItemBinding FBinding;
};

// An action bound to a property item; the check mark follows the property's changes.
class TJxPropertyAction : public TJxInterfaceItemAction
{
public:
    explicit TJxPropertyAction(QObject *owner = nullptr);
    ~TJxPropertyAction() override;

    const char *ClassName() const noexcept override { return "TJxPropertyAction"; }

    TComPtr<IJxProperty> GetJxProperty() const;
    void SetJxProperty(IJxProperty *value);
    void SetJxInterfaceItem(IJxInterfaceItem *value) override;

protected:
    void CheckInterfaceItem(IJxInterfaceItem *value) override;
    void InterfaceItemHiding(TObject *sender) override;
    // Called on each change of the property, and once when it is bound.
    virtual void PropertyChanged(TObject *sender);

private:
    std::unique_ptr<TJxChangedEventSinkSingle> FChangedEventSink;
};

// Toggles a Boolean property; checked while it is True.
class TJxPropertyActionBoolean : public TJxPropertyAction
{
public:
    explicit TJxPropertyActionBoolean(QObject *owner = nullptr);
    const char *ClassName() const noexcept override { return "TJxPropertyActionBoolean"; }
    // Acts on the property only while enabled; true in every case.
    bool Execute() override;

protected:
    void CheckInterfaceItem(IJxInterfaceItem *value) override;
    void PropertyChanged(TObject *sender) override;
};

// An action for one value of a property: an enumeration ordinal, or a mask of set members
// (bit n = member n). Its caption is the value's text (a set's lowest member). It is
// checkable: executing (only while enabled; true in every case) writes ExecutedValue of the
// property's ordinal, and the check mark follows IsCheckedFor of the ordinal.
class TJxPropertyValueAction : public TJxPropertyAction
{
public:
    explicit TJxPropertyValueAction(QObject *owner = nullptr);

    template <class T>
    static T *CreateForValue(QObject *owner, IJxInterfaceItem *item, std::uint32_t value)
    {
        auto action = std::make_unique<T>(owner);
        action->FValue = value;
        action->SetJxInterfaceItem(item);
        return action.release();
    }

    const char *ClassName() const noexcept override { return "TJxPropertyValueAction"; }
    std::uint32_t Value() const noexcept { return FValue; }
    void SetJxInterfaceItem(IJxInterfaceItem *value) override;
    bool Execute() override;

protected:
    // The value executing writes while the property's ordinal is `current`.
    virtual Variant ExecutedValue(std::uint32_t current) const = 0;
    // Whether the property's ordinal `current` checks the action.
    virtual bool IsCheckedFor(std::uint32_t current) const = 0;
    void PropertyChanged(TObject *sender) override;

    std::uint32_t FValue = 0;
};

// Selects one enumeration value (Boolean included); checked while the property has it.
// With ZeroIsOff, executing while the property has the value sets it to 0 (off).
class TJxPropertyActionEnumItem : public TJxPropertyValueAction
{
public:
    using TJxPropertyValueAction::TJxPropertyValueAction;
    const char *ClassName() const noexcept override { return "TJxPropertyActionEnumItem"; }

    bool ZeroIsOff = false;

protected:
    void CheckInterfaceItem(IJxInterfaceItem *value) override;
    Variant ExecutedValue(std::uint32_t current) const override;
    bool IsCheckedFor(std::uint32_t current) const override;
};

// Toggles the members of its value in a set property: clears them all when the set holds
// any of them, else sets them all; checked while the set holds any of them.
class TJxPropertyActionSetItem : public TJxPropertyValueAction
{
public:
    using TJxPropertyValueAction::TJxPropertyValueAction;
    const char *ClassName() const noexcept override { return "TJxPropertyActionSetItem"; }

protected:
    void CheckInterfaceItem(IJxInterfaceItem *value) override;
    Variant ExecutedValue(std::uint32_t current) const override;
    bool IsCheckedFor(std::uint32_t current) const override;
};

// Runs an action item (which does nothing while it is disabled) instead of the execute
// event.
class TJxActionAction : public TJxInterfaceItemAction
{
public:
    using TJxInterfaceItemAction::TJxInterfaceItemAction;
    const char *ClassName() const noexcept override { return "TJxActionAction"; }

    TComPtr<IJxAction> GetJxAction() const;
    void SetJxAction(IJxAction *value);
    bool Execute() override;

protected:
    void CheckInterfaceItem(IJxInterfaceItem *value) override;
};

} // namespace kelvara
