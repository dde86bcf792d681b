#pragma once

#include "foundation/EventMethodTypes.h"
#include "instruments/settings/TCustomSettings.h"

#include <array>
#include <cstdint>

namespace kelvara {

// A settings object that answers repeated reads from two caches, so that displays and
// validation do not call into the device for every read: plain values of the `Cachable`
// indices, and list answers (reads with -1 on entry) of the `CachableIndices`. Failed reads
// are never cached; Changed, Invalidate and a load drop cached values. Reading an index
// outside the can-read mask answers E_NOTIMPL and 0, except for indices 0 and 1.
// All masks are 0 after creation; `Cachable` and `CachableIndices` are published. Main
// thread only.
class TCachedSettings : public TCustomSettings
{
public:
    KELVARA_CLASS_GUID("{5F7C0B2E-93D4-4C1A-8E61-2A9F3D7B4C05}")
    KELVARA_PUBLISHED_CLASS

    using TCustomSettings::TCustomSettings;

    [[nodiscard]] HRESULT Get(TSettingIndex setting, std::int64_t &value) override;
    void Changed(TSettingMask settings) override;
    TSettingMask
    LoadFromIFFStream(TIFFStream *iff, TChunkItem *chunk, TSettingMask bitsToDo) override;

    // Drops the cached plain values and list answers of `settings`.
    void Invalidate(TSettingMask settings) noexcept;

    TSettingMask Cachable() const noexcept { return FCachable; }
    // Also drops the cached values of indices that are no longer cachable.
    void SetCachable(TSettingMask value) noexcept;
    TSettingMask CachableIndices() const noexcept { return FCachableIndices; }
    void SetCachableIndices(TSettingMask value) noexcept;

protected:
    // Changed for the settings that tell their owner of every change at once: drops the
    // cached values, calls `changedCalled` (also while changes are held; not for an empty
    // mask), then notifies or collects.
    void ChangedCalling(const TNotifySettingMask &changedCalled, TSettingMask settings);

private:
    TSettingMask FValid;
    TSettingMask FValidIndices;
    TSettingMask FCachable;
    TSettingMask FCachableIndices;
    std::array<std::int64_t, 64> FCachedValues{};
    std::array<std::int64_t, 64> FCachedIndices{};
};

} // namespace kelvara
