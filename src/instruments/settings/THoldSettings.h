#pragma once

#include "platform/com/TComPtr.h"
#include "platform/com/TInterfacedObject.h"

namespace kelvara {

class TCustomSettings;

// A counted hold on the changes of a settings object: the changes stay held while a
// reference to the hold exists and are delivered, once, when the last one goes. The
// settings object is not owned and must outlive the hold. Main thread only.
class THoldSettings final : public TInterfacedObject<IInterface>
{
public:
    explicit THoldSettings(TCustomSettings *settings);
    ~THoldSettings() override;

    // A new hold on `settings` as its only reference.
    static TComPtr<IInterface> Create(TCustomSettings *settings);

private:
    TCustomSettings *FSettings;
};

} // namespace kelvara
