#pragma once

#include "instruments/settings/ConnectionTestInterfaces.h"
#include "ui/instrument/TCustomActionScope.h"

namespace kelvara {

// The base of the instrument's connection-test commands: bound to the instrument's
// connection-test settings and told of every change of them from binding (all bits at once)
// until re-binding or destruction. Shown for instruments with a connection test (and with
// nothing bound). A demonstration instrument answers with a question instead of a test.
class TCustomActionInstrumentConnectionTest : public TCustomActionScope
{
public:
    using TCustomActionScope::TCustomActionScope;
    ~TCustomActionInstrumentConnectionTest() override;

    void SetScopeHW(IScopeHW *value) override;
    // Does nothing here; `changes` has a bit per changed setting.
    virtual void ConnectionTestChanged(IInterface *sender, TSettingMask changes);

    // Asks whether to see the page that explains the connection test (text 0x100403, Yes
    // and No), traces the answer and on Yes opens the page through the shell.
    static void ShowDemoConnectionTestMessage();

protected:
    TComPtr<IInstrumentConnectionTest> FInstrumentConnectionTest;
    bool FIsDemo = false;
};

// The base of a channel's connection indicator, bound to the channel's connection-test
// settings like the instrument base.
class TCustomActionChannelConnectionTest : public TCustomActionScope
{
public:
    using TCustomActionScope::TCustomActionScope;
    ~TCustomActionChannelConnectionTest() override;

    void SetScopeHW(IScopeHW *value) override;
    virtual void ConnectionTestChanged(IInterface *sender, TSettingMask changes);

protected:
    TComPtr<IChannelConnectionTest> FChannelConnectionTest;
};

// Switches the instrument's connection test on (interval 1) or off (Shift+C); checked while
// the test runs, enabled while the interval can be written.
class TActionInstrumentConnectionTestEnable : public TCustomActionInstrumentConnectionTest
{
public:
    explicit TActionInstrumentConnectionTestEnable(QObject *owner = nullptr);
    const char *ClassName() const noexcept override
    {
        return "TActionInstrumentConnectionTestEnable";
    }

    void ConnectionTestChanged(IInterface *sender, TSettingMask changes) override;
    bool Execute() override;
};

// Shows the connection-test window (C), switching the test on for as long as the window is
// open when it was off; checked while the window is open.
class TActionInstrumentConnectionTestWindow : public TCustomActionInstrumentConnectionTest
{
public:
    explicit TActionInstrumentConnectionTestWindow(QObject *owner = nullptr);
    const char *ClassName() const noexcept override
    {
        return "TActionInstrumentConnectionTestWindow";
    }

    void ConnectionTestChanged(IInterface *sender, TSettingMask changes) override;
    bool Execute() override;
};

// Shows whether a probe is connected to the channel in its caption and picture; disabled
// while the state is unknown (the picture then stays). An indicator: it runs nothing.
class TActionChannelConnection : public TCustomActionChannelConnectionTest
{
public:
    explicit TActionChannelConnection(QObject *owner = nullptr);
    const char *ClassName() const noexcept override { return "TActionChannelConnection"; }

    void ConnectionTestChanged(IInterface *sender, TSettingMask changes) override;
};

} // namespace kelvara
