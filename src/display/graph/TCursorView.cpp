/*
 * Turns the events of a value collection into one OnChange and draws the collection's current
 * texts on a canvas on request. The constructor takes the events, and they all end in Changed,
 * which passes the view on as sender. No reading is kept here: PrintTo fetches and places the
 * texts anew at each call. Release ends the link, after which PrintTo draws nothing.
 */
#include "display/graph/TCursorView.h"

#include "common/ui/CanvasDrawing.h"
#include "display/graph/TGraphSettings.h"
#include "display/graph/core/CursorViewLayout.h"
#include "display/graph/core/TValueCollection.h"
#include "display/lines/TScaleSettings.h"
#include "platform/gui/TCanvas.h"

namespace kelvara {

TCursorView::TCursorView(QObject *owner, TValueCollection *valueCollection)
    : QObject(owner)
    , FValueCollection(valueCollection)
{
    TValueCollection &c = *valueCollection;
    const TNotifyEvent changed(this, &TCursorView::Changed);
    const TNotifyIndex changedIndex(this, &TCursorView::ChangedIndex);
    const TNotify2Index changedIndex2(this, &TCursorView::ChangedIndex2);
    c.OnMeasurementAdded = changedIndex;
    c.OnMeasurementRemoving = changedIndex;
    c.OnStdMeasurementsChanged = changed;
    c.OnAllowedStdMeasurementsChanged = changed;
    c.OnSourceColumnChanged = changedIndex;
    c.OnSourceNameChanged = changedIndex;
    c.OnSourceResolutionChanged = changedIndex2;
    c.OnSourceValueChanged = changedIndex2;
    c.OnMeasurementEnabledChanged = changedIndex2;
    c.OnUnitChanged = changedIndex2;
    c.OnMinMaxValChanged = changed;
    c.OnDomainChanged = changed;
    c.OnCaptionChanged = changed;
    c.OnReleaseContainer = TNotifyEvent(this, &TCursorView::ReleaseContainer);
}

TCursorView::~TCursorView()
{
    Release();
}

// Empties the same events the constructor took, so the two lists must stay in step: one left out
// would let the collection call a deleted view. A second call returns at once, as when the
// destructor follows ReleaseContainer.
void TCursorView::Release() noexcept
{
    if (!FValueCollection) {
        return;
    }
    TValueCollection &c = *FValueCollection;
    c.OnMeasurementAdded = {};
    c.OnMeasurementRemoving = {};
    c.OnStdMeasurementsChanged = {};
    c.OnAllowedStdMeasurementsChanged = {};
    c.OnSourceColumnChanged = {};
    c.OnSourceNameChanged = {};
    c.OnSourceResolutionChanged = {};
    c.OnSourceValueChanged = {};
    c.OnMeasurementEnabledChanged = {};
    c.OnUnitChanged = {};
    c.OnMinMaxValChanged = {};
    c.OnDomainChanged = {};
    c.OnCaptionChanged = {};
    c.OnReleaseContainer = {};
    FValueCollection = nullptr;
}

void TCursorView::Changed(TObject * /*sender*/)
{
    if (OnChange) {
        OnChange(this);
    }
}

// The index is dropped because the readout is laid out as a whole; there is no single row to
// refresh.
void TCursorView::ChangedIndex(TObject *sender, std::int32_t /*index*/)
{
    Changed(sender);
}

void TCursorView::ChangedIndex2(TObject *sender, std::int32_t /*index1*/, std::int32_t /*index2*/)
{
    Changed(sender);
}

void TCursorView::ReleaseContainer(TObject * /*sender*/)
{
    Release();
}

void TCursorView::PrintTo(TCanvas &canvas, const TRect &rect, const TObject *looks) const
{
    if (!FValueCollection) {
        return;
    }
    // The canvas belongs to the caller, so the font and brush changed below are put back at the
    // end.
    const TFont savedFont = canvas.Font;
    const TBrush savedBrush = canvas.Brush;
    const auto *settings = dynamic_cast<const TGraphSettings *>(looks);
    // The cast gives null for null looks as well as for looks of another type, and both lead to
    // white.
    canvas.Font.Color = settings && settings->ScaleSettings().AlwaysUseDefaultColor()
                            ? settings->ScaleSettings().DefaultTextColor()
                            : clWhite;
    canvas.Brush.Style = TBrushStyle::bsClear;
    const std::int32_t margin = TextWidthW(canvas, u"A");
    // Kept as a double so that the quarter is not lost: a text height of 13 gives rows of 16.25.
    const double rowHeight = 1.25 * TextHeightW(canvas, u"A");
    const TCursorViewTexts texts = CursorViewTexts(*FValueCollection);
    const std::vector<TCursorViewText> placed =
        CursorViewLayout(texts,
                         {rect.Left, rect.Top},
                         margin,
                         rowHeight,
                         LegendReplacesSourceCol,
                         [&canvas](const WideString &text) { return TextWidthW(canvas, text); });
    for (const TCursorViewText &text : placed) {
        CanvasTextOutW(canvas, text.X, text.Y, text.Text);
    }
    canvas.Font = savedFont;
    canvas.Brush = savedBrush;
}

} // namespace kelvara
