#include "instruments/settings/THoldSettings.h"

#include "instruments/settings/TCustomSettings.h"

namespace kelvara {

THoldSettings::THoldSettings(TCustomSettings *settings)
    : FSettings(settings)
{
    FSettings->HoldChanges();
}

THoldSettings::~THoldSettings()
{
    // A handler that raises ends its notification; the release itself has happened, and a
    // destructor cannot pass the raise on.
    try {
        FSettings->ReleaseChanges();
    } catch (...) {
    }
}

TComPtr<IInterface> THoldSettings::Create(TCustomSettings *settings)
{
    return TComPtr<IInterface>(new THoldSettings(settings));
}

} // namespace kelvara
