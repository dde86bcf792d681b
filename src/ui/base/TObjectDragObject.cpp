/*
 * Packs interface objects into a drag object and starts a drag with it, from a painted control or
 * a plain widget. Both BeginObjectDrag overloads go through BeginWithObjects, which fills the
 * object and passes its ownership on; ObjectDragOf gets the objects back out.
 */
#include "ui/base/TObjectDragObject.h"

#include "platform/gui/TPaintedControl.h"
#include "platform/gui/WidgetDrag.h"

#include <memory>

namespace kelvara {

const TObjectDrag *ObjectDragOf(const TDragObject *object) noexcept
{
    // The cast gives null for a null pointer as well as for another kind of drag object.
    const auto *drag = dynamic_cast<const TObjectDragObject *>(object);
    return drag != nullptr ? &drag->Drag() : nullptr;
}

namespace {

// Hands a drag object of the objects to `begin`; false, nothing begun, when no object is
// left.
template <class F>
bool BeginWithObjects(const TInterfaceList &objects, F begin)
{
    auto object = std::make_unique<TObjectDragObject>();
    for (const TComPtr<IInterface> &item : objects) {
        object->Drag().AddObject(item.Get());
    }
    // Counts what was really added, not the list's size: three nil entries end here with 0.
    if (object->Drag().GetObjectCount() == 0) {
        return false;
    }
    begin(std::move(object));
    // True means the drag was handed over; it may still be waiting for the mouse to pass the
    // threshold.
    return true;
}

} // namespace

bool BeginObjectDrag(TPaintedControl &source,
                     const TInterfaceList &objects,
                     bool immediate,
                     std::int32_t threshold)
{
    return BeginWithObjects(objects, [&](std::unique_ptr<TObjectDragObject> object) {
        source.BeginDrag(immediate, threshold, std::move(object));
    });
}

bool BeginObjectDrag(QWidget &widget,
                     TDragClient &source,
                     const TInterfaceList &objects,
                     bool immediate,
                     std::int32_t threshold)
{
    return BeginWithObjects(objects, [&](std::unique_ptr<TObjectDragObject> object) {
        BeginWidgetDrag(widget, source, immediate, threshold, std::move(object));
    });
}

} // namespace kelvara
