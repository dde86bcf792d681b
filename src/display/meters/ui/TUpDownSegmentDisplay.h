#pragma once

#include "display/meters/ui/TValueSegmentDisplay.h"

#include <cstdint>

namespace kelvara {

using TUpDownClickEvent =
    TDelegate<void(TObject *sender, std::int32_t nDigitIndex, TUpDownButton button)>;

// A readout whose value the user steps digit by digit: a click in the upper or lower third
// of a cell, or a wheel turn over it, asks the owner for the value one unit of that cell
// higher or lower. The control never changes its value itself; the owner sets Value when it
// accepts the request. Wheel turns over the control never scroll its parent. Owned by its
// Qt parent; main thread.
class TUpDownSegmentDisplay : public TValueSegmentDisplay
{
public:
    KELVARA_PUBLISHED_CLASS

    explicit TUpDownSegmentDisplay(QWidget *parent = nullptr);

    TUpDownClickEvent OnUpDownClicked;
    TNotifyDouble OnValueUpdateRequest;

protected:
    virtual void DoUpDownClicked(std::int32_t digitIndex, TUpDownButton button);
    virtual void DoValueUpdateRequest(double value);

    void MouseMove(TShiftState shift, std::int32_t x, std::int32_t y) override;
    void MouseDown(TMouseButton button, TShiftState shift, std::int32_t x, std::int32_t y) override;
    bool MouseWheel(TShiftState shift, std::int32_t delta, TPoint pos) override;
    void MouseEnter() override;
    void MouseLeave() override;

private:
    void Step(std::int32_t cell, TUpDownButton button);
};

} // namespace kelvara
