/*
 * Stands in for the graph around a line, so that line code can run without a real graph window.
 * Calls from a line are answered from public fields that a test sets beforehand, and many are
 * recorded in counters and lists that it reads afterwards. Drawing goes to two surfaces through
 * their canvases, while a blit request is only counted and copies nothing from back to screen.
 * Lines are kept as plain pointers in registration order, which also gives their index.
 */
#pragma once

#include "display/lines/TCoupledScale.h"
#include "display/lines/TLineGraph.h"
#include "display/lines/TScalePopupMenu.h"
#include "display/lines/TScalePopupMenuView.h"
#include "display/lines/TSinkLine.h"
#include "foundation/IJXObject.h"
#include "platform/gui/TCanvas.h"
#include "platform/gui/TSurface.h"
#include "signals/ISource.h"

#include <algorithm>
#include <vector>

namespace kelvara::testing {

// A graph for lines: a window surface with the draw rect inside it, a back buffer, a pool
// of numbered colours, and counters of what the lines ask of it.
class TFakeLineGraph : public TLineGraph
{
public:
    // The draw rect (inclusive) sits at (3, 2) in a window two pixels larger each way.
    TFakeLineGraph(TGraphType type, std::int32_t w, std::int32_t h)
        : Type(type)
        , Rect{3, 2, 3 + w - 1, 2 + h - 1}
        , Screen(w + 5, h + 4)
        , Back(w, h)
        , ScreenCanvasObject(Screen)
        , BackCanvasObject(Back)
    {
        // Both surfaces start in the background colour, so a pixel that differs later has been
        // drawn on. Background already has its value here, since all members are initialised
        // before the constructor body runs.
        Screen.FillRect({0, 0, w + 5, h + 4}, Background, TPenMode::pmCopy);
        Back.FillRect({0, 0, w, h}, Background, TPenMode::pmCopy);
    }

    TGraphType GraphType() const override { return Type; }
    TDrawStyle LineDrawStyle() const override { return Style; }
    std::int32_t GraphIndex() const override { return 1; }
    bool IsUpdating() const override { return Updating; }
    void RegisterLine(TSinkLine &line) override { Lines.push_back(&line); }
    void UnregisterLine(TSinkLine &line) noexcept override
    {
        // Closes the gap, so lines registered later move down one index. A line that is not
        // registered leaves the list as it is.
        Lines.erase(std::remove(Lines.begin(), Lines.end(), &line), Lines.end());
    }
    std::int32_t IndexOfLine(const TSinkLine &line) const override
    {
        const auto it = std::find(Lines.begin(), Lines.end(), &line);
        return it == Lines.end() ? -1 : static_cast<std::int32_t>(it - Lines.begin());
    }
    std::int32_t LineCount() const override { return static_cast<std::int32_t>(Lines.size()); }
    std::int32_t LoadedLineCount() const override { return Loaded; }
    // Goes round the pool: with three colours the fourth call gives the first one again. Returned
    // colours are only recorded and do not change what comes next. The pool must not be empty,
    // because its size is the divisor.
    TColor TakePoolColor() override { return PoolColors[Taken++ % PoolColors.size()]; }
    void ReturnPoolColor(TColor color) noexcept override { Returned.push_back(color); }
    void LineColorChanged(TSinkLine &) override { ++ColorChanges; }
    void LineSourceConnected(TSinkLine &) override {}
    void LineSourcesChanged(TSinkLine &) override {}
    void LineSourceDisconnecting(TSinkLine &, std::int32_t) override {}
    void LineSourceDisconnected(TSinkLine &) override {}
    void MeasureLine(TSinkLine &) override {}
    bool HoldsSubObject(IInterface *object) const override
    {
        // One COM object can be reached through different interface pointers, so both sides are
        // reduced to their identity before they are compared.
        const TComPtr<IInterface> identity = Identity(object);
        return std::any_of(SubObjects.begin(), SubObjects.end(), [&](const auto &held) {
            return Identity(held.Get()).Get() == identity.Get();
        });
    }
    // A coupled scale on `side` when the fake makes scales (ScaleParent set), else null.
    TCustomScale *NewScale(TObjectPosition side) override
    {
        // The side is recorded even when no scale is made, so a test can check the request without
        // supplying a parent widget.
        NewScaleSides.push_back(side);
        if (ScaleParent == nullptr) {
            return nullptr;
        }
        auto *scale = new TCoupledScale(*this, ScaleParent);
        scale->SetSide(side);
        // Ctrl is read at the moment of the call, so changing the field also affects scales
        // already made. The lambda holds this, so the fake must still exist whenever a scale calls
        // it.
        scale->CtrlDown = [this] { return Ctrl; };
        scale->SetScalePopup(Popup, PopupView);
        return scale;
    }
    TCustomScale *BaseScale() const override { return XScale; }
    TBounds RecordBounds() const override { return Record; }
    const TRect &DrawRect() const override { return Rect; }
    bool WindowShown() const override { return Shown; }
    bool PaintPending() const override { return Pending; }
    bool DrawOnlyOnPaint() const override { return OnlyOnPaint; }
    bool DrawXOR() const override { return XorOnPaint; }
    TCanvas &BackCanvas() override { return BackCanvasObject; }
    TCanvas &ScreenCanvas() override { return ScreenCanvasObject; }
    void RequestBackBlit() override
    {
        // While a hold is open, requests merge into one flag: two requests inside a hold count as
        // one blit.
        if (BlitHolds > 0) {
            BlitPending = true;
        } else {
            ++Blits;
        }
    }
    void RequestBackBlitOf(std::span<const TRect> changed) override
    {
        // Replaces the rectangles of the previous request. They are stored at once, even when the
        // blit itself is held back.
        BlitRects.assign(changed.begin(), changed.end());
        RequestBackBlit();
    }
    void InvalidateGraph() override { ++Invalidates; }
    TColor BackgroundColor() const override { return Background; }
    bool SmoothDrawing() const override { return Smooth; }
    bool ShowMarkers() const override { return false; }

    bool GraphDestroying() const override { return false; }
    bool AcceptsSource(ISource *source) override { return source != nullptr && Accepts; }
    TComPtr<ISource> SourceForGraph(ISource *source) override { return TComPtr<ISource>(source); }
    WideString SourceDisplayName(ISource *source) override
    {
        const TComPtr<IJXObject> object = Query<IJXObject>(source);
        return object ? object->GetName() : WideString();
    }
    bool ShowsHCursors() const override { return HCursors; }
    void UpdateHCursors() override { ++HCursorUpdates; }
    void SetVisibleAxisBounds(ISource *, double low, double high) override
    {
        AxisBounds.push_back({low, high});
    }
    void HoldBlit() override { ++BlitHolds; }
    void ReleaseBlit() override
    {
        // Only the release that brings the count to 0 lets a pending blit through. After two holds
        // and one request, the first release leaves 1 and does nothing, and the second adds one
        // blit. Each release needs a hold before it.
        if (--BlitHolds == 0 && BlitPending) {
            BlitPending = false;
            ++Blits;
        }
    }
    void AddSubObject(IInterface *object) override { SubObjects.emplace_back(object); }
    TComPtr<ISink> NewLine() override
    {
        return TComPtr<ISink>(static_cast<ISink *>(CreateObject<TSinkLine>(*this)));
    }
    // The count is back at 0 when each begin has had its end. It does not drive IsUpdating, which
    // answers from the Updating field.
    void BeginUpdate() override { ++GraphUpdates; }
    void EndUpdate() override { --GraphUpdates; }
    bool MakesReferences() const override { return References; }
    void CreateRef(TSinkLine &line) override { Refs.push_back(&line); }
    void LineVisibilityChanged() override { ++VisibilityChanges; }

    TGraphType Type;
    bool References = true;
    // The rectangles of the last partial blit request.
    std::vector<TRect> BlitRects;
    TDrawStyle Style = dsNoInterpolation;
    TRect Rect;
    // The canvases are constructed from these surfaces, so the surfaces must stay declared before
    // them: members are initialised in declaration order, whatever the order of the initialiser
    // list.
    TSurface Screen;
    TSurface Back;
    TCanvas ScreenCanvasObject;
    TCanvas BackCanvasObject;
    TColor Background = 0x202020;
    bool Updating = false;
    bool Shown = true;
    bool Pending = false;
    bool OnlyOnPaint = false;
    bool XorOnPaint = false;
    bool Smooth = false;
    // Set by the test and not derived from Lines, so the loaded count can differ from the
    // registered count.
    std::int32_t Loaded = 0;
    TCustomScale *XScale = nullptr;
    TBounds Record{0, 1};
    std::vector<TSinkLine *> Lines;
    std::vector<TColor> PoolColors{0x0000FF, 0x00FF00, 0xFF0000};
    std::size_t Taken = 0;
    std::vector<TColor> Returned;
    std::vector<TObjectPosition> NewScaleSides;
    int ColorChanges = 0;
    int Blits = 0;
    int Invalidates = 0;

    QWidget *ScaleParent = nullptr;
    TScalePopupMenu *Popup = nullptr;
    TScalePopupMenuView *PopupView = nullptr;
    bool Ctrl = false;
    bool Accepts = true;
    bool HCursors = false;
    int HCursorUpdates = 0;
    std::vector<TBounds> AxisBounds;
    int BlitHolds = 0;
    bool BlitPending = false;
    std::vector<TComPtr<IInterface>> SubObjects;
    int GraphUpdates = 0;
    std::vector<TSinkLine *> Refs;
    int VisibilityChanges = 0;
};

} // namespace kelvara::testing
