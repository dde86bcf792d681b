#pragma once

#include <memory>
#include <vector>

class QObject;

namespace kelvara {

// One registered class of the dock bars' or the generator window's actions or items: its name (the
// object's name and the toolbar layouts' identifier) and a maker of a new object of the family
// TBase owned by `owner`.
template <class TBase>
struct TRegisteredClass
{
    const char *ClassName;
    TBase *(*Create)(QObject *owner);
};
template <class TBase>
using TRegisteredClassList = std::vector<TRegisteredClass<TBase>>;

// The entry of class T under `className`.
template <class TBase, class T>
TRegisteredClass<TBase> RegisteredClassOf(const char *className)
{
    return {className, [](QObject *owner) -> TBase * { return new T(owner); }};
}

// Appends class T under `className` to `list`.
template <class T, class TBase>
void Register(TRegisteredClassList<TBase> &list, const char *className)
{
    list.push_back(RegisteredClassOf<TBase, T>(className));
}

// The list `holder` keeps, made on first use; its owner's free routine resets `holder`.
template <class TBase>
TRegisteredClassList<TBase> &
RegisteredClassListOf(std::unique_ptr<TRegisteredClassList<TBase>> &holder)
{
    if (!holder) {
        holder = std::make_unique<TRegisteredClassList<TBase>>();
    }
    return *holder;
}

} // namespace kelvara
