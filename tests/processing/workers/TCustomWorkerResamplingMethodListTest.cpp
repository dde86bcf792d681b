/*
 * Checks that registering a resampling method twice merges its capabilities into the first entry,
 * and that lookup by position is bounded.
 */
#include "processing/workers/TCustomWorkerResamplingMethodList.h"

#include <gtest/gtest.h>

namespace kelvara {
namespace {

// The two identifiers differ in the last digit only, so a comparison of just the leading part
// would merge them.
constexpr TGUID ConstantGUID = TGUID::FromText("{1B4F0C2E-7D1A-4E55-9A0B-3C2D1E0F4A51}");
constexpr TGUID LinearGUID = TGUID::FromText("{1B4F0C2E-7D1A-4E55-9A0B-3C2D1E0F4A52}");

TEST(TCustomWorkerResamplingMethodListTest, AClassAddedAgainOnlyGainsCapabilities)
{
    using enum TResampleCapability;
    TCustomWorkerResamplingMethodList list;
    list.Add({ConstantGUID}, 0x1001DB, {rcDown});
    list.Add({LinearGUID}, 0x1000B0, {rcDown, rcUp});
    // Adds rcUp to the first entry; the new name and bitmap are ignored.
    list.Add({ConstantGUID}, 0x999, {rcUp}, "Other");

    ASSERT_EQ(list.GetCount(), 2);
    const TCustomWorkerResamplingMethodListItem *constant = list.GetItems(0);
    ASSERT_NE(constant, nullptr);
    EXPECT_EQ(constant->ClassType.ClassGUID, ConstantGUID);
    EXPECT_EQ(constant->Capabilities, (TResampleCapabilities{rcDown, rcUp}));
    EXPECT_EQ(constant->dwNameID, 0x1001DBu); // the first registration's name stays
    EXPECT_EQ(constant->sResourceBitmapName, "");
    EXPECT_EQ(list.GetItems(1)->ClassType.ClassGUID, LinearGUID);
    EXPECT_EQ(list.GetItems(2), nullptr);
    EXPECT_EQ(list.GetItems(-1), nullptr);
}

} // namespace
} // namespace kelvara
