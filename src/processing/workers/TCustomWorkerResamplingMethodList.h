#pragma once

#include "platform/rtl/TEnumSet.h"
#include "foundation/TOwnInterfacedObject.h"
#include "platform/com/TComPtr.h"
#include "platform/com/TGUID.h"
#include "signals/IWorkerResamplingMethod.h"

#include <cstdint>
#include <string>
#include <vector>

namespace kelvara {

enum class TResampleCapability : std::uint8_t { rcDown, rcUp };
using TResampleCapabilities = TEnumSet<TResampleCapability, 2>;

// A resampling method class: its class GUID and a maker of a new method object.
struct TWorkerResamplingMethodClass
{
    TGUID ClassGUID;
    TComPtr<IWorkerResamplingMethod> (*Create)() = nullptr;
};

template <class T>
TWorkerResamplingMethodClass ResamplingMethodClassOf() noexcept
{
    return {T::ClassGUID(), [] { return TComPtr<IWorkerResamplingMethod>(CreateObject<T>()); }};
}

struct TCustomWorkerResamplingMethodListItem
{
    TWorkerResamplingMethodClass ClassType;
    std::uint32_t dwNameID = 0; // text identifier of the method's display name
    std::string sResourceBitmapName;
    TResampleCapabilities Capabilities;
};

// The resampling methods the user picks from, in registration order. Capabilities and the
// bitmap name are kept for each method; the readers use the class and the name. Main thread.
class TCustomWorkerResamplingMethodList
{
public:
    // Appends the method; for a class already listed (same class GUID) only ORs the
    // capabilities into its entry.
    void Add(const TWorkerResamplingMethodClass &aClassType,
             std::uint32_t aNameID,
             TResampleCapabilities rcCapabilities,
             std::string sResourceBitmapName = {});
    std::int32_t GetCount() const noexcept { return static_cast<std::int32_t>(FList.size()); }
    // Nil outside 0 .. GetCount() - 1.
    const TCustomWorkerResamplingMethodListItem *GetItems(std::int32_t nIndex) const noexcept;

private:
    std::vector<TCustomWorkerResamplingMethodListItem> FList;
};

} // namespace kelvara
