#pragma once

#include "data/objects/JXDataInterfaces.h"
#include "data/objects/TJXDataInterfaced.h"
#include "foundation/TInterfacedSimpleHideObject.h"

namespace kelvara {

// Data that shows another data object's array, base, flags and time stamp; keeps that
// plain data alive.
class TJXCustomDataWrapper : public TJXDataInterfaced<TInterfacedSimpleHideObject, IJXData>
{
public:
    explicit TJXCustomDataWrapper(TComPtr<IJXData> plainData)
        : FPlainData(std::move(plainData))
    {}

    TComPtr<IArrayNew> GetArray() override { return FPlainData->GetArray(); }
    TComPtr<IJXData> GetBase() override { return FPlainData->GetBase(); }
    std::uint32_t GetFlags() override { return FPlainData->GetFlags(); }
    std::int64_t GetTimeStamp() override { return FPlainData->GetTimeStamp(); }
    const TComPtr<IJXData> &PlainData() const noexcept { return FPlainData; }

protected:
    TComPtr<IJXData> FPlainData;
};

} // namespace kelvara
