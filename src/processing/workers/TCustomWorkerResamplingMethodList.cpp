/*
 * Keeps the methods in one vector that only Add grows, while GetItems hands out pointers into that
 * same vector.
 */
#include "processing/workers/TCustomWorkerResamplingMethodList.h"

#include <algorithm>

namespace kelvara {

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
        // Name and bitmap of the first registration stay; a class listed with rcDown and added
        // again with rcUp ends with both.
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
    // The pointer holds until the next Add that appends, which may move the entries.
    return &FList[static_cast<std::size_t>(nIndex)];
}

} // namespace kelvara
