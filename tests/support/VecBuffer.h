#pragma once

#include "platform/vector/VecAlloc.h"

#include <cstddef>
#include <memory>
#include <new>

namespace kelvara::test {

// An array of doubles from VecAlloc, freed with the object.
class TVecBuffer
{
public:
    explicit TVecBuffer(std::size_t count)
        : FData(static_cast<double *>(VecAlloc(count * sizeof(double))))
    {
        if (!FData) {
            throw std::bad_alloc();
        }
    }

    double *Data() const noexcept { return FData.get(); }

private:
    struct TFree
    {
        void operator()(double *data) const noexcept { VecFree(data); }
    };
    std::unique_ptr<double, TFree> FData;
};

} // namespace kelvara::test
