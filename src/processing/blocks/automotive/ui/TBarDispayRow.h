#pragma once

#include "processing/blocks/automotive/BarDisplayRules.h"

#include <QWidget>

namespace kelvara {

// One row of bars with its caption below (BarRowPicture draws it); the font is bold. The
// colour and caption setters repaint only on a change; new data is read once
// (BarRowValuesOf) and sets the row's minimum size.
class TBarDispayRow : public QWidget
{
public:
    explicit TBarDispayRow(QWidget *owner = nullptr);

    TColor BarColor() const noexcept { return FColors.Bar; }
    void SetBarColor(TColor value);
    TColor BarColorWarning() const noexcept { return FColors.Warning; }
    void SetBarColorWarning(TColor value);
    TColor BarColorError() const noexcept { return FColors.Error; }
    void SetBarColorError(TColor value);
    const WideString &Caption() const noexcept { return FCaption; }
    void SetCaption(const WideString &value);
    // The same data object again changes nothing.
    void SetData(IJXData *data);
    const TBarRowValues &Values() const noexcept { return FValues; }
    // The picture for the row's present size.
    TBarRowPicture Picture() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void UpdateMinimumSize();
    TExtent Extent(const WideString &text) const;

    TBarRowColors FColors;
    WideString FCaption;
    TComPtr<IJXData> FData;
    TBarRowValues FValues;
};

} // namespace kelvara
