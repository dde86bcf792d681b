/*
 * GoogleTest cases that drive a real TScaleContainer inside a shown parent widget and check its
 * geometry, tabs, mouse presses, saved bytes, printing and painting. Most of them insert scales of
 * a fixed thickness, so container widths can be worked out by hand as the sum of the scales plus
 * three frame pixels. The fixture sets up the global texts, owns the parent and cancels a drag
 * left over from a press. Saving is compared byte for byte with groups built in the test, and
 * loading asks a small maker object for each scale through an event. The last long test uses
 * scales with measured labels and compares the drawn pixels.
 */
#include "display/lines/TScaleContainer.h"

#include "ScaleFixture.h"
#include "chunkfiles/ChunkTestSupport.h"
#include "common/RangeVariant.h"
#include "common/ui/CanvasDrawing.h"
#include "display/lines/ScaleLayout.h"
#include "display/lines/TSourceTimeScale.h"
#include "platform/gui/TCanvas.h"
#include "support/SignalGraphTestSupport.h"

#include <QAction>
#include <QCoreApplication>
#include <QEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>

#include <algorithm>
#include <array>
#include <memory>
#include <utility>
#include <vector>

namespace kelvara {
namespace {

using chunk_test::Chunk;
using chunk_test::LE;
using chunk_test::Riff;
using chunk_test::TOpenIFF;
using graph_test::TSampleSource;
using testing::TEventCounter;

// A scale exactly as thick as the test says, whatever its labels need.
class TFixedScale : public TCustomScale
{
public:
    // Thickness is the width of a vertical scale and the height of a horizontal one, so the
    // orientation is settled before the size is applied.
    TFixedScale(std::int32_t size, TObjectOrientation orientation)
        : FSize(size)
    {
        SetOrientation(orientation);
        SetThickness(size);
    }
    // Both size queries ignore the canvas, so neither fonts nor labels can change the sums the
    // tests expect.
    std::int32_t CalcRequiredSize(TCanvas &) override { return FSize; }
    std::int32_t RequiredSize(TCanvas &) override { return FSize; }
    // Hands out a reference, so a test can assign the whole array in place.
    TColorArray &LineColors() { return ColorsRef(); }
    // Draws nothing and records the rectangle it was given. The records pile up over several
    // calls, so a second print is seen as an added entry.
    void PrintTo(TCanvas &, const TRect &bounds, const TRect &, const TScaleSettings *) override
    {
        Printed.push_back(bounds);
    }

    std::vector<TRect> Printed;

private:
    std::int32_t FSize;
};

class TScaleContainerTest : public ::testing::Test
{
protected:
    TScaleContainerTest()
    {
        test::FillTextTablesFromCatalogue();
        InitUnitTexts();
        RegisterRangeVariantType();
        Parent.resize(400, 300);
        Container = new TScaleContainer(&Parent);
        Container->resize(30, 200);
        // Qt shows existing children together with their parent, so the container needs no show()
        // of its own here. One created after this point stays hidden until it is shown itself.
        Parent.show();
    }
    ~TScaleContainerTest() override
    {
        // The drag machine is reached through the class and outlives the container, so a drag
        // begun by one test would otherwise still be waiting in the next.
        TPaintedControl::DragMachine().Cancel();
        DoneUnitTexts();
    }

    // Null stands for the fixture's container. The scale takes the container's orientation and
    // becomes its child, so the returned pointer is borrowed unless a test deletes the scale or
    // takes it out with setParent(nullptr).
    TFixedScale *AddScale(std::int32_t size, TScaleContainer *container = nullptr)
    {
        container = container != nullptr ? container : Container;
        auto *scale = new TFixedScale(size,
                                      container->Orientation() == TObjectOrientation::ooVertical
                                          ? TObjectOrientation::ooVertical
                                          : TObjectOrientation::ooHorizontal);
        container->InsertScale(scale);
        return scale;
    }

    void Press(Qt::MouseButton button, QPoint at)
    {
        // The button is passed twice: once as the one that caused the event and once as the set of
        // buttons held down.
        QMouseEvent event(QEvent::MouseButtonPress,
                          QPointF(at),
                          QPointF(Container->mapToGlobal(at)),
                          button,
                          button,
                          Qt::NoModifier);
        // sendEvent delivers the event before it returns, so a test can check the outcome on its
        // next line.
        QCoreApplication::sendEvent(Container, &event);
    }

    // The container's "AXCO" group as written.
    std::string Saved(TScaleContainer *container = nullptr)
    {
        container = container != nullptr ? container : Container;
        TOpenIFF file;
        PChunkItem chunk = file.IFF->Root();
        // Goes in as true and has to come back false once the container has written its group.
        bool parent = true;
        container->SaveToIFFStream(file.IFF, chunk, parent, 0);
        EXPECT_FALSE(parent);
        return file.Bytes();
    }

    // Writes one scale on its own. The container tests join these bytes into the expected file, so
    // they check the order and framing of the groups and not the inner format of a scale.
    static std::string ScaleGroup(TCustomScale &scale)
    {
        TOpenIFF file;
        PChunkItem chunk = file.IFF->Root();
        bool parent = true;
        scale.SaveToIFFStream(file.IFF, chunk, parent, 0);
        return file.Bytes();
    }

    QWidget Parent;
    // Owned by Parent, which deletes it as a Qt child. Parent is a member, so this happens after
    // the destructor's body has run.
    TScaleContainer *Container;
};

TEST_F(TScaleContainerTest, SizesToItsScalesSideBySideOrTheShownTab)
{
    TEventCounter sized;
    Container->OnSizeChanged = sized.Event();
    TFixedScale *a = AddScale(40);
    TFixedScale *b = AddScale(35);
    TFixedScale *c = AddScale(50);
    // 40 + 35 + 50 makes 125, and the frame adds 3.
    EXPECT_EQ(128, Container->width());
    EXPECT_EQ(3, Container->ScaleCount());
    // An inserted scale becomes the current one, here the third.
    EXPECT_EQ(2, Container->CurrentTab());
    EXPECT_GT(sized.Count, 0);
    // Lined up in child order inside the frame, below the tab strip.
    EXPECT_EQ(QRect(1, 15, 40, 183), a->geometry());
    // Each scale starts where the one before ends: 1 + 40 = 41, then 41 + 35 = 76. From 15 down, a
    // height of 183 ends at 198, which leaves 2 of the container's 200 pixels below.
    EXPECT_EQ(QRect(41, 15, 35, 183), b->geometry());
    EXPECT_EQ(QRect(76, 15, 50, 183), c->geometry());

    Container->SetTabbed(true);
    EXPECT_TRUE(Container->TabbedItem()->isChecked());
    // Switching to tabs shows the first scale, although the third was current before: 40 + 3.
    EXPECT_EQ(43, Container->width());
    Container->SelectTab(1);
    EXPECT_EQ(38, Container->width());
    EXPECT_TRUE(a->isHidden());
    EXPECT_FALSE(b->isHidden());
    EXPECT_TRUE(c->isHidden());
    // An index past the last scale is ignored and the current tab stays.
    Container->SelectTab(7);
    EXPECT_EQ(1, Container->CurrentTab());

    // A scale growing takes the container with it.
    b->resize(60, b->height());
    EXPECT_EQ(63, Container->width());

    Container->SetTabbed(false);
    // Side by side again, with the new size of the second scale kept: 40 + 60 + 50 + 3. The third
    // therefore starts at 1 + 40 + 60 = 101.
    EXPECT_EQ(153, Container->width());
    EXPECT_FALSE(a->isHidden());
    EXPECT_EQ(1, a->x());
    EXPECT_EQ(41, b->x());
    EXPECT_EQ(101, c->x());
}

TEST_F(TScaleContainerTest, SpacesReachTheScalesLessTheTabStrips)
{
    TFixedScale *a = AddScale(40);
    Container->SetSpaces(30, 20);
    // With tabs at the end side, the end space loses the 15 pixels of the strip, 20 - 15 = 5, and
    // the begin space loses 2 pixels, 30 - 2 = 28.
    EXPECT_EQ(28, a->BeginSpace());
    EXPECT_EQ(5, a->EndSpace());
    Container->SetTabPosition(TTabPosSet{TTabPos::tpBegin, TTabPos::tpEnd});
    // A strip at the begin side too takes 15 there instead of 2: 30 - 15.
    EXPECT_EQ(15, a->BeginSpace());
    EXPECT_EQ(5, a->EndSpace());
}

TEST_F(TScaleContainerTest, TabPositionSetsAndTabbedMode)
{
    // tpNone given together with a real side is dropped from the set.
    Container->SetTabPosition(TTabPosSet{TTabPos::tpNone, TTabPos::tpEnd});
    EXPECT_EQ(TTabPosSet{TTabPos::tpEnd}, Container->TabPosition());
    Container->SetTabbed(true);
    ASSERT_TRUE(Container->Tabbed());
    // tpNone alone leaves no strip to pick a tab from, so tabbed mode ends. Neither the setter nor
    // the menu item can turn it on again until a side is set.
    Container->SetTabPosition(TTabPosSet{TTabPos::tpNone});
    EXPECT_FALSE(Container->Tabbed());
    Container->SetTabbed(true);
    EXPECT_FALSE(Container->Tabbed());
    Container->TabbedItem()->trigger();
    EXPECT_FALSE(Container->Tabbed());
    Container->SetTabPosition(TTabPosSet{TTabPos::tpBegin});
    Container->TabbedItem()->trigger();
    EXPECT_TRUE(Container->Tabbed());
    EXPECT_EQ(QStringLiteral("ContainerPopup"), Container->PopupMenu()->objectName());
    EXPECT_EQ(QKeySequence(QStringLiteral("Ctrl+T")), Container->TabbedItem()->shortcut());
}

TEST_F(TScaleContainerTest, ALoneBaseScaleHidesTheTabsUntilItGoes)
{
    Container->SetTabPosition(TTabPosSet{TTabPos::tpBegin});
    Container->SetTabbed(true);
    // QPointer turns null when the scale is destroyed, which lets the test see the deletion
    // without touching a dead object.
    QPointer<TSourceTimeScale> time = new TSourceTimeScale;
    Container->InsertScale(time);
    // Both the strip and tabbed mode go while the base scale stands alone.
    EXPECT_EQ(TTabPosSet{TTabPos::tpNone}, Container->TabPosition());
    EXPECT_FALSE(Container->Tabbed());

    // The base scale ends with its last source and leaves the container at once.
    TComPtr<TSampleSource> source = CreateObject<TSampleSource>();
    time->Add(source.Get());
    time->Remove(source.Get());
    EXPECT_EQ(0, Container->ScaleCount());
    // The side chosen before the base scale came is back.
    EXPECT_EQ(TTabPosSet{TTabPos::tpBegin}, Container->TabPosition());
    // The scale has left the container but is deleted through a posted event. No event loop runs
    // here, so the test delivers that event itself.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(time);

    // Not alone: the tabs stay.
    AddScale(40);
    Container->InsertScale(new TSourceTimeScale);
    EXPECT_EQ(TTabPosSet{TTabPos::tpBegin}, Container->TabPosition());
}

TEST_F(TScaleContainerTest, RemovingScalesResizesAndReports)
{
    auto *bottom = new TScaleContainer(&Parent);
    bottom->SetOrientation(TObjectOrientation::ooHorizontal);
    bottom->SetPosition(TObjectPosition::opBottom);
    bottom->resize(300, 15);
    TEventCounter added, removed;
    bottom->OnScaleAdded = added.Event();
    bottom->OnScaleRemoved = removed.Event();
    TFixedScale *a = AddScale(25, bottom);
    TFixedScale *b = AddScale(30, bottom);
    // Horizontal scales are stacked, so the sum goes into the height: 25 + 30 + 3.
    EXPECT_EQ(58, bottom->height());
    // The newer scale goes below the older one.
    EXPECT_LT(a->y(), b->y());
    EXPECT_EQ(2, added.Count);

    // Deleting a scale and taking it away with setParent both count as a removal, and each is
    // reported once.
    delete a;
    EXPECT_EQ(1, bottom->ScaleCount());
    EXPECT_EQ(33, bottom->height());
    b->setParent(nullptr);
    EXPECT_EQ(0, bottom->ScaleCount());
    // With no scales left the height falls to 15, not to the 3 pixels of the frame.
    EXPECT_EQ(15, bottom->height());
    EXPECT_EQ(2, removed.Count);
    // Gone from the container, a scale no longer resizes it.
    EXPECT_FALSE(b->OnSizeChanged);
    // Without a parent the scale belongs to the test.
    delete b;
    EXPECT_EQ(nullptr, bottom->GetScale(0));
}

TEST_F(TScaleContainerTest, TakesOnlyScalesMenusAndMenuItems)
{
    auto *menu = new QMenu;
    Container->InsertComponent(menu);
    // The container takes ownership of what it accepts, so the menu is not deleted here.
    EXPECT_EQ(Container, menu->parent());
    QObject other;
    // The text of the exception is checked as well as its type, hence the try block, where FAIL
    // catches the case of nothing being thrown.
    try {
        Container->InsertComponent(&other);
        FAIL() << "no exception";
    } catch (const EComponentError &e) {
        EXPECT_STREQ("Child of TScaleContainer should be TCustomScale , TPopupMenu or TJXMenuItem",
                     e.what());
    }
    Container->InsertComponent(new TFixedScale(40, TObjectOrientation::ooVertical));
    EXPECT_EQ(1, Container->ScaleCount());
}

TEST_F(TScaleContainerTest, LeftPressesPickTabsAndStartADragRightOnesDoNot)
{
    AddScale(40);
    AddScale(40);
    AddScale(40);
    Container->SetTabbed(true);
    // An assertion that stops the test, because the press positions below hold only for this
    // width.
    ASSERT_EQ(43, Container->width());
    // Tabs of 43 / 3 pixels at the top.
    Press(Qt::RightButton, {30, 5});
    // The first tab is still current and no drag has been prepared.
    EXPECT_EQ(0, Container->CurrentTab());
    EXPECT_EQ(TDragMachine::TPhase::None, TPaintedControl::DragMachine().Phase());
    // A tab is about 14.3 pixels wide, and 30 / 14.3 is 2.09, so the press lands on the third tab,
    // index 2.
    Press(Qt::LeftButton, {30, 5});
    EXPECT_EQ(2, Container->Pressed());
    EXPECT_EQ(2, Container->CurrentTab());
    // A press alone leaves the drag waiting; it is cancelled before the next press so that one
    // starts from a clean state.
    EXPECT_EQ(TDragMachine::TPhase::Waiting, TPaintedControl::DragMachine().Phase());
    TPaintedControl::DragMachine().Cancel();
    // Below the middle there are no tabs: the tab stays.
    Press(Qt::LeftButton, {5, 150});
    EXPECT_EQ(2, Container->CurrentTab());

    Container->SetTabbed(false);
    // Side by side, the second scale covers x from 41 to 80. The press is noted for that scale,
    // but the current tab does not follow it.
    Press(Qt::LeftButton, {50, 5});
    EXPECT_EQ(1, Container->Pressed());
    EXPECT_EQ(2, Container->CurrentTab());
}

TEST_F(TScaleContainerTest, SavesItsFieldsAroundTheScaleGroups)
{
    TFixedScale *a = AddScale(40);
    TFixedScale *b = AddScale(35);
    a->SetMinMax(0.25, 0.5);
    Container->SelectTab(0);
    // Tabbed mode is off and the first tab is current, so the group holds the alignment and the
    // scales, with neither SCLA nor FOCI.
    EXPECT_EQ(Riff("AXCO", Chunk("ALIG", LE(2)) + ScaleGroup(*a) + ScaleGroup(*b)), Saved());

    Container->SetAlign(TAlign::alRight);
    Container->SetTabbed(true);
    Container->SelectTab(1);
    // SCLA stands before the scale groups and FOCI, the index of the current tab, after them, so a
    // reader has the scales by the time it meets the index.
    EXPECT_EQ(Riff("AXCO",
                   Chunk("ALIG", LE(3)) + Chunk("SCLA", LE(1)) + ScaleGroup(*a) + ScaleGroup(*b)
                       + Chunk("FOCI", LE(1))),
              Saved());
}

TEST_F(TScaleContainerTest, PrintsTheShownScalesSideBySide)
{
    TFixedScale *a = AddScale(40);
    TFixedScale *b = AddScale(35);
    QImage image(300, 200, QImage::Format_RGB32);
    TCanvas canvas(image);
    Container->PrintTo(canvas, {10, 0, 300, 200}, {0, 0, 300, 180}, nullptr);
    // The scales are laid out from the left of the bounds, at 10, each with its own thickness: 10
    // + 40 = 50, then 50 + 35 = 85.
    EXPECT_EQ((std::vector<TRect>{{10, 0, 50, 200}}), a->Printed);
    EXPECT_EQ((std::vector<TRect>{{50, 0, 85, 200}}), b->Printed);
    Container->SetTabbed(true);
    Container->SelectTab(1);
    Container->PrintTo(canvas, {10, 0, 300, 200}, {0, 0, 300, 180}, nullptr);
    // The hidden scale gets no second call, and the shown one moves to the left edge of the
    // bounds: 10 + 35 = 45.
    EXPECT_EQ(1u, a->Printed.size());
    EXPECT_EQ((std::vector<TRect>{{50, 0, 85, 200}, {10, 0, 45, 200}}), b->Printed);
}

// Makes a scale of 40 pixels for each group, skipping the second.
struct TScaleMaker
{
    int Asked = 0;
    void Needed(TObject *, TIFFStream *, PChunkItem, std::uint32_t, TCustomScale *&scale)
    {
        // Compares the count before it is raised, so calls 0 and 2 make a scale and call 1 leaves
        // the reference as it came.
        if (Asked++ != 1) {
            scale = new TFixedScale(40, TObjectOrientation::ooVertical);
        }
    }
};

TEST_F(TScaleContainerTest, LoadsTabbedModeScalesAndTheCurrentTab)
{
    const std::string axis = Riff("AXIS", Chunk("VISR", testing::Doubles(0.25, 0.5)));
    TOpenIFF file(Riff("AXCO",
                       Chunk("ALIG", LE(1)) + Chunk("SCLA", LE(1)) + axis + axis + axis
                           + Chunk("FOCI", LE(1))));
    TScaleMaker maker;
    // Has to be connected before loading, since the container asks for its scales while it reads.
    Container->OnScaleNeeded = TScaleNeededEvent(&maker, &TScaleMaker::Needed);
    Container->LoadFromIFFStream(file.IFF, file.IFF->Root()->pDeeper, 0);
    EXPECT_EQ(3, maker.Asked);
    // Three groups were asked for and one got no scale. The loaded tab index 1 therefore means the
    // scale of the third group.
    ASSERT_EQ(2, Container->ScaleCount());
    EXPECT_TRUE(Container->Tabbed());
    EXPECT_EQ(1, Container->CurrentTab());
    EXPECT_TRUE(Container->GetScale(0)->isHidden());
    EXPECT_FALSE(Container->GetScale(1)->isHidden());
    EXPECT_DOUBLE_EQ(0.25, Container->GetScale(1)->Min());
}

// The minimum of each scale of `container` in the order the scales stand: left to right, or
// top to bottom.
std::vector<double> MinimaInPlaceOrder(const TScaleContainer &container)
{
    std::vector<TCustomScale *> scales;
    for (std::int32_t i = 0; i < container.ScaleCount(); ++i) {
        scales.push_back(container.GetScale(i));
    }
    const bool vertical = container.Orientation() == TObjectOrientation::ooVertical;
    // Vertical scales stand side by side and are ordered by x, horizontal ones are stacked and
    // ordered by y.
    std::stable_sort(scales.begin(), scales.end(), [vertical](TCustomScale *a, TCustomScale *b) {
        return vertical ? a->x() < b->x() : a->y() < b->y();
    });
    std::vector<double> minima;
    for (const TCustomScale *scale : scales) {
        minima.push_back(scale->Min());
    }
    return minima;
}

// Changes the thickness alone and keeps the length, as when the labels of a scale need more room.
void SetThicknessOf(TCustomScale &scale, std::int32_t size)
{
    if (scale.Orientation() == TObjectOrientation::ooVertical) {
        scale.resize(size, scale.height());
    } else {
        scale.resize(scale.width(), size);
    }
}

// Makes a thin scale for every group, as a graph's scales are until their labels are
// measured.
struct TThinScaleMaker
{
    TObjectOrientation Orientation;
    std::vector<TCustomScale *> Made;
    // Keeps the pointers in the order of the groups, so the test can later grow each scale. The
    // pointers are borrowed.
    void Needed(TObject *, TIFFStream *, PChunkItem, std::uint32_t, TCustomScale *&scale)
    {
        scale = new TFixedScale(30, Orientation);
        Made.push_back(scale);
    }
};

TEST_F(TScaleContainerTest, ScalesStandInChildOrderWhateverTheirSizesAndComeBackSo)
{
    for (const TObjectPosition position :
         {TObjectPosition::opLeft, TObjectPosition::opRight, TObjectPosition::opBottom}) {
        SCOPED_TRACE(static_cast<int>(position));
        const TObjectOrientation orientation = position == TObjectPosition::opBottom
                                                   ? TObjectOrientation::ooHorizontal
                                                   : TObjectOrientation::ooVertical;
        // Starts from the thickness of an empty container. The parent is already visible, so each
        // new container has to be shown explicitly.
        const auto make = [&] {
            auto container = std::make_unique<TScaleContainer>(&Parent);
            container->SetPosition(position);
            container->SetOrientation(orientation);
            container->resize(position == TObjectPosition::opBottom ? QSize(300, 15)
                                                                    : QSize(30, 200));
            container->show();
            return container;
        };
        const std::unique_ptr<TScaleContainer> saved = make();
        const std::vector<std::int32_t> sizes{40, 35, 50};
        // Each scale told apart by its minimum.
        const std::vector<double> childOrder{0.125, 0.25, 0.5};
        for (std::size_t i = 0; i < sizes.size(); ++i) {
            // The minimum is saved with the scale, so it still identifies the scale after loading,
            // when the objects are new ones.
            AddScale(sizes[i], saved.get())->SetMinMax(childOrder[i], 1);
        }
        EXPECT_EQ(MinimaInPlaceOrder(*saved), childOrder);
        // The first scale's labels come to need more room than the others take together.
        SetThicknessOf(*saved->GetScale(0), 100);
        EXPECT_EQ(MinimaInPlaceOrder(*saved), childOrder);

        // Loaded, the scales come thin and then grow to their sizes one after the other.
        const std::unique_ptr<TScaleContainer> loaded = make();
        TThinScaleMaker maker{orientation, {}};
        loaded->OnScaleNeeded = TScaleNeededEvent(&maker, &TThinScaleMaker::Needed);
        TOpenIFF file(Saved(saved.get()));
        loaded->LoadFromIFFStream(file.IFF, file.IFF->Root()->pDeeper, 0);
        ASSERT_EQ(maker.Made.size(), 3u);
        for (std::size_t i = 0; i < maker.Made.size(); ++i) {
            // The first scale grows from 30 to 100 while the others are still thin, so the order
            // is tested through uneven steps in between.
            SetThicknessOf(*maker.Made[i], i == 0 ? 100 : sizes[i]);
        }
        EXPECT_EQ(MinimaInPlaceOrder(*loaded), childOrder);
    }
}

// The columns of `image` inside `area` holding a pixel of `color` blended into black, as
// anti-aliased text in that colour leaves it: [first, last], or (-1, -1) for none.
std::pair<int, int> InkColumns(const QImage &image, const QRect &area, TColor color)
{
    // Blending into black weakens the channels but lights no new ones: half of 0x00FF00 is
    // 0x007F00, and both have green alone. Colours are told apart by which channels are lit, not
    // by their strength.
    const auto lit = [](TColor c) {
        return std::array<bool, 3>{ColorRed(c) != 0, ColorGreen(c) != 0, ColorBlue(c) != 0};
    };
    int first = -1;
    int last = -1;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            // The mask removes the alpha bits, so a black pixel compares equal to 0.
            const TColor p = PixelToColor(image.pixel(x, y)) & 0xFFFFFF;
            if (p != 0 && lit(p) == lit(color)) {
                first = first < 0 ? x : std::min(first, x);
                last = std::max(last, x);
            }
        }
    }
    return {first, last};
}

// Right-hand scales, one of a derivative from -40 M to 40 M: the graph grows taller, the
// labels say one digit more ("-10.0 M" becomes "-10.00 M"), the scale grows with them and
// the container moves its neighbours aside, so the minus sign is drawn.
TEST_F(TScaleContainerTest, ScalesGrowWithTheirLabelsWhenTheContainerGetsTaller)
{
    TScaleContainer right(&Parent);
    right.SetPosition(TObjectPosition::opRight);
    right.resize(30, 150);
    // Below the graph's top panel, above its scroll bar.
    right.SetSpaces(20, 20);
    right.show();
    TDoubleArray grid;
    for (int i = 1; i < 8; ++i) {
        grid.push_back(i / 8.0);
    }
    struct TShown
    {
        double Min, Max;
        TColor Color;
    };
    // Each colour lights a different set of channels, which is what InkColumns needs to tell the
    // text of one scale from that of its neighbours.
    const TShown shown[] = {
        {0, 10, 0x0000FF}, {-40e6, 40e6, 0x00FF00}, {-200, 200, 0xFF0000}, {-4e6, 4e6, 0x00FFFF}};
    std::vector<testing::TTestScale *> scales;
    for (const TShown &s : shown) {
        auto *scale = new testing::TTestScale;
        scale->SetGridPos(&grid);
        scale->Font.Name = u"DejaVu Sans";
        scale->Font.Height = 13;
        scale->SetEmpty(false);
        scale->SetShowUnit(false);
        scale->Settings()->SetDefaultTextColor(s.Color);
        right.InsertScale(scale);
        scale->SetMinMaxVal(s.Min, s.Max);
        scales.push_back(scale);
    }
    // The scale from -40 M to 40 M: 3/8 of the 80 M span is 30 M, and -40 M + 30 M gives -10 M.
    testing::TTestScale &derivative = *scales[1];
    // -10 M lies at 3/8 of the axis.
    EXPECT_EQ(u"-10.0 M", derivative.LabelText(3 / 8.0));

    // The height alone is changed here, so a wider container can come only from its scales
    // growing.
    right.resize(right.width(), 900);
    const WideString label = derivative.LabelText(3 / 8.0);
    ASSERT_EQ(u"-10.00 M", label);
    std::vector<QRect> places;
    for (testing::TTestScale *scale : scales) {
        TCanvas &canvas = scale->MeasureCanvas();
        EXPECT_EQ(scale->RequiredSize(canvas), scale->width());
        EXPECT_GE(scale->width(), scale->MaxLabelWidth(canvas) + 5);
        places.push_back(scale->geometry());
    }
    std::sort(places.begin(), places.end(), [](const QRect &a, const QRect &b) {
        return a.left() < b.left();
    });
    for (std::size_t i = 0; i + 1 < places.size(); ++i) {
        // QRect::right() is the last column inside the rectangle, so the strict comparison means
        // that no two scales share a column.
        EXPECT_LT(places[i].right(), places[i + 1].left()) << i;
    }
    // The 1 turns the inclusive right edge into a width and the 3 is the frame.
    EXPECT_EQ(right.width(), places.back().right() - places.front().left() + 1 + 3);

    // What the screen shows: the container and its scales over it, in child order.
    QImage screen = right.Snapshot();
    {
        // Later scales are painted over earlier ones, so an overlap would hide part of a label.
        // The inner block ends the painter before the image is read.
        QPainter painter(&screen);
        for (testing::TTestScale *scale : scales) {
            painter.drawImage(scale->pos(), scale->Snapshot());
        }
    }
    // The label's rows, and the text alone as it looks whole.
    const TRect client = derivative.ClientRect();
    // The vertical axis begins at the bottom, so the begin space comes off the bottom and the end
    // space off the top.
    const std::int32_t row = ScalePixel(TObjectOrientation::ooVertical,
                                        {client.Left + derivative.BeginSpace(),
                                         client.Top + derivative.EndSpace(),
                                         client.Right - derivative.EndSpace(),
                                         client.Bottom - derivative.BeginSpace()},
                                        3 / 8.0);
    const std::int32_t h = TextHeightW(derivative.MeasureCanvas(), label) / 2;
    QImage alone(200, 2 * h + 4, QImage::Format_RGB32);
    alone.fill(Qt::black);
    {
        TCanvas canvas(alone);
        canvas.Font = derivative.Font;
        canvas.Font.Color = shown[1].Color;
        canvas.Brush.Style = TBrushStyle::bsClear;
        // Starts 50 pixels in, so the minus sign at the left cannot be cut off by the image's
        // edge.
        canvas.TextOut(50, 2, label);
    }
    const auto [aloneFirst, aloneLast] = InkColumns(alone, alone.rect(), shown[1].Color);
    // Without ink both ends are -1 and their difference is 0, which could match an equally empty
    // screen below.
    ASSERT_GE(aloneFirst, 0);
    // Rows of the container, h above and h below the label's centre. The band runs over the full
    // width, so ink outside the scale is found too.
    const QRect band(0, derivative.y() + row - h, screen.width(), 2 * h + 1);
    const auto [first, last] = InkColumns(screen, band, shown[1].Color);
    // Equal extents mean the label is whole on the screen, the minus sign at its left end
    // included.
    EXPECT_EQ(aloneLast - aloneFirst, last - first);
    EXPECT_GE(first, derivative.x());
    EXPECT_LE(last, derivative.x() + derivative.width() - 1);
}

TEST_F(TScaleContainerTest, PaintsTheFrameAndTheTabsInTheLineColours)
{
    TFixedScale *a = AddScale(40);
    a->LineColors() = {0x00FF00};
    AddScale(40);
    const QImage image = Container->Snapshot();
    // Drops the alpha bits so that plain colour values can be compared.
    const auto at = [&](int x, int y) { return PixelToColor(image.pixel(x, y)) & 0xFFFFFF; };
    // The frame's raised edge at the left, below the tab strip of the end side.
    EXPECT_EQ(ColorToRGB(clBtnHighlight), at(0, 20));
    // The first tab's middle is a stripe in the scale's colour.
    EXPECT_EQ(0x00FF00u, at(20, 8));
}

} // namespace
} // namespace kelvara
