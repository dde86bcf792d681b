#pragma once

#include "foundation/ChunkIdentifiers.h"
#include "foundation/TOwned.h"
#include "foundation/UIEnumerations.h"
#include "instruments/settings/TCachedSettings.h"
#include "instruments/trigger/TriggerInterfaces.h"
#include "platform/com/TInterfaced.h"

#include <array>
#include <cstdint>

namespace kelvara {

class TIFFStream;
struct TChunkItem;

// Trigger settings save indices 0 to 25; every index but 13 (the force-trigger command)
// and 24 (the level mode, whose list query is cached instead) is cached.
inline constexpr std::uint64_t TriggerSettingsSaveMask = 0x3FFFFFF;
inline constexpr std::uint64_t TriggerSettingsCachable = 0x2FFDFFF;
inline constexpr std::uint64_t TriggerSettingsCachableIndices = 0x1000000;

inline constexpr TFourChars TriggerCurrentChunkID = TFourChars::FromText("TRCU");
inline constexpr TFourChars TriggerNextChunkID = TFourChars::FromText("TRNE");

// Load and save options of devices: 0x8000 saves and loads the settings only, leaving the
// current settings (and measured data) alone.
inline constexpr std::uint32_t LoadSaveSettingsOnly = 0x8000;

// The trigger of a device: a current and a next settings object (made by the subclasses)
// whose native-supports questions reach the device with bit 8 set, which marks them as
// questions about trigger settings. Aggregated by the owning device, which creates it with
// CreateOwned, frees it and reports changed trigger values through Changed. Main thread.
class TTrigger : public TInterfaced<TOwnInterfacedObject, ITrigger>
{
public:
    KELVARA_CLASS_GUID("{2D9E6B41-7C08-4F3A-A5E2-96B1D04C7F38}")

    TTrigger(IInterface *controller,
             TGetSupports nativeSupportsGetCurrentFunction,
             TGetSupports nativeSupportsGetNextFunction);

    TComPtr<ISettings> GetCurrent() override { return GetSettings(TSettingsGroupEx::sgCur); }
    TComPtr<ISettings> GetNext() override { return GetSettings(TSettingsGroupEx::sgNext); }
    TComPtr<ISettings> GetSettings(TSettingsGroupEx group) override;

    virtual TSettingMask NativeSupportsCurrent(std::uint32_t options);
    virtual TSettingMask NativeSupportsNext(std::uint32_t options);
    // Restores "TRCU" (unless the options say settings only) and "TRNE" from the direct
    // children of `chunk`, each settings object notifying once. Answers 0.
    virtual std::int32_t
    LoadFromIFFStream(TIFFStream *iff, TChunkItem *chunk, std::uint32_t options);
    // Writes "TRCU" (unless settings only) and "TRNE" as children of `chunk`, replacing
    // those present. Answers 0.
    virtual std::int32_t
    SaveToIFFStream(TIFFStream *iff, TChunkItem *&chunk, bool &parentChunk, std::uint32_t options);

    // Around a load of the owner: holds the current settings (unless the options say
    // settings only) and the next; releases the next, then the current.
    void HoldForLoad(std::uint32_t options);
    void ReleaseAfterLoad(std::uint32_t options);

    void CurrentChanged(TSettingMask settings);
    void NextChanged(TSettingMask settings);
    void Changed(TSettingsGroup group, TSettingMask settings);
    // The settings object of the group; nil before a subclass made it.
    TCachedSettings *SettingsObject(TSettingsGroup group) const noexcept;

protected:
    // Takes ownership of the two settings objects and gives them the trigger cache masks.
    void SetSettings(TOwned<TCachedSettings> current, TOwned<TCachedSettings> next);
    // Makes the current settings of class `TCurrent` and the next of class `TNext` over the
    // given functions, their native-supports questions answered by this trigger.
    template <class TCurrent, class TNext = TCurrent>
    void MakeSettings(IInterface *controller,
                      TPutFunction currentPut,
                      TGetFunction currentGet,
                      TPutFunction nextPut,
                      TGetFunction nextGet)
    {
        SetSettings(
            CreateOwned<TCurrent>(controller,
                                  currentPut,
                                  currentGet,
                                  TGetSupports(this, &TTrigger::NativeSupportsCurrent)),
            CreateOwned<TNext>(
                controller, nextPut, nextGet, TGetSupports(this, &TTrigger::NativeSupportsNext)));
    }

    std::array<TOwned<TCachedSettings>, 2> FSettings;
    TGetSupports FNativeSupportsGetCurrentFunction;
    TGetSupports FNativeSupportsGetNextFunction;
};

// A trigger that offers the typed trigger interface `Iface` (derived from ITrigger) as well,
// routing the methods Iface shares with ITrigger to TTrigger.
template <class Iface>
class TTriggerWith : public TInterfaced<TTrigger, Iface>
{
public:
    using TInterfaced<TTrigger, Iface>::TInterfaced;

    TComPtr<ISettings> GetCurrent() override { return TTrigger::GetCurrent(); }
    TComPtr<ISettings> GetNext() override { return TTrigger::GetNext(); }
    TComPtr<ISettings> GetSettings(TSettingsGroupEx group) override
    {
        return TTrigger::GetSettings(group);
    }
};

// A trigger of base `TBase` (TTrigger or a descendant) whose settings are made from plain put
// and get functions: the current settings of class `TCurrent`, the next of class `TNext`.
template <class TBase, class TCurrent, class TNext = TCurrent>
class TFunctionTrigger : public TBase
{
public:
    TFunctionTrigger(IInterface *controller,
                     TGetSupports nativeSupportsGetCurrentFunction,
                     TGetSupports nativeSupportsGetNextFunction,
                     TPutFunction currentPutFunction,
                     TGetFunction currentGetFunction,
                     TPutFunction nextPutFunction,
                     TGetFunction nextGetFunction)
        : TBase(controller, nativeSupportsGetCurrentFunction, nativeSupportsGetNextFunction)
    {
        this->template MakeSettings<TCurrent, TNext>(
            controller, currentPutFunction, currentGetFunction, nextPutFunction, nextGetFunction);
    }
};

} // namespace kelvara
