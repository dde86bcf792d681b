/*
 * Answers repeated settings reads from memory instead of asking the base class again. Get fills
 * two caches on demand, and a stored number counts only while its bit is set in FValid or
 * FValidIndices. Change notices and loads clear those bits, so the next read goes to the base
 * class.
 */
#include "instruments/settings/TCachedSettings.h"

#include "instruments/settings/PublishedSettings.h"

namespace kelvara {

using published_settings::MaskProperty;

constexpr TPublishedProperty CachedSettingsProperties[] = {
    MaskProperty<&TCachedSettings::Cachable, &TCachedSettings::SetCachable>("Cachable"),
    MaskProperty<&TCachedSettings::CachableIndices, &TCachedSettings::SetCachableIndices>(
        "CachableIndices"),
};
constinit const TPublishedClass TCachedSettings::Published{
    &TObject::Published, CachedSettingsProperties, {}};

HRESULT TCachedSettings::Get(TSettingIndex setting, std::int64_t &value)
{
    const auto index = static_cast<unsigned>(setting);
    const TSettingMask bit{setting};
    if (index > 1 && (GetSupportsGet() & bit).Empty()) {
        value = 0;
        return E_NOTIMPL;
    }
    // The value is also an input, and -1 asks a list question. This test must precede the plain
    // cache, which would answer with the plain value.
    if (!(FCachableIndices & bit).Empty() && value == -1) {
        if (!(FValidIndices & bit).Empty()) {
            value = FCachedIndices[index];
            return S_OK;
        }
        const HRESULT result = TCustomSettings::Get(setting, value);
        if (Succeeded(result)) {
            FCachedIndices[index] = value;
            FValidIndices.Include(setting);
        }
        return result;
    }
    // A hit ignores the value passed in, so an index whose plain answer depends on it must stay
    // out of FCachable.
    if (!(FValid & bit).Empty()) {
        value = FCachedValues[index];
        return S_OK;
    }
    const HRESULT result = TCustomSettings::Get(setting, value);
    if (Succeeded(result) && !(FCachable & bit).Empty()) {
        FCachedValues[index] = value;
        FValid.Include(setting);
    }
    return result;
}

void TCachedSettings::Changed(TSettingMask settings)
{
    Invalidate(settings);
    TCustomSettings::Changed(settings);
}

void TCachedSettings::ChangedCalling(const TNotifySettingMask &changedCalled, TSettingMask settings)
{
    // Dropped first, so that a handler reading back does not get the old values.
    Invalidate(settings);
    if (changedCalled && !settings.Empty()) {
        changedCalled(this, settings);
    }
    // Named explicitly because the virtual Changed may be the override that called this method,
    // which would recurse.
    TCustomSettings::Changed(settings);
}

TSettingMask
TCachedSettings::LoadFromIFFStream(TIFFStream *iff, TChunkItem *chunk, TSettingMask bitsToDo)
{
    const TSettingMask result = TCustomSettings::LoadFromIFFStream(iff, chunk, bitsToDo);
    // Done after the load, so that values cached during it go too.
    if (!bitsToDo.Empty()) {
        Invalidate(TSettingMask::All());
    }
    return result;
}

void TCachedSettings::Invalidate(TSettingMask settings) noexcept
{
    FValid = FValid - settings;
    FValidIndices = FValidIndices - settings;
}

void TCachedSettings::SetCachable(TSettingMask value) noexcept
{
    // Get checks only FValid on a hit, so bits outside the new mask must be cleared here.
    FCachable = value;
    FValid = FValid & value;
}

void TCachedSettings::SetCachableIndices(TSettingMask value) noexcept
{
    FCachableIndices = value;
    FValidIndices = FValidIndices & value;
}

} // namespace kelvara
