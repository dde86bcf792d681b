/*
 * Checks the model tables of the devices and the behaviour that a device gets from its base class.
 * The table tests look up a model by product and brand, by generator type and by image. The device
 * test derives a small class with one published property, which is registered after the base has
 * set up its own items, and then follows a fresh device until its Close action makes holders let
 * go of it.
 */
#include "instruments/devices/TCustomDevice.h"

#include "foundation/AttributeNames.h"
#include "foundation/IJxAction.h"
#include "foundation/TJxAttributeList.h"
#include "foundation/TJxCustomAttribute.h"
#include "foundation/TJxPropertyObject.h"
#include "foundation/TJxInterfaceItemListObjectForward.h"
#include "foundation/TObjectRef.h"
#include "instruments/TextTablesFixture.h"
#include "platform/rtl/PublishedMembers.h"
#include "platform/rtl/TPublishedObject.h"
#include "platform/rtl/Variant.h"

namespace kelvara::test {
namespace {

TEST(DeviceModels, ProductIDsAndBrandCodesNameTheModel)
{
    struct TCase
    {
        std::int32_t ProductID, BrandCode;
        TScopeType Expected;
    };
    // The product number alone is not enough: 13 names different models for brands 0x20 and 2, and
    // none for brand 3. An unknown pair gives stNone and no error.
    const TCase cases[] = {
        {13, 0x20, TScopeType::stZentrix1},
        {13, 2, TScopeType::stCS11},
        {17, 0x40, TScopeType::stTarvex7},
        {25, 1, TScopeType::stAL300D},
        {13, 3, TScopeType::stNone},
        {0, 0, TScopeType::stNone},
        {2, 0, TScopeType::stNone},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(std::to_string(c.ProductID) + "/" + std::to_string(c.BrandCode));
        EXPECT_EQ(ScopeTypeFromProductID(c.ProductID, c.BrandCode), c.Expected);
    }
    // Looks up each table row after row 0 by its own numbers. Two rows with the same pair would
    // fail here, since a pair can lead to one model only.
    for (int model = 1; model < ScopeTypeCount; ++model) {
        const TProductID &row = ScopeProductIDs[static_cast<std::size_t>(model)];
        EXPECT_EQ(ScopeTypeFromProductID(row.ProductID, row.BrandCode),
                  static_cast<TScopeType>(model));
    }
}

TEST(DeviceModels, GeneratorModelsMapBothWays)
{
    // Includes type 0, so the type for no generator must also survive the way there and back.
    for (int g = 0; g < GeneratorTypeCount; ++g) {
        const auto generator = static_cast<TGeneratorType>(g);
        EXPECT_EQ(GeneratorTypeOf(ScopeTypeOf(generator)), generator);
    }
    // A scope model without a generator counterpart maps to gtNone.
    EXPECT_EQ(GeneratorTypeOf(TScopeType::stCS21), TGeneratorType::gtNone);
    EXPECT_EQ(ScopeTypeOf(TGeneratorType::gtCS31), TScopeType::stCS31);
}

TEST(DeviceModels, ImageIndices)
{
    using K = TDeviceKind;
    struct TCase
    {
        TScopeType Model;
        TDeviceKinds Kinds;
        std::int32_t Index;
    };
    // The image depends on both inputs. A known model still gets an image with an empty set of
    // kinds, and without a model the kind decides, as with the I2C host.
    const TCase cases[] = {
        {TScopeType::stCS31, {K::dkGenerator}, 17},
        {TScopeType::stCS41, {K::dkGenerator}, 6},
        {TScopeType::stZentrix1, {K::dkGenerator}, 15},
        {TScopeType::stAL200D, {K::dkScope, K::dkGenerator}, 12},
        {TScopeType::stCS51, {K::dkScope}, 19},
        {TScopeType::stCP11, {K::dkScope}, 14},
        {TScopeType::stAL300D, {}, 18},
        {TScopeType::stNone, {K::dkI2CHost}, 8},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(static_cast<int>(c.Model));
        EXPECT_EQ(GetDeviceImageIndex(c.Model, c.Kinds), c.Index);
    }
}

// A device with one published property of its own, registered after the base's set-up.
class TTestDevice final : public TCustomDevice
{
public:
    KELVARA_PUBLISHED_CLASS

    using TCustomDevice::TCustomDevice;
    TFourChars GetChunkTypeID() const override { return TFourChars::FromText("TDEV"); }

    double FLevel = 0;

protected:
    void CreateSubObjects() override
    {
        // The base goes first, so its Close item takes index 0 and Level follows at 1. The test
        // below relies on that order.
        TCustomDevice::CreateSubObjects();
        InterfaceItems().RegisterInterfaceItem(this, "Level", u"Level", 0);
    }
};

// The same field serves for reading and writing, so no accessor methods are needed.
constexpr TPublishedProperty TestDeviceProperties[] = {
    PublishedProperty<&TTestDevice::FLevel, &TTestDevice::FLevel>("Level", TypeInfoDouble)};
// The link to the base class's table lets a lookup on this class also find inherited properties
// such as CalDate.
constinit const TPublishedClass TTestDevice::Published{
    &TCustomDevice::Published, TestDeviceProperties, {}};

using DeviceBaseTest = TextTablesFixture;

TEST_F(DeviceBaseTest, FreshDeviceHasNoDateNoVersionsAndACloseAction)
{
    auto *device = CreateObject<TTestDevice>(u"ignored");
    // Holds the device through its interface while the raw pointer gives access to the members of
    // the class.
    TComPtr<IInterface> hold(device->Self());
    TComPtr<IJXDevice> jxDevice = Query<IJXDevice>(hold.Get());
    ASSERT_TRUE(jxDevice);
    EXPECT_EQ(jxDevice->GetCalDate(), 0);
    EXPECT_EQ(jxDevice->GetDriverVersion(), TVersionNumber{});
    EXPECT_EQ(jxDevice->GetFirmwareVersion(), TVersionNumber{});
    // The same date as above, now reached by name through the published tables.
    EXPECT_EQ(ReadPublishedProperty(*device, "CalDate").AsDouble(), 0);
    EXPECT_NE(FindPublishedProperty(*device, "FirmwareVersion"), nullptr);

    // Close from the base and Level from the derived class.
    ASSERT_EQ(device->GetCount(), 2);
    auto *level =
        dynamic_cast<TJxPropertyObject *>(device->InterfaceItems().InterfaceItemObjectOf("Level"));
    ASSERT_NE(level, nullptr);
    // A registered property is marked as stored without any further setting.
    EXPECT_TRUE(level->Attributes().AttributeObjectOf(AttrIsStored)->GetValue().AsBoolean());

    TComPtr<IJxInterfaceItem> close = device->GetInterfaceItem(0);
    EXPECT_EQ(close->GetItemName(), "Close");
    EXPECT_EQ(close->GetItemDisplayName(), u"Close");
    EXPECT_EQ(close->GetCategory(), 1300);

    // Close hides the device: its holders are told and drop it.
    TObjectRef watcher(hold.Get());
    ASSERT_TRUE(watcher.HasRef());
    TComPtr<IJxAction> action = Query<IJxAction>(close.Get());
    ASSERT_TRUE(action);
    action->Execute();
    // The reference is empty although the device still exists: hiding it is enough, and
    // destruction comes later with Free.
    EXPECT_FALSE(watcher.HasRef());
    action = nullptr;
    close = nullptr;
    jxDevice = nullptr;
    device->Free();
}

} // namespace
} // namespace kelvara::test
