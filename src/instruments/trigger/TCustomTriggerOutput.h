#pragma once

#include "foundation/TOwnInterfacedObject.h"
#include "instruments/trigger/TriggerInterfaces.h"

#include <cstdint>

namespace kelvara {

class TIFFStream;
struct TChunkItem;

// A connector on which a device signals one event of those it offers. The base class only
// stores what it is told; a device with hardware behind its outputs overrides SetIndex,
// SetEnabled and SetEvent. Owned by the device's output list; main thread only.
class TCustomTriggerOutput : public TInterfaced<TOwnInterfacedObject, ITriggerOutput>
{
public:
    KELVARA_CLASS_GUID("{E9B43F16-0A7D-4C58-B2E1-6F04D8A3C7B5}")
    KELVARA_PUBLISHED_CLASS

    using TInterfaced::TInterfaced;

    // Stores the index and names the output "Output " followed by the character of code
    // 48 + index.
    virtual void SetIndex(std::int32_t value);
    void SetEnabled(bool value) override;
    void SetEvent(TTriggerOutputEvent value) override;

    std::uint32_t GetID() override { return FID; }
    // Stores the identifier and names the output after it.
    void SetID(std::uint32_t value);
    WideString GetName() override { return FName; }
    bool GetEnabled() override { return FEnabled; }
    TTriggerOutputEvent GetEvent() override { return FEvent; }
    TTriggerOutputEvents GetEvents() override { return FEvents; }
    void SetEvents(TTriggerOutputEvents value) noexcept { FEvents = value; }
    // Reads "TOSE" (enabled, event set) of a "TOUT" container: missing fields load as
    // disabled with the first event; the event is the lowest set bit, kept within the
    // events there are.
    void LoadFromIFFStream(TIFFStream *iff, TChunkItem *chunk);
    // With `parentChunk`, appends a "TOUT" container below `chunk` and writes into it
    // ("TOID", "TOSE"); `chunk` becomes the container and `parentChunk` false.
    void SaveToIFFStream(TIFFStream *iff, TChunkItem *&chunk, bool &parentChunk);

protected:
    std::int32_t FIndex = 0;
    std::uint32_t FID = 0;
    WideString FName;
    bool FEnabled = false;
    TTriggerOutputEvent FEvent = TTriggerOutputEvent::toeGeneratorStart;
    TTriggerOutputEvents FEvents;
};

// The outputs of devices without hardware behind them (the simulated instruments); their
// owner sets identifier, event and offered events from the device description.
class TTriggerOutputDummy : public TCustomTriggerOutput
{
public:
    KELVARA_CLASS_GUID("{1F6C8D42-E7A5-4B93-90D6-5A2E3B71C8F4}")

    using TCustomTriggerOutput::TCustomTriggerOutput;
};

} // namespace kelvara
