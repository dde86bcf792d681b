/*
 * Keeps identifiers in the order they were added, duplicates included, and lets callers give them
 * by value or as text. The text forms convert through GUIDFromText and then use the value forms,
 * so malformed text raises EConvertError before the list is searched or changed.
 */
#include "foundation/TGUIDList.h"

#include "platform/rtl/Exception.h"

#include <algorithm>

namespace kelvara {

namespace {

TGUID GUIDFromText(std::string_view text)
{
    const std::optional<TGUID> guid = TGUID::TryParse(text);
    if (!guid) {
        std::string message = "'";
        message += text;
        message += "' is not a valid GUID value";
        throw EConvertError(std::string_view(message));
    }
    return *guid;
}

} // namespace

int TGUIDList::Add(const TGUID &aGUID)
{
    FGUIDList.push_back(aGUID);
    return Count() - 1;
}

int TGUIDList::AddFromString(std::string_view aGUIDString)
{
    return Add(GUIDFromText(aGUIDString));
}

void TGUIDList::Delete(int index)
{
    FGUIDList.erase(FGUIDList.begin() + index);
}

bool TGUIDList::Delete(const TGUID &aGUID)
{
    const int index = IndexOf(aGUID);
    if (index < 0) {
        return false;
    }
    // Later entries move down by one: deleting A from A, B, A leaves B, A.
    Delete(index);
    return true;
}

int TGUIDList::IndexOf(const TGUID &aGUID) const noexcept
{
    const auto found = std::find(FGUIDList.begin(), FGUIDList.end(), aGUID);
    return found == FGUIDList.end() ? -1 : static_cast<int>(found - FGUIDList.begin());
}

int TGUIDList::IndexOf(std::string_view aGUIDString) const
{
    // Malformed text raises here; -1 means a valid identifier that is absent.
    return IndexOf(GUIDFromText(aGUIDString));
}

std::string TGUIDList::GetItemString(int index) const
{
    return GetItem(index).ToText();
}

void TGUIDList::SetItemString(int index, std::string_view value)
{
    SetItem(index, GUIDFromText(value));
}

} // namespace kelvara
