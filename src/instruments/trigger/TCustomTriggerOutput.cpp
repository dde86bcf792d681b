/*
 * Holds the state of one trigger output and moves it to and from its container in a chunk file.
 * Loading goes through the virtual setters, so a descendant that drives hardware in its overrides
 * receives the restored values too. Saving writes the identifier beside the settings, because the
 * output list uses it to find the output a container belongs to. In the file the event is a set
 * with one bit, while in memory it is an ordinal.
 */
#include "instruments/trigger/TCustomTriggerOutput.h"

#include "chunkfiles/TIFFHelper.h"
#include "chunkfiles/TIFFStream.h"
#include "instruments/settings/PublishedSettings.h"
#include "instruments/trigger/TTriggerInputSettings.h"
#include "instruments/trigger/TriggerTexts.h"

#include <algorithm>

namespace kelvara {

namespace {

constexpr TFourChars OutputFormID = TFourChars::FromText("TOUT");
constexpr TFourChars OutputIDChunkID = TFourChars::FromText("TOID");
constexpr TFourChars OutputSettingsChunkID = TFourChars::FromText("TOSE");

constexpr TTypeInfo TypeInfoTriggerOutputEvents =
    SetTypeInfo("TTriggerOutputEvents", TypeInfoTriggerOutputEvent);

// "TOSE": enabled (-1 or 0), then the event set with the bit of the event.
struct TOutputSettings
{
    // These presets are what a load uses when the chunk is missing: disabled, and bit 0 set, which
    // is event 0.
    std::int32_t Enabled = 0;
    std::uint32_t Events = 1;
};
// The struct is read and written as raw bytes, so padding or a new field would change the stored
// format.
static_assert(sizeof(TOutputSettings) == 8);

} // namespace

constexpr TPublishedProperty CustomTriggerOutputProperties[] = {
    published_settings::SettingProperty<&TCustomTriggerOutput::GetEnabled,
                                        &TCustomTriggerOutput::SetEnabled>("Enabled",
                                                                           TypeInfoBoolean),
    published_settings::SettingProperty<&TCustomTriggerOutput::GetEvent,
                                        &TCustomTriggerOutput::SetEvent>(
        "Event", TypeInfoTriggerOutputEvent),
    published_settings::SettingProperty<&TCustomTriggerOutput::GetEvents,
                                        &TCustomTriggerOutput::SetEvents>(
        "Events", TypeInfoTriggerOutputEvents),
};
constinit const TPublishedClass TCustomTriggerOutput::Published{
    &TObject::Published, CustomTriggerOutputProperties, {}};

// The name given here lasts until SetID, which replaces it with one made from the identifier.
void TCustomTriggerOutput::SetIndex(std::int32_t value)
{
    FIndex = value;
    FName = u"Output " + WideString(1, static_cast<char16_t>(48 + value));
}

void TCustomTriggerOutput::SetEnabled(bool value)
{
    FEnabled = value;
}

void TCustomTriggerOutput::SetEvent(TTriggerOutputEvent value)
{
    FEvent = value;
}

void TCustomTriggerOutput::SetID(std::uint32_t value)
{
    FID = value;
    FName = TriggerOutputName(value, {}, /*english=*/false);
}

// Reads the settings only. FID stays as it is, since the list has already compared the stored
// identifier with it.
void TCustomTriggerOutput::LoadFromIFFStream(TIFFStream *iff, TChunkItem *chunk)
{
    // A field without the enabled word is short; a longer one keeps the preset values of
    // the words it lacks.
    TOutputSettings settings;
    (void)TIFFHelper(iff, chunk).ReadRecord(OutputSettingsChunkID, &settings, sizeof settings, 4);
    // Any nonzero word counts as enabled, not just the -1 that saving writes.
    SetEnabled(settings.Enabled != 0);
    // A set that is not the bit of one event of the list is named by the load as damaged.
    const std::int32_t event = StoredOrdinal(settings.Events, 64);
    (void)NoteUnlessTaken(iff,
                          event >= 0 && event < std::ssize(TriggerOutputEventNames)
                              && settings.Events == std::uint32_t{1} << event);
    // A damaged set still selects an event: 6 has bits 1 and 2, so event 1 is taken although the
    // check above reports it. The clamp keeps an ordinal outside the name list from reaching
    // SetEvent.
    SetEvent(static_cast<TTriggerOutputEvent>(
        std::clamp<std::int32_t>(event, 0, TriggerOutputEventNames.size() - 1)));
}

void TCustomTriggerOutput::SaveToIFFStream(TIFFStream *iff, TChunkItem *&chunk, bool &parentChunk)
{
    // Both arguments are references, so the caller goes on with the new container, and a second
    // call with them adds no further one.
    if (parentChunk) {
        chunk = iff->AddStdChunkIn(chunk, TFourChars::FromText("RIFF"), OutputFormID);
        parentChunk = false;
    }
    // Made only after `chunk` may have been redirected, so that both chunks land inside the
    // container.
    TIFFHelper helper(iff, chunk);
    helper.WriteDWORD(OutputIDChunkID, FID, /*replaceIfPresent=*/true);
    // The event becomes its bit: ordinal 3 is stored as 8, and loading turns 8 back into 3.
    const TOutputSettings settings{.Enabled = FEnabled ? -1 : 0,
                                   .Events = std::uint32_t{1} << static_cast<unsigned>(FEvent)};
    helper.Write(OutputSettingsChunkID, &settings, sizeof settings, /*replaceIfPresent=*/true);
}

} // namespace kelvara
