#pragma once

#include "data/objects/TJXCustomDataWrapper.h"

namespace kelvara {

// A scaled view: the plain data's values * gain + offset in a unit of its own. Made over a
// scaled view, it stands directly over that view's plain data with the two scalings merged.
// A view of a linear axis is an axis too (IJXDataLinear): the same samples, with start and step
// scaled, so that axes in other units still show as views of one axis.
class TJXDataScaler
    : public TJXDataInterfaced<TJXCustomDataWrapper, IJXDataNumeric, IJXDataScaled, IJXDataLinear>
{
public:
    // A unit "?" takes the unit of the data scaled (of the inner view when merging).
    TJXDataScaler(TComPtr<IJXData> plainData, double gain, double offset, WideString unit);

    // Raises EIntfCastError when the plain data is not numeric.
    double GetValue(std::int64_t nIndex) override;
    WideString GetUnit() override { return FUnit_; }
    TComPtr<IJXData> GetPlainData() override { return FPlainData; }
    double GetGain() override { return FGain; }
    double GetOffset() override { return FOffset; }
    // Of a view of a linear axis: the axis's step * gain, and its start * gain + offset.
    double GetDelta() override;
    double GetStart() override;

protected:
    WideString FUnit_;
    double FGain = 1;
    double FOffset = 0;
    // The plain data as an axis; nil when it is none, and the view then answers no
    // IJXDataLinear.
    TComPtr<IJXDataLinear> FPlainLinear;

    bool GetInterface(const TGUID &iid, void **obj) noexcept override;

private:
    struct TMerged;
    // Folds a scaled view given as plain data into the new scaling, so that no view
    // stands over another.
    static TMerged Merge(TComPtr<IJXData> plainData, double gain, double offset, WideString unit);
    explicit TJXDataScaler(TMerged merged);
};

} // namespace kelvara
