#pragma once

#include "data/arrays/ArrayNewInterfaces.h"
#include "platform/com/IInterface.h"
#include "platform/com/TComPtr.h"
#include "platform/rtl/WideString.h"

#include <cstdint>
#include <span>

namespace kelvara {

class IJXData;

// The variable that holds one selection array; a filter replaces its array by the filled
// slice.
using PIJXArray = TComPtr<IArrayNew> *;

// Looks at the elements of one block of decoded data and writes, per output, the positions
// (0 = the block's first element of its raw array) of the elements it accepts: a selection.
// A selection is an array of vtUInt8, vtUInt16 or vtUInt32 that the caller creates with one
// slot per element of the block; positions are written ascending, each once. Filters are
// small reference-counted objects used on the main thread, one call at a time.
class IElementFilter : public IInterface
{
public:
    static constexpr TGUID IID = TGUID::FromText("{39AD0EB6-C0CF-4C90-A333-7065AFA4664C}");

    // The number of selections Filter accepts lies in [OutputCountMin, OutputCountMax].
    virtual std::int32_t GetOutputCountMin() = 0;
    virtual std::int32_t GetOutputCountMax() = 0;
    virtual WideString GetOutputName(std::int32_t nOutput) = 0;
    // Fills the selections for aInput. False: the input cannot be filtered (no selections,
    // an output count out of range, a base without array). Unsupported element types raise
    // EJXDUnsupportedInputDataType.
    virtual bool Filter(IJXData *aInput, std::span<const PIJXArray> aSelections) = 0;
    // Forgets any state kept between blocks.
    virtual void Reset() = 0;

protected:
    ~IElementFilter() = default;
};

} // namespace kelvara
