/*
 * Sets up a demonstration scope together with the toolbar actions bound to it, for tests that
 * press those actions. The constructor registers the interface classes and starts the usage
 * statistics before it makes the scope and its actions. Channel actions are made on request, after
 * a test has prepared what they depend on. Tests then look actions up by name and compare
 * settings, pictures and traces.
 */
#pragma once

#include "ScopeActionFakes.h"
#include "common/TUsageStatistics.h"
#include "instruments/demo/DemoScopeTestSupport.h"
#include "signals/TActiveSignals.h"
#include "signals/TAvailableSignals.h"
#include "ui/base/TOwnActionManager.h"
#include "ui/instrument/InstrumentUIRegistration.h"
#include "ui/instrument/ScopeActionClasses.h"
#include "ui/instrument/TCustomActionScopeStart.h"

#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace kelvara::test {

// The demonstration oscilloscope with the dock-bar actions of the instrument and of its
// first channel, as the main window makes them, and the usage traces on.
class DemoScopeActionsFixture : public DemoScopeFixture
{
protected:
    DemoScopeActionsFixture()
    {
        RegisterInstrumentUI();
        CreateUsageStatistics(u"test");
        MakeScope(u"CS31");
        CreateScopeActions(ScopeList, ScopeHold.Get());
        Prefix = u"InstrumentToolbar.Demo CS31.";
    }
    ~DemoScopeActionsFixture() override
    {
        // Channel actions go while the signal lists and the usage statistics still exist.
        ChannelList.reset();
        FreeUsageStatistics();
        FreeActiveSignals();
        FreeAvailableSignals();
        UnregisterInstrumentUI();
    }

    void MakeChannelActions()
    {
        ChannelList = std::make_unique<TOwnActionManager>(nullptr, Managers);
        CreateChannelActions(*ChannelList, Scope->GetChannel(0).Get());
    }
    template <class T>
    T &Action(TOwnActionManager &list, const char *name)
    {
        auto *action = list.findChild<T *>(name);
        EXPECT_NE(action, nullptr) << name;
        return *action;
    }
    TActionScopeStart &Start() { return Action<TActionScopeStart>(ScopeList, "TActionScopeStart"); }
    TActionScopeOneShot &OneShot()
    {
        return Action<TActionScopeOneShot>(ScopeList, "TActionScopeOneShot");
    }
    template <class S>
    std::int64_t Value(S &settings, TSettingIndex index)
    {
        std::int64_t value = 0;
        // Results of 0 and above count as success, negative ones as failure.
        EXPECT_GE(settings.Get(index, value), 0);
        return value;
    }
    std::int64_t Current(TSettingIndex index)
    {
        return Value(Instrument(TSettingsGroup::sgCur), index);
    }
    // The trace texts without number and time.
    std::vector<WideString> Traces()
    {
        std::vector<WideString> texts;
        for (const WideString &line : GlobalUsageStatistics().Traces()) {
            // Skips past the second bar: in 1|0:05|Start the bars are at 1 and 6, so the text from
            // 7 on, Start, is kept.
            texts.push_back(line.substr(line.find(u'|', line.find(u'|') + 1) + 1));
        }
        return texts;
    }
    static void ExpectLook(TCustomActionScope &action, bool enabled, std::int32_t image)
    {
        SCOPED_TRACE(action.ClassName());
        EXPECT_EQ(action.isEnabled(), enabled);
        EXPECT_EQ(action.ImageIndex, image);
    }

    // The action lists are constructed with Managers, so it is declared before them and outlives
    // them.
    TOwnActionManagers Managers;
    TOwnActionManager ScopeList{nullptr, Managers};
    std::unique_ptr<TOwnActionManager> ChannelList;
    WideString Prefix;
};

} // namespace kelvara::test
