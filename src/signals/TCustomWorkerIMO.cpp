/*
 * Snapshots the output list before a change and, at its end, has the sources announce their blocks
 * again only if an output absent from the snapshot exists.
 */
#include "signals/TCustomWorkerIMO.h"

#include <algorithm>

namespace kelvara {

void TCustomWorkerIMO::BeginOutputsChange()
{
    const std::int32_t count = GetOutputCount();
    // Without a snapshot TakesResults answers true, so outputs added to an empty set all count as
    // new.
    if (count == 0) {
        return;
    }
    FOutputReferences.emplace();
    for (std::int32_t i = 0; i < count; ++i) {
        FOutputReferences->push_back(GetOutput(i));
    }
}

void TCustomWorkerIMO::EndOutputsChange()
{
    bool changed = false;
    for (std::int32_t i = 0, count = GetOutputCount(); i < count && !changed; ++i) {
        changed = TakesResults(i);
    }
    if (changed && InputsHoldCompleteBlocks()) {
        PretendNewBlocks();
    }
    // Dropped only after the rerun, which needs the snapshot to tell added outputs from old ones.
    FOutputReferences.reset();
}

bool TCustomWorkerIMO::TakesResults(std::int32_t index)
{
    if (!FOutputReferences) {
        return true;
    }
    const TComPtr<ISource> output = GetOutput(index);
    return std::none_of(FOutputReferences->begin(),
                        FOutputReferences->end(),
                        [&](const TComPtr<ISource> &old) { return old == output; });
}

} // namespace kelvara
