#pragma once

#include "data/arrays/JXRecords.h"
#include "platform/com/TComPtr.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace kelvara {

class IArrayNew;
class IJXData;
class IJXDataFactory;

// The sections of an integer section array (TSection32 when bIs32, else TSection64),
// widened to 64 bits, in element order.
std::vector<TSection64> ReadSections(IArrayNew *array, bool bIs32);

// The element type of a frame stage's input array: vtBool16 for one frame of Boolean words,
// vtIJXArray for an array of frames. Raises EJXDUnsupportedInputDataType for any other type
// and for no array.
TJXVarType FrameInputType(IArrayNew *array);

// The data the factory builds, as a frame stage's result: outside a stream (bInStream
// false) it does not continue one.
TComPtr<IJXData> BuildFrameResult(IJXDataFactory &factory, bool bInStream);

// A worker's empty result: data of element type `type` without elements over data of
// `baseType` without elements, both numbered from 0.
TComPtr<IJXData> CreateEmptyDataOver(TJXVarType type, TJXVarType baseType);

// Zeroed room for the Boolean words of one frame: on the stack up to a bus frame's length,
// so that a frame stage fills it and makes its array at the length it kept.
class TFrameBitBuffer
{
public:
    explicit TFrameBitBuffer(std::size_t size)
    {
        if (size > StackBits) {
            FHeap.resize(size);
            FData = FHeap.data();
        } else {
            std::fill_n(FStack, size, std::uint16_t{0});
        }
    }
    TFrameBitBuffer(const TFrameBitBuffer &) = delete;
    TFrameBitBuffer &operator=(const TFrameBitBuffer &) = delete;

    std::uint16_t *Data() noexcept { return FData; }

private:
    static constexpr std::size_t StackBits = 512;
    std::uint16_t FStack[StackBits];
    std::vector<std::uint16_t> FHeap;
    std::uint16_t *FData = FStack;
};

} // namespace kelvara
