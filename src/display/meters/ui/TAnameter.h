#pragma once

#include "display/meters/AnameterRules.h"
#include "foundation/TObject.h"
#include "platform/gui/TPaintedControl.h"

#include <QImage>

#include <array>
#include <cstdint>
#include <vector>

namespace kelvara {

enum class TAnaAxisType : std::uint8_t { atAuto, atUser };

// An analogue panel meter: a dial face with coloured bands, ticks, labels and a unit, and a
// shaded needle between a minimum and a maximum. The face is rendered once into an image;
// the picture shown is the face with the needle drawn over it, and moving the needle copies
// the face back under the old one and draws the new one, so frequent values stay cheap.
// Owned by its Qt parent; main thread.
class TAnameter : public TPaintedControl, public TObject
{
public:
    KELVARA_PUBLISHED_CLASS

    explicit TAnameter(QWidget *parent = nullptr);
    ~TAnameter() override;

    // The band colours from the start of the scale to its end; the owner fills them, then
    // calls RenderFace.
    std::vector<TColor> BGColors;

    // Limited as LimitMeterAngles does; the labels keep their angles until recomputed.
    void SetStartMeterAngle(double start, double sweep);
    const TMeterAngles &Angles() const noexcept { return FAngles; }
    // The bounds must differ; equal ones keep the range.
    void SetMinMaxValue(double minValue, double maxValue);
    double MinValue() const noexcept { return FMinValue; }
    double MaxValue() const noexcept { return FMaxValue; }
    void SetMinValue(double value);
    void SetMaxValue(double value);
    // Labels given as texts; the axis becomes atUser.
    void SetLabels(const std::vector<WideString> &texts);
    const TAnameterLabels &Labels() const noexcept { return FLabels; }
    double Value() const noexcept { return FValue; }
    // Moves the needle when the position changes by more than 0.3 % of the scale.
    void SetValue(double value);
    // 0 at the minimum, 1 at the maximum.
    double Position() const noexcept { return FPos; }
    TAnaAxisType AxisType() const noexcept { return FAxisType; }
    void SetAxisType(TAnaAxisType value);
    bool AutoPrefix() const noexcept { return FAutoPrefix; }
    void SetAutoPrefix(bool value);
    bool AutoPrefixUnit() const noexcept { return FAutoPrefixUnit; }
    void SetAutoPrefixUnit(bool value);
    TColor PointerColor() const noexcept { return FPointerColor; }
    void SetPointerColor(TColor value);
    TColor BackgroundColor() const noexcept { return FBackgroundColor; }
    void SetBackgroundColor(TColor value);
    TColor LineColor() const noexcept { return FLineColor; }
    void SetLineColor(TColor value);
    void SetDotColor(TColor value);
    TColor FontColor = clWhite;
    const WideString &ValueUnit() const noexcept { return FValueUnit; }
    void SetValueUnit(const WideString &value);
    double ValueUnitPlace() const noexcept { return FValueUnitPlace; }
    // Angles outside 0 … 2π put the unit in the middle of the sweep.
    void SetValueUnitPlace(double value);

    // The minimum size in the dial's aspect ratio.
    TPoint MinSize() const noexcept { return {FLayout.MinWidth, FLayout.MinHeight}; }
    const TAnameterGeometry &Geometry() const noexcept { return FGeometry; }
    // Renders the face again and shows it.
    void RenderFace();
    // The angle of the needle now.
    double NeedleAngleNow() const noexcept;

protected:
    void Paint(TCanvas &canvas, const TRect &rect) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void Rescale();
    void ApplySize();
    void RenderView();
    // Copies the face back under the needle at `pos` and marks those squares for painting.
    void EraseNeedle(double pos);
    void DrawNeedle();

    TMeterAngles FAngles;
    TAnaAxisType FAxisType = TAnaAxisType::atAuto;
    double FValue = 0;
    double FBeforePos = 0;
    double FMinValue = 0;
    double FMaxValue = 1;
    double FPos = 0;
    TAnameterLayout FLayout;
    TAnameterGeometry FGeometry;
    TAnameterLabels FLabels;
    bool FAutoPrefix = true;
    bool FAutoPrefixUnit = true;
    QImage FBackGround;
    QImage FView;
    bool FViewValid = false;
    TColor FLineColor = clWhite;
    TColor FBackgroundColor = clBlack;
    TColor FPointerColor = 0xFF0000;
    std::array<TColor, 7> FPointerColors;
    std::array<TColor, 7> FDotColors;
    WideString FValueUnit = u"V";
    double FValueUnitPlace = 0;
};

} // namespace kelvara
