/*
 * Implements one node of the progress tree: values that announce their changes, a counted link up
 * to the parent and uncounted links down to the children. The setters store a changed value and
 * then call the registered handlers through THandlerList::Fire. SetParent keeps both ends of a
 * link in step by calling ExtractChildProgress on the old parent and AddChildProgress on the new
 * one. BeforeDestruction takes the same path to leave the tree before OnDestroy fires.
 */
#include "common/progress/TProgress.h"

#include "platform/rtl/Exception.h"

#include <algorithm>
#include <string_view>

namespace kelvara {

template <class Handler>
void TProgress::THandlerList<Handler>::Register(const Handler &handler)
{
    if (std::find(FHandlers.begin(), FHandlers.end(), handler) == FHandlers.end()) {
        FHandlers.push_back(handler);
    }
}

template <class Handler>
void TProgress::THandlerList<Handler>::Unregister(const Handler &handler)
{
    const auto found = std::find(FHandlers.begin(), FHandlers.end(), handler);
    if (found != FHandlers.end()) {
        FHandlers.erase(found);
    }
}

template <class Handler>
template <class... Args>
void TProgress::THandlerList<Handler>::Fire(Args... args) const
{
    if (FHandlers.empty()) {
        return;
    }
    // A handler may unregister itself or others (the progress window does when a child
    // leaves); one that is gone by its turn is skipped.
    const std::vector<Handler> handlers = FHandlers;
    // The loop runs over the copy, so a handler registered meanwhile waits for the next firing. An
    // exception ends the loop, and the remaining handlers are not called.
    for (const Handler &handler : handlers) {
        if (std::find(FHandlers.begin(), FHandlers.end(), handler) != FHandlers.end()) {
            handler(args...);
        }
    }
}

TProgress::TProgress() = default;

TProgress::~TProgress() = default;

void TProgress::StepIt()
{
    StepBy(FStepSize);
}

void TProgress::StepBy(double delta)
{
    // The sum is not held to Min..Max: a step of 1 from 3 with Max 3 stores 4.
    SetPosition(FPosition + delta);
}

TComPtr<IProgress> TProgress::GetParent()
{
    return FParent;
}

void TProgress::SetParent(IProgress *parent)
{
    // Every progress is a TProgress reached through IProgress, so the interface pointers
    // compare as identities do.
    if (parent == FParent.Get()) {
        return;
    }
    // A parent among its own descendants would make the totals recurse without end.
    for (TComPtr<IProgress> ancestor(parent); ancestor; ancestor = ancestor->GetParent()) {
        // The walk starts at `parent` itself and goes up. With A above B above C, A->SetParent(C)
        // visits C, B and A and raises before any link has changed.
        if (ancestor.Get() == static_cast<IProgress *>(this)) {
            throw EArgumentException(
                std::string_view("A progress cannot be its own parent or ancestor"));
        }
    }
    if (FParent) {
        // This may be the last reference to the old parent; `old` keeps it alive until
        // ExtractChildProgress has returned.
        const TComPtr<IProgress> old = std::move(FParent);
        FParent = nullptr;
        old->ExtractChildProgress(this);
    }
    // Set before AddChildProgress, so a handler of OnAddChildProgress that asks the child for its
    // parent gets the new one.
    FParent = parent;
    if (parent) {
        parent->AddChildProgress(this);
    }
}

WideString TProgress::GetCaption()
{
    return FCaption;
}

void TProgress::SetCaption(const WideString &caption)
{
    if (caption == FCaption) {
        return;
    }
    FCaption = caption;
    FOnCaptionChangedList.Fire(Sender());
}

void TProgress::ChangeValue(double &field, double value, const THandlerList<TINotifyEvent> &list)
{
    // NaN never equals anything, so storing it always counts as a change.
    if (value == field) {
        return;
    }
    // Stored before firing, so handlers read the new value, and it stays when one of them raises.
    // A handler that sets the same value again stops at the comparison above instead of recursing.
    field = value;
    list.Fire(Sender());
}

void TProgress::SetMin(double value)
{
    ChangeValue(FMin, value, FOnMinChangedList);
}

void TProgress::SetMax(double value)
{
    ChangeValue(FMax, value, FOnMaxChangedList);
}

void TProgress::SetPosition(double value)
{
    ChangeValue(FPosition, value, FOnPositionChangedList);
}

void TProgress::SetStepSize(double value)
{
    ChangeValue(FStepSize, value, FOnStepSizeChangedList);
}

void TProgress::SetParentStepSize(double value)
{
    ChangeValue(FParentStepSize, value, FOnParentStepSizeChangedList);
}

TComPtr<IProgress> TProgress::GetChildProgressItems(std::int32_t index)
{
    if (!FHadChild) {
        throw EListError(std::string_view("TProgress.GetChildProgressItems"));
    }
    if (index < 0 || static_cast<std::size_t>(index) >= FChildProgressList.size()) {
        throw EListError();
    }
    // The list holds bare pointers; the counted reference handed out keeps the child from ending
    // while the caller uses it.
    return TComPtr<IProgress>(FChildProgressList[static_cast<std::size_t>(index)]);
}

std::int32_t TProgress::GetChildProgressCount()
{
    return static_cast<std::int32_t>(FChildProgressList.size());
}

// Unregistering finds its handler by equality, so a caller may build an equal one afresh, as
// TProgressStack does with DestroyHandler().
void TProgress::RegisterOnCaptionChanged(const TINotifyEvent &handler)
{
    FOnCaptionChangedList.Register(handler);
}

void TProgress::UnregisterOnCaptionChanged(const TINotifyEvent &handler)
{
    FOnCaptionChangedList.Unregister(handler);
}

void TProgress::RegisterOnMinChanged(const TINotifyEvent &handler)
{
    FOnMinChangedList.Register(handler);
}

void TProgress::UnregisterOnMinChanged(const TINotifyEvent &handler)
{
    FOnMinChangedList.Unregister(handler);
}

void TProgress::RegisterOnMaxChanged(const TINotifyEvent &handler)
{
    FOnMaxChangedList.Register(handler);
}

void TProgress::UnregisterOnMaxChanged(const TINotifyEvent &handler)
{
    FOnMaxChangedList.Unregister(handler);
}

void TProgress::RegisterOnPositionChanged(const TINotifyEvent &handler)
{
    FOnPositionChangedList.Register(handler);
}

void TProgress::UnregisterOnPositionChanged(const TINotifyEvent &handler)
{
    FOnPositionChangedList.Unregister(handler);
}

void TProgress::RegisterOnStepSizeChanged(const TINotifyEvent &handler)
{
    FOnStepSizeChangedList.Register(handler);
}

void TProgress::UnregisterOnStepSizeChanged(const TINotifyEvent &handler)
{
    FOnStepSizeChangedList.Unregister(handler);
}

void TProgress::RegisterOnParentStepSizeChanged(const TINotifyEvent &handler)
{
    FOnParentStepSizeChangedList.Register(handler);
}

void TProgress::UnregisterOnParentStepSizeChanged(const TINotifyEvent &handler)
{
    FOnParentStepSizeChangedList.Unregister(handler);
}

void TProgress::RegisterOnAddChildProgress(const TINotifyInterfaceListEvent &handler)
{
    FOnAddChildProgressList.Register(handler);
}

void TProgress::UnregisterOnAddChildProgress(const TINotifyInterfaceListEvent &handler)
{
    FOnAddChildProgressList.Unregister(handler);
}

void TProgress::RegisterOnExtractChildProgress(const TINotifyInterfaceListEvent &handler)
{
    FOnExtractChildProgressList.Register(handler);
}

void TProgress::UnregisterOnExtractChildProgress(const TINotifyInterfaceListEvent &handler)
{
    FOnExtractChildProgressList.Unregister(handler);
}

void TProgress::RegisterOnDestroy(const TINotifyEvent &handler)
{
    FOnDestroyList.Register(handler);
}

void TProgress::UnregisterOnDestroy(const TINotifyEvent &handler)
{
    FOnDestroyList.Unregister(handler);
}

void TProgress::AddChildProgress(IProgress *child)
{
    FHadChild = true;
    // A counted entry would form a cycle with the child's reference to its parent, and neither
    // would end.
    FChildProgressList.push_back(child);
    FOnAddChildProgressList.Fire(Sender(), static_cast<IInterface *>(child));
}

// With the parent at 2 and a finished child of weight 1, handlers see a total of 3; after the
// erase it is 2 until the parent itself steps on.
void TProgress::ExtractChildProgress(IProgress *child)
{
    // Handlers still find the child among the children, so a display that recomputes here
    // still counts its finished share.
    FOnExtractChildProgressList.Fire(Sender(), static_cast<IInterface *>(child));
    // Searched only after firing, as a handler may have changed the list and an iterator taken
    // before would no longer hold.
    const auto found = std::find(FChildProgressList.begin(), FChildProgressList.end(), child);
    if (found != FChildProgressList.end()) {
        FChildProgressList.erase(found);
    }
}

void TProgress::BeforeDestruction() noexcept
{
    TOwnInterfacedObject::BeforeDestruction();
    try {
        // Must run while the object is still whole: the parent drops its bare pointer to it here,
        // and handlers may still call into it.
        SetParent(nullptr);
        FOnDestroyList.Fire(Sender());
    } catch (...) {
        // The end of a progress cannot fail; a handler that raises here loses its error.
    }
}

} // namespace kelvara
