/*
 * Picks a type code only: the samples are read but not converted here, and each wider choice is
 * reached once the one before it is ruled out.
 */
#include "signals/SampleCompaction.h"

#include "common/SampleRoutines.h"

#include <cmath>

namespace kelvara {

std::uint32_t CompactSampleType(const void *data,
                                std::uint32_t dataType,
                                std::uint32_t count,
                                double rangeMin,
                                double rangeMax,
                                std::int32_t resolution) noexcept
{
    const std::int32_t bits = RoundUpStorageBits(resolution);
    std::uint32_t floatType = FloatDataTypeForBits(resolution);
    if (floatType == dtFloat80) {
        floatType = dtFloat64;
    }
    const std::int32_t bufferSize = DataTypeSize(dataType);
    const std::int32_t floatSize = DataTypeSize(floatType);
    // The codes divide by the width of the range.
    const bool rangeUsable =
        std::isfinite(rangeMin) && std::isfinite(rangeMax) && rangeMin < rangeMax;
    // The cheap width tests come first, so the samples are scanned only where codes would save
    // space; 16-bit codes for a 2-byte buffer already fail at 16 < 16.
    if (rangeUsable && bits > 0 && bits < 8 * bufferSize && bits < 8 * floatSize
        && FloatSamplesInRange(data, dataType, count, rangeMin, rangeMax, bits)
        && FloatSamplesOnGrid(data, dataType, count, rangeMin, rangeMax, bits)) {
        return UnsignedDataTypeForBits(bits);
    }
    const bool floatBuffer =
        (dataType & (dtFloatTypes | dtOldFloat32 | dtOldFloat64 | dtOldFloat80)) != 0;
    if (floatSize < bufferSize && (rangeUsable || floatBuffer)) {
        return floatType;
    }
    // Also reached when the float type is no smaller, where converting would gain nothing.
    return dataType;
}

} // namespace kelvara
