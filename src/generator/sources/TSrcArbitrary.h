#pragma once

#include "signals/JXDataSources.h"

namespace kelvara {

// The source through which a generator window's preview offers the generator's arbitrary
// waveform to its chain. Not offered for adding to a measuring setup.
class TSrcArbitrary : public TJXDataSource
{
public:
    KELVARA_CLASS_GUID("{5E737A72-AB07-4D81-A1B8-5A8E13807D8D}")

    using TJXDataSource::TJXDataSource;

protected:
    TCustomSignal *NewInstance() const override;
    void CreateSubObjects() override;
};

} // namespace kelvara
