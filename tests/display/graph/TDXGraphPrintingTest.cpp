#include "GraphPictures.h"
#include "common/RangeVariant.h"
#include "common/ui/CanvasDrawing.h"
#include "display/graph/TCursorWindow.h"
#include "display/graph/TCustomComment.h"
#include "display/graph/TDXGraph.h"
#include "display/graph/TGraphSettings.h"
#include "display/graph/TMinMaxScrollBar.h"
#include "display/graph/TValueCollectionActions.h"
#include "display/graph/core/GraphPrintLayout.h"
#include "display/graph/TGridSettings.h"
#include "display/lines/TCustomScale.h"
#include "display/lines/TScaleContainer.h"
#include "display/lines/TScaleSettings.h"
#include "display/lines/TSinkLine.h"
#include "display/lines/kernels/LineColumnsReference.h"
#include "platform/gui/EmfRecords.h"
#include "platform/gui/TEnhancedMetafile.h"
#include "signals/SignalFlags.h"
#include "support/CatalogueTexts.h"
#include "support/EmfRecordWalk.h"
#include "support/SignalGraphTestSupport.h"
#include "ui/base/TJxImageList.h"

#include <QImage>

#include <map>

#include <cmath>
#include <gtest/gtest.h>
#include <numbers>

namespace kelvara {
namespace {

using graph_test::TSampleSource;
using testing::TGraphPictures;

constexpr TColor Black = 0x000000;
constexpr TColor White = 0xFFFFFF;
using testing::Magenta;

// A shown 400 × 300 time graph with two lines on a Y scale showing -1 … 1: a constant 0 (in
// the pool's first colour) and a sine.
class DXGraphPrintingTest : public ::testing::Test
{
protected:
    static constexpr std::int32_t N = 2000;

    DXGraphPrintingTest()
    {
        test::FillTextTablesFromCatalogue();
        RegisterRangeVariantType();
        InitializeGlobalImages();
        InitializeDisplayGraph();
        Graph = std::make_unique<TDXGraph>();
        Graph->resize(400, 300);
        Pictures = std::make_unique<TGraphPictures>(*Graph);
        Zero = Source([](std::int32_t) { return 0.0; });
        Sine = Source([](std::int32_t k) { return std::sin(2 * std::numbers::pi * 3 * k / N); });
        ZeroSink = Pictures->Show(Zero.Get());
        SineSink = Pictures->Show(Sine.Get());
        // The base scale stays off the print: the grid takes the whole area.
        Graph->BottomScales().hide();
    }
    ~DXGraphPrintingTest() override
    {
        ZeroSink = nullptr;
        SineSink = nullptr;
        Graph.reset();
        Zero = nullptr;
        Sine = nullptr;
        Pictures.reset();
        FinalizeDisplayGraph();
        FinalizeGlobalImages();
        UnregisterRangeVariantType();
    }

    template <class F>
    static TComPtr<TSampleSource> Source(F value)
    {
        TComPtr<TSampleSource> source = CreateObject<TSampleSource>();
        source->SetColor(-1);
        source->SetSampleFrequency(N);
        std::vector<double> samples(N);
        for (std::int32_t k = 0; k < N; ++k) {
            samples[static_cast<std::size_t>(k)] = value(k);
        }
        source->SetBlock(std::move(samples));
        return source;
    }
    TSinkLine &ZeroLine() const { return *static_cast<TSinkLine *>(ZeroSink.Get()); }

    // The row of the constant line on a printed inner grid of W × H pixels.
    std::int32_t ZeroRow(std::int32_t w, std::int32_t h) const
    {
        const auto columns = static_cast<std::size_t>(w - 1);
        TDrawList list{TDrawArray(columns, EmptyColumn), TDrawArray(columns, EmptyColumn)};
        reference::ReferenceDrawArray(
            list, h - 1, LineSourceInfo(*Zero), ZeroLine().DrawSettings());
        return list[1][0].Min;
    }

    static QImage Target()
    {
        QImage image(800, 600, QImage::Format_RGB32);
        image.setDotsPerMeterX(3780); // 96 dpi
        image.setDotsPerMeterY(3780);
        image.fill(Qt::gray);
        return image;
    }
    static TColor At(const QImage &image, std::int32_t x, std::int32_t y)
    {
        return PixelToColor(image.pixel(x, y));
    }

    std::unique_ptr<TDXGraph> Graph;
    std::unique_ptr<TGraphPictures> Pictures;
    TComPtr<TSampleSource> Zero;
    TComPtr<TSampleSource> Sine;
    TComPtr<ISink> ZeroSink;
    TComPtr<ISink> SineSink;
};

TEST_F(DXGraphPrintingTest, PrintLooksGiveABlackAndWhiteGraphAndTheScreenStays)
{
    Graph->SetShowControls(false);
    const QImage before = Graph->Snapshot();
    const TDrawList screenColumns = ZeroLine().DrawMinMax();
    QImage image = Target();
    {
        TCanvas canvas(image);
        Graph->PrintTo(canvas, {0, 0, 800, 600}, nullptr);
    }
    // Without scales and scroll bar the grid rectangle is the whole area, outlined in black.
    for (std::int32_t x = 0; x < 800; ++x) {
        ASSERT_EQ(At(image, x, 0), Black) << x;
        ASSERT_EQ(At(image, x, 599), Black) << x;
    }
    for (std::int32_t y = 0; y < 600; ++y) {
        ASSERT_EQ(At(image, 0, y), Black) << y;
        ASSERT_EQ(At(image, 799, y), Black) << y;
    }
    // Inside, only the legend (near its corner) shows anything but white and black.
    const TRect inner{1, 1, 798, 598};
    std::int32_t legendRight = 0;
    std::int32_t legendBottom = 0;
    for (std::int32_t y = inner.Top; y < inner.Bottom; ++y) {
        for (std::int32_t x = inner.Left; x < inner.Right; ++x) {
            const TColor c = At(image, x, y);
            if (c != Black && c != White) {
                legendRight = std::max(legendRight, x);
                legendBottom = std::max(legendBottom, y);
            }
        }
    }
    EXPECT_GT(legendRight, 0); // the legend's markers are in the lines' colours
    EXPECT_LT(legendRight, 200);
    EXPECT_LT(legendBottom, 60);
    // The constant line in every one of the W - 1 columns.
    const std::int32_t w = inner.Right - inner.Left + 1;
    const std::int32_t row = inner.Top + ZeroRow(w, inner.Bottom - inner.Top + 1);
    EXPECT_GT(row, legendBottom);
    for (std::int32_t x = 0; x < w - 1; ++x) {
        ASSERT_EQ(At(image, inner.Left + x, row), Black) << x;
    }

    // The screen and the columns the next erase there uses are untouched.
    EXPECT_EQ(Graph->Snapshot(), before);
    EXPECT_EQ(ZeroLine().DrawMinMax(), screenColumns);
}

TEST_F(DXGraphPrintingTest, LinesPrintInTheirOwnColourOnEveryCanvas)
{
    TGraphSettings looks;
    looks.Assign(PrintLooks());
    looks.ScaleSettings().SetAlwaysUseDefaultColor(false);
    looks.SetShowLegend(false);
    looks.SetShowMarkers(false);
    Graph->SetShowControls(false);
    // Without the grid the row holds nothing else; hidden lines are not printed.
    Graph->Grid().SetVisible(false);
    static_cast<TSinkLine *>(SineSink.Get())->SetVisible(false);
    const TRect inner{1, 1, 798, 598};
    const std::int32_t row = inner.Top + ZeroRow(798, 598);
    for (const bool pixels : {true, false}) {
        SCOPED_TRACE(pixels ? "surface" : "paint device");
        QImage image = Target();
        {
            // An image as a surface runs XOR; as a plain paint device it has none.
            std::unique_ptr<TCanvas> canvas =
                pixels ? std::make_unique<TCanvas>(image)
                       : std::make_unique<TCanvas>(static_cast<QPaintDevice &>(image));
            Graph->PrintTo(*canvas, {0, 0, 800, 600}, &looks);
        }
        for (std::int32_t x = 0; x < 797; ++x) {
            ASSERT_EQ(At(image, inner.Left + x, row), Magenta) << x;
        }
        EXPECT_EQ(At(image, 400, row - 100), White);
    }
}

TEST_F(DXGraphPrintingTest, AMetafileGetsTheLinesAsPolylinesInTheirColourAndTheLegendAsText)
{
    TGraphSettings looks;
    looks.Assign(PrintLooks());
    looks.ScaleSettings().SetAlwaysUseDefaultColor(false);
    looks.SetShowLegend(true);
    static_cast<TSinkLine *>(SineSink.Get())->SetVisible(false);
    TEnhancedMetafile picture(800, 600);
    {
        TCanvas canvas(picture);
        Graph->PrintTo(canvas, {0, 0, 800, 600}, &looks);
    }
    const std::vector<std::uint8_t> bytes = picture.Bytes();
    // Which pen each polyline is drawn with: the colour of the pen made last with the index
    // selected last.
    std::map<std::uint32_t, std::uint32_t> penColours;
    std::uint32_t penColour = 0;
    std::size_t magentaPolylinePoints = 0;
    std::size_t texts = 0;
    for (const testing::TEmfRecord &r : testing::EmfRecordsOf(bytes)) {
        if (r.Type == EMR_CREATEPEN) {
            penColours[testing::EmfU32(bytes, r.Offset + 8)] =
                testing::EmfU32(bytes, r.Offset + 24);
        } else if (r.Type == EMR_SELECTOBJECT) {
            const std::uint32_t object = testing::EmfU32(bytes, r.Offset + 8);
            if (penColours.contains(object)) {
                penColour = penColours[object];
            }
        } else if (r.Type == EMR_POLYLINE16 && penColour == Magenta) {
            magentaPolylinePoints += testing::EmfU32(bytes, r.Offset + 24);
        } else if (r.Type == EMR_EXTTEXTOUTW && !testing::EmfText(bytes, r).empty()) {
            ++texts;
        }

    }
    EXPECT_GE(magentaPolylinePoints, 2u);
    EXPECT_GE(texts, 1u); // the legend's line name
}

TEST_F(DXGraphPrintingTest, TheLeftScaleContainerPushesTheGridRight)
{
    TCustomScale *scale = Graph->NewScale(TObjectPosition::opLeft);
    scale->SetMinMaxVal(-1, 1);
    Graph->LeftScales().InsertScale(scale);
    Graph->LeftScales().show();
    QImage image = Target();
    std::int32_t left = 0;
    {
        TCanvas canvas(image);
        left = Graph->LeftScales().RequiredSize(canvas);
        Graph->PrintTo(canvas, {0, 0, 800, 600}, nullptr);
    }
    ASSERT_GT(left, 5);
    // The outline starts at the container's width; left of it lies the scale's area.
    EXPECT_EQ(At(image, left, 300), Black);
    EXPECT_EQ(At(image, left + 1, 300 + 1), White);
    EXPECT_NE(At(image, left - 1, 300), White);
}

TEST_F(DXGraphPrintingTest, ATooSmallGridGetsOnlyTheBackground)
{
    // Without scales and scroll bar, which would print beside a small grid too.
    Graph->SetShowControls(false);
    QImage image = Target();
    {
        TCanvas canvas(image);
        // Five pixels wide (0 .. 4 counted as the layout counts).
        Graph->PrintTo(canvas, {0, 0, 4, 100}, nullptr);
    }
    const TColor scaleBack = PrintLooks().ScaleSettings().BackGndColor();
    for (std::int32_t y = 0; y < 100; ++y) {
        for (std::int32_t x = 0; x < 4; ++x) {
            ASSERT_EQ(At(image, x, y), scaleBack) << x << ", " << y;
        }
    }
    EXPECT_EQ(At(image, 4, 0), PixelToColor(QColor(Qt::gray).rgb()));
}

TEST_F(DXGraphPrintingTest, TheValueTableCursorsAndCommentsPrintWhereTheyBelong)
{
    Graph->SetShowControls(false);
    Graph->SetShowValueWindow(true);
    ASSERT_NE(Graph->CursorWindow(), nullptr);
    Graph->SetShowHCursors(true);
    Graph->SetShowVCursors(true);
    TCustomComment *comment = Graph->AddComment(u"Note", -1, -1, -1, -1);
    Graph->AddCommentLine(comment, 0.2, 0.2);
    const QImage before = Graph->Snapshot();

    QImage image = Target();
    TPoint table{0, 0};
    std::int32_t gap = 0;
    {
        TCanvas canvas(image);
        table = ValueTableRequiredSize(*Graph->CursorWindow()->ValueCollection(),
                                       canvas,
                                       Graph->CursorWindow()->ShowBaseInfo());
        gap = TextHeightW(canvas, u"a") / 2;
        Graph->PrintTo(canvas, {0, 0, 800, 600}, nullptr);
    }
    ASSERT_GT(table.Y, 0);
    // The table fills its band; below it only the scales' background until the grid
    // rectangle begins.
    std::int32_t tableInk = 0;
    for (std::int32_t y = 0; y < table.Y; ++y) {
        for (std::int32_t x = 0; x < 800; ++x) {
            tableInk += At(image, x, y) == Black ? 1 : 0;
        }
    }
    EXPECT_GT(tableInk, 0);
    const std::int32_t top = table.Y + gap;
    const TColor around = PrintLooks().ScaleSettings().BackGndColor();
    for (std::int32_t y = table.Y; y < top; ++y) {
        for (std::int32_t x = 0; x < 800; ++x) {
            ASSERT_EQ(At(image, x, y), around) << x << "," << y;
        }
    }
    for (std::int32_t x = 0; x < 800; ++x) {
        ASSERT_EQ(At(image, x, top), Black) << x;
    }

    // The grid takes the rest of the target below the table; its inside is what the layout
    // hands to the cursors, lines and comments.
    const TRect inner = PrintInnerGrid({0, top, 800, 600});

    // Every shown cursor is a black line where the print layout puts it.
    for (std::int32_t i = 0; i < 2; ++i) {
        const std::int32_t y = PrintHCursorRow(inner, Graph->GetHCursor(i)->Position(), Graph->VerticalRange());
        std::int32_t ink = 0;
        for (std::int32_t x = inner.Left; x <= inner.Right; ++x) {
            ink += At(image, x, y) == Black ? 1 : 0;
        }
        EXPECT_GT(ink, (inner.Right - inner.Left) * 9 / 10) << "horizontal cursor " << i << " at row " << y;
        const std::int32_t x = PrintVCursorColumn(inner, Graph->GetVCursor(i)->Position(), {0, 1});
        ink = 0;
        for (std::int32_t row = inner.Top; row <= inner.Bottom; ++row) {
            ink += At(image, x, row) == Black ? 1 : 0;
        }
        EXPECT_GT(ink, (inner.Bottom - inner.Top) * 9 / 10) << "vertical cursor " << i << " at column " << x;
    }

    // The arrow runs from the comment's printed centre to its target.
    const TPoint offset = Graph->RelToScreen(comment->FX, comment->FY, inner);
    const TPoint from{inner.Left + offset.X, inner.Top + offset.Y};
    const TPoint end = Graph->RelToScreen(0.2, 0.2, inner);
    const TPoint to{inner.Left + end.X, inner.Top + end.Y};
    for (const double t : {0.7, 0.8, 0.9}) {
        const std::int32_t x = static_cast<std::int32_t>(std::lround(from.X + t * (to.X - from.X)));
        const std::int32_t y = static_cast<std::int32_t>(std::lround(from.Y + t * (to.Y - from.Y)));
        std::int32_t ink = 0;
        for (std::int32_t dy = -1; dy <= 1; ++dy) {
            for (std::int32_t dx = -1; dx <= 1; ++dx) {
                ink += At(image, x + dx, y + dy) == Black ? 1 : 0;
            }
        }
        EXPECT_GT(ink, 0) << t;
    }

    EXPECT_EQ(Graph->Snapshot(), before);
}

} // namespace
} // namespace kelvara
