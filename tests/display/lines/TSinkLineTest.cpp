#include "display/lines/TSinkLine.h"

#include "LineGraphFake.h"
#include "ScaleFixture.h"
#include "chunkfiles/ChunkTestSupport.h"
#include "chunkfiles/TIFFStream.h"
#include "common/RangeVariant.h"
#include "common/SampleRoutines.h"
#include "display/lines/kernels/LineColumnsReference.h"
#include "platform/gui/TCanvas.h"
#include "platform/gui/TSurface.h"
#include "signals/SignalFlags.h"
#include "signals/SignalTestSupport.h"
#include "ui/base/TJxImageList.h"

#include <QWidget>

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <numbers>
#include <string>

namespace kelvara {
namespace {

using reference::ReferenceDrawArray;
using signal_test::TBufferSource;
using testing::Doubles;
using testing::TFakeLineGraph;
using testing::TTestScale;

constexpr TColor Magenta = 0xFF00FF;

// A Float64 source of automatic colour.
TBufferSource *NewSource(std::uint32_t type = dtFloat64)
{
    TBufferSource *source = CreateObject<TBufferSource>();
    source->SetDataTypeSI(type);
    source->SetColor(-1);
    return source;
}

class TSinkLineTest : public ::testing::Test
{
protected:
    TSinkLineTest()
    {
        test::FillTextTablesFromCatalogue();
        RegisterRangeVariantType();
        InitializeGlobalImages();
    }
    ~TSinkLineTest() override
    {
        FinalizeGlobalImages();
        UnregisterRangeVariantType();
    }

    // A line of `graph` that the test keeps alive with a reference of its own.
    TComPtr<ISink> NewLine(TFakeLineGraph &graph)
    {
        TSinkLine *line = CreateObject<TSinkLine>(graph);
        return TComPtr<ISink>(static_cast<ISink *>(line));
    }
    static TSinkLine &Line(const TComPtr<ISink> &sink)
    {
        return *static_cast<TSinkLine *>(sink.Get());
    }
};

TEST_F(TSinkLineTest, SourcesPerGraphTypeAndTheSharedSampleType)
{
    struct TCase
    {
        TGraphType type;
        std::int32_t accepted;
    };
    for (const TCase c : {TCase{gtTime, 1}, TCase{gtFrequency, 1}, TCase{gtXY, 3}}) {
        SCOPED_TRACE(static_cast<int>(c.type));
        TFakeLineGraph graph(c.type, 50, 20);
        const TComPtr<ISink> line = NewLine(graph);
        EXPECT_EQ(graph.LineCount(), 1);
        std::vector<TComPtr<ISource>> sources;
        for (std::int32_t i = 0; i < 4; ++i) {
            sources.emplace_back(NewSource());
            EXPECT_EQ(line->ConnectSource(sources.back().Get()),
                      i < c.accepted ? ConnectDone : ConnectMaxReached);
        }
        EXPECT_EQ(line->GetSourceCount(), c.accepted);
        EXPECT_EQ(Line(line).ColorArray().size(), c.accepted == 3 ? 256U : 0U);
        (void)line->DisconnectSources();
    }

    // In an XY graph, where a second source is welcome, it must share the first one's type.
    TFakeLineGraph graph(gtXY, 50, 20);
    const TComPtr<ISink> line = NewLine(graph);
    for (std::uint32_t type : {dtInt64, dtUInt64, dtFloat80}) {
        const TComPtr<ISource> refused(NewSource(type));
        EXPECT_EQ(line->ConnectSource(refused.Get()), ConnectNotCompatible) << type;
    }
    const TComPtr<ISource> int16(NewSource(dtInt16));
    EXPECT_EQ(line->ConnectSource(int16.Get()), ConnectDone);
    EXPECT_EQ(line->GetSupportedDataTypesSI(), dtInt16);
    const TComPtr<ISource> float64(NewSource());
    EXPECT_EQ(line->ConnectSource(float64.Get()), ConnectNotCompatible);
    (void)line->DisconnectSources();
    EXPECT_EQ(line->GetSupportedDataTypesSI(), TSinkLine::LineDataTypes);
    EXPECT_EQ(line->ConnectSource(float64.Get()), ConnectDone);
    (void)line->DisconnectSources();
}

TEST_F(TSinkLineTest, PoolColoursAreTakenInTurnAndGivenBack)
{
    TFakeLineGraph graph(gtTime, 50, 20);
    const TComPtr<ISource> a(NewSource());
    const TComPtr<ISource> b(NewSource());
    TSinkLine *first = CreateObject<TSinkLine>(graph);
    EXPECT_EQ(first->Color(), TSinkLine::DefaultLineColor);
    ASSERT_EQ(first->ConnectSource(a.Get()), ConnectDone);
    TSinkLine *second = CreateObject<TSinkLine>(graph);
    ASSERT_EQ(second->ConnectSource(b.Get()), ConnectDone);
    EXPECT_EQ(first->Color(), graph.PoolColors[0]);
    EXPECT_EQ(second->Color(), graph.PoolColors[1]);
    EXPECT_NE(first->GetImageIndex(), second->GetImageIndex()) << "a picture per colour";
    EXPECT_EQ(graph.ColorChanges, 2);
    EXPECT_EQ(first->GetNumber(), 1U);
    EXPECT_EQ(second->GetNumber(), 2U);

    // Ending the first line (its source lets go) gives its colour back.
    (void)a->DisconnectSinks();
    EXPECT_EQ(graph.Returned, std::vector<TColor>{graph.PoolColors[0]});
    EXPECT_EQ(graph.LineCount(), 1);
    EXPECT_EQ(second->GetNumber(), 1U);

    // A source of its own colour: the pool colour goes back, the source's is taken.
    b->SetColor(0x123456);
    EXPECT_EQ(second->Color(), 0x123456U);
    EXPECT_EQ(graph.Returned.back(), graph.PoolColors[1]);
    EXPECT_FALSE(second->HoldsPoolColor());
    (void)b->DisconnectSinks();
    EXPECT_EQ(graph.LineCount(), 0);
}

TEST_F(TSinkLineTest, ChunkFieldsOfVisibilityColourAndVisibleRange)
{
    using namespace chunk_test;
    TFakeLineGraph graph(gtTime, 50, 20);
    const TComPtr<ISource> source(NewSource());
    const TComPtr<ISink> sink = NewLine(graph);
    TSinkLine &line = Line(sink);
    ASSERT_EQ(sink->ConnectSource(source.Get()), ConnectDone);

    const auto saved = [&] {
        TOpenIFF file;
        PChunkItem chunk = file.IFF->Root();
        bool parent = true;
        line.SaveToIFFStream(file.IFF, chunk, parent, 0);
        return file.Bytes();
    };
    const std::string visible = saved();
    EXPECT_EQ(visible.find("LVIS"), std::string::npos);
    EXPECT_NE(visible.find(Chunk("COLR", LE(0xFFFFFFFF))), std::string::npos) << "a pool colour";
    line.SetVisible(false);
    source->SetColor(0x0000FF);
    const std::string hidden = saved();
    EXPECT_NE(hidden.find(Chunk("LVIS", LE(0))), std::string::npos);
    EXPECT_NE(hidden.find(Chunk("COLR", LE(0x0000FF))), std::string::npos);

    struct TCase
    {
        const char *name;
        std::string fields;
        bool visible;
        TColor color;
        TBounds bounds;
    };
    const TCase cases[] = {
        {"nothing", "", true, TSinkLine::DefaultLineColor, {0, 1}},
        {"hidden, own colour, visible range",
         Chunk("LVIS", LE(0)) + Chunk("COLR", LE(0x00AA00)) + Chunk("VISR", Doubles(0.25, 0.5)),
         false,
         0x00AA00,
         {0.25, 0.5}},
        {"pool colour, short range",
         Chunk("COLR", LE(0xFFFFFFFF)) + Chunk("VISR", Doubles(0.25, 0.5).substr(0, 8)),
         true,
         graph.PoolColors[1],
         {0, 1}},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.name);
        TOpenIFF read(Riff("SINK", c.fields));
        const TComPtr<ISink> loadedSink = NewLine(graph);
        TSinkLine &loaded = Line(loadedSink);
        loaded.LoadFromIFFStream(read.IFF, read.IFF->GetChunk(read.IFF->Root(), 0), 0);
        EXPECT_EQ(loaded.Visible(), c.visible);
        EXPECT_EQ(loaded.Color(), c.color);
        EXPECT_EQ(loaded.VisibleBounds(), c.bounds);
    }
    (void)sink->DisconnectSources();
}

// A time graph whose X scale shows the whole second of a 10 kHz source and whose Y scale
// shows -1..1.
class TLineDrawingTest : public TSinkLineTest
{
protected:
    static constexpr std::int32_t W = 201;
    static constexpr std::int32_t H = 101;
    static constexpr std::int32_t N = 10000;

    TLineDrawingTest()
        : Graph(gtTime, W, H)
        , XScale(new TTestScale(&Parent))
        , YScale(new TTestScale(&Parent))
        , Source(NewSource())
    {
        XScale->SetMinMaxVal(0, 1);
        YScale->SetMinMaxVal(-1, 1);
        Graph.XScale = XScale;
        Graph.PoolColors = {Magenta};
        Sink = NewLine(Graph);
        Line(Sink).SetScale(0, YScale);
        Source->SetSampleFrequency(N);
        Source->SetDataSize(N);
        Fill([](std::int32_t k) { return std::sin(2 * std::numbers::pi * 3 * k / N); });
        // Connected before the window shows: nothing drawn yet.
        Graph.Shown = false;
        EXPECT_EQ(Sink->ConnectSource(Source.Get()), ConnectDone);
        Graph.Shown = true;
    }
    ~TLineDrawingTest() override { (void)Sink->DisconnectSources(); }

    template <class F>
    void Fill(F value)
    {
        for (std::int32_t k = 0; k < N; ++k) {
            Source->Samples<double>()[k] = value(k);
        }
    }
    void NewData() { Source->Changed(ChangeNewData); }

    // The columns of the reference loops for the current samples.
    TDrawArray Reference()
    {
        TLineSourceInfo info;
        info.Data = Source->GetDataPointer();
        info.DataSize = N;
        info.DataTypeSI = static_cast<std::int32_t>(dtFloat64);
        info.SampleFrequency = N;
        TDrawList list{TDrawArray(W - 1, EmptyColumn), TDrawArray(W - 1, EmptyColumn)};
        ReferenceDrawArray(list, H - 1, info, Line(Sink).DrawSettings());
        return list[1];
    }

    // The drawing area of the window equals the background with the line colour exactly
    // on the rows of `columns`.
    void ExpectPicture(const TDrawArray &columns, bool smooth)
    {
        for (std::int32_t x = 0; x < W - 1; ++x) {
            const TMinMax c = columns[static_cast<std::size_t>(x)];
            const std::int32_t bottom = smooth && c.Min != c.Max ? c.Max - 1 : c.Max;
            for (std::int32_t y = 0; y < H - 1; ++y) {
                const bool on = y >= c.Min && y <= bottom;
                ASSERT_EQ(Graph.Screen.Pixel(Graph.Rect.Left + x, Graph.Rect.Top + y),
                          on ? Magenta : Graph.Background)
                    << x << ", " << y;
            }
        }
    }

    QWidget Parent;
    TFakeLineGraph Graph;
    TTestScale *XScale;
    TTestScale *YScale;
    TComPtr<TBufferSource> Source;
    TComPtr<ISink> Sink;
};

TEST_F(TLineDrawingTest, NewDataRedrawsWithTheXorPenColumnByColumn)
{
    for (bool smooth : {false, true}) {
        SCOPED_TRACE(smooth);
        Graph.Smooth = smooth;
        Fill([](std::int32_t k) { return std::sin(2 * std::numbers::pi * 3 * k / N); });
        NewData();
        const TDrawArray sine = Reference();
        ASSERT_NE(sine[0], EmptyColumn);
        ExpectPicture(sine, smooth);

        Fill([](std::int32_t) { return 0.0; });
        NewData();
        ExpectPicture(TDrawArray(W - 1, TMinMax{50, 50}), smooth);
        // Nothing outside the drawing area changed.
        for (std::int32_t y = 0; y < Graph.Screen.Height(); ++y) {
            EXPECT_EQ(Graph.Screen.Pixel(Graph.Rect.Left + W - 1, y), Graph.Background);
        }
        Line(Sink).SetVisible(false);
        ExpectPicture(TDrawArray(W - 1, EmptyColumn), false);
        Line(Sink).SetVisible(true);
    }
}

TEST_F(TLineDrawingTest, ChangesInsideAHoldDrawOnceAtTheEnd)
{
    Graph.OnlyOnPaint = true;
    const int before = Graph.Invalidates;
    Line(Sink).BeginUpdate();
    for (int i = 0; i < 10; ++i) {
        NewData();
    }
    EXPECT_EQ(Graph.Invalidates, before);
    Line(Sink).EndUpdate();
    EXPECT_EQ(Graph.Invalidates, before + 1);

    // The paint draws the line into the back buffer and blits once.
    Line(Sink).ClearDrawnState();
    Line(Sink).Draw();
    EXPECT_EQ(Graph.Blits, 1);
    const TDrawArray sine = Reference();
    for (std::int32_t x = 0; x < W - 1; ++x) {
        const TMinMax c = sine[static_cast<std::size_t>(x)];
        EXPECT_EQ(Graph.Back.Pixel(x, c.Min), Magenta) << x;
    }

    // Incremental: ten changes inside a hold give exactly the picture of one draw.
    Graph.OnlyOnPaint = false;
    Line(Sink).ClearDrawnState();
    Line(Sink).BeginUpdate();
    for (int i = 0; i < 10; ++i) {
        NewData();
    }
    ExpectPicture(TDrawArray(W - 1, EmptyColumn), false);
    Line(Sink).EndUpdate();
    ExpectPicture(sine, false);
}

TEST_F(TLineDrawingTest, SuppressedDrawsLeaveTheWindowAlone)
{
    for (bool *suppress : {&Graph.Pending, &Graph.Shown}) {
        *suppress = !*suppress;
        NewData();
        ExpectPicture(TDrawArray(W - 1, EmptyColumn), false);
        *suppress = !*suppress;
    }
    NewData();
    ExpectPicture(Reference(), false);
}

} // namespace
} // namespace kelvara

namespace kelvara {
namespace {

// A line of an XY graph on two test scales showing low … high, with a Y and an X source of
// n Float64 samples in that range, connected while the window is hidden.
struct TXYLine
{
    TXYLine(TFakeLineGraph &graph, double low, double high, std::int32_t n)
        : Sink(static_cast<ISink *>(CreateObject<TSinkLine>(graph)))
    {
        auto &line = *static_cast<TSinkLine *>(Sink.Get());
        for (TTestScale *scale : {&YScale, &XScale}) {
            scale->SetMinMaxVal(low, high);
            TComPtr<TBufferSource> source(NewSource());
            source->SetMinVal(low);
            source->SetMaxVal(high);
            source->SetSampleFrequency(1000);
            source->SetDataSize(n);
            Sources.push_back(source);
        }
        line.SetScale(0, &YScale);
        line.SetScale(1, &XScale);
        graph.Shown = false;
        EXPECT_EQ(Sink->ConnectSource(Sources[0].Get()), ConnectDone);
        EXPECT_EQ(Sink->ConnectSource(Sources[1].Get()), ConnectDone);
        graph.Shown = true;
    }

    QWidget Parent;
    TTestScale XScale{&Parent};
    TTestScale YScale{&Parent};
    TComPtr<ISink> Sink;
    std::vector<TComPtr<TBufferSource>> Sources; // Y, X
};

// An XY line of two ramps (X = k, Y = k) drawn into the back buffer through its own
// picture: the diagonal shows in the line colour, hiding removes it again.
TEST_F(TSinkLineTest, XYLineIsXoredIntoTheBackBuffer)
{
    constexpr std::int32_t N = 50;
    TFakeLineGraph graph(gtXY, N + 1, N + 1);
    graph.PoolColors = {Magenta};
    TXYLine xy(graph, 0, N - 1, N);
    const TComPtr<ISink> &sink = xy.Sink;
    TSinkLine &line = Line(sink);
    std::vector<TComPtr<TBufferSource>> &sources = xy.Sources;
    for (const TComPtr<TBufferSource> &source : sources) {
        for (std::int32_t k = 0; k < N; ++k) {
            source->Samples<double>()[k] = k;
        }
    }

    const auto diagonal = [&](TColor on) {
        for (std::int32_t y = 0; y < N + 1; ++y) {
            for (std::int32_t x = 0; x < N + 1; ++x) {
                // Value k lands on column k and row (N - 1) - k; the last point ends its line.
                const bool lit = x < N - 1 && y == N - 1 - x;
                ASSERT_EQ(graph.Back.Pixel(x, y), lit ? on : graph.Background) << x << ", " << y;
            }
        }
    };
    sources[0]->Changed(ChangeNewData);
    diagonal(Magenta);
    EXPECT_EQ(graph.Blits, 1);
    sources[0]->Changed(ChangeNewData);
    diagonal(Magenta);
    line.SetVisible(false);
    diagonal(graph.Background);
    (void)sink->DisconnectSources();
}

// Redrawn with new data, in lines and dots, the back buffer holds exactly its first state
// XORed with the line's whole picture of the last data: nothing of an earlier picture is
// left, wherever it lay. The back buffer starts with a pattern, so every pixel that the
// passes over the picture touched in error would show.
TEST_F(TSinkLineTest, XYRedrawsLeaveExactlyTheLastPicture)
{
    constexpr std::int32_t W = 150;
    constexpr std::int32_t H = 90;
    constexpr std::int32_t N = 3000;
    TFakeLineGraph graph(gtXY, W, H);
    graph.PoolColors = {Magenta};
    for (std::int32_t y = 0; y < H; ++y) {
        graph.Back.HorizontalSpan(0, W, y, ColorFromRGB(y * 2, 255 - y, 40), TPenMode::pmCopy);
    }
    const QImage first = graph.Back.Image().copy();
    TXYLine xy(graph, -1, 1, N);
    const TComPtr<ISink> &sink = xy.Sink;
    TSinkLine &line = Line(sink);
    std::vector<TComPtr<TBufferSource>> &sources = xy.Sources;

    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct
    {
        const char *Name;
        double FX, FY; // periods over the record; X jumps between its edges for FX < 0
        double Scale;  // of the curve; beyond 1 it leaves the picture
        TDrawStyle Style;
    } shapes[] = {{"curve", 2, 3, 0.9, dsLinearInterpolation},
                  {"another curve", 5, 1, 0.5, dsLinearInterpolation},
                  {"leaving the picture", 1, 4, 3, dsLinearInterpolation},
                  {"jumps across it", -9, 1, 0.95, dsLinearInterpolation},
                  {"dots", 7, 2, 1, dsDot},
                  {"one pixel", 0, 0, 0, dsLinearInterpolation}};
    for (const auto &shape : shapes) {
        SCOPED_TRACE(shape.Name);
        line.DrawStyle = shape.Style;
        for (std::int32_t k = 0; k < N; ++k) {
            const double t = 2 * std::numbers::pi * k / N;
            const double sx = std::sin(std::fabs(shape.FX) * t);
            sources[1]->Samples<double>()[k] =
                shape.Scale * (shape.FX < 0 ? (sx < 0 ? -1 : 1) : sx);
            sources[0]->Samples<double>()[k] = shape.Scale * std::cos(shape.FY * t);
        }
        sources[0]->Samples<double>()[N / 2] = nan; // a gap
        const QImage previous = graph.Back.Image().copy();
        graph.BlitRects.clear();
        sources[0]->Changed(ChangeNewData);
        // The window is sent only the changed rectangles: every pixel that changed lies in one.
        const auto sent = [&](std::int32_t x, std::int32_t y) {
            return std::any_of(graph.BlitRects.begin(), graph.BlitRects.end(), [&](const TRect &r) {
                return x >= r.Left && x < r.Right && y >= r.Top && y < r.Bottom;
            });
        };
        for (std::int32_t y = 0; y < H; ++y) {
            for (std::int32_t x = 0; x < W; ++x) {
                if (graph.Back.Image().pixel(x, y) != previous.pixel(x, y)) {
                    ASSERT_TRUE(sent(x, y)) << x << ", " << y;
                }
            }
        }

        TSurface picture(W, H);
        TCanvas canvas(picture);
        canvas.Pen = {Magenta ^ graph.Background, 1, TPenStyle::psSolid, TPenMode::pmCopy};
        line.DrawXY(canvas, {0, 0, W - 1, H - 1});
        std::int32_t lit = 0;
        for (std::int32_t y = 0; y < H; ++y) {
            for (std::int32_t x = 0; x < W; ++x) {
                const QRgb p = picture.Image().pixel(x, y);
                lit += (p & 0xFFFFFF) != 0 ? 1 : 0;
                ASSERT_EQ(graph.Back.Image().pixel(x, y), first.pixel(x, y) ^ (p & 0xFFFFFF))
                    << x << ", " << y;
            }
        }
        EXPECT_EQ(lit > 0, shape.Scale != 0); // one pixel draws nothing: no line has length
    }
    line.SetVisible(false);
    EXPECT_EQ(graph.Back.Image(), first);
    (void)sink->DisconnectSources();
}

} // namespace
} // namespace kelvara
