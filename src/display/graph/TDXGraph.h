#pragma once

#include "display/graph/DXViewRoutines.h"
#include "display/graph/TCursorMark.h"
#include "display/graph/TCustomGraphCursor.h"
#include "display/graph/TDXViewChild.h"
#include "display/graph/TGraphSettings.h"
#include "display/graph/TGrid.h"
#include "display/graph/core/CommentPlacement.h"
#include "display/graph/core/GraphCursors.h"
#include "display/graph/core/GraphGeometry.h"
#include "display/graph/core/GraphMouse.h"
#include "display/graph/core/GraphZoom.h"
#include "display/graph/core/IValueCollection.h"
#include "display/graph/core/TColorPool.h"
#include "display/lines/GraphOptions.h"
#include "display/lines/TLineGraph.h"
#include "display/lines/kernels/LineColumns.h"
#include "foundation/CommonInterfaces.h"
#include "foundation/TObjectRef.h"
#include "foundation/UIEnumerations.h"
#include "foundation/ValueRecords.h"
#include "platform/com/TComPtr.h"
#include "platform/gui/Alignment.h"
#include "platform/gui/TPaintedControl.h"
#include "platform/messages/TMessageTarget.h"
#include "signals/IMSMO.h"

#include <QPointer>

class QAction;
class QLabel;
class QMenu;
class QToolBar;

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <utility>
#include <vector>

namespace kelvara {

class IGraphLoadTarget;
class IMIMO;
class IMemHold;
class ISignal;
class IInstrument;
class ISink;
class ISource;
class TCoupledScale;
class TCustomComment;
class TCustomSizeableControl;
class TCursorView;
class TCursorWindow;
class TCursorWindowXY;
class TJxTimerOneShot;
class TDXView;
class TDragRectangleForm;
enum class TDragRectFuction : std::uint8_t;
class TIFFStream;
class TJXAction;
class TEMFImageList;
class TMemoryStream;
struct TChunkItem;
using PChunkItem = TChunkItem *;
class TOwnActionManager;
class TObjectReferences;
class TSinkLine;
class TObject;
class TMinMaxScrollBar;
class TScaleContainer;
class TSourceScale;
class TScalePopupMenu;
class TScalePopupMenuView;
class TSourceEventsSingleSink;
class TTopPanel;

// One graph of a graph window: lines drawn over a dotted grid in the draw rect, which is
// the client area less the visible child controls and the frame; cursors drawn XOR over
// it. In full-redraw mode (XY graphs, or drawing only on paint) lines draw into a back
// buffer of exactly the draw rect's size, which a blit copies to the screen; a blit hold
// turns a burst of requests into one copy. The graph owns its grid, settings (bound to
// it), colour pool, top panel and back buffer; main thread.
class TDXGraph : public TDXViewChild, public TGraphLooksTarget, public TLineGraph
{
public:
    // A graph of `view` (registered with it), or a graph of its own without one.
    explicit TDXGraph(TDXView *view = nullptr);
    ~TDXGraph() override;
    TDXGraph(const TDXGraph &) = delete;
    TDXGraph &operator=(const TDXGraph &) = delete;

    TGraphSettings &Settings() noexcept { return *FSettings; }
    // Copies `value` into the graph's own settings.
    void SetSettings(const TGraphSettings &value);
    TGrid &Grid() noexcept { return FGrid; }
    TColorPool &LineColors() noexcept { return FLineColors; }
    TTopPanel &TopPanel() noexcept { return *FTopPanel; }
    const TRect &DrawRect() const noexcept override { return FDrawRect; }

    TGraphType GraphType() const noexcept override { return FGraphType; }
    // Switches the type of a graph without lines: an XY graph has a square grid and no
    // back buffer of its old type; time and frequency keep everything.
    void SetGraphType(TGraphType value);

    bool DrawOnlyOnPaint() const noexcept override { return FDrawOnlyOnPaint; }
    void SetDrawOnlyOnPaint(bool value) noexcept { FDrawOnlyOnPaint = value; }
    bool DrawXOR() const noexcept override { return FDrawXOR; }
    void SetDrawXOR(bool value) noexcept { FDrawXOR = value; }
    std::int32_t ScreenBorderSize() const noexcept { return FScreenBorderSize; }
    // A frame of that many pixels around the draw rect; the draw rect shrinks for it.
    void SetScreenBorderSize(std::int32_t value);
    TColor ScreenBorderColor() const noexcept { return FScreenBorderColor; }
    void SetScreenBorderColor(TColor value);
    bool ShowControls() const noexcept { return FShowControls; }
    // Shows or hides every child control; hidden, the draw rect covers the client area.
    void SetShowControls(bool value);
    std::int32_t MinScaleOverlapWidth() const noexcept { return FMinScaleOverlapWidth; }
    bool Resized() const noexcept { return FResized; }

    TDXView *View() const noexcept { return FView; }
    // The selected graph of its window; with two or more graphs its frame shows
    // SelectedColor and the others the button face. Selecting deselects the window's
    // previously selected graph.
    bool Selected() const noexcept { return FSelected; }
    void SetSelected(bool value);
    TColor SelectedColor() const noexcept { return FSelectedColor; }
    void SetSelectedColor(TColor value);
    TColor UnSelectedColor() const noexcept { return FUnSelectedColor; }
    // The frame colour for the present number of graphs in the window.
    void UpdateBorderColor();
    // The graph lies inside its window together with at least one other graph, so that it
    // may leave without emptying the window.
    bool LeavingAllowed() const;

    // Index in the graph window; 99 until the window numbers the graph, which shows it + 1.
    std::int32_t Number() const noexcept { return FNumber; }
    // Stores the number and makes the graph's text "Graph n + 1".
    void SetNumber(std::int32_t n);
    // The graph's name with its number shown and no blank; flag 4: the name alone.
    WideString GetGraphName(std::uint32_t flags = 0) const;

    // The update bracket; the outermost end copies the back buffer once.
    void BeginUpdate() override;
    void EndUpdate() override;
    std::int32_t UpdateDepth() const noexcept { return FHoldCount; }

    // Back buffer.
    bool IsFullRedraw() const noexcept;
    // The buffer, when one exists.
    TSurface *BackBuffer() noexcept { return FBackBuffer.get(); }
    void EnsureBackBuffer();
    void CreateBackBuffer();
    void ClearBackBuffer();
    void ReleaseBackBuffer();
    void RedrawAll() override;
    // Copies the back buffer to the window: only the rectangles that partial requests named
    // when nothing asked for the whole of it.
    void BlitBackBuffer();
    void RequestBackBlit() override;
    void RequestBackBlitOf(std::span<const TRect> changed) override;
    void HoldBackBlit() noexcept { FBlitHold.Hold(); }
    void ReleaseBackBlit();
    // Runs `draw` with the back buffer's blits held; they are released also when it throws.
    template <class Draw>
    void WithBackBlitHeld(Draw draw);

    // Grid, cursors and zero line on a canvas whose origin is the draw rect's top-left.
    virtual void PaintBackground(TCanvas &canvas);
    void PaintBackgroundOnScreen(TCanvas &screen);
    // A cursor mark in XOR (cursor colour xor background, both resolved to RGB).
    void DrawCursor(TCanvas &canvas, const TCursorMark &mark) const;
    // The mark on the screen and, when there is one, in the back buffer; twice removes it.
    void XorCursorMark(const TCursorMark &mark);
    // Relative positions of the cursors.
    double ClampRelative(double x) const noexcept { return kelvara::ClampRelative(x); }

    // Lays the children out and computes the draw rect; releases the back buffer.
    void UpdateDrawRect();
    // The children as the draw-rect rule sees them.
    std::vector<TGraphChildBox> ChildBoxes() const;
    // Aligns the scale containers (bottom across the client width, left and right above
    // it) and places the top panel over the draw area between the side containers.
    void LayoutChildControls();
    // A child changed its size: new layout; the spaces the containers leave for each other
    // and the graph's minimum size follow the child (the top panel, a container; none: only
    // the minimum size); then draw rect and paint.
    void ChildSizeChanged(QWidget *sender = nullptr);

    // Scale containers of the left, right and bottom side.
    TScaleContainer &LeftScales() const noexcept { return *FLeftScales; }
    TScaleContainer &RightScales() const noexcept { return *FRightScales; }
    TScaleContainer &BottomScales() const noexcept { return *FBottomScales; }
    // A side container got its first scale while the other side has none: the other side
    // is given room for the end of the bottom scale (MinScaleOverlapWidth, and the bottom
    // container's tab size when its tabs lie on that side).
    void SideScaleAdded(TObject *container);
    // A side container lost its last scale: both sides get 30 pixels when both are empty,
    // else this side gets the overlap room.
    void SideScaleRemoved(TObject *container);

    // Place in the graph window: moving out of a split panel, a floating window.
    // Moves the graph out of its split panel into `newParent`, filling it, or with none
    // takes it out and frees it (unless it is being destroyed); its sibling takes the freed
    // space and the splitter goes. Nothing unless the graph lies inside its window in a
    // panel of three controls (graph, splitter, sibling).
    void MoveTo(QWidget *newParent);
    // Moves the graph into a new floating window of its own, captioned with the graph's
    // text, at `bounds` when given.
    void MoveToOwnForm(const TRect *bounds = nullptr);
    // A paint is pending whose rectangle covers the whole draw rect (edges included).
    bool IsDrawRectInUpdateRegion() const;

    // Lines: the graph side of its lines and their scales, the legend, the references'
    // visibility and the sink container.
    //
    // The line list does not count references: a line registers when it is made and leaves
    // in its teardown; the graph ends the lines it still holds with Free.
    const std::vector<TSinkLine *> &Lines() const noexcept { return FLines; }
    std::int32_t LineCount() const override { return static_cast<std::int32_t>(FLines.size()); }
    std::int32_t IndexOfLine(const TSinkLine &line) const override;
    void RegisterLine(TSinkLine &line) override;
    void UnregisterLine(TSinkLine &line) noexcept override;
    // After a change of the shown range: every line recomputes its columns, and draws at
    // once (one blit for all) unless the window is not shown or a paint of the whole draw
    // rect is pending.
    void RedrawLines();
    // A new line made by LineClass (a plain line by default); it registers itself, and the
    // caller's reference keeps it until a source holds it.
    TComPtr<ISink> NewLine() override;
    std::function<TSinkLine *(TDXGraph &)> LineClass;
    TDrawStyle DrawStyle() const noexcept { return FDrawStyle; }
    TDrawStyle LineDrawStyle() const override { return FDrawStyle; }
    std::int32_t GraphIndex() const override { return FNumber; }
    bool IsUpdating() const override { return FHoldCount > 0; }
    // The lines created while the graph's chunk loads.
    std::int32_t LoadedLineCount() const override { return FLinesLoaded; }
    void SetLoadedLineCount(std::int32_t value) noexcept { FLinesLoaded = value; }
    TColor TakePoolColor() override;
    void ReturnPoolColor(TColor color) noexcept override;
    void LineColorChanged(TSinkLine &line) override;
    void LineSourcesChanged(TSinkLine &line) override;
    // Objects that live as long as the graph (reference holds, logarithm blocks).
    void AddSubObject(IInterface *object) override;
    bool HasSubObject(IInterface *object) const;
    bool HoldsSubObject(IInterface *object) const override { return HasSubObject(object); }
    // A new coupled scale on `side` (left, right: a vertical scale; bottom: a horizontal
    // one) with the graph's scale settings and the grid's label positions, in the side's
    // container.
    TCustomScale *NewScale(TObjectPosition side) override;
    // The hint of a container that holds a coupled scale.
    void UpdateContainerHint(TObject *container);
    TCustomScale *BaseScale() const override;
    TBounds RecordBounds() const override;
    bool WindowShown() const override;
    bool PaintPending() const override { return IsDrawRectInUpdateRegion(); }
    TCanvas &BackCanvas() override;
    // The paint's canvas while painting, else the shadow's; client coordinates.
    TCanvas &ScreenCanvas() override;
    void InvalidateGraph() override { Invalidate(); }
    TColor BackgroundColor() const override;
    bool SmoothDrawing() const override;
    bool ShowMarkers() const override;
    // What the coupled scales ask.
    bool GraphDestroying() const override { return FDestroying; }
    bool AcceptsSource(ISource *source) override { return CanShowSource(source); }
    TComPtr<ISource> SourceForGraph(ISource *source) override { return DisplaySourceFor(source); }
    WideString SourceDisplayName(ISource *source) override;
    // The horizontal cursors are shown; the value collection learns the visible values.
    bool ShowsHCursors() const override { return FShowHCursors; }
    void UpdateHCursors() override { UpdateVisibleAxisBounds(); }
    void SetVisibleAxisBounds(ISource *source, double low, double high) override;
    void HoldBlit() override { HoldBackBlit(); }
    void ReleaseBlit() override { ReleaseBackBlit(); }
    // References are made while the program can make all three memory-hold classes.
    bool MakesReferences() const override;
    // A reference of the line (the scale menu's command).
    void CreateRef(TSinkLine &line) override;
    // The references' state follows the reference lines: shown while one of them is.
    void LineVisibilityChanged() override;

    // The captions of every line (hidden ones too) with a marker in the line's colour
    // before each visible one, at topLeft; looks null: the graph's own settings. Framed: a
    // dotted rounded frame with half a text height of margin.
    void
    DrawLegend(TCanvas &canvas, TPoint topLeft, const TGraphSettings *looks, bool framed) const;
    // The legend's marker of `line`, size × size pixels from (x, y).
    void DrawLegendMarker(TCanvas &canvas,
                          const TSinkLine &line,
                          TPoint topLeft,
                          std::int32_t size,
                          const TGraphSettings &looks) const;

    // Shows or hides every line whose first source shows held data (a reference); the
    // references command's check mark holds the state, and its image follows it.
    bool ReferencesVisible() const;
    void SetReferencesVisible(bool value);

    // The pending container left by loading, handed out once; otherwise a new one built of
    // the lines and the graph's processing objects that feed them.
    TComPtr<ISinkContainer> GetSinkContainer();
    TComPtr<ISinkContainer> BuildSinkContainer();
    void SetPendingSinkContainer(TComPtr<ISinkContainer> container);

    // TGraphLooksTarget
    TGridSettings &GridSettings() override;
    void SetLegendChecked(bool checked) override;
    void SetMarkersChecked(bool checked) override;
    void SetSmoothDrawingState(bool on) override;
    void ApplyScaleSettings(const TScaleSettings &settings) override;
    void ApplyCommentSettings(const TCommentSettings &settings) override;

    // Commands: the graph's action manager with its actions (created by the constructor,
    // short cuts live only while the graph is selected and enabled), the draw style, and
    // the clear that a command posts so that it runs after the command has returned.
    static constexpr std::uint32_t WM_GRAPHCLEAR = 0x414;
    static constexpr std::uint32_t WM_GRAPHDELETE = 0x415;
    TOwnActionManager &ActionManager() noexcept { return *FActionManager; }
    // Stores the style; every line is redrawn in it, the back buffer reaching the screen
    // once.
    void SetDrawStyle(TDrawStyle value);
    // Own-window, delete and new-graph commands and the frame colour, for the window's
    // present set of graphs.
    void UpdateWindowActions();
    void UpdateBaseAxisTypeAction();
    // The mode commands' check marks and images for the graph type.
    void UpdateGraphTypeActions();
    // Short cuts act only while the graph is selected and enabled.
    void UpdateShortCutsEnabled();
    // The graph deletes itself once the command that asked has returned (a posted message);
    // nothing before its window exists.
    void Delete();
    // Empties the graph inside the update bracket; the back buffer is released after it.
    void Clear();
    // Frees every line, the first one first; the pool then hands out its first colour.
    void DeleteLines();
    // The clear command is enabled while the graph has something to clear.
    void UpdateClearAction();
    // Clear, then the looks and modes of a fresh time graph.
    void Reset();
    // Layout 0 shows every line's Y scale whole; layouts 1..6 stack the left and right
    // scales (AxisLayoutWindows). Inside the update bracket.
    void ApplyAxisLayout(std::int32_t kind);

    TJXAction *acOwnWindow = nullptr;
    TJXAction *acNewGraph = nullptr;
    TJXAction *acAxisLayout = nullptr;
    TJXAction *acAxisLayouts[7] = {};
    TJXAction *acDelete = nullptr;
    TJXAction *acClear = nullptr;
    TJXAction *acYt = nullptr;
    TJXAction *acXY = nullptr;
    TJXAction *acToggleXY = nullptr;
    TJXAction *acShowControls = nullptr;
    TJXAction *acCopyImage = nullptr;
    TJXAction *acAddComment = nullptr;
    TJXAction *acRemoveAllComments = nullptr;
    TJXAction *acZoom = nullptr;
    TJXAction *acUnZoom = nullptr;
    TJXAction *FAcResetZoom = nullptr;
    TJXAction *acDrawStyle = nullptr;
    TJXAction *acShowValueWindow = nullptr;
    TJXAction *acShowHCursors = nullptr;
    TJXAction *acShowVCursors = nullptr;
    TJXAction *acSnapVCursors = nullptr;
    TJXAction *FAcResetCursors = nullptr;
    TJXAction *acSaveDataBetweenVCursors = nullptr;
    TJXAction *acSmoothDrawing = nullptr;
    TJXAction *acFullHorizontalView = nullptr;
    TJXAction *acShowZeroH = nullptr;
    TJXAction *FAcBaseAxisTypeLog = nullptr;
    TJXAction *acShowLegend = nullptr;
    TJXAction *acShowMarkers = nullptr;
    TJXAction *acReferencesVisible = nullptr;

    // The graph menu: the commands as menu entries, opened on a context-menu request while
    // enabled; opening it updates the entries that depend on the lines.
    QMenu *Popup() const noexcept { return FPopup; }
    bool PopupEnabled() const noexcept { return FPopupEnabled; }
    void SetPopupEnabled(bool value) noexcept { FPopupEnabled = value; }

private:
    friend class TDXGraphMessages;
    void CreateActions();
    void CreatePopup();
    // Opens the graph menu at the client point `pos`; false when it may not open.
    bool ShowPopup(TPoint pos);
    void FreePopup() noexcept;
    // The type switch of a graph with lines: asks where lines would be lost, collects the
    // sources to show again and deletes the lines; false when the user cancels. Then the
    // collected sources are shown again in the new type.
    bool PrepareTypeSwitch(TGraphType value, std::vector<TComPtr<ISource>> &sources);
    void ShowAgainAfterTypeSwitch(const std::vector<TComPtr<ISource>> &sources);
    void ShowZoomHelp();
    // Scroll-bar key command 0..10 on the graph's scroll bar.
    void ScrollBarKey(std::int32_t command);
    void PostGraphMessage(std::uint32_t msg, std::uint64_t wParam);
    void HandleGraphMessage(std::uint32_t msg, std::uint64_t wParam);
    // Whether the graph has been shown (its window exists), so that messages reach it.
    bool WindowCreated() const;
    // The references command's check mark and image for the state of the references.
    void ShowReferencesState(bool visible);
    // Posts the clear message with `tag` once the window exists: -2 deletes the references
    // (the delete-references entry), any other tag clears the graph (acClear).
    void PostClear(std::int32_t tag);

    TOwnActionManager *FActionManager = nullptr;
    QMenu *FPopup = nullptr;
    bool FPopupEnabled = true;
    std::unique_ptr<TMessageTarget> FMessages;
    // End of the commands.

public:
    // Printing: the whole graph onto any canvas inside `rect` (logical coordinates), in
    // `looks` (null: the print looks), with the lines recomputed for the target; nothing of
    // what the graph shows on screen changes.
    void PrintTo(TCanvas &canvas, const TRect &rect, const TGraphSettings *looks);

private:
    void PrintLines(TCanvas &canvas, const TRect &inner, const TGraphSettings &looks);
    // The value window's table across the top of `rect`; answers the rest below it.
    TRect PrintValueWindowTable(TCanvas &canvas, const TRect &rect, const TGraphSettings &looks);
    void PrintCursors(TCanvas &canvas, const TRect &inner, const TGraphSettings &looks) const;
    // The comments' arrows, then the comments, at their places in `inner`.
    void PrintComments(TCanvas &canvas, const TRect &inner, const TGraphSettings &looks);
    static constexpr double PrintArrowHeadSize = 6;
    // End of printing.

public:
    // The base axis and the scroll bar: the scroll bar shows and sets which part of the
    // record the lines show; the base scale (bottom scale 0) follows it and the other way
    // round.
    //
    // A new base scale in the bottom container: a time scale on a time graph, else a
    // frequency scale that the grid follows; it shows the scroll bar's part of the record
    // and tells the graph of its changes.
    TSourceScale *NewBaseScale();
    TMinMaxScrollBar &ScrollBar() const noexcept { return *FScrollBar; }
    // The scroll bar acts while the graph has lines.
    void UpdateScrollBarEnabled();
    // The shown part of the record changed (sender: the scroll bar or a scale): the other
    // follows, and the lines redraw. With Shift held on the scroll bar every graph of the
    // window of the same type scrolls along by the same share of its base range.
    void BaseRangeChanged(TObject *sender);
    // The base scale may move on its own while the user is not working the scroll bar.
    void BaseScaleAutoChangeAllowed(TObject *sender, bool &bChangingAllowed);
    void BaseScaleSampleStepsChanged(TObject *sender);

    // The top panel: the main toolbar on the left, the right toolbar and the graph's number
    // on the right; their contents are made when the graph is first shown.
    QWidget &TopMainPanel() const noexcept { return *FTopMainPanel; }
    QWidget &TopRightPanel() const noexcept { return *FTopRightPanel; }
    QToolBar &Toolbar() const noexcept { return *FToolbar; }
    // Null before the graph was first shown.
    QToolBar *ToolbarRight() const noexcept { return FToolbarRight; }
    QLabel *NumberLabel() const noexcept { return FNumberLabel; }
    // The right part is as wide as the number and the right toolbar's buttons.
    void LayoutRightPanel();

protected:
    void showEvent(QShowEvent *event) override;
    // The Shift key is held now.
    virtual bool ShiftKeyDown() const;
    // A mouse press on a watched child reaches ChildMouseDown before the child handles it.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // A mouse press on one of the graph's children (scroll bar, top panel and its parts,
    // toolbars, number label, scale containers, scales) selects the graph.
    void ChildMouseDown();
    void WatchChildMouseDown(QWidget &child);
    void CreateScrollBar();
    void DestroyScrollBar() noexcept;
    void ScrollBarSizeChanged(TObject *sender);
    // The Shift-coupled scroll: the scroll bar's step over `base` applied to every graph of
    // the window of the same type, limited so that each stays inside its record.
    void ScrollGraphsOfSameType(const TCustomScale &base);
    // Regenerates the grid when it follows a logarithmic scale.
    void RegenerateLogGrid();
    TMinMaxScrollBar *FScrollBar = nullptr;
    void CreateTopPanelParts();
    void CreateToolbarContents();
    QWidget *FTopMainPanel = nullptr;
    QWidget *FTopRightPanel = nullptr;
    QWidget *FRightToolWindow = nullptr;
    QToolBar *FToolbar = nullptr;
    QToolBar *FToolbarRight = nullptr;
    QLabel *FNumberLabel = nullptr;
    bool FWndCreated = false;
    // End of the base axis and the top panel.

public:
    // Saves the graph as a ("RIFF", "GRPH") group: with `bParentChunk` the group is
    // appended below `chunk`, which then refers to it, and the flag is cleared. The options
    // reach every object saved inside unchanged. Answers 0.
    std::int32_t
    SaveToIFFStream(TIFFStream *iff, PChunkItem &chunk, bool &bParentChunk, std::uint32_t options);

    // Loading the graph's chunk group into a fresh graph, inside the update bracket: the
    // modes, the scale containers with their scales, then the lines and processing objects
    // through a graph signal combiner, which waits as the pending sink container until the
    // desktop reconnects the lines to their sources. Answers 0, or GraphObjectsLeftOut when
    // some of its objects (lines, blocks) could not be made and were left out.
    static constexpr std::int32_t GraphObjectsLeftOut = 1;
    std::int32_t LoadFromIFFStream(TIFFStream *iff, PChunkItem chunk, std::uint32_t options);
    // One sub-object of the group by its class: a line (coupled to the scales that listed
    // its number), a reference hold or a logarithm block made by the registered class; nil
    // for any other class or none registered.
    TComPtr<ISignal> CreateSignalFromIFF(TIFFStream *iff, PChunkItem chunk, std::uint32_t options);
    // The scale that loads a scale group of `container`: a new coupled scale on the
    // container's side for "DWAR", the base scale for "DOMN", else none.
    void ScaleNeeded(TObject *container,
                     TIFFStream *iff,
                     PChunkItem chunk,
                     std::uint32_t options,
                     TCustomScale *&scale);

private:
    // What loading hands the graph: scale containers by side, sub-objects by kind.
    class TChunkLoader;
    // The cursor rows and the value window of the group, in the order that lets an opened
    // value window switch no cursor on that the group keeps hidden.
    void
    LoadCursors(TIFFStream *iff, PChunkItem chunk, IGraphLoadTarget &loader, std::uint32_t options);
    // End of the chunk group.

protected:
    void PaintContent(TCanvas &canvas) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    // The canvas on the screen: the paint's canvas while painting, else the shadow's.
    TCanvas &Screen();
    void GridRedrawNeeded(TObject *sender);
    void GraphColorsChanged(TColorPool *sender);
    void FrameDrawRect(TCanvas &canvas) const;
    void CreateScaleContainers();
    void DestroyScaleContainers() noexcept;
    void ContainerSizeChanged(TObject *sender);
    // The width of the other side's container that leaves room for the bottom scale's end.
    std::int32_t OverlapWidth(const TScaleContainer &side) const;
    void UpdateMinimumSize();

    bool FDestroying = false;
    TDXView *FView;
    std::unique_ptr<TGraphSettings> FSettings;
    std::int32_t FHoldCount = 0;
    bool FShowControls = true;
    bool FSelected = false;
    TColor FSelectedColor = 0xFF0000;
    TColor FUnSelectedColor = clBtnFace;
    std::int32_t FScreenBorderSize = 0;
    TColor FScreenBorderColor = 0xFF0000;
    std::int32_t FMinScaleOverlapWidth = 25;
    TColorPool FLineColors;
    TRect FDrawRect{0, 0, 1, 1};
    std::unique_ptr<TSurface> FBackBuffer;
    TBlitHold FBlitHold;
    // What the next blit copies: the whole back buffer, or the rectangles gathered here.
    bool FBlitWhole = false;
    std::vector<TRect> FBlitRects;
    TGraphType FGraphType = TGraphType::gtTime;
    bool FResized = true;
    bool FDrawOnlyOnPaint = GraphDrawOnlyOnPaint;
    bool FDrawXOR = GraphDrawXOR;
    TGrid FGrid;
    TBounds FVerticalRange{0, 1};
    TBounds FHorizontalRange{0, 1};
    TTopPanel *FTopPanel = nullptr;
    TScaleContainer *FLeftScales = nullptr;
    TScaleContainer *FRightScales = nullptr;
    TScaleContainer *FBottomScales = nullptr;
    TCanvas *FPaintCanvas = nullptr;
    std::int32_t FNumber = 99;

    // Lines.
    void FreeLines() noexcept;
    std::vector<TSinkLine *> FLines;
    TDrawStyle FDrawStyle = dsLinearInterpolation;
    std::int32_t FLinesLoaded = 0;
    std::unique_ptr<TCanvas> FBackCanvas;
    TObjectReferences *FSubObjects = nullptr;
    TComPtr<ISinkContainer> FSinkContainer;

public:
    // Showing sources: which sources the graph can show and through which source, adding
    // and toggling lines, and the relative coordinates of things placed on the graph.
    //
    // The line at `index`; null outside 0 .. LineCount - 1.
    TSinkLine *GetLine(std::int32_t index) const;
    // The graph can show the source: its domain suits the graph type (an empty time or
    // spectrum graph takes any) and its sample type is one lines draw.
    bool CanShowSource(ISource *source) const;
    bool CanAddRemove(ISource *source) const;
    // The list is not empty and the graph can show every item.
    bool CanAddRemoveMultiple(const std::vector<TComPtr<IInterface>> &sources) const;
    // The source a new line shows for `source`: on a spectrum graph a time source through a
    // spectrum block (an untouched one of its sinks, else a new one); on a time graph whose
    // lines are fed by a data collector, after the user agrees, through a collector of the
    // same duration. Null when no spectrum block can be made.
    TComPtr<ISource> DisplaySourceFor(ISource *source);
    // Relative coordinates (0..1, Y up) of an offset within the draw rect, and back to an
    // offset within `r`; on time and spectrum graphs X spans the scroll bar's whole range.
    TFloatPoint ScreenToRel(std::int32_t x, std::int32_t y) const;
    TPoint RelToScreen(double rX, double rY, const TRect &r) const;

    // Adding and toggling lines. A side is alLeft or alRight; any other stands for the
    // right. Refusals leave no line and free the scales the call made.
    //
    // One source on a time or spectrum graph; an empty XY graph becomes one of them.
    TSinkLine *Add(ISource *source, TAlign align, TCoupledScale *scale = nullptr);
    // An XY line of Y source `aSource` and X source `bSource` (may be null: the line then
    // waits for it); an empty time or spectrum graph becomes an XY graph.
    TSinkLine *Add(ISource *aSource,
                   ISource *bSource,
                   TAlign align,
                   TCoupledScale *aScale,
                   TCoupledScale *bScale);
    // Add with the graph type following the source and the source DisplaySourceFor chooses;
    // on a spectrum graph the line is logarithmic while all lines are.
    TSinkLine *AddEx(ISource *source, TAlign align, TCoupledScale *scale);
    // Two sources of equal timing make one XY line on an XY graph; otherwise AddEx for each.
    // The last line made; null for an empty list.
    TSinkLine *AddMultipleEx(const std::vector<TComPtr<IInterface>> &sources,
                             TAlign align,
                             TCoupledScale *aScale,
                             TCoupledScale *bScale);
    // Toggles: removes the lines that show only one of the sources, or, when there is none,
    // adds the sources (an instrument's channels on the side of their half).
    void AddRemove(ISource *source);
    void AddRemoveMultiple(const std::vector<TComPtr<IInterface>> &sources);
    // The coupled scales of one side, in order.
    std::vector<TCoupledScale *> ScalesOn(TObjectPosition side) const;
    // The scale container of a side; null before the containers exist or after they went.
    TScaleContainer *ContainerOn(TObjectPosition side) const noexcept;

    // The "graph" log: a line shown (once it has a source and its vertical scale) and gone,
    // and, at most once a second after the picture changed, the pixels of each line's colour
    // in the draw rect. Nothing is counted while the category is off.
    void LogLineShown(TSinkLine &line);
    void LogLineRemoved(std::int32_t index) noexcept;
    void NotePictureChanged();
    void ReportPixels();

    // Cursors (TDXGraphCursors.cpp): two horizontal cursors at levels of the vertical axis,
    // two vertical cursors at positions of the horizontal axis, and the zero line where the
    // time axis passes 0. Cursor objects exist only while shown; a hidden pair keeps its
    // positions (both numbers, else the pair starts from the reset positions).
    bool ShowHCursors() const noexcept { return FShowHCursors; }
    void SetShowHCursors(bool value);
    bool ShowVCursors() const noexcept { return FShowVCursors; }
    virtual void SetShowVCursors(bool value);
    bool SnapVCursors() const noexcept { return FSnapVCursors; }
    // Switched on, shown vertical cursors move onto the sample grid at once.
    void SetSnapVCursors(bool value);
    // Absolute vertical cursors keep their values and never snap.
    bool VCursorsAbsolute() const noexcept { return FVCursorsAbsolute; }
    void SetVCursorsAbsolute(bool value) noexcept { FVCursorsAbsolute = value; }
    // Moves the shown vertical cursors, without snapping.
    void SetVerticalCursorPositions(double dMin, double dMax);
    // 2 while the vertical cursors are shown, else 0.
    std::int32_t VCursorCount() const noexcept { return FVCursors[0] != nullptr ? 2 : 0; }
    // Vertical cursor i; null outside 0..1 or while hidden.
    TGraphCursor *GetVCursor(std::int32_t i) const noexcept;
    TGraphHorizontalCursor *GetHCursor(std::int32_t i) const noexcept;
    // Horizontal cursors to 20 % and 80 % of the visible vertical window, vertical ones to
    // 25 % and 75 % of the visible horizontal window (snapped); kept positions are dropped.
    void ResetHCursors();
    void ResetVCursors();
    // The reset command: the shown pairs.
    void ResetShownCursors();
    void ResetAllCursors();
    bool ShowZeroH() const noexcept { return FShowZeroH; }
    void SetShowZeroH(bool value);
    // Saves every line's first source, cut to the stretch between the vertical cursors when
    // they are shown, through the save dialog (file and format chosen by the user). Each
    // line's section comes from its own record; a line with nothing between is left out.
    void SaveDataBetweenVCursors();
    TCustomGraphCursor *ZeroCursor() const noexcept { return FZeroCursor.get(); }
    // The snapped relative position (see SnapSteps), within 0..1.
    double SnapVCursorPosition(double x) const;
    // The sample steps vertical cursors snap to now; 0 when they do not snap.
    std::int64_t VCursorSnapSteps() const;
    // The mark a cursor object draws.
    static TCursorMark CursorMark(const TCustomGraphCursor &cursor) noexcept;
    // The cursor's pixel position after a change of the draw rect or of a shown range.
    void UpdateCursorScreenPos(TCustomGraphCursor &cursor);
    void UpdateAllCursorScreenPos();
    // Removes the mark, recomputes its place and draws it there.
    void MoveCursorMark(TCustomGraphCursor &cursor);
    // A cursor moved: its mark follows, and the readouts and the scroll bar's marks.
    virtual void CursorMoved(TObject *sender);
    void RedrawVCursors();
    void RedrawHCursors();
    void UpdateResetCursorsAction();
    // The readouts of the value window: the vertical cursors' values on the base scale, the
    // horizontal cursors' values over the visible vertical window, the vertical cursors
    // from the collection's values (absolute cursors), and every line's visible values.
    virtual void UpdateVCursorValues();
    void UpdateHCursorValues();
    void VCursorsFromValueCollection();
    void UpdateVisibleAxisBounds();
    // The value collection of the open Yt value window; null while none is open.
    IValueCollection *ValueCollection() const noexcept { return FValueCollection.Get(); }

    // The value window: the measurements of every line between the cursors. XY graphs open
    // the XY cursor window; other graphs a value collection shown in the floating cursor
    // window or, embedded, in the draw rect. Opening switches hidden cursors on while the
    // user has not switched any himself; closing switches those off again. The bounds and
    // measurements of the last closed window of each kind are kept for the next opening.
    bool ShowValueWindow() const noexcept;
    void SetShowValueWindow(bool value);
    bool EmbeddedCursorView() const noexcept { return FEmbeddedCursorView; }
    virtual void SetEmbeddedCursorView(bool value);
    // A new value collection captioned with the graph's number, fed by every line.
    virtual TComPtr<IValueCollection> CreateValueCollection();
    TCursorWindow *CursorWindow() const noexcept;
    TCursorWindowXY *CursorWindowXY() const noexcept;
    TCursorView *CursorView() const noexcept { return FCursorView; }

private:
    // The style events of the cursor objects: their mark drawn (twice removes it).
    void XorCursorObject(TObject *sender);
    TGraphCursor *NewVCursor();
    TGraphHorizontalCursor *NewHCursor();
    void FreeCursors() noexcept;
    void PlaceZeroLine();
    // The value window's parts and the handlers of their events.
    void CreateCursorWindow();
    void CreateCursorWindowXY();
    void CreateCursorView();
    // Where a new floating window goes: the kept rectangle, else beside the draw rect.
    TRect NewCursorWindowBounds(const TRect &kept) const;
    void AutoEnableCursors();
    void SwitchOffAutoEnabledCursors();
    // Keeps the state of the open floating window for the next opening.
    void KeepCursorWindowState();
    void CursorWindowDestroyed(QObject *window);
    void ValueCollectionHiding(TObject *sender);
    void ValueCollectionSubRangeChanged(TObject *sender);
    void ValueCollectionAxisBoundsRangeChanged(TObject *sender);
    void CursorViewChanged(TObject *sender);
    void BaseScaleTextFormatChanged(TObject *sender);
    bool FEmbeddedCursorView = false;
    QPointer<TCursorWindow> FCursorWindow;
    TCursorView *FCursorView = nullptr;
    TRect FCurWinBackupRect{0, 0, 0, 0};
    bool FCurWinBackupShowBaseInfo = true;
    TStdMeasurements FCurWinBackupStdMeasurements;
    bool FCurWinBackupStdMeasurementsValid = false;
    TRect FCurWinXYBackupRect{0, 0, 0, 0};
    TStdMeasurements FCurWinXYBackupStdMeasurements;
    bool FCurWinXYBackupStdMeasurementsValid = false;
    TOwned<TObjectRef> FValueCollectionRef;
    bool FShowHCursors = false;
    bool FShowVCursors = false;
    bool FSnapVCursors = false;
    bool FVCursorsAbsolute = false;
    bool FShowZeroH = false;
    TCursorAutoState FCursorsAuto;
    std::array<std::unique_ptr<TGraphHorizontalCursor>, 2> FHCursors;
    std::array<std::unique_ptr<TGraphCursor>, 2> FVCursors;
    TCursorPair FHCursorsLastPosition = NoCursorPair;
    TCursorPair FVCursorsLastPosition = NoCursorPair;
    std::unique_ptr<TCustomGraphCursor> FZeroCursor;
    TComPtr<IValueCollection> FValueCollection;
    QPointer<TCursorWindowXY> FCursorWindowXY;
    // End of the cursors.

public:
    // Comments (TDXGraphComments.cpp): note boxes over the plot, each with arrows from its
    // centre to places of the signal. A comment's centre and its arrows' targets are kept in
    // relative coordinates (ScreenToRel), so they stay on the same place of the signal when
    // the graph is zoomed, scrolled or resized. Arrows are drawn XOR, on the screen and in
    // the back buffer: every change draws the old arrow, changes it and draws the new one.
    //
    // A new comment with text `ws` centred at client point (nX, nY) (-1: the draw rect's
    // centre), nWidth wide (-1: 100) and nHeight high (-1: the comment's own height).
    TCustomComment *AddComment(const WideString &ws,
                               std::int32_t nX,
                               std::int32_t nY,
                               std::int32_t nWidth,
                               std::int32_t nHeight);
    // A new comment loaded from its "COMM" group, with the anchor of "FCOO" and, unless
    // option 0x4000, the arrows of "FCLI".
    TCustomComment *AddCommentFromIFF(TIFFStream *iff, PChunkItem chunk, std::uint32_t options);
    // The comment's own group with the graph's "FCOO" and, unless option 0x4000, "FCLI";
    // answers the comment's own save.
    std::uint32_t SaveCommentToIFF(TCustomComment &comment,
                                   TIFFStream *iff,
                                   PChunkItem &chunk,
                                   bool &parentChunk,
                                   std::uint32_t options);
    // Frees a comment of the graph with its arrows; nothing for another.
    void DeleteComment(TCustomComment *comment);
    // Every comment, the last first.
    void DeleteAllComments();
    // A new arrow from a comment of the graph to relative target (rX, rY); nothing for
    // another comment.
    void AddCommentLine(TCustomComment *comment, double rX, double rY);
    // Removes one arrow (erased first); nothing for an index that names none.
    void DeleteCommentLine(TCommentLineIndex index);
    // Stores the comment's centre as its anchor.
    void UpdateCommentPosition(TCustomComment &comment);
    // Moves the comment so that its centre lies at its anchor.
    void PlaceComment(TCustomComment &comment);
    // The arrow's tip from its relative target.
    void UpdateArrowEnd(TArrow &arrow) const;
    // The handler of every comment's moves and size changes: keeps its centre inside the
    // draw rect and its arrows starting at the centre; with Ctrl held the targets move
    // along. While CommentHoldSetPos neither clamps, stores the anchor nor moves targets.
    void CommentMoved(TCustomSizeableControl &sender);
    // The modal text editor of a comment at its top-left corner; OK sets the comment's
    // text.
    void EditComment(TCustomComment &comment);
    // A copy lying on the comment (which goes behind it), made through a chunk stream in
    // memory, with or without the arrows.
    TCustomComment *CloneComment(TCustomComment &comment, bool withArrows);
    const std::vector<TCustomComment *> &Comments() const noexcept { return FComments; }
    std::int32_t IndexOfComment(const TCustomComment *comment) const noexcept;
    // The arrows of comment i.
    const TArrowArray &CommentLines(std::int32_t i) const { return FCommentLines.at(i); }
    bool CommentHoldSetPos() const noexcept { return FCommentHoldSetPos; }
    void SetCommentHoldSetPos(bool value) noexcept { FCommentHoldSetPos = value; }
    // The arrow painter: XOR in cursor colour xor background colour with a head of 6, on a
    // canvas whose origin is the draw rect's top-left.
    void DrawCommentArrow(TCanvas &canvas, const TArrow &arrow) const;
    // The arrow on the screen (unless `onScreen` is false) and, when there is one, in the
    // back buffer; twice removes it.
    void XorCommentArrow(const TArrow &arrow, bool onScreen = true);
    // Every arrow re-placed from its comment and its target after the draw rect or the
    // shown range changed; on the screen only while no paint of the draw rect is pending.
    void UpdateAllArrowEnds();
    // Every comment at its anchor, with CommentHoldSetPos set meanwhile.
    void PlaceAllComments();
    // The menus of comments and of arrows; null before the first comment.
    QMenu *CommentPopup() const noexcept { return FCommentPopup; }
    QMenu *LinePopup() const noexcept { return FLinePopup; }
    // The arrow the arrow menu acts on; nCommentIndex -1 when none.
    TCommentLineIndex RightClickLine() const noexcept { return FRightClickLine; }
    void SetRightClickLine(TCommentLineIndex value) noexcept { FRightClickLine = value; }
    // The command that asks and then removes every comment; false when the user said No.
    bool RemoveAllComments();

protected:
    // The Ctrl key is held now: a moved comment takes its arrows' targets along.
    virtual bool CtrlKeyDown() const;

private:
    // A comment dragged by its handle over the graph: accepted for the graph's own
    // comments, with the dotted rubber line from its centre to the mouse; dropped, it gets
    // an arrow to the drop point.
    bool CommentDragOver(TCustomComment &comment, TPoint pos, TDragState state);
    void CommentDropped(TCustomComment &comment, TPoint pos);
    // Arrows go to the screen now: no resize waits for its paint and no paint of the whole
    // draw rect is pending (the back buffer follows every change).
    bool ArrowsDrawNow() const;
    void CreateCommentPopups();
    void CommentPopupClick(std::int32_t tag);
    // Opens the comment's menu at its client point `pos`.
    bool ShowCommentPopup(TCustomComment &comment, TPoint pos);
    void CommentDblClick(TCustomSizeableControl &sender);
    // The centre at which acAddComment puts a new comment: the graph menu's point when the
    // command came from it, else the draw rect's centre (-1, -1).
    TPoint NewCommentCentre() const;
    // The dotted XOR line from a comment's centre to `to` (client points), on the screen
    // and in the back buffer.
    void XorRubberLine(TPoint from, TPoint to);
    std::vector<TCustomComment *> FComments;
    std::vector<TArrowArray> FCommentLines;
    QMenu *FCommentPopup = nullptr;
    QMenu *FLinePopup = nullptr;
    QPointer<TCustomComment> FCommentPopupComment;
    bool FCommentHoldSetPos = false;
    TCommentLineIndex FRightClickLine;
    TPoint FLastMouse;
    // The screen point of the open graph menu; set while it opens and until the command it
    // ran has returned.
    std::optional<TPoint> FPopupScreenPoint;
    // End of the comments.

private:
    TComPtr<ISource> CollectedSourceFor(ISource *source);
    // The floating window made by MoveToOwnForm; released with the graph.
    QPointer<QWidget> FOwnForm;
    TCoupledScale *NewCoupledScale(TObjectPosition side);
    std::vector<QPointer<TCoupledScale>> FSideScales[3];
    std::unique_ptr<TJxTimerOneShot> FPixelReportTimer;
    bool FPictureChanged = false;

    // Drag and drop onto the graph (TDXGraphDrop.cpp).
public:
    // Taken on entering and then held for the drag: signals the graph can all show, a scale
    // of a side container going to the other side (the drop point's half of the draw rect
    // decides), and a vertical scale of another graph (of the same type unless this graph is
    // empty). The bottom container is refused.
    bool DragOver(TDragClient &source, TDragObject *object, TPoint pos, TDragState state) override;
    // Signals become lines on the side of the drop point; a scale of a side container moves
    // to the side of the drop point; a scale of another graph is copied with its lines and
    // the processing objects that graph made for them, and moves unless Ctrl is held. What a
    // line of this graph shows already is neither added again nor taken from the other graph.
    void DragDrop(TDragClient &source, TDragObject *object, TPoint pos) override;
    // What is dragged over or dropped on the left or right scale container goes to the graph
    // as if at the draw rect's top corner on that side; comments are refused.
    void ScaleContainerDragOver(TScaleContainer &container,
                                TDragClient &source,
                                TDragObject *object,
                                TPoint pos,
                                TDragState state,
                                bool &accept);
    void ScaleContainerDragDrop(TScaleContainer &container,
                                TDragClient &source,
                                TDragObject *object,
                                TPoint pos);
    // A copy of `srcList` in which each output of a processing object that
    // `objectReferences` holds is replaced by the same output of a clone of that object,
    // made once per call and fed by clones of the listed objects upstream; the clones are
    // held by this graph. A reference hold is cloned with its data.
    std::vector<TComPtr<IInterface>>
    CloneSourceIfIOInLIst(const std::vector<TComPtr<IInterface>> &srcList,
                          TObjectReferences *objectReferences);

private:
    void ConnectScaleContainerDrops();
    TPoint ContainerDropPoint(const TScaleContainer &container) const;
    void DropScaleOfOtherGraph(TCoupledScale &scale, TObjectPosition side);
    // Whether a line shows `sources` (one, or the Y and X sources of an XY line), themselves
    // or through the blocks made for them. A drop adds no second line of what a line shows: it
    // would lie on the first in the same colour, and the XOR pen would wipe both.
    bool ShowsSources(const std::vector<TComPtr<IInterface>> &sources) const;
    // Whether a line shows what `line` of another graph shows: its sources, or the source
    // behind the blocks made there for its one source.
    bool ShowsWhatLineShows(TSinkLine &line) const;
    std::vector<TComPtr<IInterface>>
    CloneSources(const std::vector<TComPtr<IInterface>> &srcList,
                 TObjectReferences *objectReferences,
                 std::vector<std::pair<TComPtr<IMIMO>, TComPtr<IMIMO>>> &cloned);
    bool FLastDragAccept = false;
    // End of drag and drop.
public:
    // Zoom: one step per dragged rectangle, undone one at a time against the ranges as they
    // are then, and the full view. A step maps the horizontal range (on XY graphs the
    // horizontal window and scales), the cursors' vertical window and every vertical scale.
    //
    // One step for the rectangle `rect` (client pixels, corners in any order); nothing for
    // one less than 16 pixels wide or high.
    void ZoomRect(const TRect &rect);
    // Undoes the latest step; true while further steps remain.
    bool UnZoom();
    // Every line's scales and the relative windows show their whole range; no steps remain.
    void ResetZoom();
    // The reset command is enabled while a reset would change something.
    void UpdateResetZoom();
    const std::vector<TZoomStep> &ZoomFactors() const noexcept { return FZoomFactors; }
    const TBounds &VerticalRange() const noexcept { return FVerticalRange; }
    const TBounds &HorizontalRange() const noexcept { return FHorizontalRange; }
    // The rectangle the left button drags over a graph with lines (or for a new graph): its
    // release zooms into it, or makes the new graph the window asked for; Escape and the
    // right button drop it. Null while none is dragged.
    TDragRectangleForm *DragRectWindow() const noexcept;

    // Reactions: the graph follows the sources of its lines (the base scale takes them, the
    // instrument of the channels shown gives the pre-trigger marker, one angle signal labels
    // the time axis, an EMI signal gives ten vertical divisions), and the handlers the graph
    // installs on its children.
    void LineSourceConnected(TSinkLine &line) override;
    void LineSourceDisconnecting(TSinkLine &line, std::int32_t nIndex) override;
    void LineSourceDisconnected(TSinkLine &line) override;
    // An open value window measures the first source of a time or frequency line, once.
    void MeasureLine(TSinkLine &line) override;
    // Every scale, left, right, then bottom, recomputes its range from its sources.
    void UpdateScaleRanges();
    // The instrument whose channels the graph shows; null when none or channels of several
    // instruments are shown.
    IInstrument *Instrument() const noexcept { return FInstrument.Get(); }
    void SetInstrument(IInstrument *instrument);
    // A change of the instrument's next trigger settings: with the writable mask among the
    // flags the pre-trigger marker is connected again while pre-samples can be written.
    // Answers -1 for such a change, else 0.
    std::int32_t TriggerSettingsChanged(IInterface *settings, TSettingMask flags);
    // The user finished moving the scroll bar: it shows the range the base scale took.
    void ScrollBarEndChanged(TObject *sender);
    // The pre-trigger marker's menu opens: it offers the zero line too.
    void PreTriggerPopup(TObject *sender);
    // The angle signal shown; null when none or several are.
    ISource *AngleSource() const noexcept { return FAngleSource.Get(); }
    void SetAngleSource(ISource *source);
    // The angle signal's sample at relative position `x` (0..1) of its record; 0 without
    // one, without data, or for a position that is no number.
    double AngleAt(TObject *sender, double x);
    void BaseScaleBeginUpdate(TObject *sender);
    void BaseScaleCancelUpdate(TObject *sender);
    void BaseScaleEndUpdate(TObject *sender);
    void BaseScaleAxisTypeChanged(TObject *sender);
    // A coupled scale changed its range.
    void ScaleChanged(TObject *sender);
    void GridXChanged(TObject *sender);
    void GridYChanged(TObject *sender);
    // The graph menu opens: saving the data between the cursors is offered while some data
    // format can save every line's first source.
    void GraphPopupMenuPopup();
    // The coupled-scale menu opens for `component`, which fills it.
    void ScalePopupMenuPopup(TCustomScale *component);
    // The graph's pool changed: every line holding a pool colour takes its colour again.
    void PoolColorsChanged(TColorPool *sender);
    TScalePopupMenu &CoupledScalePopup() const noexcept { return *FCoupledScalePopup; }

    // The mouse and the wheel (TDXGraphMouse.cpp). A left press takes the cursors within
    // reach (also those off the shown range, from the edge they lie beyond), else the tip
    // of a comment's arrow, else starts the rectangle; moves drag what was taken and show
    // over a cursor the shape that says which kind; the release ends the drag. A right
    // press drops the rectangle; its menu is the arrow menu over an arrow tip. The wheel
    // scrolls, with Shift zooms, the cursors' vertical window and every vertical scale by
    // the same number of pixels; over the base scale it acts as over the scroll bar.
    //
    // The cursors being dragged (-1: none) and the arrow whose tip is.
    std::int32_t HDraggingCursor() const noexcept { return FHDraggingCursor; }
    std::int32_t VDraggingCursor() const noexcept { return FVDraggingCursor; }
    TCommentLineIndex DraggingLine() const noexcept { return FDraggingLine; }
    // The wheel over the base scale: Shift held moves the scroll bar's right edge.
    bool BaseScaleMouseWheel(TShiftState shift, std::int32_t delta);

protected:
    void MouseDown(TMouseButton button, TShiftState shift, std::int32_t x, std::int32_t y) override;
    void MouseMove(TShiftState shift, std::int32_t x, std::int32_t y) override;
    void MouseUp(TMouseButton button, TShiftState shift, std::int32_t x, std::int32_t y) override;
    void KeyDown(std::uint16_t &key, TShiftState shift) override;
    bool MouseWheel(TShiftState shift, std::int32_t delta, TPoint pos) override;
    // Entering, a graph with lines in the active window takes the focus so that the wheel
    // reaches it (not while a list is dropped down); leaving, it hands the focus on.
    void MouseEnter() override;
    void MouseLeave() override;

private:
    void AngleSourceChanged(TObject *sender, IInterface *source, std::uint32_t changes);
    void TriggerSettingsChange(IInterface *settings, TSettingMask flags);
    // Adds or removes TriggerSettingsChange on the next trigger settings of `instrument`.
    void FollowTriggerSettings(IInstrument *instrument, bool follow);
    // Maps every range a zoom step changes (`undo`: back).
    void ApplyZoomStep(const TZoomStep &step, bool undo);
    // The window's rectangle function; a graph without window zooms.
    TDragRectFuction DragFunction() const;
    void CloseDragRect() noexcept;
    TPoint ClientToScreenPoint(TPoint client) const;
    // Mouse steps.
    TCursorPairMarks HCursorMarks() const noexcept;
    TCursorPairMarks VCursorMarks() const noexcept;
    // The arrow an index names; null for none.
    TArrow *ArrowAt(TCommentLineIndex index) noexcept;
    void DragCursors(TShiftState shift, std::int32_t x, std::int32_t y);
    void DragArrowTip(std::int32_t x, std::int32_t y);
    void DragRectangle(TShiftState shift, std::int32_t x, std::int32_t y);
    void EndArrowTipDrag();
    void EndRectangle();
    QPointer<TDragRectangleForm> FDragRectWindow;
    TPoint FDragStartPt;
    std::int32_t FHDraggingCursor = -1;
    std::int32_t FVDraggingCursor = -1;
    TCommentLineIndex FDraggingLine;
    std::vector<TZoomStep> FZoomFactors;
    TComPtr<IInstrument> FInstrument;
    TComPtr<ISource> FAngleSource;
    std::unique_ptr<TSourceEventsSingleSink> FAngleSourceEvents;
    std::unique_ptr<TScalePopupMenu> FCoupledScalePopup;
    QPointer<TScalePopupMenuView> FCoupledScalePopupView;

public:
    // References (TDXGraphReferences.cpp): frozen copies of lines. A memory hold fed by a
    // line's sources keeps their data; a new line on the same scales shows the hold's
    // outputs. The graph holds the holds weakly among its sub-objects; a reference lives as
    // long as its line. Each hold with a "Sample" action gets a button on the reference
    // toolbar whose picture shows the copied line's and the reference line's colours.
    //
    // A reference of line nLineIndex (its one, two or three sources); its hold, or nil for
    // an index outside the lines. Raises "Internal error: could not create reference." for
    // a line with no or more than three sources, before a hold is made.
    TComPtr<IMIMO> CreateRef(std::int32_t nLineIndex);
    // A reference of every line that is not one, inside the update bracket; the references
    // made on the way are not visited.
    void CreateRefAll();
    // Frees every reference line, the last first.
    void DeleteReferences();
    // Frees the reference line with that index among the reference lines (in line order);
    // true when one was freed.
    bool DeleteReference(std::int32_t nReferenceIndex);
    // The button of a hold: one for its "Sample" action, with a picture of its own; a hold
    // without that action gets none.
    void AddReferenceButton(IMemHold *hold);
    // Rebuilds the make-reference entry of the graph menu from the lines.
    void UpdateReferenceMenu();
    // The position of a hold among the reference holds of the sub-objects; -1 when absent.
    std::int32_t ReferenceIndexOf(IInterface *hold) const;
    // Empties the sub-objects (the graph's teardown).
    void ClearSubObjects();
    QAction *RefsMenuItem() const noexcept { return miRefs; }
    QAction *DeleteRefsMenuItem() const noexcept { return miDeleteRefs; }
    QToolBar &ReferenceToolbar() const noexcept { return *FRefToolbar; }
    TEMFImageList &ReferenceImages() const noexcept { return *FRefToolImages; }

private:
    // A button on the reference toolbar and the picture it shows.
    struct TReferenceButton
    {
        // The hold's identity; compared only, its object may be gone.
        IInterface *Hold = nullptr;
        QPointer<QAction> Action;
        std::int32_t ImageIndex = -1;
    };
    void CreateReferenceParts();
    // Feeds the hold with the line's sources and the reference line with the hold's
    // outputs, through clones of the graph's logarithm blocks that show the line; raises
    // the reference error on a refused connection.
    void ConnectReference(TSinkLine &line, IMIMO &hold, TSinkLine &refLine);
    void ReferenceMenuClick(std::int32_t tag);
    void SubObjectRemoved(TObject *sender, IInterface *object, std::int32_t nIndex);
    void ReferenceImageRequest(TEMFImageList &sender, std::int32_t nIndex, TMemoryStream &stream);
    void ReferenceImagesChanged();
    // The reference part of a line's colour change.
    void ReferenceLineColorChanged(TSinkLine &line);
    // Renders the picture of the hold again.
    void RefreshReferenceImage(IInterface *hold);
    // The live sub-object whose identity is `hold`; nil when it left.
    IInterface *LiveSubObject(IInterface *hold) const;
    std::vector<bool> SubObjectHoldFlags() const;
    QAction *miRefs = nullptr;
    QAction *miDeleteRefs = nullptr;
    QMenu *FRefsMenu = nullptr;
    QToolBar *FRefToolbar = nullptr;
    TEMFImageList *FRefToolImages = nullptr;
    std::vector<TReferenceButton> FRefButtons;
    // End of the references.
};

} // namespace kelvara
