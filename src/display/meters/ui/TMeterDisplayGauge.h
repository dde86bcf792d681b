#pragma once

#include "display/meters/TMeterGaugeModel.h"
#include "display/meters/ui/TCustomMeterDisplay.h"

namespace kelvara {

class TAnameter;

// The needle-gauge meter tile: the caption and a needle gauge scaled to the automatic range
// or to the user's. Its menu sets the colour and the range. Owned by its Qt parent (the
// meter column); main thread.
class TMeterDisplayGauge : public TCustomMeterDisplay
{
public:
    KELVARA_PUBLISHED_CLASS

    explicit TMeterDisplayGauge(QWidget *parent = nullptr);
    // Shows a meter's display model, which outlives the tile.
    TMeterDisplayGauge(TMeterGaugeModel &model, QWidget *parent);
    ~TMeterDisplayGauge() override;

    TMeterGaugeModel &GaugeModel() const noexcept;
    TAnameter &Needle() const noexcept { return *FAnaMeter; }

    void FillPopupMenu(QMenu &menu) override;
    void UpdateMinSize() override;
    // Runs the range dialog; two equal entries are refused, reversed ones swapped.
    void EditRange();

    TJXAction *actRange, *actRangeAuto, *actRangeUserDefined;

protected:
    void Paint(TCanvas &canvas, const TRect &rect) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void Init();
    // The all-values check of the range dialog.
    WideString ValidateRange(TObject *sender) const;
    void ShowNeedle();
    void LayOutNeedle();
    TTileGeometry Geometry() const;

    TAnameter *FAnaMeter;
};

} // namespace kelvara
