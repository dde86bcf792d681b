#pragma once

#include "foundation/EventMethodTypes.h"
#include "platform/com/TInterfacedObject.h"
#include "processing/blocks/filters/IFilterCoefficients.h"

#include <cstdint>

namespace kelvara {

// The base of the filter designs: settings turned into coefficients lazily. Any change of a
// setting clears the design; the next request computes it once and hands out two new array
// objects, the same ones until the next change. Both requests share one design.
class TCustomFC : public TInterfacedObject<IFilterCoefficients>
{
public:
    TComPtr<IArrayNew> GetNumerators() override;
    TComPtr<IArrayNew> GetDenominators() override;
    double GetSampleDuration() override { return FSampleDuration; }
    // Values <= 0 and NaN are ignored; a different value clears the design.
    void SetSampleDuration(double value) override;

    virtual void Invalidate() { FValid = false; }
    virtual TGUID ClassGUID() const = 0;
    // Whether the settings admit a design for the current sample duration.
    virtual bool SettingsValid() const { return true; }

protected:
    // Computes FNumerators and FDenominators; false when there is no design.
    virtual bool Calculate() = 0;
    // After a setting took a new value: clears the design, then fires `changed` when set.
    void SettingChanged(const TINotifyEvent &changed);

    bool FValid = false;
    double FSampleDuration = 1.0;
    TComPtr<IArrayNew> FNumerators;
    TComPtr<IArrayNew> FDenominators;

private:
    void Design();
};

// A design with an order within [OrderMin, OrderMax].
class TCustomFCOrder : public TCustomFC
{
public:
    std::int32_t GetOrder() const { return FOrder; }
    // Ignored outside the range or when equal; otherwise clears the design and fires
    // OnOrderChanged.
    virtual void SetOrder(std::int32_t value);
    std::int32_t GetOrderMin() const { return FOrderMin; }
    std::int32_t GetOrderMax() const { return FOrderMax; }
    bool SettingsValid() const override;

    TINotifyEvent OnOrderChanged;

protected:
    std::int32_t FOrderMin = 1;
    std::int32_t FOrderMax = 1;
    std::int32_t FOrder = 1;
};

// A design with a cut-off frequency (hertz) within a range given as fractions of the Nyquist
// frequency 0.5 / SampleDuration; 1000 Hz after creation.
class TCustomFCCutoff : public TCustomFCOrder
{
public:
    double GetCutoffFrequency() const { return FCutoffFrequency; }
    // Ignored when <= 0 (or NaN) or equal; otherwise clears the design and fires
    // OnCutoffFrequencyChanged.
    void SetCutoffFrequency(double value);
    bool SettingsValid() const override;

    TINotifyEvent OnCutoffFrequencyChanged;

protected:
    double FNormalizedCutoffFrequencyMin = 0;
    double FNormalizedCutoffFrequencyMax = 1.0;
    double FCutoffFrequency = 1000;
};

// Chains of identical first-order RC sections: order 1 to 10.
class TCustomFCCutoffRC : public TCustomFCCutoff
{
public:
    TCustomFCCutoffRC();
};

// The RC low pass H(s) = 1 / (s/Ω + 1)^Order with the prewarped cut-off Ω, mapped by the
// bilinear transform; its -3 dB point per section lies at the cut-off frequency.
class TFCLowPassRC final : public TCustomFCCutoffRC
{
public:
    static constexpr TGUID ClassID = TGUID::FromText("{CC5E496D-77F3-4011-84E6-EA3F932228B4}");
    TGUID ClassGUID() const override { return ClassID; }

protected:
    bool Calculate() override;
};

} // namespace kelvara
