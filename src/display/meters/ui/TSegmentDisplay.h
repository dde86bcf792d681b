#pragma once

#include "display/meters/SegmentDisplayRules.h"
#include "foundation/EventMethodTypes.h"
#include "foundation/TObject.h"
#include "platform/gui/TPaintedControl.h"

#include <QImage>

#include <cstdint>
#include <string>
#include <string_view>

namespace kelvara {

// A row of seven-segment character cells, right-aligned, with an optional decimal point and
// gaps between groups of three digits: a readout like a liquid-crystal or LED display.
// The picture lives in a back buffer; a new text redraws only the segments that change into
// it and marks only their cells for painting, so that readouts updated on every measurement
// neither flicker nor cost a full repaint. Owned by its Qt parent; main thread.
class TSegmentDisplay : public TPaintedControl, public TObject
{
public:
    KELVARA_PUBLISHED_CLASS

    explicit TSegmentDisplay(QWidget *parent = nullptr);
    ~TSegmentDisplay() override;

    std::int32_t DigitCount() const noexcept { return FLayout.DigitCount; }
    // Fits the text to the new count (dropped or blank on the left) and fires
    // OnDigitCountChanged; counts below 1 and the current one are ignored.
    virtual void SetDigitCount(std::int32_t value);
    std::int32_t DecimalCount() const noexcept { return FLayout.DecimalCount; }
    virtual void SetDecimalCount(std::int32_t value);
    std::int32_t Space() const noexcept { return FLayout.Space; }
    virtual void SetSpace(std::int32_t value);
    std::int32_t GroupSpace() const noexcept { return FLayout.GroupSpace; }
    virtual void SetGroupSpace(std::int32_t value);
    TCharStyle Style() const noexcept { return FLayout.Style; }
    // Takes effect at the next size calculation or paint.
    void SetStyle(TCharStyle value) noexcept { FLayout.Style = value; }
    TColor OnColor() const noexcept { return FOnColor; }
    void SetOnColor(TColor value);
    TColor OffColor() const noexcept { return FOffColor; }
    void SetOffColor(TColor value);
    // Lit segments and the point while the control is disabled.
    TColor HalfColor() const noexcept { return FHalfColor; }
    void SetHalfColor(TColor value);

    // Always DigitCount characters; cell 0 shows the last.
    const std::string &Text() const noexcept { return FText; }
    // The first decimal separator goes, the rest is fitted to the cells; only the cells
    // whose character changed are redrawn.
    void SetText(std::string_view value);

    // Recomputes the cell width and the segment polygons; owners call it after they changed
    // the size or the spacing themselves.
    void CalculateSizes();
    const TSegmentLayout &Layout() const noexcept { return FLayout; }

    TNotifyEvent OnDigitCountChanged;

protected:
    void Paint(TCanvas &canvas, const TRect &rect) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;
    TColor LitColor() const noexcept;
    // The whole picture is drawn again at the next paint.
    void InvalidateAll();

private:
    // Stores a layout size; a new value lays the cells out again and repaints them.
    void SetLayoutValue(std::int32_t &field, std::int32_t value);
    void RenderBack();
    void DrawSegments(TCanvas &canvas,
                      std::uint8_t newMask,
                      std::uint8_t oldMask,
                      std::int32_t x,
                      TColor lit,
                      TColor unlit) const;
    void DrawDecimalPoint(TCanvas &canvas, TColor lit) const;

    TSegmentLayout FLayout;
    std::string FText = "0";
    TColor FOnColor = 0x00D0D0;
    TColor FOffColor = 0x002020;
    TColor FHalfColor = 0x002020;
    QImage FBack;
    bool FBackValid = false;
};

} // namespace kelvara
