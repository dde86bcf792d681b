#pragma once

#include "data/objects/JXDataInterfaces.h"
#include "data/objects/TJXDataInterfaced.h"
#include "foundation/TInterfacedSimpleHideObject.h"

namespace kelvara {

// Plain data: an array, a base, flags and a time stamp. Made with CreateObject and filled
// through the setters by its builder before it is handed out; nobody changes it afterwards.
// Reading from several threads is safe as far as its array is.
class TJXCustomData : public TJXDataInterfaced<TInterfacedSimpleHideObject, IJXData>
{
public:
    TComPtr<IArrayNew> GetArray() override { return FArray; }
    TComPtr<IJXData> GetBase() override { return FBase; }
    std::uint32_t GetFlags() override { return FFlags; }
    std::int64_t GetTimeStamp() override { return FTimeStamp; }

    virtual void SetArray(TComPtr<IArrayNew> array);
    void SetBase(TComPtr<IJXData> base) { FBase = std::move(base); }
    void SetFlags(std::uint32_t flags) { FFlags = flags; }
    void SetTimeStamp(std::int64_t timeStamp) { FTimeStamp = timeStamp; }

protected:
    TComPtr<IArrayNew> FArray;
    TComPtr<IJXData> FBase;
    std::uint32_t FFlags = 0;
    std::int64_t FTimeStamp = 0;
};

// Gives a newly made data object to the caller as a counted reference.
template <class T, class... Args>
TComPtr<T> NewData(Args &&...args)
{
    return TComPtr<T>(CreateObject<T>(std::forward<Args>(args)...));
}

} // namespace kelvara
