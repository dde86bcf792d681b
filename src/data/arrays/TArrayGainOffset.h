#pragma once

#include "data/arrays/JXRecords.h"
#include "data/arrays/TCustomArrayConvert.h"

namespace kelvara {

// The layer that every gain/offset view passes through.
template <class S, class D>
class TCustomArrayGainOffset : public TCustomArrayConvert<S, D>
{
protected:
    using TCustomArrayConvert<S, D>::TCustomArrayConvert;
};

// A gain/offset view: element i is the source's element i * gain + offset, computed in
// double and, for a Single view (D = float), rounded once to single. Gain and offset are kept
// in D. Made only through CreateArrayGainOffset (or the two factories it calls); source, gain
// and offset never change. Instantiated for the fourteen source types (ten numbers and four
// index records) and D = float, double.
template <class S, class D>
class TArrayGainOffsetTo final
    : public TInterfaced<TCustomArrayGainOffset<S, D>, IArrayNewGainOffset>
{
    using Inherited = TInterfaced<TCustomArrayGainOffset<S, D>, IArrayNewGainOffset>;

public:
    // Raises Exception "An attempt was made to create a <class> from input with invalid data
    // type <type> (instead of <S>)." when the source's element type is not S.
    static TComPtr<IArrayNewOf<D>> Create(TComPtr<IArrayNewOf<S>> source, D gain, D offset);
    // E.g. "TArrayGainOffsetToFloat64FromUInt8".
    static const std::string &StaticClassName();

    D GetItem(std::int64_t nIndex) override;
    TComPtr<IArrayNew> GetSource() override { return this->FSource; }
    double GetGain() override { return FGain; }
    double GetOffset() override { return FOffset; }
    std::string ClassName() const override { return StaticClassName(); }

protected:
    using Inherited::Inherited;

    TJxSliceTreeItem *CreateRelative() override { return new TArrayGainOffsetTo(this); }
    const char *BaseClassName() const override { return StaticClassName().c_str(); }
    void AfterAttach() override;
    void FillExplicit() override;

private:
    D FGain = 1;
    D FOffset = 0;
};

template <class S>
using TArrayGainOffsetToFloat32From = TArrayGainOffsetTo<S, float>;
template <class S>
using TArrayGainOffsetToFloat64From = TArrayGainOffsetTo<S, double>;

using TArrayGainOffsetToFloat32FromUInt8 = TArrayGainOffsetToFloat32From<std::uint8_t>;
using TArrayGainOffsetToFloat32FromUInt16 = TArrayGainOffsetToFloat32From<std::uint16_t>;
using TArrayGainOffsetToFloat32FromUInt32 = TArrayGainOffsetToFloat32From<std::uint32_t>;
using TArrayGainOffsetToFloat32FromUInt64 = TArrayGainOffsetToFloat32From<std::uint64_t>;
using TArrayGainOffsetToFloat32FromInt8 = TArrayGainOffsetToFloat32From<std::int8_t>;
using TArrayGainOffsetToFloat32FromInt16 = TArrayGainOffsetToFloat32From<std::int16_t>;
using TArrayGainOffsetToFloat32FromInt32 = TArrayGainOffsetToFloat32From<std::int32_t>;
using TArrayGainOffsetToFloat32FromInt64 = TArrayGainOffsetToFloat32From<std::int64_t>;
using TArrayGainOffsetToFloat32FromFloat32 = TArrayGainOffsetToFloat32From<float>;
using TArrayGainOffsetToFloat32FromFloat64 = TArrayGainOffsetToFloat32From<double>;
using TArrayGainOffsetToFloat32FromIndex32 = TArrayGainOffsetToFloat32From<TIndex32>;
using TArrayGainOffsetToFloat32FromIndex64 = TArrayGainOffsetToFloat32From<TIndex64>;
using TArrayGainOffsetToFloat32FromIndexFloat32 = TArrayGainOffsetToFloat32From<TIndexFloat32>;
using TArrayGainOffsetToFloat32FromIndexFloat64 = TArrayGainOffsetToFloat32From<TIndexFloat64>;
using TArrayGainOffsetToFloat64FromUInt8 = TArrayGainOffsetToFloat64From<std::uint8_t>;
using TArrayGainOffsetToFloat64FromUInt16 = TArrayGainOffsetToFloat64From<std::uint16_t>;
using TArrayGainOffsetToFloat64FromUInt32 = TArrayGainOffsetToFloat64From<std::uint32_t>;
using TArrayGainOffsetToFloat64FromUInt64 = TArrayGainOffsetToFloat64From<std::uint64_t>;
using TArrayGainOffsetToFloat64FromInt8 = TArrayGainOffsetToFloat64From<std::int8_t>;
using TArrayGainOffsetToFloat64FromInt16 = TArrayGainOffsetToFloat64From<std::int16_t>;
using TArrayGainOffsetToFloat64FromInt32 = TArrayGainOffsetToFloat64From<std::int32_t>;
using TArrayGainOffsetToFloat64FromInt64 = TArrayGainOffsetToFloat64From<std::int64_t>;
using TArrayGainOffsetToFloat64FromFloat32 = TArrayGainOffsetToFloat64From<float>;
using TArrayGainOffsetToFloat64FromFloat64 = TArrayGainOffsetToFloat64From<double>;
using TArrayGainOffsetToFloat64FromIndex32 = TArrayGainOffsetToFloat64From<TIndex32>;
using TArrayGainOffsetToFloat64FromIndex64 = TArrayGainOffsetToFloat64From<TIndex64>;
using TArrayGainOffsetToFloat64FromIndexFloat32 = TArrayGainOffsetToFloat64From<TIndexFloat32>;
using TArrayGainOffsetToFloat64FromIndexFloat64 = TArrayGainOffsetToFloat64From<TIndexFloat64>;

} // namespace kelvara
