#pragma once

#include "foundation/ChunkIdentifiers.h"
#include "foundation/CommonInterfaces.h"
#include "foundation/EventMethodTypes.h"
#include "foundation/TDelegate.h"
#include "foundation/TOwned.h"
#include "foundation/UIEnumerations.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace kelvara {

class TIFFStream;
struct TChunkItem;

// The functions through which a settings object reaches the values its owner keeps.
using TPutFunction = TDelegate<HRESULT(TSettingIndex setting, std::int64_t value)>;
// `value` is in and out: on entry it selects what is asked (-1: the list of a value that
// has one); on return it holds the answer.
using TGetFunction = TDelegate<HRESULT(TSettingIndex setting, std::int64_t &value)>;
// Bit 0 of `options`: 0 the natively readable settings, 1 the natively writable ones; the
// owner may read further selectors from the higher bits.
using TGetSupports = TDelegate<TSettingMask(std::uint32_t options)>;
// The device-level forms: `index` addresses a part of the device (-1 the device itself).
using TPutFunctionIndex =
    TDelegate<HRESULT(TSettingIndex setting, std::int32_t index, std::int64_t value)>;
using TGetFunctionIndex =
    TDelegate<HRESULT(TSettingIndex setting, std::int32_t index, std::int64_t &value)>;

// An indexed settings object: 64 signed 64-bit values that live in its owner and are reached
// through the put, get and native-supports functions the owner binds at creation. Adds the
// can-read (index 0) and can-write (index 1) masks, change notification that can be held
// and released, and the settings chunk.
//
// The object is aggregated by its owner (the device): interface references count on the
// owner, which creates it with CreateOwned and frees it. Writing a value notifies nobody;
// the owner reports changed indices with Changed. Main thread only.
//
// Settings chunk: little-endian UInt64 words: the native can-read and can-write masks, the
// saved mask M (= the can-read mask), the can-write mask, then the value of every further
// index of M in increasing order; its size is always 16 + 8 x popcount(M or 3).
class TCustomSettings : public TInterfaced<TOwnInterfacedObject, ISettings>
{
public:
    KELVARA_CLASS_GUID("{0E1D7F0A-6A52-4B87-9C4E-5B0B8E1F2A31}")

    TCustomSettings(IInterface *controller,
                    TPutFunction putFunction,
                    TGetFunction getFunction,
                    TGetSupports nativeSupportsGetFunction,
                    TGetFunction verifyFunction = {});
    ~TCustomSettings() override;

    void AddChangeHandler(const TSettingsChangeHandler &handler) override;
    void RemoveChangeHandler(const TSettingsChangeHandler &handler) override;
    void HoldChanges() override;
    // Delivers the collected changes when the count reaches 0, also when nothing was
    // collected (handlers then receive 0) and also when the count was already 0.
    void ReleaseChanges() override;

    TComPtr<IInterface> GetController() noexcept override;
    TSettingMask GetSupportsGet() override;
    TSettingMask GetSupportsSet() override;
    TSettingMask GetNativeSupportsGet() override;
    TSettingMask GetNativeSupportsSet() override;
    // Forward to the owner's functions unchanged; E_NOTIMPL when the owner bound none.
    [[nodiscard]] HRESULT Put(TSettingIndex setting, std::int64_t value) override;
    [[nodiscard]] HRESULT Get(TSettingIndex setting, std::int64_t &value) override;

    // Reports changed values: notifies at once, or collects the bits while changes are held.
    // An empty mask does nothing.
    virtual void Changed(TSettingMask settings);

    // Writes the settings chunk: with `parentChunk` into the first direct child `id` of
    // `chunk` (resized, or appended when there is none), otherwise into `chunk` itself.
    void SaveToIFFStream(TIFFStream *iff, TChunkItem *chunk, bool parentChunk, TFourChars id);
    // Restores the indices of `bitsToDo` from a settings chunk and answers those that were
    // not restored: all bits for a chunk of the wrong size (nothing changes then, and the
    // stream notes a short record), the
    // indices that the owner refused or adjusted otherwise. Subscribers get one
    // notification for the whole load.
    virtual TSettingMask
    LoadFromIFFStream(TIFFStream *iff, TChunkItem *chunk, TSettingMask bitsToDo);

    TSettingMask PendingChanges() const noexcept { return FSavedChanges; }
    void SetPendingChanges(TSettingMask value) noexcept { FSavedChanges = value; }
    std::int32_t HoldCount() const noexcept { return FHoldCount; }
    // Called first on every notification, with the changes readable as PendingChanges;
    // changes it reports reach the subscribers in the same notification.
    const TNotifyEvent &OnChanging() const noexcept { return FOnChanging; }
    void SetOnChanging(TNotifyEvent handler) noexcept { FOnChanging = handler; }
    bool HasVerifyFunction() const noexcept { return static_cast<bool>(FVerifyFunction); }
    const TGetFunction &VerifyFunction() const noexcept { return FVerifyFunction; }

protected:
    bool GetInterface(const TGUID &iid, void **obj) noexcept override;

    // The value read through the virtual Get with `preset` on entry; 0 when the read fails.
    std::int64_t ReadSetting(TSettingIndex setting, std::int64_t preset = 0);
    // Writes through the virtual Put; nothing for an empty value. The typed setters do not
    // look at the result: the caller reads back what was stored.
    void WriteSetting(TSettingIndex setting, std::optional<std::int64_t> value);
    // The set of choices read from `setting` with -1 on entry; empty when the read fails.
    template <class TSet>
    TSet ReadSet(TSettingIndex setting)
    {
        std::int64_t value = -1;
        if (Failed(Get(setting, value))) {
            return {};
        }
        return TSet::FromBits(static_cast<std::uint64_t>(value));
    }

    // Indices saved to the chunk; all unless a descendant names its own.
    virtual TSettingMask SaveMask() const noexcept { return TSettingMask::All(); }

private:
    void Notify(TSettingMask settings);
    void CallHandlers(TSettingMask settings);

    TPutFunction FPutFunction;
    TGetFunction FGetFunction;
    TGetSupports FNativeSupportsGetFunction;
    TGetFunction FVerifyFunction;
    std::vector<TSettingsChangeHandler> FOnChanged;
    std::int32_t FHoldCount = 0;
    TSettingMask FSavedChanges;
    TNotifyEvent FOnChanging;
};

// Runs `body` with the changes of `settings` held, releasing them also when it raises.
template <class F>
void WithHeldChanges(IChangeNotify &settings, F &&body)
{
    settings.HoldChanges();
    try {
        body();
    } catch (...) {
        settings.ReleaseChanges();
        throw;
    }
    settings.ReleaseChanges();
}

// ICurNext's answer for `group`: the settings object `objectOf` gives for the current or
// next group, handed out as its typed interface `Iface`; nil for sgDevice and for a group
// without settings object.
template <class Iface, class ObjectOf>
TComPtr<ISettings> CurNextSettings(TSettingsGroupEx group, ObjectOf &&objectOf)
{
    if (group == TSettingsGroupEx::sgDevice) {
        return nullptr;
    }
    auto *settings = objectOf(static_cast<TSettingsGroup>(group));
    return settings ? TComPtr<ISettings>(static_cast<Iface *>(settings)) : nullptr;
}

} // namespace kelvara
