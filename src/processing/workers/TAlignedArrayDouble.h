#pragma once

#include "processing/workers/TCustomAlignedArray.h"

#include <span>

namespace kelvara {

// An aligned buffer of doubles: the input and output area of the Fourier transforms.
class TAlignedArrayDouble final : public TCustomAlignedArray
{
public:
    // Raises "TAlignedArrayDouble: alignment must by a power of 2!" for an alignment that is
    // not a power of two.
    TAlignedArrayDouble(std::int32_t nLength, std::int32_t dwAlignment);
    ~TAlignedArrayDouble() override;

    // Exactly Length() doubles from the start; empty while the length is 0. A change of
    // length moves it.
    std::span<double> Data() const noexcept { return FDataStartAlias; }

protected:
    void DataStartChanged() noexcept override;

private:
    std::span<double> FDataStartAlias;
};

} // namespace kelvara
