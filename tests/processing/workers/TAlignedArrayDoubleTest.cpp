/*
 * Exercises a buffer of doubles whose start lies on a chosen byte boundary: which alignments it
 * refuses, what its view spans, and what resizing does to length and start. The last test derives
 * a small recorder from the base class and reads back each start address the base reports, in
 * order.
 */
#include "processing/workers/TAlignedArrayDouble.h"

#include "platform/rtl/Exception.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <vector>

namespace kelvara {
namespace {

// The address is tested as an integer, so a null pointer passes for every boundary; callers check
// the view's size first. A boundary of zero would divide by zero.
bool OnBoundary(const void *address, std::uintptr_t boundary)
{
    return reinterpret_cast<std::uintptr_t>(address) % boundary == 0;
}

TEST(TAlignedArrayDoubleTest, AnAlignmentThatIsNoPowerOfTwoRaisesTheClassNamedMessage)
{
    // Zero passes the common x & (x - 1) == 0 test, so it needs a rejection of its own; 12 and 3
    // fail that test.
    for (const std::int32_t alignment : {12, 0, -16, 3}) {
        SCOPED_TRACE(alignment);
        try {
            TAlignedArrayDouble array(5, alignment);
            FAIL() << "no exception";
        } catch (const Exception &e) {
            EXPECT_STREQ(e.what(), "TAlignedArrayDouble: alignment must by a power of 2!");
        }
    }
}

// The view holds exactly the length on the boundary asked for, also above the storage's own
// 64 bytes and for buffers of several huge pages (kept in huge pages up to their boundary,
// beyond it as any other), and every element can be written.
TEST(TAlignedArrayDoubleTest, TheViewHoldsTheLengthOnTheBoundary)
{
    const struct
    {
        std::int32_t length;
        // The last case asks for a boundary of 4,194,304 bytes with only 2,400,000 bytes of data,
        // so the boundary exceeds the data.
        std::int32_t alignment;
    } cases[] = {{5, 16}, {1, 1}, {33, 64}, {100, 4096}, {1 << 20, 16}, {300000, 1 << 22}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.alignment);
        TAlignedArrayDouble array(c.length, c.alignment);
        ASSERT_EQ(array.Data().size(), static_cast<std::size_t>(c.length));
        EXPECT_TRUE(OnBoundary(array.Data().data(), c.alignment));
        EXPECT_EQ(array.Length(), c.length);
        EXPECT_EQ(array.Alignment(), c.alignment);
        for (double &value : array.Data()) {
            value = 1.5;
        }
    }
}

TEST(TAlignedArrayDoubleTest, LengthChangesMoveTheViewAndBadLengthsLeaveTheBuffer)
{
    TAlignedArrayDouble array(0, 32);
    EXPECT_TRUE(array.Data().empty());
    EXPECT_EQ(array.DataStart(), nullptr);

    array.SetLength(9);
    ASSERT_EQ(array.Data().size(), 9u);
    EXPECT_TRUE(OnBoundary(array.Data().data(), 32));
    // Kept to show that the refused length leaves both the address and the 9 elements as they
    // were.
    const double *start = array.Data().data();
    EXPECT_THROW(array.SetLength(-1), ERangeError);
    EXPECT_EQ(array.Length(), 9);
    EXPECT_EQ(array.Data().data(), start);

    array.SetLength(0);
    EXPECT_TRUE(array.Data().empty());
    EXPECT_EQ(array.DataStart(), nullptr);
}

// A subclass that writes down every start it is told of.
class TStartRecorder final : public TCustomAlignedArray
{
public:
    TStartRecorder(std::int32_t nLength, std::vector<const std::byte *> &starts)
        : TCustomAlignedArray("TStartRecorder", 4, 8)
        , FStarts(starts)
    {
        // Called here and not from the base constructor, where the virtual call would not yet
        // reach the override below.
        SetLength(nLength);
    }
    // The storage has to go while this class still exists; from the base destructor the override
    // would no longer run and the closing null would go unrecorded.
    ~TStartRecorder() override { ReleaseStorage(); }

protected:
    void DataStartChanged() noexcept override { FStarts.push_back(DataStart()); }

private:
    std::vector<const std::byte *> &FStarts;
};

TEST(TAlignedArrayDoubleTest, EveryChangeOfTheStartIsAnnouncedAlsoToNil)
{
    std::vector<const std::byte *> starts;
    {
        TStartRecorder array(3, starts);
        ASSERT_EQ(starts.size(), 1u);
        EXPECT_NE(starts[0], nullptr);

        array.SetLength(3);
        EXPECT_EQ(starts.size(), 1u);
        // Growing from 3 to 7 reports twice: null for the old buffer, then the new start.
        array.SetLength(7);
        ASSERT_EQ(starts.size(), 3u);
        EXPECT_EQ(starts[1], nullptr);
        EXPECT_EQ(starts[2], array.DataStart());
        array.SetLength(0);
        ASSERT_EQ(starts.size(), 4u);
        EXPECT_EQ(starts[3], nullptr);
        array.SetLength(2);
        EXPECT_EQ(starts.size(), 5u);
    }
    ASSERT_EQ(starts.size(), 6u);
    EXPECT_EQ(starts[5], nullptr);

    // With no elements the start is null from the beginning, so nothing is announced.
    TStartRecorder empty(0, starts);
    EXPECT_EQ(starts.size(), 6u);
}

} // namespace
} // namespace kelvara
