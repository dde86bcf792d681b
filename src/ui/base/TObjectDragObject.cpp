#include "ui/base/TObjectDragObject.h"

#include "platform/gui/TPaintedControl.h"

#include <memory>

namespace kelvara {

const TObjectDrag *ObjectDragOf(const TDragObject *object) noexcept
{
    const auto *drag = dynamic_cast<const TObjectDragObject *>(object);
    return drag != nullptr ? &drag->Drag() : nullptr;
}

bool BeginObjectDrag(TPaintedControl &source,
                     const TInterfaceList &objects,
                     bool immediate,
                     std::int32_t threshold)
{
    auto object = std::make_unique<TObjectDragObject>();
    for (const TComPtr<IInterface> &item : objects) {
        object->Drag().AddObject(item.Get());
    }
    if (object->Drag().GetObjectCount() == 0) {
        return false;
    }
    source.BeginDrag(immediate, threshold, std::move(object));
    return true;
}

} // namespace kelvara
