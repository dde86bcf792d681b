#pragma once

#include "signals/TCustomWorkerIO.h"

#include <optional>
#include <vector>

namespace kelvara {

// A worker block with several outputs, whose derived blocks change their set of outputs
// when a setting changes: between BeginOutputsChange and EndOutputsChange only the outputs
// added meanwhile receive results, and EndOutputsChange runs the worker once for them when
// every input holds a complete block.
class TCustomWorkerIMO : public TCustomWorkerIO
{
public:
    using TCustomWorkerIO::TCustomWorkerIO;

protected:
    void BeginOutputsChange();
    void EndOutputsChange();
    // Whether output index receives the results of a run: always, but during an output
    // change only when it was added since BeginOutputsChange.
    bool TakesResults(std::int32_t index);

    // The outputs as they were at BeginOutputsChange; only during an output change.
    std::optional<std::vector<TComPtr<ISource>>> FOutputReferences;
};

} // namespace kelvara
