/*
 * Holds a menu as a tree in which each entry owns the entries below it and points back to its
 * parent. Changes climb the parent pointers to the top entry, whose observer alone is told, so
 * entries that are not yet added change silently. Entries leave the tree at once through Clear and
 * Remove, or through EndLater, which parks them in the top entry until FreeEnded.
 */
#include "ui/base/TJxMenuItemEx.h"

#include "common/FieldReplace.h"

#include <algorithm>

namespace kelvara {

TJxMenuItemEx::TJxMenuItemEx() = default;

TJxMenuItemEx::~TJxMenuItemEx()
{
    // The observer hears of the end while the entries below still exist.
    if (FObserver) {
        FObserver->MenuDestroyed(*this);
    }
    // The entries below go without reporting to a parent that is going too.
    for (const auto &item : FItems) {
        item->FParent = nullptr;
    }
}

void TJxMenuItemEx::SetCaption(const WideString &value)
{
    if (Replace(FCaption, value)) {
        Changed();
    }
}

void TJxMenuItemEx::SetChecked(bool value)
{
    // Without a parent there are no siblings to uncheck, so a radio entry checked before Add
    // leaves the others as they are. With A and B in group 0 and C in group 1 all under one
    // parent, checking B clears A and keeps C.
    if (value && FRadioItem && FParent) {
        for (const auto &sibling : FParent->FItems) {
            if (sibling.get() != this && sibling->FRadioItem && sibling->FChecked
                && sibling->FGroupIndex == FGroupIndex) {
                // Written directly, with its own report, so the view hears of each sibling that
                // loses its mark before it hears of this entry.
                sibling->FChecked = false;
                sibling->Changed();
            }
        }
    }
    if (Replace(FChecked, value)) {
        Changed();
    }
}

void TJxMenuItemEx::SetEnabled(bool value)
{
    if (Replace(FEnabled, value)) {
        Changed();
    }
}

void TJxMenuItemEx::SetVisible(bool value)
{
    if (Replace(FVisible, value)) {
        Changed();
    }
}

void TJxMenuItemEx::SetDefault(bool value)
{
    if (Replace(FDefault, value)) {
        Changed();
    }
}

void TJxMenuItemEx::SetRadioItem(bool value)
{
    if (Replace(FRadioItem, value)) {
        Changed();
    }
}

void TJxMenuItemEx::SetIsBreak(bool value)
{
    if (Replace(FIsBreak, value)) {
        Changed();
    }
}

TJxMenuItemEx &TJxMenuItemEx::Add(std::unique_ptr<TJxMenuItemEx> item)
{
    item->FParent = this;
    FItems.push_back(std::move(item));
    ItemsChanged();
    return *FItems.back();
}

void TJxMenuItemEx::AddSeparator()
{
    auto separator = std::make_unique<TJxMenuItemEx>();
    separator->FIsSeparator = true;
    Add(std::move(separator));
}

void TJxMenuItemEx::Clear()
{
    if (FItems.empty()) {
        return;
    }
    // Taken out first, so that entries freed now find no parent to report to.
    std::vector<std::unique_ptr<TJxMenuItemEx>> items = std::move(FItems);
    FItems.clear();
    for (const auto &item : items) {
        item->FParent = nullptr;
    }
    items.clear();
    ItemsChanged();
}

void TJxMenuItemEx::Remove(TJxMenuItemEx &item)
{
    const auto it = std::find_if(
        FItems.begin(), FItems.end(), [&](const auto &own) { return own.get() == &item; });
    if (it == FItems.end()) {
        return;
    }
    // The entry is freed before this method returns, so the caller's reference dangles afterwards.
    // An entry that is still running its own handler has to go through EndLater instead.
    std::unique_ptr<TJxMenuItemEx> removed = std::move(*it);
    FItems.erase(it);
    removed->FParent = nullptr;
    removed.reset();
    ItemsChanged();
}

void TJxMenuItemEx::EndLater()
{
    TJxMenuItemEx *parent = FParent;
    if (!parent) {
        SetVisible(false);
        return;
    }
    // The top menu has to be found while FParent is still set; afterwards this entry would be its
    // own top and would end up owning itself.
    TJxMenuItemEx &top = TopMenu();
    const auto it = std::find_if(parent->FItems.begin(),
                                 parent->FItems.end(),
                                 [&](const auto &own) { return own.get() == this; });
    top.FEnded.push_back(std::move(*it));
    // The move above left an empty pointer in this slot. It is erased before ItemsChanged, so the
    // observer never meets a null entry.
    parent->FItems.erase(it);
    FParent = nullptr;
    parent->ItemsChanged();
}

void TJxMenuItemEx::FreeEnded() noexcept
{
    // Moved to a local first, so an entry that ends while these are being freed lands in the
    // emptied member and not in the vector under destruction.
    std::vector<std::unique_ptr<TJxMenuItemEx>> ended = std::move(FEnded);
    FEnded.clear();
}

void TJxMenuItemEx::RequestClose()
{
    if (TJxMenuObserver *observer = TopMenu().FObserver) {
        observer->MenuCloseRequested();
    }
}

void TJxMenuItemEx::Click()
{
    if (OnClick) {
        OnClick(*this);
    }
}

bool TJxMenuItemEx::SplitCaption(const WideString &caption, WideString &left, WideString &right)
{
    // "Open\bCtrl+O" gives "Open" and "Ctrl+O"; a second U+0008 would stay in the right part. The
    // caption must not be the same object as left, which is overwritten before the right part is
    // cut.
    const std::size_t at = caption.find(u'\b');
    if (at == WideString::npos) {
        left = caption;
        right.clear();
        return false;
    }
    left = caption.substr(0, at);
    right = caption.substr(at + 1);
    return true;
}

WideString TJxMenuItemEx::ShortCutColumnText(const WideString &caption)
{
    WideString left;
    WideString right;
    if (!SplitCaption(caption, left, right)) {
        return caption;
    }
    return left + u'\t' + right;
}

void TJxMenuItemEx::Changed()
{
    if (TJxMenuObserver *observer = TopMenu().FObserver) {
        observer->MenuItemChanged(*this);
    }
}

TJxMenuItemEx &TJxMenuItemEx::TopMenu() noexcept
{
    // An entry without parent is its own top, so the result is never null, though its observer may
    // be.
    TJxMenuItemEx *item = this;
    while (item->FParent) {
        item = item->FParent;
    }
    return *item;
}

void TJxMenuItemEx::ItemsChanged()
{
    if (TJxMenuObserver *observer = TopMenu().FObserver) {
        observer->MenuItemsChanged(*this);
    }
}

} // namespace kelvara
