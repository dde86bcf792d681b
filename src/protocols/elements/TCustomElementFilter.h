#pragma once

#include "platform/com/TInterfacedObject.h"
#include "protocols/elements/IElementFilter.h"

#include <cstdint>

namespace kelvara {

// Base of the element filters: one output with an empty name, FullCheck on, no state
// between blocks. A subclass that accepts more outputs raises FOutputCountMax in its
// constructor.
class TCustomElementFilter : public TInterfacedObject<IElementFilter>
{
public:
    TCustomElementFilter() = default;

    std::int32_t GetOutputCountMin() override { return FOutputCountMin; }
    std::int32_t GetOutputCountMax() override { return FOutputCountMax; }
    // Empty for every output.
    WideString GetOutputName(std::int32_t nOutput) override;
    void Reset() override {}

    bool GetFullCheck() const noexcept { return FFullCheck; }
    void SetFullCheck(bool value) noexcept { FFullCheck = value; }

protected:
    bool FFullCheck = true;
    std::int32_t FOutputCountMin = 1;
    std::int32_t FOutputCountMax = 1;
    // The number of selections of the current Filter call.
    std::int32_t FOutputCount = 0;
};

} // namespace kelvara
