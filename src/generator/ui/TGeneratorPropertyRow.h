#pragma once

#include "generator/display/TGeneratorDisplaySettings.h"
#include "platform/rtl/WideString.h"

#include <QWidget>

#include <cstdint>
#include <functional>

class QLabel;

namespace kelvara {

class TRoundLabel;
class TUpDownSegmentDisplay;

// One row of the generator display: a round label naming the setting at the left, the value
// in seven-segment digits and its unit at the right, in the colours of a display scheme.
// The row lays itself out once its window exists (on a call posted then); it keeps the unit
// column UnitWidthMin wide at least, so that the frame can line the rows' units up. Owned by
// its Qt parent; main thread.
class TGeneratorPropertyRow : public QWidget
{
public:
    using TRowEvent = std::function<void(TGeneratorPropertyRow *)>;

    explicit TGeneratorPropertyRow(QWidget *parent = nullptr);
    ~TGeneratorPropertyRow() override;

    TRoundLabel &DescriptionLabel() const noexcept { return *FDescriptionLabel; }
    TUpDownSegmentDisplay &Display() const noexcept { return *FDisplay; }
    QLabel &UnitLabel() const noexcept { return *FUnitLabel; }

    WideString Description() const;
    void SetDescription(const WideString &value);
    const WideString &Unit() const noexcept { return FUnit; }
    void SetUnit(const WideString &value);
    const WideString &UnitPrefix() const noexcept { return FUnitPrefix; }
    // A prefix makes UnitPrefixPossible true.
    void SetUnitPrefix(const WideString &value);
    bool UnitPrefixPossible() const noexcept { return FUnitPrefixPossible; }
    void SetUnitPrefixPossible(bool value);
    std::int32_t UnitWidth() const noexcept { return FUnitWidth; }
    std::int32_t UnitWidthMin() const noexcept { return FUnitWidthMin; }
    void SetUnitWidthMin(std::int32_t value);
    const TLCDColors &LCDColors() const noexcept { return FLCDColors; }
    void SetLCDColors(const TLCDColors &value);
    std::int32_t BorderTopSize() const noexcept { return FBorderTopSize; }
    void SetBorderTopSize(std::int32_t value) noexcept { FBorderTopSize = value; }
    // The category of the shown setting (the frame orders rows by it).
    std::int32_t Tag = 0;
    // Whether the first layout ran.
    bool Created() const noexcept { return FCreated; }

    TRowEvent OnUnitWidthChanged;
    TRowEvent OnDescriptionClick;
    TRowEvent OnVisibleChanged;

    // The text of the unit label: prefix and unit, a degree sign as the ring above.
    void UpdateUnitLabel();
    void UpdateUnitWidth();
    // The width the row needs to show all of itself. The frame's column never scrolls
    // sideways, so a narrower row clips its left part (the label) first.
    void UpdateMinWidth();
    std::int32_t MinWidth() const noexcept { return FMinWidth; }

protected:
    virtual void DescriptionClick();
    void changeEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void FirstLayout();
    void DisplaySizeChanged(TObject *sender);
    void PlaceUnitAndDisplay();
    void ApplyEnabledColors();
    std::int32_t DisplayWidth() const;

    bool FCreated = false;
    bool FLayoutPosted = false;
    WideString FUnit = u"?";
    bool FUnitPrefixPossible = true;
    WideString FUnitPrefix;
    std::int32_t FUnitWidth = 0;
    TRoundLabel *FDescriptionLabel;
    TUpDownSegmentDisplay *FDisplay;
    QLabel *FUnitLabel;
    // Set to the "Ocean" colours by the constructor.
    TLCDColors FLCDColors;
    std::int32_t FBorderTopSize = 4;
    std::int32_t FUnitWidthMin = 0;
    std::int32_t FMinWidth = 0;
};

} // namespace kelvara
