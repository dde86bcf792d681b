#pragma once

#include "platform/com/TComPtr.h"

#include <cstdint>

namespace kelvara {

class ISource;

// A memory-hold block: keeps a copy of its sources' data (a graph's references).
class IMemHold : public IInterface
{
public:
    static constexpr TGUID IID = TGUID::FromText("{BF2612BB-4F83-4CBF-8B01-46942C23209D}");

    // Copies the current data of every connected source.
    virtual void Sample() = 0;
    // The colour kept for the graph's line of the held data; -1 when none.
    virtual std::int32_t GetSourceLineColor() = 0;
    // Stores the colour without announcing a change.
    virtual void SetSourceLineColor(std::int32_t value) = 0;

protected:
    ~IMemHold() = default;
};

// A logarithm block (one source).
class ILog : public IInterface
{
public:
    static constexpr TGUID IID = TGUID::FromText("{9CD916B6-BA73-4DA7-9D5A-7B547488D752}");

protected:
    ~ILog() = default;
};

// The EMI block.
class IIOEMI : public IInterface
{
public:
    static constexpr TGUID IID = TGUID::FromText("{E71539EC-324B-4741-86CE-2AC659019A8E}");

protected:
    ~IIOEMI() = default;
};

// The object that owns `source` (an output's processing block); nil for none.
TComPtr<IInterface> SourceBlock(ISource *source);

// Whether `source` shows held data: an output of a memory-hold block, or of a logarithm
// block whose first input comes from a memory-hold block. Such sources are references.
bool IsHeldDataSource(ISource *source);

} // namespace kelvara
