#pragma once

#include "foundation/TOwnInterfacedObject.h"

#include <memory>
#include <type_traits>
#include <utility>

namespace kelvara {

// Ends an object the way its owner must: with Free, which lets objects that others still
// reference (counted objects, weak references, sinks busy in their own events) go once
// those let go.
struct TFreeDeleter
{
    template <class T>
    void operator()(T *object) const noexcept
    {
        object->Free();
    }
};

// The owner of an object that ends with Free. Every owning field and local holds its
// object in a TOwned; a raw pointer to such an object is borrowed.
template <class T>
using TOwned = std::unique_ptr<T, TFreeDeleter>;

// Makes a T and hands it to the caller as its owner: counted objects through CreateObject
// (with their set-up run), every other class that ends with Free (weak references, sinks)
// with new.
template <class T, class... Args>
TOwned<T> CreateOwned(Args &&...args)
{
    if constexpr (std::is_base_of_v<TOwnInterfacedObject, T>) {
        return TOwned<T>(CreateObject<T>(std::forward<Args>(args)...));
    } else {
        return TOwned<T>(new T(std::forward<Args>(args)...));
    }
}

} // namespace kelvara
