/*
 * Runs one drag at a time as a small state machine that moves from None through Waiting to
 * Dragging and back to None. Mouse events go through Over, which tells controls about entering,
 * moving and leaving and records the latest answer. MouseUp and Cancel both end in Finish, which
 * reports the outcome to the source. Handlers may call back into the machine, so state is updated
 * before they are called.
 */
#include "platform/gui/DragAndDrop.h"

#include <algorithm>
#include <cstdlib>

namespace kelvara {

void TDragMachine::BeginDrag(TDragClient &source,
                             TPoint mouse,
                             bool immediate,
                             std::int32_t threshold,
                             std::unique_ptr<TDragObject> object,
                             TDragClient *under)
{
    if (FPhase != TPhase::None) {
        Cancel();
    }
    FSource = &source;
    FObject = std::move(object);
    FStart = mouse;
    FLast = mouse;
    FThreshold = std::max(threshold, 0);
    FTarget = nullptr;
    FAccepted = false;
    FPhase = TPhase::Waiting;
    if (immediate) {
        FPhase = TPhase::Dragging;
        Over(mouse, under);
    }
}

void TDragMachine::MouseMove(TPoint mouse, TDragClient *under)
{
    FLast = mouse;
    if (FPhase == TPhase::Waiting) {
        const std::int64_t dx = std::llabs(std::int64_t{mouse.X} - FStart.X);
        const std::int64_t dy = std::llabs(std::int64_t{mouse.Y} - FStart.Y);
        // The larger of the two distances counts: with a threshold of 5, a move by (3, 4) still
        // waits and one by (5, 0) starts the drag. That same move already reaches the control
        // under the mouse.
        if (std::max(dx, dy) < FThreshold) {
            return;
        }
        FPhase = TPhase::Dragging;
    }
    if (FPhase == TPhase::Dragging) {
        Over(mouse, under);
    }
}

void TDragMachine::Over(TPoint mouse, TDragClient *under)
{
    if (under != FTarget && FTarget != nullptr) {
        TDragClient *left = FTarget;
        // The target is dropped before its handler runs, so a Cancel from inside it does not send
        // a second leave.
        FTarget = nullptr;
        FAccepted = false;
        left->DragOver(
            *FSource, FObject.get(), left->ScreenToClient(mouse), TDragState::dsDragLeave);
    }
    // The phase is tested again because the leave handler may have ended the drag.
    if (under == nullptr || FPhase != TPhase::Dragging) {
        return;
    }
    const TDragState state = under == FTarget ? TDragState::dsDragMove : TDragState::dsDragEnter;
    FTarget = under;
    FAccepted = under->DragOver(*FSource, FObject.get(), under->ScreenToClient(mouse), state);
}

void TDragMachine::MouseUp(TPoint mouse, TDragClient *under)
{
    if (FPhase == TPhase::Dragging) {
        Over(mouse, under);
    }
    // Over may have ended the drag too, in which case Finish returns at once.
    Finish(mouse, FPhase == TPhase::Dragging && FAccepted ? FTarget : nullptr);
}

void TDragMachine::Cancel()
{
    Finish(FLast, nullptr);
}

void TDragMachine::Finish(TPoint mouse, TDragClient *dropTarget)
{
    if (FPhase == TPhase::None) {
        return;
    }
    TDragClient *source = FSource;
    // The object moves into a local so that it outlives the handlers below and is destroyed when
    // Finish returns. With the phase already None, a nested Cancel does nothing and EndDrag is
    // sent once.
    std::unique_ptr<TDragObject> object = std::move(FObject);
    TDragClient *target = FTarget;
    FPhase = TPhase::None;
    FSource = nullptr;
    FTarget = nullptr;
    FAccepted = false;
    if (target != nullptr) {
        target->DragOver(
            *source, object.get(), target->ScreenToClient(mouse), TDragState::dsDragLeave);
    }
    if (dropTarget != nullptr) {
        dropTarget->DragDrop(*source, object.get(), dropTarget->ScreenToClient(mouse));
    }
    // The position is in the drop target's coordinates after a drop, and in the source's own
    // otherwise.
    source->EndDrag(dropTarget,
                    dropTarget != nullptr ? dropTarget->ScreenToClient(mouse)
                                          : source->ScreenToClient(mouse));
}

void TDragMachine::Forget(TDragClient &client) noexcept
{
    if (FPhase == TPhase::None) {
        return;
    }
    if (FTarget == &client) {
        FTarget = nullptr;
        FAccepted = false;
    }
    if (FSource == &client) {
        FPhase = TPhase::None;
        FSource = nullptr;
        FObject.reset();
        // The target cannot be handed a source that is going away, so it hears nothing.
        FTarget = nullptr;
        FAccepted = false;
    }
}

} // namespace kelvara
