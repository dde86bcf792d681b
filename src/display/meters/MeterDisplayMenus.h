#pragma once

#include "display/meters/TMeterGaugeModel.h"
#include "display/meters/TMeterSegmentModel.h"

namespace kelvara {

// The check and enable states of the meter displays' menu entries.

struct TSegmentMenuState
{
    bool ColorSource = false;
    bool ColorCustom = false;
    bool DigitsAuto = false;
    bool DigitsDefault = false;
    bool DigitsCustom = false;
    bool DecimalsAuto = false;
    bool DecimalsDefault = false;
    bool DecimalsCustom = false;
    bool AutoPrefixChecked = false;
    // The prefix switch only matters at a source's resolution.
    bool AutoPrefixEnabled = false;
};
TSegmentMenuState SegmentMenuState(const TMeterSegmentModel &model);

struct TGaugeMenuState
{
    bool ColorSource = false;
    bool ColorCustom = false;
    bool RangeAuto = false;
    bool RangeUserDefined = false;
};
TGaugeMenuState GaugeMenuState(const TMeterGaugeModel &model);

// The limits of the digits and decimals dialogs and their preset values.
struct TCountDialog
{
    std::int32_t Min = 0;
    std::int32_t Max = 0;
    std::int32_t Preset = 0;
};
TCountDialog DigitsDialog(const TMeterSegmentModel &model);
TCountDialog DecimalsDialog(const TMeterSegmentModel &model);

} // namespace kelvara
