#pragma once

#include "processing/blocks/TCustomMath.h"

namespace kelvara {

// A mathematics block offering its kind's marker interface I (derived from ICustomMath),
// and ICustomMath on the same path.
template <class I>
class TMathBlock : public TInterfaced<TCustomMath, I>
{
public:
    using TInterfaced<TCustomMath, I>::TInterfaced;

    void SetOperationMask(std::uint32_t value) override { this->SetMask32(value); }
    std::uint32_t GetOperationMask() override { return this->GetMask32(); }

protected:
    bool GetInterface(const TGUID &iid, void **obj) noexcept override
    {
        if (iid == ICustomMath::IID) {
            *obj = static_cast<ICustomMath *>(static_cast<I *>(this));
            return true;
        }
        return TInterfaced<TCustomMath, I>::GetInterface(iid, obj);
    }
};

// Adds its inputs, subtracting those whose mask bit is set. The output's range is the sum
// of the inputs' ranges taken with their signs; its unit the common unit of the inputs, or
// "?" when they differ.
class TIOAddSubtract : public TMathBlock<IAddSubtract>
{
public:
    KELVARA_CLASS_GUID("{829C729D-2221-41B1-9FD4-1F0FFE0DFAF1}")

    explicit TIOAddSubtract(IInterface *controller = nullptr);

    // Also the output's data distribution, once an input is connected.
    bool Compatible(ISource *aSource) override;
    // "( A + B - C )".
    WideString
    GetSourceNames(IInterface *aOutput, std::int32_t nDepth, TNameFlags options) const override;

protected:
    TCustomSignal *NewInstance() const override;
    void UpdateOutputProperties(std::uint32_t &changes) override;
    void Calculate() override;
};

// Multiplies its inputs, dividing by those whose mask bit is set; the product of the
// dividing inputs is inverted, a product of exactly 0 giving 1e15.
class TIOMultiplyDivide : public TMathBlock<IMultiplyDivide>
{
public:
    KELVARA_CLASS_GUID("{FCB973D6-0C74-4B6E-933B-C07900140F81}")

    explicit TIOMultiplyDivide(IInterface *controller = nullptr);

    // "( A * B / C )", "( 1 / ( B * C ) )".
    WideString
    GetSourceNames(IInterface *aOutput, std::int32_t nDepth, TNameFlags options) const override;

protected:
    TCustomSignal *NewInstance() const override;
    void UpdateOutputProperties(std::uint32_t &changes) override;
    void Calculate() override;
};

// The range of the product of ranges: [1, 1] times each factor in turn.
void MultiplyRange(double &low, double &high, double factorLow, double factorHigh) noexcept;
// The range of the reciprocal of values in [low, high] as the multiply/divide block shows it.
void ReciprocalRange(double &low, double &high) noexcept;

} // namespace kelvara
