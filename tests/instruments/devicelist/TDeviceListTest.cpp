/*
 * Exercises a device list from adding an item to opening, closing and removing it, with fake
 * devices that count their living instances. Items of two sorts are used: one makes its device
 * when opened and can be opened again, the other wraps a device that exists already and leaves the
 * list when closed. An event log shows the order in which the list reports these steps. Openers
 * act on the same list and open items within limits, so they have to be cleared before the list is
 * replaced or freed.
 */
#include "instruments/devicelist/TDeviceList.h"

#include "foundation/TJXObject.h"
#include "generator/model/IFunctionGenerator.h"
#include "instruments/combined/II2CHost.h"
#include "instruments/devicelist/DeviceLocations.h"
#include "instruments/devicelist/TDeviceOpeners.h"

#include <gtest/gtest.h>
#include <stdexcept>
#include <string>
#include <vector>

namespace kelvara {
namespace {

// A device that counts its instances; as a generator provider it is recognised as a
// generator.
class TFakeDevice : public TJXObject
{
public:
    TFakeDevice() { ++Alive; }
    ~TFakeDevice() override { --Alive; }
    // Shared by the derived fakes as well, so the fixture can check after each test that no device
    // of theirs is left.
    static inline int Alive = 0;
};

class TFakeGenerator final : public TInterfaced<TFakeDevice, IFunctionGeneratorProvider>
{
public:
    // The null result does no harm to these tests: a device's kind follows from the interface it
    // offers, not from what the interface returns.
    TComPtr<IFunctionGenerator> GetFunctionGenerator() override { return nullptr; }
};

class TFakeI2CHost final : public TInterfaced<TFakeDevice, II2CHost>
{
public:
    std::int32_t Read(std::uint32_t, void *, std::uint32_t, bool) override { return 0; }
    std::int32_t Write(std::uint32_t, const void *, std::uint32_t, bool) override { return 0; }
};

// An openable item of chosen kinds and sub-identifier; CreateDevice makes a new device, or
// raises when asked to.
class TTestItem final : public TCustomDeviceListItem
{
public:
    TTestItem(TDeviceKinds kinds, std::uint32_t subID, bool raises = false)
        : FRaises(raises)
    {
        // The kinds are set before any device exists, so the list can be filtered by kind while
        // the item is still closed.
        FKinds = kinds;
        FSubID = subID;
    }

protected:
    TComPtr<IInterface> CreateDevice() override
    {
        // The exception does not leave Open: the item stays closed and no opened event is fired.
        if (FRaises) {
            throw std::runtime_error("no device");
        }
        return TComPtr<IInterface>(static_cast<IJXObject *>(CreateObject<TFakeDevice>()));
    }

private:
    bool FRaises;
};

// Records the list's events by name while it lives.
class TEventLog
{
public:
    explicit TEventLog(TCustomDeviceList &list)
        : FList(list)
    {
        // Handlers are identified by object and method, so the destructor must pass the same pairs
        // to take them off again.
        list.OnItemAdded.Add({this, &TEventLog::Added});
        list.OnItemRemoved.Add({this, &TEventLog::Removed});
        list.OnDeviceOpened.Add({this, &TEventLog::Opened});
        list.OnDeviceClosing.Add({this, &TEventLog::Closing});
        list.OnDeviceClosed.Add({this, &TEventLog::Closed});
    }
    // The list must still be alive here. In the tests the log is a local and the list belongs to
    // the fixture, which frees it later, in TearDown.
    ~TEventLog()
    {
        FList.OnItemAdded.Remove({this, &TEventLog::Added});
        FList.OnItemRemoved.Remove({this, &TEventLog::Removed});
        FList.OnDeviceOpened.Remove({this, &TEventLog::Opened});
        FList.OnDeviceClosing.Remove({this, &TEventLog::Closing});
        FList.OnDeviceClosed.Remove({this, &TEventLog::Closed});
    }
    void Added(TObject *, TCustomDeviceListItem *) { Events.push_back("added"); }
    void Removed(TObject *, TCustomDeviceListItem *) { Events.push_back("removed"); }
    void Opened(TObject *, TCustomDeviceListItem *) { Events.push_back("opened"); }
    void Closing(TObject *, TCustomDeviceListItem *) { Events.push_back("closing"); }
    void Closed(TObject *, TCustomDeviceListItem *) { Events.push_back("closed"); }

    std::vector<std::string> Events;

private:
    TCustomDeviceList &FList;
};

constexpr TDeviceKinds Scope{TDeviceKind::dkScope};
constexpr TDeviceKinds Generator{TDeviceKind::dkGenerator};

class TDeviceListTest : public ::testing::Test
{
protected:
    // The order matters: openers hold a reference to the list and go first, then the list frees
    // its items with their devices. After that no fake device may be alive.
    void TearDown() override
    {
        Openers.Clear();
        List.reset();
        EXPECT_EQ(TFakeDevice::Alive, 0);
    }

    TTestItem &AddItem(TDeviceKinds kinds, std::uint32_t subID = 1, bool raises = false)
    {
        auto item = std::make_unique<TTestItem>(kinds, subID, raises);
        // The reference is taken before the pointer is moved into the list. The list owns the item
        // from then on, so the reference is good only while the item stays in it.
        TTestItem &added = *item;
        List->Add(std::move(item));
        return added;
    }

    // Declared before the openers and therefore destroyed after them, since they refer to this
    // list.
    std::unique_ptr<TDeviceList> List = std::make_unique<TDeviceList>();
    TDeviceOpenerList Openers;
};

TEST_F(TDeviceListTest, OpenDevicesOfAKind)
{
    TTestItem &scope = AddItem(Scope);
    AddItem(Scope);
    TTestItem &generator = AddItem(Generator);
    scope.Open();
    generator.Open();
    const auto scopes = List->GetOpenDevices(Scope);
    // The second scope was never opened, so it is not counted.
    ASSERT_EQ(scopes.size(), 1u);
    EXPECT_EQ(scopes[0].Get(), scope.GetDevice());
    EXPECT_EQ(List->GetOpenDevices(Scope | Generator).size(), 2u);
    EXPECT_FALSE(scope.CanOpen());
}

TEST_F(TDeviceListTest, OpeningAndClosingFireTheListsEvents)
{
    TEventLog log(*List);
    TTestItem &failing = AddItem(Scope, 1, /*raises=*/true);
    failing.Open();
    EXPECT_FALSE(failing.GetIsOpen());
    // The failed opening adds nothing to the log; the item itself stays in the list.
    EXPECT_EQ(log.Events, (std::vector<std::string>{"added"}));

    TTestItem &item = AddItem(Scope);
    item.Open();
    item.Close();
    EXPECT_FALSE(item.GetIsOpen());
    EXPECT_TRUE(item.CanOpen());
    EXPECT_EQ(log.Events,
              (std::vector<std::string>{"added", "added", "opened", "closing", "closed"}));
    // Closing released the device although the item is still listed and can be opened again.
    EXPECT_EQ(TFakeDevice::Alive, 0);
}

TEST_F(TDeviceListTest, AnUnknownOriginItemGoesWithItsDevice)
{
    TEventLog log(*List);
    TComPtr<IInterface> device(static_cast<IJXObject *>(CreateObject<TFakeGenerator>()));
    auto item =
        std::make_unique<TDeviceListItemUnknownOrigin>(device.Get(), GetDemoDeviceLocation());
    EXPECT_EQ(item->Kinds(), Generator);
    EXPECT_FALSE(item->CanOpen());
    List->Add(std::move(item));
    device = nullptr; // the item holds the device
    EXPECT_EQ(TFakeDevice::Alive, 1);
    // The device existed before the item was added, so adding alone reports both events, without a
    // call to Open.
    EXPECT_EQ(log.Events, (std::vector<std::string>{"added", "opened"}));

    // Without a way to make its device again, the item is removed as part of closing. It is
    // destroyed with that, so no pointer to it may be used afterwards.
    List->Items(0)->Close();
    EXPECT_EQ(List->Count(), 0);
    EXPECT_EQ(TFakeDevice::Alive, 0);
    EXPECT_EQ(log.Events,
              (std::vector<std::string>{"added", "opened", "closing", "closed", "removed"}));
}

TEST_F(TDeviceListTest, KindsFollowTheInterfacesADeviceOffers)
{
    const TComPtr<IInterface> plain(static_cast<IJXObject *>(CreateObject<TFakeDevice>()));
    const TComPtr<IInterface> generator(static_cast<IJXObject *>(CreateObject<TFakeGenerator>()));
    const TComPtr<IInterface> host(static_cast<IJXObject *>(CreateObject<TFakeI2CHost>()));
    // A device with neither interface has an empty set of kinds, which is a valid result.
    EXPECT_EQ(DeviceKindsOf(plain.Get()), TDeviceKinds{});
    EXPECT_EQ(DeviceKindsOf(generator.Get()), Generator);
    EXPECT_EQ(DeviceKindsOf(host.Get()), TDeviceKinds{TDeviceKind::dkI2CHost});
}

TEST_F(TDeviceListTest, ClosingAnAddedItemInItsAddedEventSkipsTheOpenedEvent)
{
    struct TCloser
    {
        // Closes the item while the list is still inside Add. The item leaves the list at this
        // point, so Add must not go on to report it as opened.
        void Close(TObject *, TCustomDeviceListItem *item) { item->Close(); }
    } closer;
    TEventLog log(*List);
    // Added after the log's handler, so "added" is recorded before the closing starts.
    List->OnItemAdded.Add({&closer, &TCloser::Close});
    // Removed before the closer goes.
    struct TRemove
    {
        TDeviceList &List;
        TCloser &Closer;
        ~TRemove() { List.OnItemAdded.Remove({&Closer, &TCloser::Close}); }
    } remove{*List, closer};
    // Locals are destroyed in reverse order, so the closer's handler is removed first, then those
    // of the log, and the closer itself goes last.
    TComPtr<IInterface> device(static_cast<IJXObject *>(CreateObject<TFakeGenerator>()));
    List->Add(std::make_unique<TDeviceListItemUnknownOrigin>(device.Get(), nullptr));
    device = nullptr;
    EXPECT_EQ(List->Count(), 0);
    EXPECT_EQ(log.Events, (std::vector<std::string>{"added", "closing", "closed", "removed"}));
}

TEST_F(TDeviceListTest, LimitedOpenersOpenWithinTheirLimits)
{
    struct TCase
    {
        const char *Name;
        std::uint32_t AllowedSubIDs;
        std::int32_t ScopeLimit;
        int ExpectedOpenScopes;
    };
    // The scope opened beforehand counts towards the limit: limit 1 leaves no room and limit 2
    // leaves room for one more. Limit 0 does not close it, so one stays open, and -1 means no
    // limit.
    const TCase cases[] = {
        {"limit 1 with one open", 1, 1, 1},
        {"limit 2", 1, 2, 2},
        {"unlimited", 1, -1, 3},
        {"none", 1, 0, 1},
        {"no sub-identifier allowed", 0, -1, 1},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        // A fresh list for each case. The opener of the case before was cleared at the end of the
        // loop, so none refers to the list that is freed here.
        List = std::make_unique<TDeviceList>();
        AddItem(Scope).Open();
        auto &limited = Openers.Add(std::make_unique<TDeviceOpenerLimited>(*List));
        // Both settings must be in place before items are added, because the opener acts on each
        // arrival.
        limited.AllowedSubIDs = c.AllowedSubIDs;
        limited.Limits = {c.ScopeLimit, 0, 0};
        // Sub-identifier 3 is admitted by the allowed value 1 just as 1 is, so the two are not
        // compared for equality; the value 0 admits neither.
        AddItem(Scope, 3); // opened as it arrives when allowed
        AddItem(Scope, 1);
        AddItem(Generator, 1);
        Openers.OpenAll();
        EXPECT_EQ(static_cast<int>(List->GetOpenDevices(Scope).size()), c.ExpectedOpenScopes);
        // The zeros in the limits keep the generator closed even after OpenAll.
        EXPECT_TRUE(List->GetOpenDevices(Generator).empty());
        EXPECT_EQ(Openers.FirstLimited(), &limited);
        Openers.Clear();
    }
}

TEST(DeviceLocationsTest, TheDemonstrationLocationIsShared)
{
    const TComPtr<IDeviceLocation> first = GetDemoDeviceLocation();
    EXPECT_EQ(first.Get(), GetDemoDeviceLocation().Get());
    EXPECT_TRUE(Supports<IDeviceLocationDemo>(first.Get()));
    FreeDemoDeviceLocation();
    // The first pointer still holds the old location, so its address cannot be reused and a
    // different address proves that a new object was made.
    EXPECT_NE(first.Get(), GetDemoDeviceLocation().Get());
    // Drops the new location too, so no shared object is left for later tests.
    FreeDemoDeviceLocation();
}

} // namespace
} // namespace kelvara
