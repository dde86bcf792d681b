#pragma once

#include "foundation/ISignal.h"
#include "signals/ISink.h"
#include "signals/ISource.h"

#include <cstdint>

namespace kelvara {

// A position among a container's sub-objects: nSubIndex -1 means the sub-object itself,
// otherwise a sink of a sink container or an output of a source container. Stored as two
// little-endian 32-bit integers, nObjectIndex first.
struct TObjectIndices
{
    std::int32_t nObjectIndex = -1;
    std::int32_t nSubIndex = -1;

    friend bool operator==(const TObjectIndices &, const TObjectIndices &) = default;
};

// Translates the positions stored in a file into the positions of the live sub-objects.
class INewObjectIndices : public IInterface
{
public:
    static constexpr TGUID IID = TGUID::FromText("{1D54BE58-F782-48F6-B1FC-0D6F8D3A8CA9}");

    // -1 when the stored object has no live counterpart.
    virtual std::int32_t GetCurrentIndex(std::int32_t nOldObjectIndex) = 0;
    virtual std::int32_t GetCurrentSubIndex(std::int32_t nOldObjectIndex,
                                            std::int32_t nOldSubIndex) = 0;

protected:
    ~INewObjectIndices() = default;
};

// An object that shows a list of sinks.
class ISinkContainer : public IInterface
{
public:
    static constexpr TGUID IID = TGUID::FromText("{69BAEF97-AEEF-4EF2-9D39-2A3D3333490F}");

    // Raises the list's index error outside 0 .. count-1.
    virtual TComPtr<ISink> GetSink(std::int32_t nIndex) = 0;
    virtual std::int32_t GetSinkCount() = 0;
    // Compared by identity; -1 when absent.
    virtual std::int32_t IndexOfSink(IInterface *aSink) = 0;

protected:
    ~ISinkContainer() = default;
};

// A signal that holds other objects (its sub-objects) and exposes some of their sinks and
// outputs as its own. Indexes outside the lists raise the list's index error.
class IMSMO : public ISignal
{
public:
    static constexpr TGUID IID = TGUID::FromText("{C70F87B3-299A-4464-AA25-75598DFA1DC2}");

    virtual TComPtr<ISink> GetSink(std::int32_t nIndex) = 0;
    virtual std::int32_t GetSinkCount() = 0;
    virtual std::int32_t IndexOfSink(IInterface *aSink) = 0;
    virtual TComPtr<ISource> GetOutput(std::int32_t nIndex) = 0;
    virtual std::int32_t GetOutputCount() = 0;
    virtual std::int32_t IndexOfOutput(IInterface *aOutput) = 0;
    virtual TComPtr<IInterface> GetSubObject(std::int32_t nIndex) = 0;
    virtual std::int32_t GetSubObjectCount() = 0;
    // Compared by identity; -1 when absent.
    virtual std::int32_t IndexOfSubObject(IInterface *aObject) = 0;

protected:
    ~IMSMO() = default;
};

} // namespace kelvara
