/*
 * Checks how picture numbers, picture lists and list groups behave on top of the global images.
 * The fixture builds the globals before a test body and tears them down after it, then demands
 * that no test generator is still alive. Registered generators are numbered behind the built-in
 * object pictures, and the global lists, one for each requested size, grow by the same pictures
 * once an update ends. Further tests load picture strips directly and let groups pass their size
 * on to the lists added to them.
 */
#include "ui/base/TJxImageList.h"

#include <QImage>

#include <gtest/gtest.h>

namespace kelvara {
namespace {

// Nothing resets this between tests, so a generator that outlives its fixture would also upset the
// counts of the next test.
int gGenerators = 0;

// A generator of a plain square in one colour; counts its live instances.
class TSquareGenerator : public TCustomImageGenerator
{
public:
    explicit TSquareGenerator(std::string id)
        : FID(std::move(id))
    {
        ++gGenerators;
    }
    ~TSquareGenerator() override { --gGenerators; }

    std::string GetID() const override { return FID; }
    QImage GetImage(std::int32_t nWidth, std::int32_t nHeight) override
    {
        QImage image(nWidth, nHeight, QImage::Format_ARGB32);
        image.fill(Qt::red);
        return image;
    }

private:
    std::string FID;
};

class ImageListTest : public ::testing::Test
{
protected:
    ImageListTest() { InitializeGlobalImages(); }
    ~ImageListTest() override
    {
        // The global images own the registered generators, so they have to go before the count can
        // be expected to be zero.
        FinalizeGlobalImages();
        EXPECT_EQ(gGenerators, 0);
    }

    static std::int32_t Register(const std::string &id)
    {
        return GlobalImages().IndexOf(std::make_unique<TSquareGenerator>(id));
    }
};

TEST_F(ImageListTest, GeneratorsAreNumberedAfterTheObjectPictures)
{
    // The object pictures take the numbers 0 to 94, so the first generator gets 95.
    EXPECT_EQ(GlobalImages().StaticOffset(), 95);
    EXPECT_EQ(Register("Red"), 95);
    EXPECT_EQ(Register("Blue"), 96);
    EXPECT_EQ(gGenerators, 2);
    EXPECT_EQ(Register("red"), 95); // known without regard to case: the new one is freed
    EXPECT_EQ(gGenerators, 2);
    // A name is numbered in the same row as the generators; the repeated "red" used up no number,
    // so 97 follows 96.
    EXPECT_EQ(GlobalImages().IndexOf("ImgObjectsPNG"), 97);
    // GetGenerator counts without the offset: 96 - 95 = 1.
    EXPECT_EQ(GlobalImages().GetGenerator(1)->GetID(), "Blue");
}

TEST_F(ImageListTest, UpdatesAnnounceAddedPicturesOnceAtTheEnd)
{
    TJxImageList &small = GlobalImageLists().GetImageList(16, 16);
    TJxImageList &large = GlobalImageLists().GetImageList(32, 32);
    EXPECT_EQ(&GlobalImageLists().GetImageList(16, 16), &small);
    EXPECT_EQ(small.Count(), 95);
    int announced = 0;
    struct TCounter
    {
        int *Count;
        TNotifyEvent Chained;
        void Added(TObject *sender)
        {
            ++*Count;
            // Passes the event on to the handler installed before; without this call that handler
            // would miss the announcement.
            Chained(sender);
        }
    } counter{&announced, GlobalImages().OnImagesAdded};
    GlobalImages().OnImagesAdded = TNotifyEvent(&counter, &TCounter::Added);

    GlobalImages().BeginUpdate();
    GlobalImages().BeginUpdate();
    Register("A");
    Register("B");
    // Closes the inner of two updates, so C still joins the same announcement. The outer end then
    // reports all three: 95 + 3 = 98.
    GlobalImages().EndUpdate();
    Register("C");
    EXPECT_EQ(announced, 0);
    GlobalImages().EndUpdate();
    EXPECT_EQ(announced, 1);
    EXPECT_EQ(small.Count(), 98);
    EXPECT_EQ(large.Count(), 98);
    // Index 97 is the last of the 98 pictures, the one registered as C.
    EXPECT_EQ(large.Image(97).size(), QSize(32, 32));
    // A list made later has them at once; one more extends every list once.
    EXPECT_EQ(GlobalImageLists().GetImageList(24, 24).Count(), 98);
    Register("D");
    EXPECT_EQ(small.Count(), 99);
    EXPECT_EQ(GlobalImageLists().ListCount(), 3);
}

TEST_F(ImageListTest, StripsAreCutOrScaledWithTransparency)
{
    TPNGImageList list;
    list.SetSize(24, 24);
    list.SetListID(ObjectImagesListID);
    ASSERT_EQ(list.Count(), 95);
    EXPECT_EQ(list.Image(94).size(), QSize(24, 24));
    EXPECT_EQ(qAlpha(list.Image(0).pixel(0, 0)), 0);
    EXPECT_EQ(qAlpha(list.Image(8).pixel(12, 12)), 255); // the instrument's screen

    int resized = 0;
    list.OnReSize = [&](TJxImageList &) { ++resized; };
    list.SetWidth(30); // width alone does not reload
    EXPECT_EQ(resized, 0);
    list.SetSize(48, 48); // no 48 strip: scaled from 96
    EXPECT_EQ(resized, 1);
    ASSERT_EQ(list.Count(), 95);
    EXPECT_EQ(list.Image(8).size(), QSize(48, 48));
    EXPECT_EQ(qAlpha(list.Image(8).pixel(0, 0)), 0);
    // Scaling blends alpha between neighbouring pixels, so nearly opaque is enough here, where the
    // unscaled 24 strip had to give 255.
    EXPECT_GT(qAlpha(list.Image(8).pixel(24, 24)), 200);

    // The same family again does nothing; another heights list reloads.
    list.Clear();
    // The count staying at zero after Clear shows that nothing was loaded.
    list.SetListID(ObjectImagesListID);
    EXPECT_EQ(list.Count(), 0);
    list.SetListID({"ImgObjectsPNG", {96}, 95});
    EXPECT_EQ(list.Count(), 95);
    EXPECT_THROW(list.SetListID({"NoSuchFamily", {16}, 1}), EResNotFound);
}

TEST_F(ImageListTest, ConstantResourceFallsBackToTheNearestStrip)
{
    TImageGeneratorConstantResource strip("imgobjectspng");  // case is ignored
    // 95 pictures of 24 pixels side by side are 95 * 24 = 2280 wide, which is the whole strip.
    EXPECT_EQ(strip.GetImage(2280, 24).height(), 24);        // the 24 strip as it is
    EXPECT_EQ(strip.GetImage(40, 40).size(), QSize(40, 40)); // from 96, scaled
    EXPECT_THROW(TImageGeneratorConstantResource("Missing").GetImage(16, 16), EResNotFound);
}

TEST_F(ImageListTest, GroupsShareOneSize)
{
    SetAppIconSize(32);
    EXPECT_EQ(ToolbarImageLists().Width(), 32);
    EXPECT_EQ(ToolbarImageLists().Height(), 32);
    EXPECT_EQ(MenuImageLists().Width(), 24);
    EXPECT_EQ(MenuImageLists().Height(), 24);

    auto list = std::make_unique<TJxImageList>();
    int resized = 0;
    list->OnReSize = [&](TJxImageList &) { ++resized; };
    // The group gets a plain pointer and resizes the list at once; the unique_ptr stays the owner.
    ToolbarImageLists().Add(list.get());
    EXPECT_EQ(list->Width(), 32);
    EXPECT_EQ(resized, 1);
    ToolbarImageLists().SetSize(32, 32); // the present size: nothing
    EXPECT_EQ(resized, 1);
    ToolbarImageLists().SetHeight(16);
    EXPECT_EQ(list->Height(), 16);
    EXPECT_EQ(list->Width(), 32);
    list.reset(); // a deleted list leaves its group
    EXPECT_EQ(ToolbarImageLists().Count(), 0);
    // The group is empty now, so this change of size must not reach the deleted list.
    ToolbarImageLists().SetSize(24, 24);
}

} // namespace
} // namespace kelvara
