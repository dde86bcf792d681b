#pragma once

#include "platform/gui/DragAndDrop.h"

#include <QPoint>

#include <cstdint>
#include <exception>
#include <memory>
#include <optional>

class QWidget;

namespace kelvara {

// Drags of the program's own drag and drop (TPaintedControl::DragMachine) from any widget:
// painted controls, tree views, lists and toolbars. A widget that takes part derives
// TDragClient, so it is found under the mouse as a target. Main thread.
//
// From BeginWidgetDrag until the drag ends, the drag takes the program's mouse moves, mouse
// releases and the Escape key, whichever of its widgets they are sent to (the source widget, a
// scroll area's viewport, another window), before any widget sees them: a move feeds the drag
// machine, a release drops or ends the drag, Escape cancels it, and presses are swallowed (a press
// while the drag still waits for the mouse to move ends it and counts). The source widget grabs the
// mouse meanwhile, so that the release ends the drag wherever it happens, and the cursor shows over
// the whole program whether the control under the mouse accepts. The grab and the cursor go when
// the drag ends, however it ends. When Escape cancels the drag while a button is still down, the
// rest of that press is spent: the moves and the release go to no widget (and the grab stays)
// until the last button goes up.

// The drag client under a screen position in any of the program's windows: the widget
// there or its nearest parent that takes part in drags; nil when none does.
TDragClient *DragClientAt(QPoint screen);

// Begins a drag of `client` from `widget` at `screen` (the mouse position when none is
// given); a drag in progress ends first, without a target.
void BeginWidgetDrag(QWidget &widget,
                     TDragClient &client,
                     bool immediate,
                     std::int32_t threshold,
                     std::unique_ptr<TDragObject> object,
                     std::optional<QPoint> screen = std::nullopt);
// Whether `client` is the source of the drag in progress.
bool IsDragSource(const TDragClient &client) noexcept;

} // namespace kelvara
