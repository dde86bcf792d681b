/*
 * Derives menu marks and dialog limits afresh from a display model, without changing it. In both
 * counts -1 stands for automatic, and a fixed count equal to the default is marked as default, not
 * custom.
 */
#include "display/meters/MeterDisplayMenus.h"

namespace kelvara {

TSegmentMenuState SegmentMenuState(const TMeterSegmentModel &model)
{
    TSegmentMenuState s;
    s.ColorSource = model.DisplayColor() == NoDisplayColor;
    s.ColorCustom = !s.ColorSource;
    s.DigitsAuto = model.DigitCount() == -1;
    s.DigitsDefault = model.DigitCount() == 6;
    s.DigitsCustom = !s.DigitsAuto && !s.DigitsDefault;
    s.DecimalsAuto = model.DecimalCount() == -1;
    s.DecimalsDefault = model.DecimalCount() == 3;
    s.DecimalsCustom = !s.DecimalsAuto && !s.DecimalsDefault;
    s.AutoPrefixChecked = model.AutoPrefix();
    s.AutoPrefixEnabled = model.Resolution() != 0;
    return s;
}

TGaugeMenuState GaugeMenuState(const TMeterGaugeModel &model)
{
    TGaugeMenuState s;
    s.ColorSource = model.DisplayColor() == NoDisplayColor;
    s.ColorCustom = !s.ColorSource;
    s.RangeAuto = model.AutoRange();
    s.RangeUserDefined = !model.AutoRange();
    return s;
}

TCountDialog DigitsDialog(const TMeterSegmentModel &model)
{
    // The minimum leaves at least one digit before the decimals. In automatic mode the preset
    // comes from the readout as it stands: 7 cells offer 6.
    return {model.ReadoutDecimals() + 1,
            20,
            model.DigitCount() != -1 ? model.DigitCount() : model.ReadoutCells() - 1};
}

TCountDialog DecimalsDialog(const TMeterSegmentModel &model)
{
    // With 7 cells the limit is 5, one less than the 6 digits that DigitsDialog would preset.
    return {0,
            model.ReadoutCells() - 2,
            model.DecimalCount() != -1 ? model.DecimalCount() : model.ReadoutDecimals()};
}

} // namespace kelvara
