#pragma once

#include "platform/com/TComPtr.h"
#include "ui/settings/ui/TAppearanceSchemesFrame.h"

#include <functional>
#include <vector>

namespace kelvara {

class ISource;
class TDXGraph;
class TDXView;
class TGraphSettings;

// The pages of the graph looks: colours and display switches of a graph (class
// TGraphSettings) as schemes of section "GraphSchemes", the choice kept in
// [GraphAppearance]. The three pages, for the screen, for printing and for images, list the
// same nine built-in schemes and the same user schemes, each with its own working copy and
// choice. The page previews a small demonstration graph of its own (three signals and a
// comment) whose settings follow every change of the scheme. Main thread.
class TGraphAppearanceFrame : public TAppearanceSchemesFrame
{
public:
    explicit TGraphAppearanceFrame(QWidget *owner = nullptr);
    ~TGraphAppearanceFrame() override;

    // The graph previewed: graph FGraphIndex of the view; nil without one.
    TDXGraph *PreviewGraph() const;
    // The selected scheme; nil when nothing is selected.
    TGraphSettings *CurrentGraphSettings() const;
    TDXView *View() const noexcept { return FView; }

protected:
    // The page's own preview view with its demonstration graph.
    virtual void CreatePreview();
    // Frees the page's own preview view, if it has one.
    void FreeOwnView();
    // The own preview stays at least as wide as its graph's scales and toolbars (which the
    // graph builds when it is first shown), following its top panel's layout requests: a
    // page too narrow for them scrolls instead of hiding buttons behind the toolbars'
    // extension buttons.
    bool eventFilter(QObject *watched, QEvent *event) override;

    void LoadPreset(TAssignableComponent &scheme, std::u16string_view name) override;
    TColor GetItemColor(std::int32_t index) override;
    void SetItemColor(std::int32_t index, TColor color) override;
    bool GetItemBool(std::int32_t index) override;
    void SetItemBool(std::int32_t index, bool value) override;

    TDXView *FView = nullptr;
    std::int32_t FGraphIndex = 0;

private:
    bool FOwnsView = false;
    std::vector<TComPtr<ISource>> FSources;
};

// The screen look: applying it gives every graph of the main window the scheme.
class TGraphDisplayAppearanceFrame final : public TGraphAppearanceFrame
{
public:
    explicit TGraphDisplayAppearanceFrame(QWidget *owner = nullptr);
};

// A look that takes effect when the page is saved, previewed as the graph's print painted
// with the scheme into a frame: the print and the image look. Their edits never enable
// Apply.
class TGraphPaintedAppearanceFrame : public TGraphAppearanceFrame
{
public:
    // The paint box that shows the preview.
    QWidget &PaintBox() const noexcept { return *PaintBox1; }

protected:
    // What sets a painted look apart: the key of its chosen scheme, its working copy's
    // name, its default scheme, its help context, whether its preview is on white paper, and
    // the program-wide look that saving sets.
    struct TPaintedLook
    {
        std::u16string_view UsesItem;
        std::u16string_view ModifiedName;
        std::u16string_view DefaultName;
        std::int32_t HelpContext = 0;
        bool WhitePaper = false;
        TGraphSettings &(*TargetLooks)() = nullptr;
    };

    TGraphPaintedAppearanceFrame(QWidget *owner, const TPaintedLook &look);

    void SchemeChanged(TAssignableComponent &scheme) override;
    void DoSave(TMemIniFile *ini) override;

    QWidget *PaintBox1 = nullptr;

private:
    void PaintBox1Paint(QWidget &box);

    TGraphSettings &(*FTargetLooks)();
};

class TGraphPrintAppearanceFrame final : public TGraphPaintedAppearanceFrame
{
public:
    explicit TGraphPrintAppearanceFrame(QWidget *owner = nullptr);
};

class TGraphImageAppearanceFrame final : public TGraphPaintedAppearanceFrame
{
public:
    explicit TGraphImageAppearanceFrame(QWidget *owner = nullptr);

    // Previews graph `graphIndex` of another view (the graph to be saved) in place of the
    // page's own demonstration graph.
    void SetViewAndGraph(TDXView *view, std::int32_t graphIndex);
};

} // namespace kelvara
