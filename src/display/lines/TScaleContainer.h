#pragma once

#include "chunkfiles/IIFFStream.h"
#include "display/lines/ScaleContainerRules.h"
#include "foundation/EventMethodTypes.h"
#include "foundation/TDelegate.h"
#include "foundation/TObject.h"
#include "platform/gui/Alignment.h"
#include "platform/gui/TPaintedControl.h"

#include <QPointer>

#include <cstdint>
#include <functional>
#include <vector>

class QAction;
class QMenu;

namespace kelvara {

class TCustomScale;
class TIFFStream;
class TScaleSettings;

// Asked for the scale that loads the ("RIFF", "AXIS") group `chunk`; a handler leaving
// `scale` nil skips the group.
using TScaleNeededEvent = TDelegate<void(TObject *sender,
                                         TIFFStream *iff,
                                         PChunkItem chunk,
                                         std::uint32_t options,
                                         TCustomScale *&scale)>;

// The strip holding the axis scales of one side of a graph (left, right or bottom). The
// scales stand side by side across it in child order, or in tabbed mode one at a time with a
// row of tabs choosing it. The container sizes itself across its orientation to its scales
// (their sum, or the shown one, plus 3 pixels of frame), passes the graph's free space before
// and after the axis on to them less its tab strips, draws a raised frame and the tabs in
// the colours of the lines drawn against each scale, starts dragging itself on a left press
// (so the graph can take it to another side) and saves itself and its scales as the group
// ("RIFF", "AXCO"). The rules are in ScaleContainerRules.h.
//
// Scales come in through InsertScale (or InsertComponent) and leave by being given another
// parent or deleted; a lone base (time or frequency) scale switches the tabs off until it
// goes. Owned by its Qt parent (the graph); owns its scales and its popup menu ("Tabbed",
// Ctrl+T). Main thread.
class TScaleContainer : public TPaintedControl, public TObject
{
public:
    explicit TScaleContainer(QWidget *parent = nullptr);
    ~TScaleContainer() override;

    std::int32_t TabSize() const noexcept { return FTabSize; }
    TTabPosSet TabPosition() const noexcept { return FTabPos; }
    // Any set other than [tpNone] loses tpNone; [tpNone] ends tabbed mode.
    void SetTabPosition(TTabPosSet value);
    bool Tabbed() const noexcept { return FTabbed; }
    // Refused while TabPosition is [tpNone].
    void SetTabbed(bool value);
    // The current tab: the scale shown in tabbed mode.
    std::int32_t CurrentTab() const noexcept { return FOnTab; }
    // In tabbed mode shows scale `index` alone (an index without a scale changes nothing);
    // otherwise only stores the index.
    void SelectTab(std::int32_t index);
    // The scale last clicked; a graph receiving the dragged container takes this one.
    std::int32_t Pressed() const noexcept { return FPressed; }

    std::int32_t BeginSpace() const noexcept { return FBeginSpace; }
    std::int32_t EndSpace() const noexcept { return FEndSpace; }
    void SetBeginSpace(std::int32_t value);
    void SetEndSpace(std::int32_t value);
    // Free pixels before and after the axis, from the container's own edges along its
    // orientation; every scale gets them less the tab strips.
    void SetSpaces(std::int32_t nBeginSpace, std::int32_t nEndSpace);

    TObjectOrientation Orientation() const noexcept { return FOrientation; }
    void SetOrientation(TObjectOrientation value) noexcept { FOrientation = value; }
    TObjectPosition Position() const noexcept { return FPosition; }
    void SetPosition(TObjectPosition value) noexcept { FPosition = value; }
    // The container's alignment in the graph, which its scales take to stack inside it;
    // alNone stacks them as the position suggests (left, right or bottom).
    TAlign Align() const noexcept { return FAlign; }
    void SetAlign(TAlign value);
    TColor FrontTabColor() const noexcept { return FFrontTabColor; }
    void SetFrontTabColor(TColor value) noexcept { FFrontTabColor = value; }

    std::int32_t ScaleCount() const noexcept { return static_cast<std::int32_t>(FScales.size()); }
    // Nil outside 0 .. ScaleCount - 1.
    TCustomScale *GetScale(std::int32_t index) const noexcept;
    // Makes `scale` the last child and places it behind the others; a lone base scale forces
    // [tpNone] and the tab sides are kept until it goes.
    void InsertScale(TCustomScale *scale);
    // Takes scales, menus and menu items as children; anything else raises EComponentError
    // "Child of TScaleContainer should be TCustomScale , TPopupMenu or TJXMenuItem".
    void InsertComponent(QObject *component);
    void InvalidateScales();

    QMenu *PopupMenu() const noexcept { return FPopupMenu; }
    QAction *TabbedItem() const noexcept { return miTabbed; }

    // The visible scales side by side in `bounding`, each as thick as it requires.
    void
    PrintTo(TCanvas &canvas, const TRect &bounding, const TRect &grid, const TScaleSettings *looks);

    TNotifyEvent OnScaleAdded;
    TNotifyEvent OnScaleRemoved;
    TNotifyEvent OnSizeChanged;
    TScaleNeededEvent OnScaleNeeded;
    // Fired first on every press, with client coordinates.
    std::function<void(TMouseButton, TShiftState, std::int32_t x, std::int32_t y)> OnMouseDown;

    virtual void ScaleAdded();
    virtual void ScaleRemoved();
    // Loads from the "AXCO" group `chunk`: the tabbed mode, then a scale per "AXIS" group
    // from OnScaleNeeded, then the current tab. "ALIG" is the graph's to read. Answers 0.
    virtual std::int32_t
    LoadFromIFFStream(TIFFStream *iff, PChunkItem chunk, std::uint32_t options);
    // With `bParentChunk` set, appends the "AXCO" group to `chunk`, makes it `chunk` and
    // clears the flag. Answers 0.
    virtual std::int32_t
    SaveToIFFStream(TIFFStream *iff, PChunkItem &chunk, bool &bParentChunk, std::uint32_t options);
    // The sum of the visible scales' required thickness.
    virtual std::int32_t RequiredSize(TCanvas &canvas);
    // The largest of the visible scales.
    virtual std::int32_t RequiredBeginSpace(TCanvas &canvas);
    virtual std::int32_t RequiredEndSpace(TCanvas &canvas);

protected:
    // The area the scales are laid out in.
    TRect AdjustClientRect() const noexcept;

    void Paint(TCanvas &canvas, const TRect &rect) override;
    void MouseDown(TMouseButton button, TShiftState shift, std::int32_t x, std::int32_t y) override;
    void resizeEvent(QResizeEvent *event) override;
    bool event(QEvent *event) override;

private:
    struct TScaleEntry
    {
        QPointer<TCustomScale> Scale;
        // Identifies the child in its ChildRemoved event, when it may be half destroyed.
        QObject *Child = nullptr;
        bool BaseScale = false;
    };

    bool Vertical() const noexcept { return FOrientation == TObjectOrientation::ooVertical; }
    TAlign ScaleAlign() const noexcept;
    std::vector<TScaleBox> Boxes() const;
    std::vector<TCustomScale *> VisibleScales() const;
    std::int32_t ThicknessOf(const TCustomScale &scale) const;
    void SetThickness(std::int32_t value);
    void UpdateSize(TObject *sender);
    void SetScaleSpaces(TCustomScale &scale);
    // Lays the visible scales out in the adjusted client area.
    void AlignScales();
    void AlignScalesOnce();
    void ShowScale(TCustomScale &scale);
    void ChildRemoved(QObject *child);
    void DrawTab(TCanvas &canvas, const TTabRect &tab);
    void TabbedClick();

    std::int32_t FTabSize = ScaleTabSize;
    TTabPosSet FTabPos{TTabPos::tpEnd};
    TTabPosSet FBackupTabPos{TTabPos::tpEnd};
    bool FTabbed = false;
    std::int32_t FOnTab = 0;
    std::int32_t FPressed = 0;
    TColor FFrontTabColor = 0;
    std::int32_t nOldWidth = 0;
    std::int32_t nOldHeight = 0;
    std::int32_t FBeginSpace = 0;
    std::int32_t FEndSpace = 0;
    TObjectOrientation FOrientation = TObjectOrientation::ooVertical;
    TObjectPosition FPosition = TObjectPosition::opLeft;
    TAlign FAlign = TAlign::alNone;
    QMenu *FPopupMenu = nullptr;
    QAction *miTabbed = nullptr;
    std::vector<TScaleEntry> FScales;
    bool FAligning = false;
    // A scale changed its thickness while the scales were being laid out.
    bool FAlignAgain = false;
    bool FDestroying = false;
};

} // namespace kelvara
