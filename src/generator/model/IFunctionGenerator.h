#pragma once

#include "foundation/IJXObject.h"
#include "foundation/TMultiCastEvent.h"
#include "generator/model/IFGSettings.h"

#include <cstdint>

namespace kelvara {

class IFunctionGenerator;

// Fired with true when a generator's window opens and with false when it closes.
using TControlFormShowCloseEvent = TMultiCastEvent<IFunctionGenerator *, bool>;

// A function generator as other parts of the program reach it.
class IFunctionGenerator : public IJXObject
{
public:
    static constexpr TGUID IID = TGUID::FromText("{AC09E47D-796C-4B21-846E-2D29BA2B18B5}");

    virtual std::uint32_t GetProductID() = 0;
    virtual std::uint32_t GetSubID() = 0;
    virtual void GetCurrent(TComPtr<IFGSettings> &settings) = 0;
    virtual void ShowControlForm() = 0;
    virtual void CloseControlForm() = 0;
    // The caller adds and removes its handlers.
    virtual TControlFormShowCloseEvent &GetOnControlFormShowClose() = 0;

protected:
    ~IFunctionGenerator() = default;
};

// A generator with an arbitrary waveform in memory. LockData hands out `dwCount` 32-bit
// float samples (nil and 0 when there are none), valid until UnlockData; with
// `bDataWasChanged` the generator takes the samples written meanwhile as its new waveform.
class IAwgOld : public IFunctionGenerator
{
public:
    static constexpr TGUID IID = TGUID::FromText("{795B4133-87C0-4716-9DFE-3B603AA7C59B}");

    virtual float *LockData(std::int32_t &dwCount) = 0;
    virtual void UnlockData(bool bDataWasChanged) = 0;

protected:
    ~IAwgOld() = default;
};

} // namespace kelvara
