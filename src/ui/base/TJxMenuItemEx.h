#pragma once

#include "platform/rtl/WideString.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace kelvara {

class TJxMenuItemEx;

// What a menu view hears of its model: an entry's own state changed, the entries below an
// entry were replaced, or the open menu is asked to close. An entry that is removed is
// reported only through its parent; the view must not touch it afterwards.
class TJxMenuObserver
{
public:
    virtual void MenuItemChanged(TJxMenuItemEx &item) = 0;
    virtual void MenuItemsChanged(TJxMenuItemEx &parent) = 0;
    virtual void MenuCloseRequested() = 0;
    // The top menu is being destroyed; the view lets go of it.
    virtual void MenuDestroyed(TJxMenuItemEx &menu) noexcept = 0;

protected:
    ~TJxMenuObserver() = default;
};

// One entry of a menu without its window: caption, check mark, radio group, enabled and
// visible state, the default mark, and the entries of its sub-menu, which it owns. A
// caption may hold U+0008: the part after it is shown right-aligned (in the short-cut
// column). The entry without parent is the menu itself; its observer (the view) hears of
// every change below it. Main thread.
class TJxMenuItemEx
{
public:
    TJxMenuItemEx();
    virtual ~TJxMenuItemEx();
    TJxMenuItemEx(const TJxMenuItemEx &) = delete;
    TJxMenuItemEx &operator=(const TJxMenuItemEx &) = delete;

    const WideString &Caption() const noexcept { return FCaption; }
    void SetCaption(const WideString &value);
    bool Checked() const noexcept { return FChecked; }
    // Checking a radio entry unchecks the radio entries beside it of the same group.
    void SetChecked(bool value);
    bool Enabled() const noexcept { return FEnabled; }
    void SetEnabled(bool value);
    bool Visible() const noexcept { return FVisible; }
    void SetVisible(bool value);
    // The menu's default (bold) entry.
    bool Default() const noexcept { return FDefault; }
    void SetDefault(bool value);
    bool RadioItem() const noexcept { return FRadioItem; }
    void SetRadioItem(bool value);
    // The entry starts a new column; menus without columns ignore it.
    bool IsBreak() const noexcept { return FIsBreak; }
    void SetIsBreak(bool value);
    bool IsSeparator() const noexcept { return FIsSeparator; }
    // The family of a radio entry: checking it leaves the radio entries of other groups in
    // the same menu alone. 0 unless set.
    std::int32_t GroupIndex() const noexcept { return FGroupIndex; }
    void SetGroupIndex(std::int32_t value) noexcept { FGroupIndex = value; }

    TJxMenuItemEx *Parent() const noexcept { return FParent; }
    std::int32_t Count() const noexcept { return static_cast<std::int32_t>(FItems.size()); }
    TJxMenuItemEx &Items(std::int32_t index) const { return *FItems.at(index); }
    // Appends `item` and answers it.
    TJxMenuItemEx &Add(std::unique_ptr<TJxMenuItemEx> item);
    void AddSeparator();
    // Frees every entry below this one.
    void Clear();
    // Removes and frees `item`, one of this entry's own.
    void Remove(TJxMenuItemEx &item);
    // Takes this entry out of its menu at once and frees it later (FreeEnded of the top
    // menu, or the top menu's end), so that it may end from inside its own handlers. An
    // entry without parent only hides.
    void EndLater();
    // Frees the entries ended below this top menu.
    void FreeEnded() noexcept;

    TJxMenuObserver *Observer() const noexcept { return FObserver; }
    void SetObserver(TJxMenuObserver *observer) noexcept { FObserver = observer; }
    // Asks the view of the open menu to close it.
    void RequestClose();

    // The user chose the entry. The entry may be freed by what it runs: callers touch
    // nothing of it afterwards.
    virtual void Click();
    std::function<void(TJxMenuItemEx &)> OnClick;

    // The caption split at its first U+0008 into the normal and the right-aligned part;
    // false (all of it left) when it has none.
    static bool SplitCaption(const WideString &caption, WideString &left, WideString &right);
    // "Left\tRight", the form of a menu text whose right part shows in the short-cut column.
    static WideString ShortCutColumnText(const WideString &caption);

protected:
    void Changed();

private:
    TJxMenuItemEx &TopMenu() noexcept;
    void ItemsChanged();

    WideString FCaption;
    bool FChecked = false;
    bool FEnabled = true;
    bool FVisible = true;
    bool FDefault = false;
    bool FRadioItem = false;
    bool FIsBreak = false;
    bool FIsSeparator = false;
    std::int32_t FGroupIndex = 0;
    TJxMenuItemEx *FParent = nullptr;
    std::vector<std::unique_ptr<TJxMenuItemEx>> FItems;
    std::vector<std::unique_ptr<TJxMenuItemEx>> FEnded;
    TJxMenuObserver *FObserver = nullptr;
};

} // namespace kelvara
