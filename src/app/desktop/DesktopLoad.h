#pragma once

#include "app/desktop/DesktopRecords.h"
#include "chunkfiles/TIFFStream.h"
#include "platform/com/TComPtr.h"
#include "platform/rtl/TRect.h"
#include "ui/settings/SettingsReaders.h"

#include <cstdint>
#include <vector>

namespace kelvara {

class IDesktopGraphArea;
class IFunctionGenerator;
class IIFFLoadSave;
class IInstrument;
class TActiveSignals;
class TAvailableSignals;

// The devices a desktop load works with: the open ones, in device-list order, and the
// demonstration devices that stand in for recorded ones that are missing.
class IDesktopDevices
{
public:
    virtual std::vector<TComPtr<IInstrument>> GetOpenOscilloscopes() = 0;
    virtual std::vector<TComPtr<IFunctionGenerator>> GetOpenGenerators() = 0;
    // A demonstration device for the record, entered in the device list; nil without a
    // settings text or when none can be made from it.
    virtual TComPtr<IInstrument>
    CreateDemoInstrumentFromInfo(const TDemoDeviceChunkInfo &aInfo) = 0;
    virtual TComPtr<IFunctionGenerator>
    CreateDemoGeneratorFromInfo(const TDemoDeviceChunkInfo &aInfo) = 0;

protected:
    ~IDesktopDevices() = default;
};

// The window's share of a desktop load: the object-tree panel, the questions and the
// instruments that only the window can combine.
class IDesktopLoadHost
{
public:
    virtual void SetObjectTreeShown(bool bShown) = 0;
    // The file recorded a combined instrument whose members are open as coupled instruments:
    // true to combine them again.
    virtual bool AskCombineCoupledInstruments() = 0;
    virtual void CombineCoupledInstruments() = 0;
    // An open instrument does not fit the recorded one: true to use a demonstration
    // instrument for the recorded settings instead.
    virtual bool AskUseDemoInstrument() = 0;
    // A combined instrument of the open two-channel instrument and a demonstration one,
    // entered in the device list; nil when none can be made.
    virtual TComPtr<IInstrument> CreateCombiWithDemo(IInstrument *aOpen) = 0;
    // Tells the user that a combined instrument stands in for a recorded one.
    virtual void PostCombiInformation() = 0;
    virtual void CloseSeriesIndex() = 0;

protected:
    ~IDesktopLoadHost() = default;
};

// What the window keeps across loads: while a desktop loads, instruments are not started
// one by one but queued and started together once everything is connected.
struct TDesktopLoadState
{
    bool bLoadingDesktop = false;
    std::vector<TComPtr<IInstrument>> InstrumentsToStart;
};

// Everything a desktop load touches.
struct TDesktopLoadContext
{
    // Nil while the window has no graph area: the graph forms are then skipped.
    IDesktopGraphArea *GraphArea = nullptr;
    // Nil while the program keeps no active signals: loaded signals then end with the load.
    TActiveSignals *Signals = nullptr;
    IDesktopDevices *Devices = nullptr;
    IDesktopLoadHost *Host = nullptr;
    TAvailableSignals *Registry = nullptr;
    TDesktopLoadState *State = nullptr;
    TShowObjectTree ShowObjectTree = TShowObjectTree::sotAlwaysSetFileOverrides;
    TDeviceLoadStart InstrumentStartAfterLoad = TDeviceLoadStart::dlsLoadState;
    // The generator's "Start after load": never 0, always 1, keepstate 2, loadstate 3.
    std::int32_t GeneratorStartAfterLoad = 3;
};

// Floating flag ("WIND") and rectangle ("RECT") of a graph form of a file without layout.
struct TDesktopGraphRecord
{
    std::uint32_t dwFloating = 0;
    TRect Bounds;
};
// A missing or short chunk leaves its field zero.
TDesktopGraphRecord ReadDesktopGraphRecord(TIFFStream *aIFF, PChunkItem aForm);

// Whether to offer combining coupled open instruments again: exactly one combined record
// whose first member is of a coupling model, at least as many open instruments as it has
// members, and as many open coupling-model instruments as members with the same channel
// total.
bool ShouldOfferCombination(const TDemoDeviceChunkInfoArray &aRecords,
                            const std::vector<TOpenDeviceInfo> &aOpen);

// Empties the setup: the series index closes, the graph area keeps one empty graph, the
// active signals end and every channel of the open instruments loses its sinks.
void ClearDesktop(const TDesktopLoadContext &aContext);

// Turns a DESK form into the running setup: clears the current one, matches the recorded
// instruments and generators with the open ones (making combined or demonstration devices
// where the file needs them), rebuilds the graph area, loads every object in file order,
// reconnects them and starts the instruments that should run. The loading flag and the
// start queue are reset on every way out; an exception of an object's own load ends the
// load and what was loaded stays. Answers 0; FormLoadDamaged, having changed nothing, when
// the file does not hold the form or its connection list whole; otherwise a left-out answer
// (FileLoadRules.h) naming what the rest was loaded without: connections that could not be
// made, settings records that could not be read, objects, instruments or generators that
// could not be made, enabled channels that the instrument taking them lacks.
std::int32_t LoadDesktopFromIFF(TIFFStream *aIFF,
                                PChunkItem aDesk,
                                std::uint32_t dwOptions,
                                const TDesktopLoadContext &aContext);

// What an instrument's or generator's own load result says was left out: the channels
// answer when the instrument lacks enabled channels that the file holds; 0 otherwise (that
// the device was measuring or running when saved is no loss).
std::int32_t LeftOutOfDeviceLoad(std::uint32_t aResult) noexcept;

// Stops a running automatic set-up of the instrument, then the instrument, before its
// settings are replaced; answers whether it was measuring.
bool StopInstrumentForLoad(IInstrument *aInstrument);
// Whether an instrument starts after a load: always, when it was measuring before (keep
// state) or when the file says it was measuring (load state).
bool StartsAfterLoad(TDeviceLoadStart aStart, bool bWasMeasuring, bool bFileSaysMeasuring) noexcept;

// Stops a running automatic set-up of the instrument, then the instrument, loads its settings
// from aForm and starts it again as aStart says: always, when it was measuring before (keep
// state) or when the file says it was measuring (load state). While a desktop loads the start
// is queued in aState. Answers the load's result.
std::uint32_t LoadInstrumentSettings(IInstrument *aInstrument,
                                     TIFFStream *aIFF,
                                     PChunkItem aForm,
                                     std::uint32_t dwOptions,
                                     TDeviceLoadStart aStart,
                                     TDesktopLoadState &aState);

// Closes the generator's control window and switches its output off.
void SwitchGeneratorOff(IFunctionGenerator *aGenerator);

} // namespace kelvara
