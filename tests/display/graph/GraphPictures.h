#pragma once

#include "display/graph/TDXGraph.h"
#include "display/graph/TGridSettings.h"
#include "display/lines/TCustomScale.h"
#include "display/lines/TSinkLine.h"
#include "display/lines/kernels/LineColumnsReference.h"
#include "platform/gui/SystemColors.h"
#include "signals/ISource.h"
#include "signals/SignalFlags.h"

#include <QImage>
#include <QWidget>

#include <gtest/gtest.h>

namespace kelvara::testing {

// A line colour that none of the graph's own colours uses.
inline constexpr TColor Magenta = 0xFF00FF;

// Pictures of a shown graph on black with a grey grid: lines on a Y scale of the test's
// own, the reference columns of a line's data, and the comparison of the graph's picture
// with the background and those columns.
class TGraphPictures
{
public:
    // Shows the graph's window; the graph has its final size.
    explicit TGraphPictures(TDXGraph &graph)
        : Graph(graph)
    {
        Graph.Settings().SetBackGndColor(0x000000);
        Graph.Settings().GridSettings().SetColor(0xC0C0C0);
        Graph.window()->show();
        TakeBackground();
        YScale = new TCustomScale(&Parent);
        YScale->SetMinMaxVal(-1, 1);
    }

    // The graph's picture without lines: after a change of the draw rect.
    void TakeBackground() { Background = Graph.Snapshot(); }

    // A new line of the graph on YScale showing `source`; the caller holds the line.
    // The first line's source gets the graph its base scale, which takes room from the
    // draw area: the background is taken with it.
    TComPtr<ISink> Show(ISource *source)
    {
        if (Graph.BaseScale() == nullptr) {
            Graph.NewBaseScale();
            TakeBackground();
        }
        TComPtr<ISink> sink = Graph.NewLine();
        static_cast<TSinkLine *>(sink.Get())->SetScale(0, YScale);
        EXPECT_EQ(sink->ConnectSource(source), ConnectDone);
        return sink;
    }

    // The columns of the reference loops for the line's source as it is now.
    TDrawArray Reference(TSinkLine &line) const
    {
        const TRect &r = Graph.DrawRect();
        const TLineSourceInfo info = LineSourceInfo(*line.GetSource(0));
        const auto columns = static_cast<std::size_t>(r.Right - r.Left);
        TDrawList list{TDrawArray(columns, EmptyColumn), TDrawArray(columns, EmptyColumn)};
        reference::ReferenceDrawArray(list, r.Bottom - r.Top, info, line.DrawSettings());
        return list[1];
    }

    TColor At(const QImage &shot, std::int32_t x, std::int32_t y) const
    {
        const std::int32_t b = Graph.BorderWidth();
        return PixelToColor(shot.pixel(x + b, y + b));
    }

    // The drawing area (all columns but the last, all rows but the last) equals the
    // background with the XOR pen of `color` exactly on the rows of `columns`, the bottom
    // row left out where smoothing applies.
    void ExpectPicture(const TDrawArray &columns, TColor color)
    {
        ExpectPicture(columns, color, Graph.Snapshot());
    }
    void ExpectPicture(const TDrawArray &columns, TColor color, const QImage &shot)
    {
        const TRect &r = Graph.DrawRect();
        const bool smooth = Graph.Settings().SmoothDrawing();
        for (std::int32_t x = 0; x < r.Right - r.Left; ++x) {
            const TMinMax c = columns[static_cast<std::size_t>(x)];
            const std::int32_t bottom = smooth && c.Min != c.Max ? c.Max - 1 : c.Max;
            for (std::int32_t y = 0; y < r.Bottom - r.Top; ++y) {
                const TColor before = At(Background, r.Left + x, r.Top + y);
                const bool on = y >= c.Min && y <= bottom;
                ASSERT_EQ(At(shot, r.Left + x, r.Top + y), on ? before ^ color : before)
                    << x << ", " << y;
            }
        }
    }

    TDXGraph &Graph;
    QWidget Parent;
    QImage Background;
    TCustomScale *YScale = nullptr;
};

} // namespace kelvara::testing
