#pragma once

#include "platform/com/TComPtr.h"
#include "platform/rtl/WideString.h"

#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

namespace kelvara {

class IJxInterfaceItem;
class IJxInterfaceItemList;
class Variant;

// Interface items are named by "."-separated paths: the leading parts name sub-objects or
// groups (Ch1, Trigger), the last part the published member of the target (Range). Every
// separator counts and empty parts are kept; names compare exactly (case-sensitive).

// `baseName` with each part and "." put in front, the last part nearest the base:
// ("Range", {"Ch", 1}) gives "Ch.1.Range"; an empty base gives a path prefix ("Ch1.").
// Integer parts are written in decimal, texts as they are; parts of any other type
// (Booleans, floating point, empty, ...) are skipped.
std::string BuildInterfaceItemPath(std::string_view baseName, std::span<const Variant> parts);
std::string BuildInterfaceItemPath(std::string_view baseName, std::initializer_list<Variant> parts);

// The last part of the name; empty for an empty name or one that ends in ".".
std::string GetItemMemberName(std::string_view itemName);
// Part `nIndex` (from 0) when it is not the last part; empty for the last part (the member
// name), beyond it, and for an empty name.
std::string GetItemPathPart(std::string_view itemName, std::int32_t nIndex);

WideString GetInterfaceItemDisplayName(IJxInterfaceItem *item);
// The index of the first item whose name equals `itemName`; -1 when none. Nil entries are
// passed over.
std::int32_t IndexOfInterfaceItemName(IJxInterfaceItemList *list, std::string_view itemName);
// That item; nil when none.
TComPtr<IJxInterfaceItem> FindInterfaceItem(IJxInterfaceItemList *list, std::string_view itemName);

} // namespace kelvara
