/*
 * Copies the published properties of one object into another by walking the source's property
 * list; object-valued properties are followed recursively, so the destination keeps its own
 * sub-objects and only their contents change.
 */
#include "foundation/TAssignablePersistent.h"

#include "platform/rtl/Exception.h"
#include "platform/rtl/TypeInfo.h"
#include "platform/rtl/Variant.h"

#include <cstdint>
#include <string>
#include <typeinfo>

namespace kelvara {

namespace {

const TPublishedObject *ObjectOf(const Variant &address) noexcept
{
    return reinterpret_cast<const TPublishedObject *>(
        static_cast<std::intptr_t>(address.AsInt64()));
}

std::string ClassNameOf(const TPublishedObject &object)
{
    const auto *named = dynamic_cast<const TObject *>(&object);
    return named != nullptr ? named->ClassName() : std::string("TPersistent");
}

} // namespace

void AssignPublishedState(TPublishedObject &dest, const TPublishedObject &source)
{
    // The run-time classes must match exactly, so a derived object does not fit its base class. At
    // the top level this throws before anything is written; for a nested object, properties copied
    // earlier keep their new values.
    if (typeid(dest) != typeid(source)) {
        throw EConvertError("Cannot assign a " + ClassNameOf(source) + " to a "
                            + ClassNameOf(dest));
    }
    if (&dest == &source) {
        return;
    }
    for (const TPublishedProperty *property : PublishedProperties(source.PublishedClass())) {
        if (property->Reader == nullptr || property->Type == nullptr) {
            continue;
        }
        switch (property->Type->Kind) {
        case TTypeKind::tkMethod:
            break;
        case TTypeKind::tkClass: {
            const TPublishedObject *from = ObjectOf(property->Reader(source));
            auto *to = const_cast<TPublishedObject *>(ObjectOf(property->Reader(dest)));
            if (from != nullptr && to != nullptr && from != to) {
                AssignPublishedState(*to, *from);
            }
            break;
        }
        default:
            // The writer is tested only in this branch, because an object-valued property is
            // filled in place and needs none.
            if (property->Writer != nullptr) {
                WritePublishedProperty(dest, *property, ReadPublishedProperty(source, *property));
            }
            break;
        }
    }
}

} // namespace kelvara
