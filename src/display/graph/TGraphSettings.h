#pragma once

#include "foundation/TAssignablePersistent.h"
#include "platform/rtl/TColor.h"
#include "platform/rtl/WideString.h"

#include <cstdint>
#include <memory>
#include <span>

namespace kelvara {

class TCommentSettings;
class TGridSettings;
class TScaleSettings;

// What graph settings bound to a graph change on it; the graph implements it.
class TGraphLooksTarget
{
public:
    virtual ~TGraphLooksTarget() = default;

    // The grid's own colour settings, which the bound graph settings share.
    virtual TGridSettings &GridSettings() = 0;
    // Releases the back buffer and paints everything again.
    virtual void RedrawAll() = 0;
    // The checked state of the legend and marker commands.
    virtual void SetLegendChecked(bool checked) = 0;
    virtual void SetMarkersChecked(bool checked) = 0;
    // Switches smooth drawing: stores it in the settings (StoreSmoothDrawing), updates the
    // command and repaints.
    virtual void SetSmoothDrawingState(bool on) = 0;
    // Every scale of the left, right and bottom containers, and every comment, takes a copy
    // of these settings.
    virtual void ApplyScaleSettings(const TScaleSettings &settings) = 0;
    virtual void ApplyCommentSettings(const TCommentSettings &settings) = 0;
};

// The looks of a graph: background and cursor colours (0x00BBGGRR; cursors are drawn XOR
// with the background), legend and point markers, smooth drawing of time and spectrum
// lines, and the colours of grid, scales and comments. Bound settings belong to a graph and
// show every change on it at once; free ones are the colour schemes and the working looks.
// Assign copies the published properties (not SmoothDrawing); the object properties are
// copied into the existing objects. Owned by the graph or by the looks tables; main thread.
class TGraphSettings : public TAssignableComponent
{
public:
    KELVARA_PUBLISHED_CLASS

    // Bound to `graph` (sharing its grid's settings) or free (nil, own grid settings).
    explicit TGraphSettings(TGraphLooksTarget *graph = nullptr);
    ~TGraphSettings() override;

    TGraphLooksTarget *Graph() const noexcept { return FGraph; }

    TColor BackGndColor() const noexcept { return FBackGndColor; }
    void SetBackGndColor(TColor value);
    TColor CursorColor() const noexcept { return FCursorColor; }
    void SetCursorColor(TColor value);
    bool ShowLegend() const noexcept { return FShowLegend; }
    void SetShowLegend(bool value);
    bool ShowMarkers() const noexcept { return FShowMarkers; }
    void SetShowMarkers(bool value);
    bool SmoothDrawing() const noexcept { return FSmoothDrawing; }
    // Bound: the graph switches it; free: stored.
    void SetSmoothDrawing(bool value);
    // Stores the flag only (for the graph's own switch).
    void StoreSmoothDrawing(bool value) noexcept { FSmoothDrawing = value; }

    TGridSettings &GridSettings() const noexcept { return *FGridSettings; }
    void SetGridSettings(const TGridSettings &value);
    TScaleSettings &ScaleSettings() const noexcept { return *FScaleSettings; }
    // Copies `value` and gives the graph's scales the result.
    void SetScaleSettings(const TScaleSettings &value);
    TCommentSettings &CommentSettings() const noexcept { return *FCommentSettings; }
    // Copies `value` and gives the graph's comments the result.
    void SetCommentSettings(const TCommentSettings &value);

private:
    TGridSettings *GridSettingsObject() const noexcept { return FGridSettings; }
    TScaleSettings *ScaleSettingsObject() const noexcept { return FScaleSettings.get(); }
    TCommentSettings *CommentSettingsObject() const noexcept { return FCommentSettings.get(); }
    void ScaleSettingsChanged(TObject *sender);
    void CommentSettingsChanged(TObject *sender);
    // Stores a new look in `field` and redraws the graph; `check` (optional) first hands the
    // value to the graph's menu check. The same value changes nothing.
    template <class T>
    void SetLook(T &field, T value, void (TGraphLooksTarget::*check)(T) = nullptr);

    TGraphLooksTarget *FGraph;
    std::unique_ptr<TGridSettings> FOwnGridSettings;
    TGridSettings *FGridSettings;
    bool FSmoothDrawing = true;
    TColor FBackGndColor = 0x000000;
    TColor FCursorColor = 0xFFFFFF;
    bool FShowLegend = false;
    bool FShowMarkers = false;
    std::unique_ptr<TScaleSettings> FScaleSettings;
    std::unique_ptr<TCommentSettings> FCommentSettings;

    friend struct TGraphSettingsTable;
};

// The built-in colour schemes by their exact names ("Display: Night", ...), in their order,
// and the working looks copied from three of them: DisplayLooks (new graphs), PrintLooks
// (printing) and ImageLooks (image export). Made by InitializeDisplayGraph, freed by
// FinalizeDisplayGraph, which frees the graphs' global colour pool too.
std::span<const WideString> GraphSchemeNames() noexcept;
// Nil for an unknown name or before InitializeDisplayGraph.
TGraphSettings *GraphScheme(std::u16string_view name) noexcept;
TGraphSettings &DisplayLooks();
TGraphSettings &PrintLooks();
TGraphSettings &ImageLooks();
void InitializeDisplayGraph();
void FinalizeDisplayGraph() noexcept;

} // namespace kelvara
