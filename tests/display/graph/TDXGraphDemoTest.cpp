#include "GraphPictures.h"
#include "display/graph/TDXView.h"
#include "display/graph/TMinMaxScrollBar.h"
#include "display/lines/TCoupledScale.h"
#include "display/lines/TSourceTimeScale.h"
#include "instruments/demo/DemoScopeTestSupport.h"
#include "ui/base/TJxImageList.h"

#include <QAction>
#include <QCoreApplication>
#include <QMenu>
#include <QStringList>

#include <cmath>
#include <gtest/gtest.h>

namespace kelvara {
namespace {

namespace ins = instrument_index;

// The demonstration oscilloscope fed by the demonstration generator (100 kHz, 2 V), its
// first channel shown as a line on a left scale of the first graph of a graph window; the
// graph draws incrementally or through its back buffer (the parameter).
class DXGraphDemoTest : public test::DemoScopeFixture, public ::testing::WithParamInterface<bool>
{
protected:
    DXGraphDemoTest()
    {
        InitializeGlobalImages();
        InitializeDisplayGraph();
        View = std::make_unique<TDXView>();
        View->resize(400, 300);
        TDXGraph &graph = *View->GetGraph(0);
        graph.resize(400, 300);
        graph.SetDrawOnlyOnPaint(GetParam());
        Pictures = std::make_unique<testing::TGraphPictures>(graph);

        MakeScope(u"CS31");
        Generator = CreateObject<TDemoFG>(u"CS31");
        GeneratorHold = Generator->Self();
        Generator->GetCurrent(FG);
        FG->SetOutputOn(true);
        FG->SetAmplitude(2);
        FG->SetFrequency(100000);
        FG->SetOffset(0);
        FG->StartCount(-1);
        Scope->SetDemoGenerator(Generator);
        Channel(0).SetDemoSignalSource(TDemoSignalSource::dssFunctionGenerator);
    }
    ~DXGraphDemoTest() override
    {
        if (LineSink) {
            (void)LineSink->DisconnectSources();
        }
        LineSink = nullptr;
        View.reset();
        // The scales the view let go are deleted later: here, while the scope they hold
        // and its message loop still exist.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        Pictures.reset();
        FinalizeDisplayGraph();
        FinalizeGlobalImages();
    }

    TSinkLine &Line() const { return *static_cast<TSinkLine *>(LineSink.Get()); }

    // Channel 1 as a line of the graph on a new left scale.
    TComPtr<ISource> ShowChannel()
    {
        TDXGraph &graph = Pictures->Graph;
        const TComPtr<ISource> channel = Query<ISource>(Scope->ChannelObject(0)->Self());
        LineSink = graph.NewLine();
        EXPECT_EQ(LineSink->ConnectSource(channel.Get()), ConnectDone);
        EXPECT_TRUE(
            Line().Connect(dynamic_cast<TCoupledScale *>(graph.NewScale(TObjectPosition::opLeft))));
        return channel;
    }

    // The graph's picture is its background, as it shows with the line hidden (the scale
    // sizes itself to its range), and the line's columns in its colour.
    void ExpectPictureOverItsBackground(const TDrawArray &columns)
    {
        const QImage shot = Pictures->Graph.Snapshot();
        Line().SetVisible(false);
        Pictures->TakeBackground();
        Line().SetVisible(true);
        Pictures->ExpectPicture(columns, ColorToRGB(Line().Color()), shot);
    }

    std::unique_ptr<TDXView> View;
    std::unique_ptr<testing::TGraphPictures> Pictures;
    TDemoFG *Generator = nullptr;
    TComPtr<IInterface> GeneratorHold;
    TComPtr<IFGSettings> FG;
    TComPtr<ISink> LineSink;
};

TEST_P(DXGraphDemoTest, TheScopesMeasurementIsDrawnAndFlattensWhenTheGeneratorStops)
{
    const TComPtr<ISource> channel = Query<ISource>(Scope->ChannelObject(0)->Self());
    LineSink = Pictures->Graph.NewLine();
    ASSERT_EQ(LineSink->ConnectSource(channel.Get()), ConnectDone);
    auto *scale = dynamic_cast<TCoupledScale *>(Pictures->Graph.NewScale(TObjectPosition::opLeft));
    ASSERT_NE(scale, nullptr);
    ASSERT_TRUE(Line().Connect(scale));
    // The scale took room from the draw area; nothing is measured yet. From this first
    // paint on, the incremental mode draws on the screen at once.
    Pictures->TakeBackground();
    ASSERT_EQ(Instrument().Put(ins::MeasureCount, -1), S_OK);
    Loop.AdvanceTime(2000);

    ASSERT_GT(channel->GetDataSize(), 0);
    const TDrawArray last = Pictures->Reference(Line());
    // The sine crosses the draw area: at least half of its rows are lit somewhere.
    const auto [low, high] = std::minmax_element(
        last.begin(), last.end(), [](TMinMax a, TMinMax b) { return a.Min < b.Min; });
    ASSERT_GE(high->Min - low->Min, (Pictures->Graph.DrawRect().Height()) / 4);
    ExpectPictureOverItsBackground(last);

    // After the generator stops, the line lies within 1 mV and one step around 0 V.
    FG->Stop();
    Loop.AdvanceTime(500);
    const double step = (channel->GetMaxVal() - channel->GetMinVal()) / 4095;
    const TRect &r = Pictures->Graph.DrawRect();
    const double rows = r.Bottom - r.Top;
    const auto row = [&](double v) {
        return (scale->MaxVal() - v) / (scale->MaxVal() - scale->MinVal()) * rows;
    };
    const TDrawArray flat = Pictures->Reference(Line());
    ExpectPictureOverItsBackground(flat);
    for (const TMinMax c : flat) {
        ASSERT_GE(c.Min, std::floor(row(0.001 + step)));
        ASSERT_LE(c.Max, std::ceil(row(-0.001 - step)));
    }
    ASSERT_EQ(Instrument(TSettingsGroup::sgCur).Put(ins::RemainingMeasureCount, 0), S_OK);
}

TEST_P(DXGraphDemoTest, TheScrollBarChoosesThePartOfTheMeasurementTheLineShows)
{
    TDXGraph &graph = Pictures->Graph;
    const TComPtr<ISource> channel = ShowChannel();
    // The channel gave the graph its time axis.
    auto *base = dynamic_cast<TSourceTimeScale *>(graph.BaseScale());
    ASSERT_NE(base, nullptr);
    EXPECT_GE(base->IndexOfSource(channel.Get()), 0);
    ASSERT_EQ(Instrument().Put(ins::MeasureCount, 1), S_OK);
    Loop.AdvanceTime(2000);
    ASSERT_GT(channel->GetDataSize(), 0);
    const TDrawArray whole = Pictures->Reference(Line());
    ExpectPictureOverItsBackground(whole);

    // The first quarter of the record spreads over the draw area; the base axis follows.
    graph.ScrollBar().SetMinMax(0, 0.25);
    EXPECT_EQ(graph.BaseScale()->Bounds(), (TBounds{0, 0.25}));
    const TDrawArray quarter = Pictures->Reference(Line());
    EXPECT_NE(quarter, whole);
    ExpectPictureOverItsBackground(quarter);
}

TEST_P(DXGraphDemoTest, TheValueWindowMeasuresTheChannelAfterTheTrigger)
{
    TDXGraph &graph = Pictures->Graph;
    const TComPtr<ISource> channel = ShowChannel();
    graph.SetShowValueWindow(true);
    ASSERT_NE(graph.ValueCollection(), nullptr);
    // Without vertical cursors the collection measures the record after the trigger.
    graph.SetShowVCursors(false);
    ASSERT_EQ(Instrument().Put(ins::MeasureCount, -1), S_OK);
    Loop.AdvanceTime(2000);

    IValueCollection &values = *graph.ValueCollection();
    const auto cell = [&](TStdMeasurement member) {
        for (std::int32_t row = 0; row < values.GetMeasurementCount(); ++row) {
            TMeasurement m;
            values.GetMeasurement(row, m);
            if (m.nStdNum == static_cast<std::int32_t>(member)) {
                return values.GetSourceValueFromArray(row, 0);
            }
        }
        return std::nan("");
    };
    EXPECT_NEAR(cell(TStdMeasurement::smFrequency), 100000, 1000);
    EXPECT_TRUE(std::isfinite(cell(TStdMeasurement::smRMS)));
    EXPECT_TRUE(std::isfinite(cell(TStdMeasurement::smMaxMinMin)));
    graph.SetShowValueWindow(false);
    ASSERT_EQ(Instrument(TSettingsGroup::sgCur).Put(ins::RemainingMeasureCount, 0), S_OK);
}

// Channels 1 and 2 of the scope share its measurement time: the time axis's click menu lists
// its presets once, with one entry for a value of the user's own.
TEST_P(DXGraphDemoTest, TheTimeAxisMenuListsTheScopesMeasurementTimesOnceForTwoOfItsChannels)
{
    TDXGraph &graph = Pictures->Graph;
    const TComPtr<ISource> first = ShowChannel();
    const TComPtr<ISource> second = Query<ISource>(Scope->ChannelObject(1)->Self());
    const TComPtr<ISink> secondLine = graph.NewLine();
    ASSERT_EQ(secondLine->ConnectSource(second.Get()), ConnectDone);
    ASSERT_TRUE(
        static_cast<TSinkLine *>(secondLine.Get())
            ->Connect(dynamic_cast<TCoupledScale *>(graph.NewScale(TObjectPosition::opLeft))));
    auto *base = dynamic_cast<TSourceTimeScale *>(graph.BaseScale());
    ASSERT_NE(base, nullptr);
    ASSERT_GE(base->IndexOfSource(first.Get()), 0);
    ASSERT_GE(base->IndexOfSource(second.Get()), 0);

    // A channel switched off and on again changes the shortest measurement time: the
    // instrument announces its list of measurement times again while the menu shows it.
    ChannelSettings(1).SetEnabled(false);
    Loop.AdvanceTime(100);
    ChannelSettings(1).SetEnabled(true);
    Loop.AdvanceTime(100);

    QStringList texts;
    int checked = 0;
    for (const QAction *action : base->MeasurementTimeMenu()->actions()) {
        if (!action->isSeparator()) {
            texts << action->text();
            checked += action->isChecked() ? 1 : 0;
        }
    }
    ASSERT_GT(texts.size(), 2);
    EXPECT_EQ(1, texts.filter(QStringLiteral("Custom value")).size())
        << texts.join(u'|').toStdString();
    EXPECT_EQ(0, QStringList(texts).removeDuplicates()) << texts.join(u'|').toStdString();
    EXPECT_LE(checked, 1);
    (void)secondLine->DisconnectSources();
}

INSTANTIATE_TEST_SUITE_P(BothModes,
                         DXGraphDemoTest,
                         ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool> &info) {
                             return info.param ? "ThroughTheBackBuffer" : "Incremental";
                         });

} // namespace
} // namespace kelvara
