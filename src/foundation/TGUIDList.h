#pragma once

#include "platform/com/TGUID.h"

#include <string_view>
#include <vector>

namespace kelvara {

// An ordered list of class identifiers, with text forms "{8-4-4-4-12}". Index arguments
// must lie in 0..Count()-1 (not checked). Main thread.
class TGUIDList
{
public:
    int Count() const noexcept { return static_cast<int>(FGUIDList.size()); }
    void Clear() noexcept { FGUIDList.clear(); }
    // Appends; answers the new index.
    int Add(const TGUID &aGUID);
    // Converts the braced text and appends it; raises EConvertError for a text that is no
    // identifier, adding nothing.
    int AddFromString(std::string_view aGUIDString);
    void Delete(int index);
    // Deletes the first equal entry; false when there is none.
    bool Delete(const TGUID &aGUID);
    // First index of an equal identifier, -1 when absent.
    int IndexOf(const TGUID &aGUID) const noexcept;
    int IndexOf(std::string_view aGUIDString) const;
    bool IsInList(const TGUID &aGUID) const noexcept { return IndexOf(aGUID) >= 0; }
    bool IsInList(std::string_view aGUIDString) const { return IndexOf(aGUIDString) >= 0; }

    const TGUID &GetItem(int index) const noexcept
    {
        return FGUIDList[static_cast<std::size_t>(index)];
    }
    void SetItem(int index, const TGUID &value) noexcept
    {
        FGUIDList[static_cast<std::size_t>(index)] = value;
    }
    // The entry as braced upper-case text.
    std::string GetItemString(int index) const;
    void SetItemString(int index, std::string_view value);

private:
    std::vector<TGUID> FGUIDList;
};

} // namespace kelvara
