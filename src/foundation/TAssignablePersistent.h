#pragma once

#include "foundation/TObject.h"

namespace kelvara {

// Copies the published state of `source` into `dest`, both of the same class: every
// published property that has a reader and a writer goes through the writer (so its side
// effects run, and even a value equal to a declared default is copied); an object-valued
// property copies the source's object into the destination's existing one the same way
// (nothing when either is nil or both are the same object); events are never copied.
// A published object must sit at the address of the pointer a class property publishes
// (single inheritance from TPublishedObject). Raises EConvertError "Cannot assign a
// <source class> to a <dest class>" for objects of different classes.
void AssignPublishedState(TPublishedObject &dest, const TPublishedObject &source);

// Settings objects whose assignment copies their published properties
// (AssignPublishedState). Not counted, owned by whoever made them; main thread.
class TAssignablePersistent : public TObject
{
public:
    // Copies `source`'s published state into this object; EConvertError for another class.
    void Assign(const TAssignablePersistent &source) { AssignPublishedState(*this, source); }
};

// The same for objects that are components of a window or form in the original design;
// here it only differs from TAssignablePersistent by its place in the class tree.
class TAssignableComponent : public TObject
{
public:
    void Assign(const TAssignableComponent &source) { AssignPublishedState(*this, source); }
};

} // namespace kelvara
