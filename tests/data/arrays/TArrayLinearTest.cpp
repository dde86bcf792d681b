/*
 * Checks arrays that compute element i as start plus i times step, both with bounds and as an axis
 * without practical bounds. Single reads serve as the reference: slices, explicit copies and the
 * memory behind an accessor must agree with them.
 */
#include "data/arrays/TArrayLinear.h"

#include "data/arrays/JXDataExceptions.h"

#include <cstring>
#include <gtest/gtest.h>

namespace kelvara {
namespace {

TEST(TArrayLinearTest, ElementIsStartPlusAbsoluteIndexTimesStep)
{
    auto array = TArrayLinearFloat64::Create(1.0, 0.5, 4, 2);
    EXPECT_EQ(array->GetLow(), 2);
    EXPECT_EQ(array->GetHigh(), 5);
    EXPECT_EQ(array->GetElementType(), vtFloat64);
    // Start 1.0 belongs to index 0, not to the first index 2, so the first element is 1.0 + 2 *
    // 0.5 = 2.0.
    const double expected[] = {2.0, 2.5, 3.0, 3.5};
    for (std::int64_t i = 2; i <= 5; ++i) {
        EXPECT_EQ(array->GetItem(i), expected[i - 2]);
    }
    auto linear = Query<IArrayNewLinear>(array.Get());
    ASSERT_TRUE(linear);
    EXPECT_EQ(linear->GetStart(), 1.0);
    EXPECT_EQ(linear->GetDelta(), 0.5);
    EXPECT_FALSE(Query<IJXArrayLinear>(array.Get()));
}

TEST(TArrayLinearTest, VirtualAxisIsUnboundedAndNeverMaterialised)
{
    auto axis = TJXVirtualArrayLinearFloat64::Create();
    axis->SetStart(0.25);
    axis->SetDelta(0.001);
    EXPECT_EQ(axis->GetItem(-1000), -0.75);
    EXPECT_EQ(axis->GetItem(0), 0.25);
    EXPECT_EQ(axis->GetLow(), -4611686018427387904);
    EXPECT_EQ(axis->GetHigh(), 4611686018427387902);
    // The bounds span 2^63 - 1 elements, too many for a 32-bit length; its low 32 bits read as -1.
    EXPECT_EQ(axis->GetLength(), -1);
    auto asLinear = Query<IJXArrayLinear>(static_cast<IArrayNewLinear *>(axis.Get()));
    ASSERT_TRUE(asLinear);
    EXPECT_EQ(asLinear->GetDelta(), 0.001);
    EXPECT_TRUE(Query<IJXArrayImplicit>(asLinear.Get()));

    EXPECT_THROW(axis->GetAccessor(), EJXDNegativeLength);
    EXPECT_THROW(axis->GetExplicit(), EJXDNegativeLength);

    // A slice is of the same class, takes start and step once, and has a copy of its own.
    auto slice = axis->SliceFromToTyped(100, 199);
    EXPECT_TRUE(Query<IJXArrayLinear>(slice.Get()));
    EXPECT_EQ(slice->GetItem(100), axis->GetItem(100));
    axis->SetStart(7.0);
    // Still 0.35 from the old start, whereas the axis itself would now give 7.1 at this index.
    EXPECT_EQ(slice->GetItem(100), 0.25 + 100 * 0.001);
    EXPECT_EQ(slice->GetLength(), 100);
    EXPECT_NO_THROW(slice->GetAccessor());
}

TEST(TArrayLinearTest, ExplicitCopyEqualsElementReadsBitForBit)
{
    auto array = TArrayLinearFloat64::Create(0.0, 0.1, 30, 0);
    auto wide = array->SliceFromToTyped(5, 20);
    auto slice = array->SliceFromToTyped(0, 9);
    auto below = array->SliceFromToTyped(8, 14); // filed under [0..9], reaching further
    auto explicitCopy = Query<IArrayNewImplicitOf<double>>(slice.Get())->GetExplicitTyped();
    EXPECT_EQ(explicitCopy->GetLow(), 0);
    EXPECT_EQ(explicitCopy->GetHigh(), 9);
    auto accessor = below->GetAccessor();
    const auto *values = static_cast<const double *>(accessor->GetDataPointer());
    for (std::int64_t i = 8; i <= 14; ++i) {
        const double read = array->GetItem(i);
        // Comparing bits demands the same rounding as start + i * step. Adding 0.1 eight times
        // gives 0.7999999999999999 instead of 0.8 at index 8.
        EXPECT_EQ(std::memcmp(&values[i - 8], &read, sizeof read), 0) << i;
    }
    for (std::int64_t i = 0; i <= 9; ++i) {
        EXPECT_EQ(explicitCopy->GetItem(i), slice->GetItem(i));
    }
}

} // namespace
} // namespace kelvara
