/*
 * Keeps one window factory in a function-local static, constructed on first use, so even a call
 * during static initialisation finds it.
 */
#include "generator/model/GeneratorWindowHook.h"

#include <utility>

namespace kelvara {

namespace {

TGeneratorWindowFactory &InstalledFactory()
{
    static TGeneratorWindowFactory factory;
    return factory;
}

} // namespace

void SetGeneratorWindowFactory(TGeneratorWindowFactory factory)
{
    InstalledFactory() = std::move(factory);
}

const TGeneratorWindowFactory &GeneratorWindowFactory() noexcept
{
    return InstalledFactory();
}

} // namespace kelvara
