#pragma once

#include "platform/rtl/TColor.h"
#include "platform/rtl/WideString.h"

#include <QWidget>

#include <cstdint>
#include <functional>
#include <vector>

class QCheckBox;
class QLabel;

namespace kelvara {

// A column of check boxes, one per set bit of a 64-bit source mask in ascending bit order,
// on the left edge of a frame with square left and rounded right corners and a caption at
// 14 points. Each box stands for its bit (its tag); with labels, each box is named by the
// trigger source text of its bit. Mask is the selection; each change of it, by a box or by
// writing Mask, fires OnMaskChange once.
class TMaskSelector : public QWidget
{
public:
    TMaskSelector(QWidget *owner, std::int64_t nSources, std::int64_t nMask, bool showLabels);

    std::int64_t Mask() const noexcept { return FMask; }
    // Nothing for the present value; otherwise the boxes follow, then OnMaskChange.
    void SetMask(std::int64_t value);
    TColor Color() const noexcept { return FColor; }
    void SetColor(TColor value);
    const WideString &Text() const noexcept { return FText; }
    // The width grows to hold the caption beside the boxes.
    void SetText(const WideString &value);

    std::int32_t CheckCount() const noexcept { return static_cast<std::int32_t>(FChecks.size()); }
    QCheckBox *Check(std::int32_t index) const
    {
        return FChecks.at(static_cast<std::size_t>(index));
    }
    // The bit of box `index`.
    std::int32_t CheckTag(std::int32_t index) const;
    QLabel *CheckLabel(std::int32_t index) const;
    // The vertical centre of box `index`; -1 outside the boxes.
    std::int32_t GetInputHeights(std::int32_t i) const noexcept;
    // The diameter of the frame's right corners.
    std::int32_t CornerDiameter() const noexcept;

    std::function<void(TMaskSelector &)> OnMaskChange;

protected:
    virtual void DoMaskChanged();
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void MaskCheckClick(QCheckBox *box, bool checked);
    int WidestLabel() const;
    int CaptionWidth() const;

    bool FHoldChangeEvent = false;
    std::int64_t FSources;
    std::int64_t FMask = 0;
    TColor FColor;
    WideString FText;
    std::vector<QCheckBox *> FChecks;
    std::vector<std::int32_t> FTags;
    std::vector<QLabel *> FCheckLabels;
    bool FShowLabels;
};

} // namespace kelvara
