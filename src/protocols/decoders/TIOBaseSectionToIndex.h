#pragma once

#include "signals/TCustomWorkerSISO.h"

#include <cstdint>

namespace kelvara {

class TWorkerBaseSectionToIndex;

// The section-to-index block: data over sections (a decoder's frames, per-section
// measurements) into the same values over one position in each section, picked by its
// TWorkerBaseSectionToIndex ("Position": begin, middle, end or any fraction; "Continuous").
// A change of either setting processes the input again. The settings are kept as ini text in
// "INI " (section "Properties"); the output's data is never saved. Main thread only.
class TIOBaseSectionToIndex : public TCustomWorkerSISO
{
public:
    KELVARA_CLASS_GUID("{2FC678E4-1AA4-4753-B38C-5B6AC20CC5AE}")

    explicit TIOBaseSectionToIndex(IInterface *controller = nullptr);

    TWorkerBaseSectionToIndex *WorkerBaseSectionToIndex() const noexcept
    {
        return FWorkerBaseSectionToIndex;
    }

protected:
    TCustomSignal *NewInstance() const override;
    void CreateSubObjects() override;
    // An empty or missing "INI " leaves the settings; a missing key gives its default, a
    // position outside 0 … 1 leaves the current one.
    KELVARA_JX_DATA_CHUNK_OVERRIDES;

private:
    TWorkerBaseSectionToIndex *FWorkerBaseSectionToIndex;
};

} // namespace kelvara
