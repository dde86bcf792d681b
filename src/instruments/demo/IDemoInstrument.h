#pragma once

#include "chunkfiles/IIFFStream.h"
#include "instruments/devices/JxDevices.h"
#include "platform/com/TComPtr.h"

namespace kelvara {

class IDemoInstrument;
class TIFFStream;

// The coupler that makes several demonstration oscilloscopes of one combined instrument
// start and trigger together. Main thread.
class IDemoCoupler : public IInterface
{
public:
    static constexpr TGUID IID = TGUID::FromText("{4C3EB8BB-CACC-4BC4-8BDF-3E1F5AD24F00}");

    virtual void Add(IDemoInstrument *aInstrument) = 0;
    virtual void Remove(IDemoInstrument *aInstrument) = 0;
    // A coupled instrument reports a new trigger moment (s of GetTimeSeconds); a forced
    // trigger reports now.
    virtual void NewTriggerTime(double rTime, bool bForced) = 0;

protected:
    ~IDemoCoupler() = default;
};

// A demonstration oscilloscope as its coupler drives it. Times are seconds of
// GetTimeSeconds; a negative trigger moment means the measurement never triggers.
class IDemoInstrument : public IInterface
{
public:
    static constexpr TGUID IID = TGUID::FromText("{10A19A88-6BDA-48A0-8DFC-09A2F7534A30}");

    virtual TScopeType GetScopeType() = 0;
    virtual TComPtr<IDemoCoupler> GetCoupler() = 0;
    virtual void SetCoupler(IDemoCoupler *aCoupler) = 0;
    virtual double GetStartTime() = 0;
    virtual void SetStartTime(double value) = 0;
    virtual double GetTriggerTime() = 0;
    virtual void SetTriggerTime(double value) = 0;
    // The trigger moment of a measurement begun at the start time.
    virtual double CalcTriggerTime() = 0;
    // Negative: the measurement never triggers (the timer stops); otherwise it is
    // delivered now.
    virtual void TriggerAt(double aTime) = 0;

protected:
    ~IDemoInstrument() = default;
};

// A demonstration channel: reads its saved simulated signal from a channel chunk.
class IDemoChannel : public IInterface
{
public:
    static constexpr TGUID IID = TGUID::FromText("{ED90534B-643C-4DED-9283-0FB1B6B94332}");

    virtual void LoadDemoSignal(TIFFStream *aStream, PChunkItem aChunk) = 0;

protected:
    ~IDemoChannel() = default;
};

} // namespace kelvara
