#pragma once

#include "protocols/elements/TCustomElementFilterSimple.h"

#include <cstdint>

namespace kelvara {

// Selects the elements of numeric data whose raw values lie inside the range the data
// declares (IJXDataRanged), both bounds inclusive; Invert selects those outside. The range
// is converted to raw units through the gain/offset view of the input's array, or through
// the gain and offset of a scaled view (both when a scaled view stands over such an array).
// Data that is not ranged gets every position (none with Invert). Integer bounds are
// rounded half to even and clamped to the element type, Float32 bounds taken in single
// precision; a NaN element is selected in neither mode. One output.
class TElementFilterInRange : public TCustomElementFilterSimple
{
public:
    bool GetInvert() const noexcept { return FInvert; }
    void SetInvert(bool value) noexcept { FInvert = value; }

    bool Filter(IJXData *aInput, std::span<const PIJXArray> aSelections) override;

    // The raw bounds of the last Filter call on ranged data, after clamping.
    double GetRangeMin() const noexcept { return FRangeMin; }
    double GetRangeMax() const noexcept { return FRangeMax; }
    // Whether the last Filter call ran the kernel.
    bool GetKernelRan() const noexcept { return FKernelRan; }

protected:
    // The ten numeric types (Int8 … UInt64, Float32, Float64); others raise
    // EJXDUnsupportedInputDataType.
    void CheckInput() override;
    void FilterElements(const void *pData, const void *pBase, std::int32_t nCount) override;

private:
    template <class T>
    void FilterIntegers(const void *pData, std::int32_t nCount);
    template <class T>
    void FilterFloats(const void *pData, std::int32_t nCount, double lower, double upper);

    bool FInvert = false;
    double FRangeMin = 0;
    double FRangeMax = 0;
    bool FKernelRan = false;
};

} // namespace kelvara
