#pragma once

#include "processing/blocks/BlockMarkers.h"
#include "signals/TCustomMIMO.h"

#include <array>
#include <cstdint>
#include <vector>

namespace kelvara {

// A memory hold: keeps a frozen copy of the raw samples of one, two or three sources (in
// their own sample type) and shows it on as many outputs, source i on output i, until
// Sample takes a new copy. The first data of a still empty port is taken at once, provided
// every port has its source; later data and property changes of a source are collected per
// port and appear only at the next Sample. The first source narrows the accepted sample
// types to its own; a disconnection opens them again. The action "Sample" is enabled while
// every port has its source, and its caption names the sources.
//
// Each output serves its samples from the port's byte array; the bytes per sample are those
// of the output's own data type, so the array and the size an output reports always agree
// (also for a loaded output whose stored type differs from the first one). The held copy is
// saved also in a whole-setup save, since it cannot be recomputed; "COLR" keeps the colour
// of the graph line the copy was made of. Main thread only.
class TCustomMemHold : public TInterfaced<TCustomMIMO, IMemHold>
{
public:
    KELVARA_PUBLISHED_CLASS
    KELVARA_CLASS_GUID("{35238E46-B7AA-44FD-9AE5-6EC10F1A99C0}")

    static constexpr std::uint32_t AllDataTypes = 0x1FFFFF;

    void Sample() override;
    std::int32_t GetSourceLineColor() override { return FSourceLineColor; }
    void SetSourceLineColor(std::int32_t value) override { FSourceLineColor = value; }

    std::int32_t NumPorts() const noexcept { return FNumPorts; }
    // Bytes per sample of the sources' common type; 0 until known.
    std::int32_t ElementSize() const noexcept { return FElementSize; }
    bool PortEmpty(std::int32_t port) const noexcept { return bEmpty.at(port); }

    // The holds of two and three sources take time-domain sources only.
    bool Compatible(ISource *aSource) override;

    std::int64_t GetOutputDataSize(TObject *sender) override;
    bool SetOutputDataSize(TObject *sender, std::int64_t nDataSize) override;
    void *GetOutputDataPointer(TObject *sender) override;

protected:
    TCustomMemHold(IInterface *controller, std::int32_t numPorts);

    void CreateSubObjects() override;
    void SourceConnected() override;
    void SourceDisconnected() override;
    void SourceChanging(TObject *sender, IInterface *aSource) override;
    void SourcesChanging(TObject *sender) override;
    void SourceChanged(ISource *aSource, std::uint32_t dwChanges) override;
    KELVARA_JX_DATA_CHUNK_OVERRIDES;
    // Never by itself: the held copy cannot be made again from the sources.
    bool SavesOutputsWithoutData(std::uint32_t dwOptions) override;

private:
    std::int32_t PortOf(TObject *output) const noexcept;
    std::int32_t PortElementSize(std::int32_t port) const noexcept;
    void UpdateSampleAction();

    std::int32_t FNumPorts;
    std::array<std::vector<std::uint8_t>, 3> FData;
    std::int32_t FElementSize = 0;
    TDomain FDomain = TDomain::dmTime;
    std::array<bool, 3> bEmpty{true, true, true};
    std::int32_t FSourceLineColor = -1;
    std::array<std::uint32_t, 3> FChanges{};
};

// A hold of PortCount sources under its own class identifier; THold is the class NewInstance
// makes.
template <class THold, std::int32_t PortCount, const TGUID &ClassID>
class TMemHoldOf : public TCustomMemHold
{
public:
    static constexpr TGUID ClassGUID() noexcept { return ClassID; }
    TGUID GetClassGUID() const noexcept override { return ClassGUID(); }

    explicit TMemHoldOf(IInterface *controller = nullptr)
        : TCustomMemHold(controller, PortCount)
    {}

protected:
    TCustomSignal *NewInstance() const override { return CreateObject<THold>(); }
};

// The hold of one source (a time or spectrum trace); the user can add it.
class TIOMemHold : public TMemHoldOf<TIOMemHold, 1, CLSID_TIOMemHold>
{
public:
    using TMemHoldOf::TMemHoldOf;
};

// The hold of two time-domain sources (an XY trace); made by graphs only.
class TIOMemHold2 : public TMemHoldOf<TIOMemHold2, 2, CLSID_TIOMemHold2>
{
public:
    using TMemHoldOf::TMemHoldOf;
};

// The hold of three time-domain sources; made by graphs only.
class TIOMemHold3 : public TMemHoldOf<TIOMemHold3, 3, CLSID_TIOMemHold3>
{
public:
    using TMemHoldOf::TMemHoldOf;
};

} // namespace kelvara
