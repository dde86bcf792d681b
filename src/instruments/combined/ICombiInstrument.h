#pragma once

#include "instruments/hw/HWObjectInterfaces.h"
#include "platform/com/TComPtr.h"

#include <cstdint>
#include <vector>

namespace kelvara {

// The kind of a combined instrument, fixed by its first member.
enum class TCombiType : std::uint8_t {
    // Instruments with a coupling board on the extension connector.
    ctI2CCoupler = 0,
    // Instruments without a board, coupled by the data-OK line only.
    ctLoose = 1,
    // Demonstration oscilloscopes.
    ctDemo = 2,
};

// Several opened oscilloscopes that measure as one instrument. Members stand in ascending
// order of their serial numbers; the first is the master. Main thread.
class ICombiInstrument : public IInterface
{
public:
    static constexpr TGUID IID = TGUID::FromText("{3E901B7C-FC52-4E4C-BF2B-1BEFA29FD808}");

    virtual TComPtr<IInstrument> GetInstrument(std::int32_t i) = 0;
    virtual std::int32_t GetInstrumentCount() = 0;
    virtual bool CanAdd(IInstrument *aInstrument) = 0;
    virtual void Add(IInstrument *aInstrument) = 0;
    // Adds a group of instruments at once; false (the list untouched) when they do not form
    // one group with the members. On success the list is consumed: its items are taken out
    // of it one by one.
    virtual bool AddMultiple(std::vector<TComPtr<IInterface>> &aInstrumentList) = 0;
    // Takes member nIndex out of the combination and answers it.
    virtual TComPtr<IInstrument> Extract(std::int32_t nIndex) = 0;
    virtual void BeginUpdate() = 0;
    virtual void EndUpdate() = 0;
    // Orders the members' coupling boards into a chain and sets clock master, termination,
    // pull-ups, indicators and clock sources anew.
    virtual void UpdateCoupling() = 0;

protected:
    ~ICombiInstrument() = default;
};

} // namespace kelvara
