#pragma once

#include "platform/gui/DragAndDrop.h"
#include "signals/TObjectDrag.h"

#include <cstdint>

class QWidget;

namespace kelvara {

class TPaintedControl;

// The drag object that carries signal objects through the program's drag and drop between
// controls: the objects of a TObjectDrag. The drag machine owns it from BeginObjectDrag to
// the end of the drag; drop targets read it through ObjectDragOf. Main thread.
class TObjectDragObject : public TDragObject
{
public:
    TObjectDrag &Drag() noexcept { return FDrag; }
    const TObjectDrag &Drag() const noexcept { return FDrag; }

private:
    TObjectDrag FDrag;
};

// The signal objects a drag carries; nil for a drag of anything else or of nothing.
const TObjectDrag *ObjectDragOf(const TDragObject *object) noexcept;

// Starts a drag of `objects` (nil entries left out) from `source`, waiting for the mouse
// to move `threshold` pixels unless immediate. Starts nothing and answers false when no
// object is left.
bool BeginObjectDrag(TPaintedControl &source,
                     const TInterfaceList &objects,
                     bool immediate = false,
                     std::int32_t threshold = DefaultDragThreshold);
// The same from a widget that is no painted control (see WidgetDrag.h).
bool BeginObjectDrag(QWidget &widget,
                     TDragClient &source,
                     const TInterfaceList &objects,
                     bool immediate = false,
                     std::int32_t threshold = DefaultDragThreshold);

} // namespace kelvara
