/*
 * Gives a trigger its two sets of settings, current and next, and treats them as a pair for change
 * notices, loading and saving. SetSettings must supply both objects before anything is loaded,
 * saved or held, since those methods use the slots without a check. Slot 0 is the current set and
 * slot 1 the next one. With the option LoadSaveSettingsOnly the current set is left out, and just
 * the next settings are touched.
 */
#include "instruments/trigger/TTrigger.h"

#include "chunkfiles/TIFFStream.h"

namespace kelvara {

namespace {

constexpr std::uint32_t TriggerOption = 0x100;

// Every group other than sgCur falls into slot 1, so callers should pass only sgCur or sgNext.
std::size_t Slot(TSettingsGroup group) noexcept
{
    return group == TSettingsGroup::sgCur ? 0 : 1;
}

} // namespace

TTrigger::TTrigger(IInterface *controller,
                   TGetSupports nativeSupportsGetCurrentFunction,
                   TGetSupports nativeSupportsGetNextFunction)
    : TInterfaced(controller)
    , FNativeSupportsGetCurrentFunction(nativeSupportsGetCurrentFunction)
    , FNativeSupportsGetNextFunction(nativeSupportsGetNextFunction)
{}

TComPtr<ISettings> TTrigger::GetSettings(TSettingsGroupEx group)
{
    return CurNextSettings<ISettings>(group,
                                      [this](TSettingsGroup g) { return SettingsObject(g); });
}

// Without a function the answer is an empty mask, meaning that no setting is supported. The
// trigger bit is added to whatever options the caller gives.
TSettingMask TTrigger::NativeSupportsCurrent(std::uint32_t options)
{
    return FNativeSupportsGetCurrentFunction
               ? FNativeSupportsGetCurrentFunction(options | TriggerOption)
               : TSettingMask();
}

TSettingMask TTrigger::NativeSupportsNext(std::uint32_t options)
{
    return FNativeSupportsGetNextFunction ? FNativeSupportsGetNextFunction(options | TriggerOption)
                                          : TSettingMask();
}

std::int32_t TTrigger::LoadFromIFFStream(TIFFStream *iff, TChunkItem *chunk, std::uint32_t options)
{
    const bool withCurrent = (options & LoadSaveSettingsOnly) == 0;
    TCachedSettings *current = FSettings[0].get();
    TCachedSettings *next = FSettings[1].get();
    // A chunk that is not found leaves its settings as they were. The current settings are loaded
    // before the next ones.
    auto load = [&] {
        if (withCurrent) {
            if (TChunkItem *saved = iff->FindChunkIn(chunk, TriggerCurrentChunkID, 1)) {
                (void)current->LoadFromIFFStream(iff, saved, TSettingMask::All());
            }
        }
        if (TChunkItem *saved = iff->FindChunkIn(chunk, TriggerNextChunkID, 1)) {
            (void)next->LoadFromIFFStream(iff, saved, TSettingMask::All());
        }
    };
    if (withCurrent) {
        // The holds are nested so that both sets are held for the whole load; no notice about one
        // goes out while the other is half loaded.
        WithHeldChanges(*current, [&] { WithHeldChanges(*next, load); });
    } else {
        WithHeldChanges(*next, load);
    }
    return 0;
}

std::int32_t TTrigger::SaveToIFFStream(TIFFStream *iff,
                                       TChunkItem *&chunk,
                                       bool & /*parentChunk*/,
                                       std::uint32_t options)
{
    // Must leave out the current settings under the same condition as loading does.
    if ((options & LoadSaveSettingsOnly) == 0) {
        FSettings[0]->SaveToIFFStream(iff, chunk, /*parentChunk=*/true, TriggerCurrentChunkID);
    }
    FSettings[1]->SaveToIFFStream(iff, chunk, /*parentChunk=*/true, TriggerNextChunkID);
    return 0;
}

// For a caller that loads several triggers and wants the notices afterwards. ReleaseAfterLoad
// needs the same options: a full hold released with LoadSaveSettingsOnly would leave the current
// settings held.
void TTrigger::HoldForLoad(std::uint32_t options)
{
    if ((options & LoadSaveSettingsOnly) == 0) {
        FSettings[0]->HoldChanges();
    }
    FSettings[1]->HoldChanges();
}

void TTrigger::ReleaseAfterLoad(std::uint32_t options)
{
    // Released in the reverse order of HoldForLoad, so the next settings report their changes
    // before the current ones.
    FSettings[1]->ReleaseChanges();
    if ((options & LoadSaveSettingsOnly) == 0) {
        FSettings[0]->ReleaseChanges();
    }
}

void TTrigger::CurrentChanged(TSettingMask settings)
{
    Changed(TSettingsGroup::sgCur, settings);
}

void TTrigger::NextChanged(TSettingMask settings)
{
    Changed(TSettingsGroup::sgNext, settings);
}

void TTrigger::Changed(TSettingsGroup group, TSettingMask settings)
{
    // A change reported while the slot has no object is dropped.
    if (TCachedSettings *object = SettingsObject(group)) {
        object->Changed(settings);
    }
}

TCachedSettings *TTrigger::SettingsObject(TSettingsGroup group) const noexcept
{
    return FSettings[Slot(group)].get();
}

// Takes ownership of both objects and replaces those held before. Neither may be null, as the loop
// below uses each at once to give both sets the same caching rules.
void TTrigger::SetSettings(TOwned<TCachedSettings> current, TOwned<TCachedSettings> next)
{
    FSettings[0] = std::move(current);
    FSettings[1] = std::move(next);
    for (const TOwned<TCachedSettings> &settings : FSettings) {
        settings->SetCachable(TSettingMask::FromBits(TriggerSettingsCachable));
        settings->SetCachableIndices(TSettingMask::FromBits(TriggerSettingsCachableIndices));
    }
}

} // namespace kelvara
