#pragma once

#include "display/lines/kernels/LineColumns.h"
#include "display/lines/kernels/TDrawnTiles.h"
#include "foundation/ValueRecords.h"
#include "platform/rtl/TColor.h"
#include "platform/rtl/TRect.h"
#include "signals/TCustomSink.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace kelvara {

class ISource;
class TCanvas;
class TCoupledScale;
class TCustomScale;
class TLineGraph;
class TSurface;

// A shown signal's colour.
class ILine : public IInterface
{
public:
    static constexpr TGUID IID = TGUID::FromText("{1C1F09A2-9AC9-4208-9094-3BDAF5979A23}");
    virtual TColor GetColor() = 0;

protected:
    ~ILine() = default;
};

// A shown signal's graph and its scales (0: vertical, 1: horizontal in XY graphs).
class ILineEx : public IInterface
{
public:
    static constexpr TGUID IID = TGUID::FromText("{C2FE93EC-B4B7-4EEB-96AD-EB30CF4B7FF7}");
    virtual TLineGraph *GetGraph() = 0;
    virtual TCustomScale *GetScale(std::int32_t index) = 0;

protected:
    ~ILineEx() = default;
};

// One shown signal of a graph: a sink with one source in time and frequency graphs, or with
// X (second), Y (first) and optionally colour samples (third) in XY graphs. Its colour comes
// from the first source or, for a source of automatic colour, from the graph's pool. It
// collects its sources' changes and on new data recomputes one row span per pixel column
// and draws at once: with the XOR pen on the window, erasing its previous picture column by
// column, or into the graph's back buffer; a graph that draws only on paint is invalidated
// instead. Sources of 64-bit integer or extended samples are refused, and all sources share
// the first one's sample type.
//
// Kept alive by the counted references of its sources; the graph's list does not count.
// The graph ends the lines it still holds with Free, whose hide notification makes the
// sources let go. A line leaves the graph's list in its teardown. Main thread.
class TSinkLine : public TSignalInterfaced<TCustomSink, ILine, ILineEx>
{
public:
    KELVARA_PUBLISHED_CLASS
    KELVARA_CLASS_GUID("{6FDA1318-EAF6-4045-83D6-FF115503A760}")

    static constexpr std::uint32_t LineDataTypes = 0xDDC00;
    static constexpr TColor DefaultLineColor = 0x008000;

    explicit TSinkLine(TLineGraph &graph);
    ~TSinkLine() override;

    TLineGraph &Graph() const noexcept { return *FGraph; }
    TColor GetColor() override { return FColor; }
    TColor Color() const noexcept { return FColor; }
    void SetColor(TColor value);
    bool Visible() const noexcept { return FVisible; }
    void SetVisible(bool value);
    TLineGraph *GetGraph() override { return FGraph; }
    TCustomScale *GetScale(std::int32_t index) override;
    // Sets a scale slot (0: Y, 1: X) without coupling; the scale stays the graph's.
    void SetScale(std::int32_t index, TCustomScale *scale) noexcept;
    // Couples the line to `aScale` in the scale's slot, parting it from the scale that
    // stood there. True when the line is coupled to `aScale` afterwards (also when it
    // already was, and when re-entered while a coupling of this line is under way).
    bool Connect(TCoupledScale *aScale);
    // Parts the line from `aScale` when it stands in one of the two slots.
    void Disconnect(TCoupledScale *aScale);
    // The coupled scale in slot `index`; nil when none.
    TCoupledScale *CoupledScale(std::int32_t index) const;
    // Parts the line from its sources while its scale exchanges them (putting a logarithm
    // block in or out) and connects the objects again at once: the leaving sources end none
    // of the processing objects the graph made for the line.
    void DisconnectSourcesRewiring();
    const std::vector<TColor> &ColorArray() const noexcept { return FColorArray; }
    bool HoldsPoolColor() const noexcept { return FGotSharedColor; }
    // Forgets that the colour came from the graph's pool, without giving it back (the pool
    // was refilled), so that AssignColor takes a new one.
    void ForgetPoolColor() noexcept { FGotSharedColor = false; }
    const TBounds &VisibleBounds() const noexcept { return FVisibleBounds; }

    // The position in the graph's line list plus one.
    std::uint32_t GetNumber() const override;
    // The sink's name; unless options hold nfNoPrefix, preceded by the graph's name and ".".
    WideString GetName(std::int32_t nDepth, TNameFlags options) const override;
    using TCustomSink::GetName;

    // The colour of the first source, or one of the pool for a source of automatic colour.
    void AssignColor();

    // Drawing; held draws are made by the outermost EndUpdate.
    void BeginUpdate() noexcept { ++FHoldCount; }
    void EndUpdate();
    void Redraw();
    void Erase();
    void Draw();
    // Marks the arrays for recomputation (new data, new mapping).
    void SetOtherData() noexcept { FOtherData = true; }
    // Forgets the picture on the target: the graph painted its background over it.
    void ClearDrawnState() noexcept
    {
        FErase = false;
        FJustErase = false;
    }
    bool Held() const noexcept { return FHoldCount > 0; }
    const TDrawList &DrawMinMax() const noexcept { return FDrawMinMax; }
    // The record the column computation reads of the line's graph and scales.
    TLineDrawSettings DrawSettings() const;
    // Plots the first source against the second onto the canvas, in its pen, within rect
    // (right and bottom as the graph counts them); nothing with fewer than two sources.
    // With `drawn`, marks where the one-pixel pen drew.
    void DrawXY(TCanvas &canvas, const TRect &rect, TDrawnTiles *drawn = nullptr);
    // The XY picture, the size of the draw rect, black where nothing is drawn.
    void CheckDrawBuffer();
    void FreeDrawBuffer() noexcept;

    TDrawStyle DrawStyle = dsLinearInterpolation;

protected:
    void AfterConstruction() override;
    void BeforeDestruction() noexcept override;
    TCustomSignal *NewInstance() const override;
    bool Compatible(ISource *aSource) override;
    void SourceConnected() override;
    void SourceDisconnecting(std::int32_t nIndex) override;
    void SourceDisconnected() override;
    void SourcesChanged(TObject *sender) override;
    KELVARA_JX_DATA_CHUNK_OVERRIDES;

private:
    // A draw now would be lost: the window is not shown or a full paint is pending.
    bool DrawSuppressed() const;
    void ReleaseDraw(bool onlyWhenNeeded);
    void FillColorArray();
    void GiveBackPoolColor() noexcept;
    void HideUpstreamSubObjects();
    void DrawYt();
    void DrawXYPicture();

    TLineGraph *FGraph;
    std::array<TCustomScale *, 2> FScales{};
    bool FConnectingScale = false;
    bool FLineDestroying = false;
    bool FDestoyAfterDisconnect = false;
    bool FRewiring = false;
    TColor FColor = DefaultLineColor;
    std::vector<TColor> FColorArray;
    bool FGotSharedColor = false;
    bool FVisible = true;
    std::unique_ptr<TSurface> FDrawBuffer;
    // Where the draw buffer may hold pixels of the picture; black everywhere else.
    TDrawnTiles FDrawnTiles;
    TDrawList FDrawMinMax;
    bool FOtherData = false;
    bool FErase = false;
    bool FJustErase = false;
    bool FLoadedFromStream = false;
    TBounds FVisibleBounds{0, 1};
    std::int32_t FHoldCount = 0;
};

// What the column computation reads of a line's source, in the order it is read.
TLineSourceInfo LineSourceInfo(ISource &source);

// The 256 colours of an XY line's colour samples.
std::vector<TColor> LinePalette();

} // namespace kelvara
