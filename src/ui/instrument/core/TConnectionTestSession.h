#pragma once

#include "foundation/TOwned.h"
#include "foundation/UIEnumerations.h"
#include "instruments/devices/TInstrumentRef.h"
#include "instruments/settings/ConnectionTestInterfaces.h"
#include "platform/com/TComPtr.h"
#include "platform/rtl/WideString.h"

#include <vector>

namespace kelvara {

class IInstrument;
class TObject;

// The connection-test window as the session fills it: one tile per channel, counted from 0.
class IConnectionTestView
{
public:
    virtual void SetWindowCaption(const WideString &caption) = 0;
    virtual void SetChannelCount(int count) = 0;
    virtual void SetChannelCaption(int index, const WideString &caption) = 0;
    virtual void SetChannelEnabled(int index, bool enabled) = 0;
    virtual void SetChannelConnected(int index, TTriState state) = 0;
    // The instrument went away: the window ends its modal run with result 3 and nothing else.
    virtual void InstrumentGone() = 0;

protected:
    ~IConnectionTestView() = default;
};

// One showing of the connection-test window for an instrument: while it lives the
// instrument tests all its channels, and every channel's result reaches its tile at once.
// Ending it gives the all-channels setting its former value, on the instrument it holds
// even when that one went away meanwhile. The instrument is held counted and watched through
// a weak reference; its hide notice only tells the view. Owned by the window's shower, which
// ends it after the modal run returned. Main thread.
class TConnectionTestSession
{
public:
    // Fills `view` (which outlives the session) for the instrument of `test`.
    TConnectionTestSession(IInstrumentConnectionTest &test, IConnectionTestView &view);
    ~TConnectionTestSession();
    TConnectionTestSession(const TConnectionTestSession &) = delete;
    TConnectionTestSession &operator=(const TConnectionTestSession &) = delete;

    // The instrument announced its end while the session ran.
    bool InstrumentHidden() const noexcept { return FInstrumentHidden; }

private:
    void InstrumentHiding(TObject *sender);
    void ChannelConnectionTestChanged(IInterface *sender, TSettingMask changes);

    IConnectionTestView &FView;
    TComPtr<IInstrumentConnectionTest> FConnectionTest;
    TOwned<TInstrumentRef> FInstrumentRef;
    bool FAllChannelsBackup = false;
    bool FInstrumentHidden = false;
    // The channels' tests by tile position; nil where a channel has none.
    std::vector<TComPtr<IChannelConnectionTest>> FChannels;
};

} // namespace kelvara
