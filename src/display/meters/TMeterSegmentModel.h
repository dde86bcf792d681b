#pragma once

#include "display/meters/TCustomMeterDisplayModel.h"

#include <cstdint>
#include <functional>

namespace kelvara {

// What the seven-segment meter display decides without its window: from each value, its
// range and the source's resolution, the readout's cells, decimals and value and the SI
// prefix shown before the unit. The readout always has one cell more than the significant
// digits, for the sign. Owned by the display's window, which copies the readout state into
// its readout control when OnReadoutChanged fires. Main thread.
class TMeterSegmentModel : public TCustomMeterDisplayModel
{
public:
    TMeterSegmentModel();

    TMeterDisplaySegmentSettings &SegmentSettings() const noexcept;

    double Value() const override { return FValue; }
    void SetValue(double value) override;
    void SetResolution(std::int32_t value) override;
    void SetAutoPrefix(bool value) override;

    bool ValueIsInt() const noexcept { return FValueIsInt; }
    // A count: no decimals while they are automatic.
    void SetValueIsInt(bool value);
    // Significant digits, −1 for automatic.
    std::int32_t DigitCount() const noexcept { return FDigitCount; }
    void SetDigitCount(std::int32_t value);
    // Decimals, −1 for automatic.
    std::int32_t DecimalCount() const noexcept { return FDecimalCount; }
    void SetDecimalCount(std::int32_t value);

    // The readout: its cells, decimals and the value it shows (in units of the prefix).
    std::int32_t ReadoutCells() const noexcept { return FReadoutCells; }
    std::int32_t ReadoutDecimals() const noexcept { return FReadoutDecimals; }
    double ReadoutValue() const noexcept { return FReadoutValue; }
    // The SI prefix shown before the unit.
    const WideString &UnitFactor() const noexcept { return FUnitFactor; }
    // 13 pixels per cell and 6 between cells, 23 high, at the tile's minimum size.
    std::int32_t ReadoutMinWidth() const noexcept { return 19 * FReadoutCells - 6; }
    static constexpr std::int32_t ReadoutMinHeight = 23;

    void SetReadoutDigits(std::int32_t digits);
    void SetReadoutDecimals(std::int32_t decimals);
    // The readout's decimals from DecimalCount: 0 for counts and 3 while automatic.
    void ApplyDecimals();

    // The readout's cells, decimals or value changed.
    std::function<void()> OnReadoutChanged;
    // The readout's cells or decimals changed: its minimum size is new.
    std::function<void()> OnReadoutSizeChanged;

protected:
    void ForgetValue() override;

private:
    void SetReadoutValue(double value);
    void ReadoutSizeChanged();
    void ShowAgainUnlessNaN();

    double FValue = 0;
    std::int32_t FDigitCount = -1;
    std::int32_t FDecimalCount = -1;
    bool FValueIsInt = false;
    std::int32_t FReadoutCells = 7;
    std::int32_t FReadoutDecimals = 3;
    double FReadoutValue = 0;
    WideString FUnitFactor;
};

} // namespace kelvara
