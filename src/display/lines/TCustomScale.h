#pragma once

#include "display/lines/ScaleTypes.h"
#include "display/lines/ScaleValues.h"
#include "display/lines/TCustomMinMax.h"
#include "display/lines/TScaleSettings.h"
#include "foundation/ArrayTypes.h"
#include "foundation/UIEnumerations.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/WideString.h"

#include <QImage>

#include <cstdint>
#include <memory>

class QMenu;

namespace kelvara {

class TCanvas;
class TEditFormDbl;
class TJXAction;

// A child that a control does not take.
KELVARA_DECLARE_EXCEPTION(EComponentError, Exception);

// The axis control of a graph: a strip along one edge of the drawing area showing the
// value range MinVal..MaxVal with labels, an optional unit and two end bars marking where
// the data range begins and ends. Relative position 0 of the range control is MinVal, 1
// MaxVal; zooming changes Bounds only. Linear or logarithmic, horizontal or vertical (set
// by descendants). The labels follow the grid's label positions (GridPos), the thickness
// follows the labels. Offers a visible-range and a value-range dialog, a switch that fixes
// the value range, and blinking of its background. The value rules live in ScaleValues.h,
// the labels in ScaleLabels.h, the strip's geometry in ScaleLayout.h.
//
// Owned by its Qt parent; it owns its settings, actions, popup menu and blink timer, and
// takes no other children (InsertComponent). Main thread; the blink timer runs on the
// current message loop.
class TCustomScale : public TCustomMinMax
{
public:
    KELVARA_PUBLISHED_CLASS

    // Vertical, linear, -200..200, fixed format with 5 significant digits, volts, empty,
    // bars on, 30 × 30 pixels, Clip off; the actions exist from here on. Descendants add
    // their own actions in their constructors.
    explicit TCustomScale(QWidget *parent = nullptr);
    ~TCustomScale() override;

    TScaleSettings *Settings() const noexcept { return FSettings.get(); }
    // Copies `value` into the own settings, which stay.
    void SetSettings(const TScaleSettings &value);

    double MinVal() const noexcept { return FMinVal; }
    double MaxVal() const noexcept { return FMaxVal; }
    void SetMinVal(double value) { SetMinMaxVal(value, FMaxVal); }
    void SetMaxVal(double value) { SetMinMaxVal(FMinVal, value); }
    // Sets the value range; nothing unless rMinVal < rMaxVal (both finite) and it differs.
    // Switches between the fixed and the scaled format as the range needs.
    void SetMinMaxVal(double rMinVal, double rMaxVal);
    // The visible part given as values; nothing on an arithmetic error.
    void SetMinMaxVisible(double dMin, double dMax);
    double MinVisible() const;
    double MaxVisible() const;
    // The value at position 0..1 of the visible part.
    double ValueAtPos(double dPosition) const;
    // Half the value step of one pixel of the usable length.
    double ScaleValueUncertainty() const;
    // The value from the first grid line to the second (a division of a linear axis); 0
    // without two grid lines.
    double GridValueStep() const;
    // The value mapping in effect.
    TScaleValueRange ValueRange() const;

    WideString Unit_() const { return GetUnit(); }
    void SetUnit(const WideString &value);
    bool ShowUnit() const noexcept { return FShowUnit; }
    void SetShowUnit(bool value);
    std::uint8_t SigFigures() const noexcept { return FSigFigures; }
    void SetSigFigures(std::uint8_t value);
    std::uint8_t BeforeDot() const noexcept { return FBeforeDot; }
    TTextFormat TextFormat() const noexcept { return FTextFormat; }
    void SetTextFormat(TTextFormat value);
    TAxisType AxisType() const noexcept { return FAxisType; }
    // Keeps the visible values when zoomed.
    void SetAxisType(TAxisType value);
    double LnMinVal() const { return GetLnMinVal(); }

    std::int32_t BeginSpace() const noexcept { return FBeginSpace; }
    std::int32_t EndSpace() const noexcept { return FEndSpace; }
    void SetBeginSpace(std::int32_t value);
    void SetEndSpace(std::int32_t value);
    // Pixels left free at the start (left, or bottom) and end of the length.
    void SetSpaces(std::int32_t nBeginSpace, std::int32_t nEndSpace);

    TObjectOrientation Orientation() const noexcept { return FOrientation; }
    TObjectPosition Position() const noexcept { return FPosition; }
    bool ShowBars() const noexcept { return FShowBars; }
    void SetShowBars(bool value);
    bool Empty() const { return GetEmpty(); }
    void SetEmpty(bool value);
    bool RangeFixed() const noexcept { return FRangeFixed; }
    void SetRangeFixed(bool value);
    bool Blinking() const noexcept { return FBlinking; }
    // Hides the platform's: the scale's colour is its settings' background.
    void SetColor(TColor value);
    // Start of the date-time format (a date); <= 0: none.
    double DateTime() const noexcept { return FDateTime; }
    void SetDateTime(double value) noexcept { FDateTime = value; }
    TGetAngleAt OnGetAngleAt() const noexcept { return FOnGetAngleAt; }

    const TColorArray &Colors() const noexcept { return FColors; }
    // The grid's label positions the labels follow (owned by the grid); nil: none.
    const TDoubleArray *GridPos() const noexcept { return FGridPos; }
    void SetGridPos(const TDoubleArray *value) noexcept { FGridPos = value; }
    const TDoubleArray &LabelPos() const noexcept { return FLabelPos; }
    const TRect &DrawArea() const noexcept { return FDrawArea; }
    TMinMax BarBegin() const noexcept { return FBarBegin; }
    TMinMax BarEnd() const noexcept { return FBarEnd; }
    QMenu *PopupMenu() const noexcept { return FPopupMenu; }
    TJXAction *SetMinMaxAction() const noexcept { return acSetMinMax; }
    TJXAction *SetMinMaxValAction() const noexcept { return acSetMinMaxVal; }
    TJXAction *RangeFixedAction() const noexcept { return actRangeFixed; }
    // The font of labels and unit.
    TFont Font;

    // Makes `component` a child of the scale: menus, menu items, actions and timers only;
    // anything else raises EComponentError "Control on TScale is not allowed".
    void InsertComponent(QObject *component);

    // Labels: positions for a usable length (into `labelPos`, or FLabelPos when nil),
    // their texts and sizes (ScaleLabels.h, ScaleLayout.h).
    void CalcLabelPositions(TCanvas &canvas, std::int32_t length, TDoubleArray *labelPos = nullptr);
    WideString LabelText(double dPosition) const;
    double MinLabelSpacing(TCanvas &canvas, std::int32_t length) const;
    std::int32_t MaxLabelWidth(TCanvas &canvas) const;
    // Pixels of the bars from the left (horizontal) or the top (vertical) of the control.
    std::int32_t nMinBarPos() const;
    std::int32_t nMaxBarPos() const;
    // A canvas in the scale's font for measuring texts.
    TCanvas &MeasureCanvas();
    // The colour of the scale's texts: its line's colour when it shows one line.
    TColor TextColor(const TScaleSettings &looks) const;

    // Runs the visible-range and the value-range dialog.
    void EditVisibleRange();
    void EditValueRange();

    TNotifyEvent OnDestroy;
    TNotifyEvent OnAxisTypeChanged;
    TNotifyEvent OnSizeChanged;

    // Virtual operations, in the order the scales of the system extend them.
    virtual void SetOnGetAngleAt(TGetAngleAt value);
    virtual void AxisTypeChanged();
    virtual void TextFormatChanged();
    virtual double GetLnMinVal() const;
    virtual void SetBlinking(bool value);
    virtual WideString GetUnit() const;
    virtual void UnitChanged();
    virtual bool GetEmpty() const;
    virtual void SizeChanged();
    // The thickness the labels need.
    virtual std::int32_t CalcRequiredSize(TCanvas &canvas);
    virtual void SpacesChanged();
    virtual bool AcceptsScale(TCustomScale *scale);
    virtual void ParentChanged();
    virtual void UpdateDrawArea();
    virtual void CreateActions();
    virtual void BuildPopupMenu();
    // Paints the strip `bounds` labelling `grid`; looks nil: own settings; labelPositions
    // nil: FLabelPos.
    virtual void DrawTo(TCanvas &canvas,
                        const TRect &bounds,
                        const TRect &grid,
                        const TScaleSettings *looks,
                        const TDoubleArray *labelPositions);
    virtual std::int32_t RequiredSize(TCanvas &canvas);
    virtual std::int32_t RequiredBeginSpace(TCanvas &canvas);
    virtual std::int32_t RequiredEndSpace(TCanvas &canvas);
    // Draws the scale on any canvas with label positions of its own for `grid`.
    virtual void
    PrintTo(TCanvas &canvas, const TRect &bounds, const TRect &grid, const TScaleSettings *looks);
    virtual void UpdateRange();
    // Recomputes the labels and follows them with the thickness, as a change of the range
    // does, without announcing a change (the grid's label positions moved).
    void LabelsChanged();

    void Change() override;
    std::int32_t
    LoadFromIFFStream(TIFFStream *iff, PChunkItem chunk, std::uint32_t options) override;
    std::int32_t SaveToIFFStream(TIFFStream *iff,
                                 PChunkItem &chunk,
                                 bool &bParentChunk,
                                 std::uint32_t options) override;

protected:
    void SetOrientation(TObjectOrientation value) noexcept { FOrientation = value; }
    void SetPosition(TObjectPosition value) noexcept { FPosition = value; }
    TColorArray &ColorsRef() noexcept { return FColors; }
    // The background shown every other half second while blinking.
    void SetBlinkColor(TColor value) noexcept { FBlinkColor = value; }
    void SetDrawArea(const TRect &value) noexcept { FDrawArea = value; }
    // The scale has a parent to live in (the stand-in for an existing window handle).
    bool HandleAllocated() const noexcept;
    // Client length less both spaces.
    std::int32_t UsableLength() const noexcept;
    std::int32_t Thickness() const noexcept;
    void SetThickness(std::int32_t value);

    void Paint(TCanvas &canvas, const TRect &rect) override;
    void resizeEvent(QResizeEvent *event) override;
    bool event(QEvent *event) override;

    TScaleDragState FDragState = TScaleDragState::dsNone;

private:
    class TBlinkTimer;
    friend class TBlinkTimer;
    // Shows `form` with the two values in the scale's format; true with the new ordered
    // values when the user pressed OK and both texts read.
    bool RunRangeDialog(TEditFormDbl &form,
                        std::uint32_t captionID,
                        double minValue,
                        double maxValue,
                        double &newMin,
                        double &newMax);
    // The pixel of absolute relative position x along the control (nMinBarPos).
    std::int32_t BarPixel(double x) const;
    void BlinkTick();
    // Sets the thickness to what the current labels require when it is below that or more
    // than 5 pixels above; repaints otherwise.
    void FitThicknessToLabels(TCanvas &canvas);
    // One line across the strip at each label's pixel.
    void DrawEmpty(TCanvas &canvas,
                   const TRect &bounds,
                   const TRect &grid,
                   const TDoubleArray &labels,
                   TColor color);

    bool FDestroying = false;
    std::unique_ptr<TScaleSettings> FSettings;
    std::unique_ptr<TBlinkTimer> FBlinkTimer;
    bool FBlinking = false;
    bool FBlinkOn = false;
    bool FEmpty = true;
    std::int32_t FBeginSpace = 0;
    std::int32_t FEndSpace = 0;
    bool FShowBars = true;
    std::int32_t nOldWidth = 0;
    std::int32_t nOldHeight = 0;
    TColor FNormalColor = 0;
    TColor FBlinkColor = 0;
    double FMinVal = -200;
    double FMaxVal = 200;
    std::uint8_t FSigFigures = 5;
    std::uint8_t FBeforeDot = 3;
    TTextFormat FTextFormat = TTextFormat::tfFixed;
    WideString FUnit_;
    bool FShowUnit = true;
    TAxisType FAxisType = TAxisType::atLinear;
    TObjectOrientation FOrientation = TObjectOrientation::ooVertical;
    TObjectPosition FPosition = TObjectPosition::opLeft;
    const TDoubleArray *FGridPos = nullptr;
    TDoubleArray FLabelPos;
    TColorArray FColors;
    TRect FDrawArea;
    TMinMax FBarBegin{-1, -1};
    TMinMax FBarEnd{-1, -1};
    TGetAngleAt FOnGetAngleAt;
    double FDateTime = 0;
    bool FRangeFixed = false;
    TJXAction *acSetMinMax = nullptr;
    TJXAction *acSetMinMaxVal = nullptr;
    TJXAction *actRangeFixed = nullptr;
    QMenu *FPopupMenu = nullptr;
    QImage FMeasureImage;
    std::unique_ptr<TCanvas> FMeasureCanvas;

    friend struct TCustomScaleTable;
};

} // namespace kelvara
