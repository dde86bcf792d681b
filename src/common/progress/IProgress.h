#pragma once

#include "foundation/EventMethodTypes.h"
#include "foundation/TDelegate.h"
#include "platform/com/IInterface.h"
#include "platform/com/TComPtr.h"
#include "platform/rtl/WideString.h"

#include <cstdint>

namespace kelvara {

// A change of a progress's children: `sender` is the parent, `item` the child.
using TINotifyInterfaceListEvent = TDelegate<void(IInterface *sender, IInterface *item)>;

// How far a long operation is: a position between Min and Max, advanced by StepIt. Progress
// objects nest: a child's finished fraction, weighted by the ParentStepSize its parent gave
// it, adds to the parent's total (GetTotalProgressPosition). A child keeps its parent alive;
// a parent does not keep its children. Every setter fires its event only when the value
// changes. Not locked: one thread uses a progress and its tree.
//
// Handlers: registering a handler equal to a registered one does nothing; unregistering
// removes the first equal one; firing calls the handlers in registration order. The value
// events and OnDestroy get the progress as `sender`; the child events the parent and the
// child. A handler may raise (the progress window cancels the operation that way): the
// exception then leaves the setter that fired.
class IProgress : public IInterface
{
public:
    static constexpr TGUID IID = TGUID::FromText("{738A4C6C-410B-4CEB-85C4-D8D31429D919}");

    // StepBy(StepSize).
    virtual void StepIt() = 0;
    // SetPosition(Position + delta).
    virtual void StepBy(double delta) = 0;

    virtual TComPtr<IProgress> GetParent() = 0;
    // Leaves the old parent (which fires OnExtractChildProgress) and joins `parent` (which
    // fires OnAddChildProgress); nullptr makes the progress a root. Raises
    // EArgumentException, changing nothing, when `parent` is this progress or one of its
    // descendants.
    virtual void SetParent(IProgress *parent) = 0;

    virtual WideString GetCaption() = 0;
    virtual void SetCaption(const WideString &caption) = 0;

    virtual double GetMin() = 0;
    virtual void SetMin(double value) = 0;
    virtual double GetMax() = 0;
    virtual void SetMax(double value) = 0;
    virtual double GetPosition() = 0;
    virtual void SetPosition(double value) = 0;
    virtual double GetStepSize() = 0;
    virtual void SetStepSize(double value) = 0;
    // The share of the parent's range that this progress stands for when finished.
    virtual double GetParentStepSize() = 0;
    virtual void SetParentStepSize(double value) = 0;

    // Raises EListError "TProgress.GetChildProgressItems" when the progress never had a
    // child, and EListError for an index outside the children.
    virtual TComPtr<IProgress> GetChildProgressItems(std::int32_t index) = 0;
    virtual std::int32_t GetChildProgressCount() = 0;

    virtual void RegisterOnCaptionChanged(const TINotifyEvent &handler) = 0;
    virtual void UnregisterOnCaptionChanged(const TINotifyEvent &handler) = 0;
    virtual void RegisterOnMinChanged(const TINotifyEvent &handler) = 0;
    virtual void UnregisterOnMinChanged(const TINotifyEvent &handler) = 0;
    virtual void RegisterOnMaxChanged(const TINotifyEvent &handler) = 0;
    virtual void UnregisterOnMaxChanged(const TINotifyEvent &handler) = 0;
    virtual void RegisterOnPositionChanged(const TINotifyEvent &handler) = 0;
    virtual void UnregisterOnPositionChanged(const TINotifyEvent &handler) = 0;
    virtual void RegisterOnStepSizeChanged(const TINotifyEvent &handler) = 0;
    virtual void UnregisterOnStepSizeChanged(const TINotifyEvent &handler) = 0;
    virtual void RegisterOnParentStepSizeChanged(const TINotifyEvent &handler) = 0;
    virtual void UnregisterOnParentStepSizeChanged(const TINotifyEvent &handler) = 0;
    virtual void RegisterOnAddChildProgress(const TINotifyInterfaceListEvent &handler) = 0;
    virtual void UnregisterOnAddChildProgress(const TINotifyInterfaceListEvent &handler) = 0;
    virtual void RegisterOnExtractChildProgress(const TINotifyInterfaceListEvent &handler) = 0;
    virtual void UnregisterOnExtractChildProgress(const TINotifyInterfaceListEvent &handler) = 0;
    // Fired when the last reference has gone, after the progress left its parent.
    virtual void RegisterOnDestroy(const TINotifyEvent &handler) = 0;
    virtual void UnregisterOnDestroy(const TINotifyEvent &handler) = 0;

    // Called by a child's SetParent: appends the child (fires OnAddChildProgress) or fires
    // OnExtractChildProgress and then removes the child's first entry.
    virtual void AddChildProgress(IProgress *child) = 0;
    virtual void ExtractChildProgress(IProgress *child) = 0;

protected:
    ~IProgress() = default;
};

// The open progress objects of one thread, the innermost at the top. Entries do not keep
// their progress alive: an entry leaves by itself when its progress ends. The same progress
// may stand in it more than once.
class IProgressStack : public IInterface
{
public:
    static constexpr TGUID IID = TGUID::FromText("{12C3405E-6512-48A9-97BA-5083243674D4}");

    virtual void Push(IProgress *progress) = 0;
    // Removes the top entry and answers it; nullptr when the stack is empty.
    virtual TComPtr<IProgress> Pop() = 0;
    // The top entry; nullptr when the stack is empty.
    virtual TComPtr<IProgress> Peek() = 0;

protected:
    ~IProgressStack() = default;
};

} // namespace kelvara
