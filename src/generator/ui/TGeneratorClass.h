#pragma once

class QObject;

namespace kelvara {

// One registered class of the generator window's actions or toolbar items (base `T`): its
// name (the entry's name and the toolbar layouts' identifier) and a maker of a new entry
// owned by `owner`.
template <class T>
struct TGeneratorClass
{
    const char *ClassName;
    T *(*Create)(QObject *owner);
};

// The registered class `Made` under the name `className`.
template <class T, class Made>
TGeneratorClass<T> GeneratorClassOf(const char *className)
{
    return {className, [](QObject *owner) -> T * { return new Made(owner); }};
}

} // namespace kelvara
