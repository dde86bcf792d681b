#pragma once

#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QString>
#include <QTextItem>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

namespace kelvara::testing {

// The texts a widget draws when it paints, as its own paint code and its style draw them:
// each run of text with the width it takes and the width of it that its painter's clip lets
// show. Rendering a widget here measures what the user sees without any routine of the program
// that sizes the widget. Main thread.
class TDrawnTexts : public QPaintDevice
{
public:
    struct TRun
    {
        QString Text;
        // The run's width and the part of it inside the clip, in the widget's pixels.
        double Width = 0;
        double ShownWidth = 0;
    };

    explicit TDrawnTexts(const QWidget &widget)
        : FSize(widget.size())
        , FDpiX(widget.logicalDpiX())
        , FDpiY(widget.logicalDpiY())
    {
        // The const widget paints as it would on the screen.
        const_cast<QWidget &>(widget).render(this);
    }
    ~TDrawnTexts() override = default;

    const std::vector<TRun> &Runs() const noexcept { return FEngine.Runs; }

    // How many pixels `text` needs beyond what shows of it: 0 when one run draws it whole and
    // unclipped; the missing width of the run that draws it clipped; nullopt when no run draws
    // it whole (it was shortened, elided, or not drawn at all).
    std::optional<int> MissingWidthOf(const QString &text) const
    {
        for (const TRun &run : FEngine.Runs) {
            if (run.Text == text) {
                return static_cast<int>(std::ceil(run.Width - run.ShownWidth - 0.5));
            }
        }
        return std::nullopt;
    }
    // The texts drawn, joined by " | ", for messages.
    QString Joined() const
    {
        QStringList texts;
        for (const TRun &run : FEngine.Runs) {
            texts << run.Text;
        }
        return texts.join(QStringLiteral(" | "));
    }

    QPaintEngine *paintEngine() const override { return &FEngine; }

protected:
    int metric(PaintDeviceMetric metric) const override
    {
        switch (metric) {
        case PdmWidth:
            return FSize.width();
        case PdmHeight:
            return FSize.height();
        case PdmDpiX:
        case PdmPhysicalDpiX:
            return FDpiX;
        case PdmDpiY:
        case PdmPhysicalDpiY:
            return FDpiY;
        case PdmWidthMM:
            return FSize.width() * 254 / (10 * FDpiX);
        case PdmHeightMM:
            return FSize.height() * 254 / (10 * FDpiY);
        case PdmDepth:
            return 32;
        case PdmNumColors:
            return 0x7fffffff;
        case PdmDevicePixelRatio:
            return 1;
        case PdmDevicePixelRatioScaled:
            return static_cast<int>(devicePixelRatioFScale());
        default:
            return QPaintDevice::metric(metric);
        }
    }

private:
    // Keeps the text runs and ignores every other drawing.
    class TEngine : public QPaintEngine
    {
    public:
        TEngine()
            : QPaintEngine(QPaintEngine::AllFeatures)
        {}
        bool begin(QPaintDevice *) override { return true; }
        bool end() override { return true; }
        void updateState(const QPaintEngineState &) override {}
        void drawPixmap(const QRectF &, const QPixmap &, const QRectF &) override {}
        void drawPath(const QPainterPath &) override {}
        void drawPolygon(const QPointF *, int, PolygonDrawMode) override {}
        void drawTextItem(const QPointF &at, const QTextItem &item) override
        {
            const QTransform &transform = painter()->transform();
            const QRectF run(
                at.x(), at.y() - item.ascent(), item.width(), item.ascent() + item.descent());
            QRectF shown = run;
            if (painter()->hasClipping()) {
                shown = run.intersected(painter()->clipBoundingRect());
            }
            Runs.push_back({item.text(),
                            transform.mapRect(run).width(),
                            shown.isValid() ? transform.mapRect(shown).width() : 0.0});
        }
        Type type() const override { return QPaintEngine::User; }

        std::vector<TRun> Runs;
    };

    QSize FSize;
    int FDpiX;
    int FDpiY;
    mutable TEngine FEngine;
};

} // namespace kelvara::testing
