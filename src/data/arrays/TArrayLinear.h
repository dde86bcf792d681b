#pragma once

#include "data/arrays/JXArrayInterfacesImplicit.h"
#include "data/arrays/TCustomArrayImplicit.h"

namespace kelvara {

// A computed array without elements: element i is start + i * step, i the absolute index.
// A slice takes start and step from its parent once, when it is made. Instantiated for double
// only.
template <class T>
class TArrayLinear : public TInterfaced<TCustomArrayImplicit<T>, IArrayNewLinear>
{
    using Inherited = TInterfaced<TCustomArrayImplicit<T>, IArrayNewLinear>;

public:
    double GetStart() override { return FStart; }
    double GetDelta() override { return FDelta; }

protected:
    using Inherited::Inherited;

    void AfterAttach() override;

    double FStart = 0;
    double FDelta = 0;
};

// The linear array of doubles.
class TArrayLinearFloat64 : public TArrayLinear<double>
{
public:
    // A root [nLow..nLow + nLength - 1] with the given start and step.
    static TComPtr<IArrayNewOf<double>>
    Create(double start, double delta, std::int32_t nLength, std::int32_t nLow);

    // start + nIndex * step, for any index.
    double GetItem(std::int64_t nIndex) override
    {
        return FStart + static_cast<double>(nIndex) * FDelta;
    }
    std::string ClassName() const override { return BaseClassName(); }

protected:
    using TArrayLinear<double>::TArrayLinear;

    TJxSliceTreeItem *CreateRelative() override { return new TArrayLinearFloat64(this); }
    const char *BaseClassName() const override { return "TArrayLinearFloat64"; }
    void FillExplicit() override;
};

// The unbounded axis of linear data: indices -2^62..2^62 - 2, so that its element count is
// the largest signed 64-bit integer (its 32-bit length reads -1). Its owner sets start and
// step; existing slices keep theirs. It has no stored copy of its own (EJXDNegativeLength);
// its slices have copies of their ranges.
class TJXVirtualArrayLinearFloat64 final : public TArrayLinearFloat64, public IJXArrayLinear
{
public:
    static constexpr std::int64_t FixedLow = -4611686018427387904;
    static constexpr std::int64_t FixedHigh = 4611686018427387902;

    static TComPtr<TJXVirtualArrayLinearFloat64> Create();

    HRESULT QueryInterface(const TGUID &iid, void **obj) noexcept override
    {
        return TArrayLinearFloat64::QueryInterface(iid, obj);
    }
    std::int32_t _AddRef() noexcept override { return AddRefNode(); }
    std::int32_t _Release() noexcept override { return ReleaseNode(); }

    double GetDelta() override { return FDelta; }
    double GetStart() override { return FStart; }
    void SetStart(double value) noexcept { FStart = value; }
    void SetDelta(double value) noexcept { FDelta = value; }

protected:
    using TArrayLinearFloat64::TArrayLinearFloat64;

    bool GetInterface(const TGUID &iid, void **obj) noexcept override;
    TJxSliceTreeItem *CreateRelative() override { return new TJXVirtualArrayLinearFloat64(this); }
    const char *BaseClassName() const override { return "TJXVirtualArrayLinearFloat64"; }
};

} // namespace kelvara
