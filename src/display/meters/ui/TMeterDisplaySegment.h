#pragma once

#include "display/meters/MeterDisplayMenus.h"
#include "display/meters/TMeterSegmentModel.h"
#include "display/meters/ui/TCustomMeterDisplay.h"

namespace kelvara {

class TMeterSegmentDisplay;

// The seven-segment meter tile: the caption, a readout of the value and the SI prefix with
// the unit to its right. Its menu sets the colour, the digits, the decimals and the
// automatic prefix. Owned by its Qt parent (the meter column); main thread.
class TMeterDisplaySegment : public TCustomMeterDisplay
{
public:
    KELVARA_PUBLISHED_CLASS

    explicit TMeterDisplaySegment(QWidget *parent = nullptr);
    // Shows a meter's display model, which outlives the tile.
    TMeterDisplaySegment(TMeterSegmentModel &model, QWidget *parent);
    ~TMeterDisplaySegment() override;

    TMeterSegmentModel &SegmentModel() const noexcept;
    TMeterSegmentDisplay &Readout() const noexcept { return *FSegmentDisplay; }

    void FillPopupMenu(QMenu &menu) override;
    void UpdateMinSize() override;

    TJXAction *actDigits, *actDigitsAuto, *actDigitsDefault, *actDigitsCustom;
    TJXAction *actDecimals, *actDecimalsAuto, *actDecimalsDefault, *actDecimalsCustom;
    TJXAction *actAutoPrefix;

protected:
    void Paint(TCanvas &canvas, const TRect &rect) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void Init();
    void ShowReadout();
    void UpdateReadoutSizeLimits();
    // Places and colours the readout for the tile's size.
    void LayOutReadout();
    TTileGeometry Geometry() const;
    void EditDigits();
    void EditDecimals();
    // The digits or decimals dialog; true with the typed count on OK.
    static bool
    RunCountDialog(const WideString &caption, const TCountDialog &limits, std::int32_t &count);

    TMeterSegmentDisplay *FSegmentDisplay;
    TPoint FUnitPos;
};

} // namespace kelvara
