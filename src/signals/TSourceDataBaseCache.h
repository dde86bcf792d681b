#pragma once

#include "data/objects/JXDataInterfaces.h"
#include "foundation/TOwned.h"

#include <cstdint>
#include <vector>

namespace kelvara {

class ISource;
class TObject;
class TObjectReferences;

// Turns the current block of a source of the older description (sample buffer, type code,
// size, axis, range) into a data object over a linear axis, and keeps per source the axis of
// the stream in progress, so that the blocks of one stream share one axis object and continue
// its indices. Samples that carry fewer bits than their type are compacted: floats on the
// code grid of the source's resolution become unsigned codes under a scaled view, other
// floats the narrowest float type that holds the resolution.
//
// One entry per source, keyed by the source's identity without holding it; the entry goes
// with the source's hide notification. Each worker processing block owns a cache; others use
// the shared one. Main thread only.
class TSourceDataBaseCache
{
public:
    TSourceDataBaseCache();
    ~TSourceDataBaseCache();
    TSourceDataBaseCache(const TSourceDataBaseCache &) = delete;
    TSourceDataBaseCache &operator=(const TSourceDataBaseCache &) = delete;

    // The source's current block as data, or nil (no source, no samples, or any failure of the
    // conversion; changes made to the entry before a failure stay). bStream: the block
    // continues a stream; bEndStream: it ends one (or is a single block). aBase is taken as
    // the data's base when it equals the new axis (time stamp, step, start, unit). A source
    // answering ISource2 gives its own data (a copy that does not continue a stream unless
    // bStream) and leaves the cache alone, unless bForceUseOld.
    TComPtr<IJXData> GetSourceData(
        ISource *aSource, bool bStream, bool bEndStream, IJXData *aBase, bool bForceUseOld);
    // The whole axis of the source's stream in progress; a fresh axis that is not kept when
    // no stream is in progress. The base of its data for an ISource2 source.
    TComPtr<IJXData> GetSourceBase(ISource *aSource);
    // The data flags of the source's last block; False, aFlags unchanged, when none is known.
    bool GetSourceFlags(ISource *aSource, std::uint32_t &aFlags);

private:
    struct TSourceBase
    {
        ISource *Source = nullptr;      // identity only, not counted
        IInterface *Identity = nullptr; // what the hide notification names
        TComPtr<IJXData> Base;
        std::int64_t Low = 0;
        std::uint32_t Flags = 0;
    };

    TSourceBase *FindSourceBase(ISource *aSource) noexcept;
    static TComPtr<IJXData> CreateSourceBase(ISource *aSource);
    void StoreSourceBase(ISource *aSource, TComPtr<IJXData> aBase, std::int64_t nLow);
    TComPtr<IJXData> GetCachedBase(ISource *aSource) noexcept;
    std::int64_t GetCachedLow(ISource *aSource);
    void SetCachedBase(ISource *aSource, TComPtr<IJXData> aBase) noexcept;
    void SetCachedLow(ISource *aSource, std::int64_t nLow) noexcept;
    void SetCachedFlags(ISource *aSource, std::uint32_t nFlags) noexcept;
    void SourceHiding(TObject *sender, IInterface *object);
    TComPtr<IJXData>
    ConvertSourceData(ISource *aSource, bool bStream, bool bEndStream, IJXData *aBase);

    TOwned<TObjectReferences> FSourceRef;
    std::vector<TSourceBase> FSourceBase;
};

// The shared cache, made on first use; FreeSourceDataBaseCache ends it at shut-down (a later
// use makes a new one).
TSourceDataBaseCache &GetSourceDataBaseCache();
void FreeSourceDataBaseCache() noexcept;

// Shift each of count unsigned samples of that width right by bits (0..width - 1).
void ShiftRightUInt8(void *data, std::int32_t count, std::int32_t bits) noexcept;
void ShiftRightUInt16(void *data, std::int32_t count, std::int32_t bits) noexcept;
void ShiftRightUInt32(void *data, std::int32_t count, std::int32_t bits) noexcept;

} // namespace kelvara
