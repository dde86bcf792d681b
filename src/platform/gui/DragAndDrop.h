#pragma once

#include "platform/rtl/TRect.h"

#include <cstdint>
#include <memory>

namespace kelvara {

enum class TDragState : std::uint8_t { dsDragEnter, dsDragLeave, dsDragMove };

// What a drag carries besides its source control; window code derives the objects it drags.
class TDragObject
{
public:
    virtual ~TDragObject() = default;
};

// A control taking part in drags inside the program, as source, target or both. Positions
// handed to it are in its own client coordinates.
class TDragClient
{
public:
    virtual ~TDragClient() = default;

    virtual TPoint ScreenToClient(TPoint screen) const = 0;
    // A drag passes over the control; it answers whether it would take a drop here.
    virtual bool DragOver(TDragClient &source, TDragObject *object, TPoint pos, TDragState state)
    {
        (void)source, (void)object, (void)pos, (void)state;
        return false;
    }
    // The drag was dropped on the control, which accepted it at this position.
    virtual void DragDrop(TDragClient &source, TDragObject *object, TPoint pos)
    {
        (void)source, (void)object, (void)pos;
    }
    // The drag the control began has ended: dropped on `target`, or cancelled (nullptr).
    virtual void EndDrag(TDragClient *target, TPoint pos) { (void)target, (void)pos; }
};

// The pixels the mouse must move before a drag that waits for it begins.
constexpr std::int32_t DefaultDragThreshold = 5;

// The program's drag and drop between its own controls, in any of its windows. The window
// adapter feeds it mouse positions (screen coordinates) with the control under the mouse
// and shows the cursor by Accepted.
//
// A drag begun with `immediate` false waits until the mouse has moved `threshold` pixels
// along either axis. While dragging, the control under the mouse gets dsDragEnter, then
// dsDragMove for each move, and dsDragLeave when the mouse leaves it or the drag ends. A
// release over a control that accepted drops there (leave, then DragDrop); any other
// release, Cancel (Escape) or the end of a waiting drag ends it without a target. The
// source always gets EndDrag last, once.
class TDragMachine
{
public:
    enum class TPhase : std::uint8_t { None, Waiting, Dragging };

    // Ends a drag in progress first, without a target.
    void BeginDrag(TDragClient &source,
                   TPoint mouse,
                   bool immediate,
                   std::int32_t threshold = DefaultDragThreshold,
                   std::unique_ptr<TDragObject> object = nullptr,
                   TDragClient *under = nullptr);
    void MouseMove(TPoint mouse, TDragClient *under);
    void MouseUp(TPoint mouse, TDragClient *under);
    void Cancel();
    // A control going away leaves the drag: as source it ends the drag quietly, as target it
    // is forgotten.
    void Forget(TDragClient &client) noexcept;

    TPhase Phase() const noexcept { return FPhase; }
    bool Accepted() const noexcept
    {
        return FPhase == TPhase::Dragging && FTarget != nullptr && FAccepted;
    }
    TDragClient *Source() const noexcept { return FSource; }
    TDragClient *Target() const noexcept { return FTarget; }
    TDragObject *Object() const noexcept { return FObject.get(); }

private:
    void Over(TPoint mouse, TDragClient *under);
    void Finish(TPoint mouse, TDragClient *dropTarget);

    TPhase FPhase = TPhase::None;
    TDragClient *FSource = nullptr;
    TDragClient *FTarget = nullptr;
    std::unique_ptr<TDragObject> FObject;
    TPoint FStart;
    TPoint FLast;
    std::int32_t FThreshold = DefaultDragThreshold;
    bool FAccepted = false;
};

} // namespace kelvara
