/*
 * Checks that the system is kept awake while at least one busy cookie exists. A counter hands out
 * cookies and counts them down as they are released; a second object, bound to that counter, asks
 * the keep-awake service at the first cookie and releases it after the last. The service is
 * replaced by one that records its calls, so the tests compare plain lists of words. The last test
 * covers the process-wide counter and settings, which exist between registration and its undoing.
 */
#include "instruments/devices/TDeviceBusyCounter.h"

#include "instruments/InstrumentsRegistration.h"
#include "instruments/devices/TDevicesBusyPreventSleep.h"
#include "instruments/settings/TControlDefaultSettings.h"
#include "platform/system/IKeepAwakeService.h"

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace kelvara::test {
namespace {

// Records the requests; refuses away mode when told to. Safe to call from several threads.
class TRecordingKeepAwake final : public IKeepAwakeService
{
public:
    bool RequestAwake(bool awayMode) override
    {
        std::lock_guard lock(FMutex);
        // Recorded before the answer is given, so a refused request shows up in the list as well.
        Calls.push_back(awayMode ? "busy away" : "busy");
        // False only for away mode while that is refused; a plain request is granted.
        return !(awayMode && RefuseAwayMode);
    }
    void ReleaseAwake() override
    {
        std::lock_guard lock(FMutex);
        Calls.push_back("idle");
    }

    bool RefuseAwayMode = false;
    std::vector<std::string> Calls;

private:
    std::mutex FMutex;
};

TEST(DeviceBusyCounter, FirstAndLastCookieSwitchTheRequestInEitherOrder)
{
    for (bool firstGoesFirst : {true, false}) {
        SCOPED_TRACE(firstGoesFirst);
        TDeviceBusyCounter counter;
        TRecordingKeepAwake service;
        TDevicesBusyPreventSleep preventSleep(counter, service);
        TComPtr<IInterface> a = counter.GetBusyCookie();
        TComPtr<IInterface> b = counter.GetBusyCookie();
        EXPECT_EQ(counter.BusyCount(), 2);
        (firstGoesFirst ? a : b) = nullptr;
        // Two cookies made one request, and releasing one of them leaves the count at 1, so
        // nothing more is called yet.
        EXPECT_EQ(service.Calls, (std::vector<std::string>{"busy away"}));
        (firstGoesFirst ? b : a) = nullptr;
        EXPECT_EQ(service.Calls, (std::vector<std::string>{"busy away", "idle"}));
        EXPECT_EQ(counter.BusyCount(), 0);
    }
}

TEST(DeviceBusyCounter, WithoutAwayModeTheRequestIsMadeAgainWithoutIt)
{
    TDeviceBusyCounter counter;
    TRecordingKeepAwake service;
    service.RefuseAwayMode = true;
    TDevicesBusyPreventSleep preventSleep(counter, service);
    // The returned cookie is a temporary, and setting it to null releases it at once: the count
    // goes 0, 1, 0 within this line.
    counter.GetBusyCookie() = nullptr;
    EXPECT_EQ(service.Calls, (std::vector<std::string>{"busy away", "busy", "idle"}));
}

TEST(DeviceBusyCounter, UnboundCounterOnlyCounts)
{
    TDeviceBusyCounter counter;
    TRecordingKeepAwake service;
    // Declared outside the block so that the cookie outlives the object that links counter and
    // service.
    TComPtr<IInterface> cookie;
    {
        TDevicesBusyPreventSleep preventSleep(counter, service);
        cookie = counter.GetBusyCookie();
    }
    cookie = nullptr;
    EXPECT_EQ(counter.BusyCount(), 0);
    // No "idle" follows: with the link gone, the last release changes the count and calls nothing.
    EXPECT_EQ(service.Calls, (std::vector<std::string>{"busy away"}));
}

TEST(DeviceBusyCounter, CookiesTakenOnSeveralThreadsEndAtZero)
{
    TDeviceBusyCounter counter;
    TRecordingKeepAwake service;
    TDevicesBusyPreventSleep preventSleep(counter, service);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&counter] {
            for (int i = 0; i < 2000; ++i) {
                // The two cookies overlap, and the second goes at the end of the round. Each
                // thread thus moves between 0 and 2, and the shared count can reach zero many
                // times or rarely.
                TComPtr<IInterface> first = counter.GetBusyCookie();
                TComPtr<IInterface> second = counter.GetBusyCookie();
                first = nullptr;
            }
        });
    }
    for (std::thread &thread : threads) {
        thread.join();
    }
    EXPECT_EQ(counter.BusyCount(), 0);
    ASSERT_FALSE(service.Calls.empty());
    std::size_t busy = 0;
    for (const std::string &call : service.Calls) {
        busy += call == "busy away" ? 1 : 0;
    }
    // How many requests are made depends on the timing of the threads, so only the balance is
    // checked: each "busy away" has one "idle", which makes half of the calls.
    EXPECT_EQ(busy * 2, service.Calls.size());
}

TEST(InstrumentsRegistration, MakesAndFreesTheProcessWideObjects)
{
    EXPECT_EQ(DeviceBusyCounter(), nullptr);
    RegisterInstruments();
    TDeviceBusyCounter *counter = DeviceBusyCounter();
    ASSERT_NE(counter, nullptr);
    ASSERT_NE(ControlDefaultSettings(), nullptr);
    EXPECT_EQ(ControlDefaultSettings()->GetMaxFrameRate(), 30.0);
    // Registration also binds a handler to the counter, not just creates it.
    EXPECT_TRUE(counter->OnSomethingBusy());
    // A second registration keeps the existing objects, so pointers taken before stay good.
    RegisterInstruments();
    EXPECT_EQ(DeviceBusyCounter(), counter);
    // One call undoes both registrations; they are not counted.
    UnregisterInstruments();
    EXPECT_EQ(DeviceBusyCounter(), nullptr);
    EXPECT_EQ(ControlDefaultSettings(), nullptr);
}

} // namespace
} // namespace kelvara::test
