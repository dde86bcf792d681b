#pragma once

// The program's catalogue registered for one test and freed when the test ends, for the
// tests that make blocks through the add-object menus. The range variant that blocks and
// outputs publish is registered too and stays, as values of it may outlive the test.

#include "app/registrations/ObjectCatalogue.h"
#include "common/RangeVariant.h"
#include "processing/workers/TWorkerResample.h"
#include "protocols/elements/TElementTranslatorClasses.h"
#include "signals/TActiveSignals.h"

#include <algorithm>

namespace kelvara::test {

// Frees what registering the program's catalogue and using its blocks leaves registered.
inline void FreeProgramCatalogue()
{
    FreeActiveSignals();
    FreeAvailableSignals();
    FreeElementTranslatorClasses();
    TWorkerResample::FreeAvailableMethods();
}

// Frees the program's catalogue when it goes, for tests that register it themselves.
struct TProgramCatalogueRelease
{
    TProgramCatalogueRelease() = default;
    TProgramCatalogueRelease(const TProgramCatalogueRelease &) = delete;
    TProgramCatalogueRelease &operator=(const TProgramCatalogueRelease &) = delete;
    ~TProgramCatalogueRelease() { FreeProgramCatalogue(); }
};

class TProgramCatalogueScope
{
public:
    TProgramCatalogueScope()
    {
        RegisterRangeVariantType();
        RegisterObjectCatalogue(ProgramObjectCatalogueBindings());
        RegisterAvailableSignals();
    }
    ~TProgramCatalogueScope() { FreeProgramCatalogue(); }
    TProgramCatalogueScope(const TProgramCatalogueScope &) = delete;
    TProgramCatalogueScope &operator=(const TProgramCatalogueScope &) = delete;

    // The registration row of a class; nil when it is not registered.
    static const TRegisterLocalSignalInfo *Row(const TGUID &id)
    {
        const auto &table = SignalRegistrationTable();
        const auto row = std::find_if(table.begin(), table.end(),
                                      [&](const TRegisterLocalSignalInfo &info) { return info.ClassType.ClassGUID == id; });
        return row == table.end() ? nullptr : &*row;
    }
};

} // namespace kelvara::test
