#include "processing/workers/TCustomWorkerResamplingMethodList.h"

#include <algorithm>
#include <memory>

namespace kelvara {

namespace {

std::unique_ptr<TCustomWorkerResamplingMethodList> gAvailableMethods;

} // namespace

void TCustomWorkerResamplingMethodList::Add(const TWorkerResamplingMethodClass &aClassType,
                                            std::uint32_t aNameID,
                                            TResampleCapabilities rcCapabilities,
                                            std::string sResourceBitmapName)
{
    const auto item = std::find_if(
        FList.begin(), FList.end(), [&](const TCustomWorkerResamplingMethodListItem &i) {
            return i.ClassType.ClassGUID == aClassType.ClassGUID;
        });
    if (item != FList.end()) {
        item->Capabilities = item->Capabilities | rcCapabilities;
        return;
    }
    FList.push_back({aClassType, aNameID, std::move(sResourceBitmapName), rcCapabilities});
}

const TCustomWorkerResamplingMethodListItem *
TCustomWorkerResamplingMethodList::GetItems(std::int32_t nIndex) const noexcept
{
    if (nIndex < 0 || nIndex >= GetCount()) {
        return nullptr;
    }
    return &FList[static_cast<std::size_t>(nIndex)];
}

TCustomWorkerResamplingMethodList &AvailableResamplingMethods()
{
    if (!gAvailableMethods) {
        gAvailableMethods = std::make_unique<TCustomWorkerResamplingMethodList>();
    }
    return *gAvailableMethods;
}

void FreeAvailableResamplingMethods() noexcept
{
    gAvailableMethods.reset();
}

} // namespace kelvara
