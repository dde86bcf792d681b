/*
 * Checks how a group of instruments is sorted by serial number and which text lines describe
 * single, combined and multiple instruments. Demo scopes get their serial numbers from the test,
 * and a small device class supplies calibration dates and versions. Expected lines are assembled
 * from the text table and from the objects' own names and numbers, so a changed wording does not
 * break the comparison. The fixture holds a reference to the scopes it creates while the tests use
 * raw pointers.
 */
#include "app/mainwindow/logic/CombiInstrumentRules.h"

#include "common/TextTable.h"
#include "instruments/combi/TCombiHW.h"
#include "instruments/demo/DemoScopeTestSupport.h"
#include "instruments/demo/TDemoHW.h"
#include "instruments/devices/TCustomDevice.h"
#include "platform/rtl/NumberFormat.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace kelvara {
namespace {

// A device that reports the calibration date and versions the test gives it.
class TDatedDevice final : public TCustomDevice
{
public:
    // FCalDate belongs to the base class, whereas the versions are kept here and reach the tested
    // code through the two overrides. Call it before the lines are built.
    void Set(double calDate, TVersionNumber firmware, TVersionNumber driver)
    {
        FCalDate = calDate;
        FFirmware = firmware;
        FDriver = driver;
    }
    TVersionNumber GetDriverVersion() override { return FDriver; }
    TVersionNumber GetFirmwareVersion() override { return FFirmware; }
    TFourChars GetChunkTypeID() const override { return TFourChars::FromText("TEST"); }

private:
    TVersionNumber FFirmware;
    TVersionNumber FDriver;
};

std::string Utf8(const WideString &text)
{
    return WideToUtf8(text);
}

struct CombiInstrumentRulesTest : test::DemoScopeFixture
{
    std::vector<TComPtr<IInterface>> Holds;

    TDemoHW *NewScope(std::uint32_t serial)
    {
        TDemoHW *scope = CreateObject<TDemoHW>(WideString(u"CS31"));
        Holds.push_back(scope->Self());
        // Written straight into the device info, so a test can also give two scopes the same
        // number.
        scope->DeviceInfo().DeviceBase.dwSerialNumber = serial;
        return scope;
    }
    // Joins the table text, a colon and the value: id 0x100230 with 1980-01-02 gives that entry's
    // text followed by ": 1980-01-02".
    std::string Label(std::uint32_t id, const WideString &value) const
    {
        return Utf8(UITexts.GetItem(id) + u": " + value);
    }
    // The device is described through its IJXDevice interface, and the lines are turned into UTF-8
    // so that they compare with the std::string expectations.
    static std::vector<std::string> Lines(IInterface *device)
    {
        std::vector<WideString> lines;
        AddDeviceInfo(Query<IJXDevice>(device).Get(), lines, {});
        std::vector<std::string> result;
        for (const WideString &line : lines) {
            result.push_back(Utf8(line));
        }
        return result;
    }
    // Releases the scopes before the destructor of the base fixture runs.
    ~CombiInstrumentRulesTest() override { Holds.clear(); }
};

TEST_F(CombiInstrumentRulesTest, GroupIsOrderedBySerialNumberKeepingEqualNumbersInOrder)
{
    TDemoHW *c = NewScope(300);
    TDemoHW *a = NewScope(100);
    TDemoHW *b = NewScope(200);
    TDemoHW *a2 = NewScope(100);
    TInterfaceGroup group{c->Self(), a->Self(), b->Self(), a2->Self()};
    // The serials 300, 100, 200, 100 become 100, 100, 200, 300. The two equal ones keep their
    // order, so a stays ahead of a2; an unstable sort could swap them.
    SortGroupBySerialNumber(group);
    ASSERT_EQ(group.size(), 4U);
    EXPECT_EQ(group[0].Get(), a->Self());
    EXPECT_EQ(group[1].Get(), a2->Self());
    EXPECT_EQ(group[2].Get(), b->Self());
    EXPECT_EQ(group[3].Get(), c->Self());
}

TEST_F(CombiInstrumentRulesTest, CombinationShowsItsLinesThenEachMemberIndented)
{
    TDemoHW *first = NewScope(100);
    TDemoHW *second = NewScope(200);
    auto *combi = CreateObject<TCombiHW>();
    Holds.push_back(combi->Self());
    std::vector<TComPtr<IInterface>> list{first->Self(), second->Self()};
    ASSERT_TRUE(combi->AddMultiple(list));

    // The number is left out of the name because it has a line of its own.
    const auto name = [](IInterface *device) {
        return Utf8(Query<IJXObject>(device)->GetName(0, {TNameFlag::nfNoNumber}));
    };
    const auto number = [](IInterface *device) {
        return IntToStr(Query<IJXObject>(device)->GetNumber());
    };
    // Each level adds two spaces: details of the combination and names of members have two,
    // details of members four. The separator lines are indented as well, so they hold two spaces
    // and are not empty.
    const std::vector<std::string> expected{
        name(combi->Self()),
        "  " + Label(0x10005E, number(combi->Self())),
        "  ",
        "  " + name(first->Self()),
        "    " + Label(0x10005E, number(first->Self())),
        "  ",
        "  " + name(second->Self()),
        "    " + Label(0x10005E, number(second->Self())),
    };
    EXPECT_EQ(Lines(combi->Self()), expected);

    const std::vector<WideString> names = CombiMemberNames(combi->Self());
    ASSERT_EQ(names.size(), 2U);
    EXPECT_EQ(names[0], first->GetName(0, {TNameFlag::nfShort, TNameFlag::nfNoNumber}));
    // A device that is no combination yields an empty list, not its own name.
    EXPECT_TRUE(CombiMemberNames(first->Self()).empty());
}

TEST_F(CombiInstrumentRulesTest, DateAndVersionLinesOnlyWhenKnown)
{
    struct Case
    {
        // Neither 0 nor 29221 produces a date line. For 29222.75 the day is 1980-01-02, and the
        // fraction, 18:00, is not printed.
        double CalDate;
        TVersionNumber Firmware;
        TVersionNumber Driver;
        std::vector<std::string> Details;
    };
    // 29221 is 1980-01-01.
    const Case cases[] = {
        {29221.0, {}, {}, {}},
        {0.0, {}, {}, {}},
        {29222.75, {}, {}, {"  " + Label(0x100230, u"1980-01-02")}},
        {0.0, {4, 3, 2, 1}, {}, {"  " + Label(0x10026E, u"1.2.3.4")}},
        {0.0, {}, {1, 0, 0, 0}, {"  " + Label(0x10026F, u"0.0.0.1")}},
    };
    for (const Case &c : cases) {
        auto *device = CreateObject<TDatedDevice>();
        // Taken at once so that the device has an owner while its lines are built.
        const TComPtr<IInterface> hold = device->Self();
        device->Set(c.CalDate, c.Firmware, c.Driver);
        const std::vector<std::string> lines = Lines(hold.Get());
        // The first two lines, name and number, are skipped below; without this check begin() + 2
        // could run past the end.
        ASSERT_GE(lines.size(), 2U);
        EXPECT_EQ(std::vector<std::string>(lines.begin() + 2, lines.end()), c.Details)
            << c.CalDate;
    }
}

TEST_F(CombiInstrumentRulesTest, TwoDevicesAreSeparatedByTwoEmptyLines)
{
    TDemoHW *a = NewScope(1);
    TDemoHW *b = NewScope(2);
    const WideString text = DevicesInformationText({a->Self(), b->Self()});
    const WideString first = DevicesInformationText({a->Self()});
    const WideString second = DevicesInformationText({b->Self()});
    // The first break ends the last line of the first device and the other two make the empty
    // lines.
    EXPECT_EQ(Utf8(text), Utf8(first + u"\n\n\n" + second));
    EXPECT_TRUE(DevicesInformationText({}).empty());
}

} // namespace
} // namespace kelvara
